#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// The ship's motion at one instant.
struct SShipMotion {
    double dRoll = 0;  // degrees, starboard down positive
    double dHeave = 0; // metres, up positive
};

// One beam's detection as the sounder reports it, relative to the ship's reference point
// (on the water line when the ship does not heave).
struct SSeabedSounding {
    float fAcross = 0; // metres, starboard positive
    float fDepth = 0;  // metres below the reference point
    float fRange = 0;  // slant range from the transducer, metres
};

// The seabed a simulated sounder surveys and the ship that rolls and heaves over it: a slope
// across track, a long undulation along it, an oblique ridge and a wreck that pass under the
// track, and a little noise from a seeded generator. Every ping therefore differs from the
// last, the way a live display must, and the same seed gives the same pings.
class CSimulatedSeabed
{
public:
    // Half the width of the noise added to every depth, metres.
    static constexpr double kNoise = 0.05;

    explicit CSimulatedSeabed(uint32_t nSeed);

    // Depth below the water line (metres) at a distance along the track and across it
    // (starboard positive), without noise.
    static double depthAt(double dAlong, double dAcross);
    // Whether a beam of a ping gets a detection: a few beams of every ping, in places that
    // move from ping to ping, get none, so a display sees holes in the swath.
    static bool detects(uint32_t nPing, size_t nBeam, size_t nBeams);
    static constexpr unsigned kMissedPerPing = 3;
    // The ship's motion a number of seconds after the survey began.
    static SShipMotion motionAt(double dSeconds);

    // The detections of one fan at a distance along the track, for beams steered at the
    // given angles (degrees from the ship's vertical, starboard positive) from a transducer
    // dTxDepth below the reference point. Draws one noise value per beam.
    void sound(double dAlong, const SShipMotion &oMotion, double dTxDepth,
               const std::vector<float> &afAngles, std::vector<SSeabedSounding> &aSoundings);

private:
    double noise();
    static SSeabedSounding trace(double dAlong, double dTransducer, double dAngle);

    std::mt19937 m_oRandom;
};
