#pragma once

// Constants every part of the simulator computes with.
constexpr double kPi = 3.14159265358979323846;
