#pragma once

#include "PuSimulator/VesselCourse.h"

#include <cstdint>
#include <string>
#include <vector>

// What the simulated sounder is and where it sends.
struct SSounderConfig {
    uint16_t nModel = 2040;
    uint16_t nSerial = 101;
    uint8_t nSystemId = 1;
    unsigned nHeads = 1;      // 1 or 2: two heads send two "#MPD" fans per ping
    unsigned nBeams = 256;    // per head
    unsigned nSamples = 128;  // water-column samples per beam
    unsigned nMwcParts = 2;   // "#MWC" partitions per head and ping
    unsigned nMwcVersion = 2; // 1 or 2
    bool bLegacyKinds = true; // one datagram of each legacy kind per ping
    double dPingRateHz = 10.0;
    double dSkmRateHz = 10.0;
    std::string strHost = "127.0.0.1";
    uint16_t nPingPort = 0;       // ping data (UDP); 0: none
    uint16_t nWcUdpPort = 0;      // water column over UDP; 0: with the ping data
    uint16_t nWcTcpPort = 0;      // water column from a TCP server on this port; 0: none
    uint16_t nMstPort = 0;        // "#MST" from a length-prefixed server on this port; 0: none
    uint16_t nSonarImagePort = 0; // one seabed-image row per ping (UDP); 0: none
    unsigned nSeabedCells = 1000;
    unsigned nStaveHeads = 2; // heads of each "#MST" ping
    // The vessel's course: its pings are where the vessel is, over the seabed it has sailed
    // to, one ping period of sailing each.
    SVesselCourse oCourse;
    // The seabed below the track and the ship's roll and heave, so that successive pings
    // differ (noise drawn from nSeed: the same seed gives the same pings); false sends one
    // flat profile in every ping.
    bool bLivingSeabed = true;
    uint32_t nSeed = 1;
    // Beams mixing amplitude, phase and no detection with wandering reflectivity and quality;
    // false keeps the builder's beams (amplitude and phase in turn).
    bool bMixedDetections = true;
    // Quiet water with the seabed echo at each beam's detected range in "#MWC", and three
    // extra detections in each "#MPD" fan; false keeps the builders' sample ramps.
    bool bWaterColumnEcho = true;
    // A new sound-velocity profile (shape, date and time) this often, seconds of pinging;
    // the first goes with the first ping.
    double dSvpEverySeconds = 180.0;
};

// One step of a script: "pings N", "silence MS", "burst N", "garbage N", "tcpheader VALUE",
// "disconnect". An empty script sends pings until stopped.
struct SSounderStep {
    std::string strVerb;
    long nValue = 0;
};

// Parses "verb value; verb value; ..."; false (and the offending text in strError) on an
// unknown verb or a missing value.
bool parseSounderScript(const std::string &strText, std::vector<SSounderStep> &aSteps,
                        std::string &strError);
