#pragma once

// Where the simulated vessel is after some seconds of sailing.
struct SCoursePoint {
    double dLatitude = 0.0;
    double dLongitude = 0.0;
    double dHeading = 0.0; // degrees
    double dMetres = 0.0;  // sailed since the start
};

// A vessel sailing a rhumb line from its start at a constant speed. It turns back before a
// pole (as a vessel at the edge of the chart would) and its longitude stays within one turn
// of the world. The vessel's position datagrams and the pings it sends both ask the course,
// so they place the vessel alike.
struct SVesselCourse {
    double dLatitude = 60.0;
    double dLongitude = 5.0;
    double dHeading = 45.0; // degrees
    double dSpeed = 4.0;    // metres per second

    // The highest latitude the vessel sails at.
    static constexpr double kMaxLatitude = 89.0;

    SCoursePoint at(double dSeconds) const;
};
