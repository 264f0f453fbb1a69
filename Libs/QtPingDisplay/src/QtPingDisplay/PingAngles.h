#pragma once

// Beam angles arrive in degrees; the geometry works in radians.
constexpr double kDegToRad = 0.017453292519943295;
