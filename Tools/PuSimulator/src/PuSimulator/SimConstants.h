#pragma once

// Constants every part of the simulator computes with.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerNauticalMile = 1852.0;
// A degree of latitude is sixty nautical miles: the vessel's track and the pings it sends
// place the vessel with this one scale.
constexpr double kMetresPerDegree = 60.0 * kMetresPerNauticalMile;
