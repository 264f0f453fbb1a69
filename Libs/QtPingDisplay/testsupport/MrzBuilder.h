#pragma once

// Builds "#MRZ" depth datagrams for the seabed worker: the common part, a ping-info block
// with the coverages and transmit-sector counts, the receive-info block, soundings with their
// seabed-image runs, and the samples themselves.

#include "RtdDgmBuilder.h"

#include <cstdint>
#include <vector>

namespace pingtest {

struct SMrzSounding {
    uint8_t nDetectionType = 0; // 1 amplitude (not drawn), 0 or 2 drawn
    float fAcross = 0.0f;       // metres, port negative
    uint16_t nCentre = 1;       // 1-based index of the centre sample in the run
    std::vector<int16_t> aSamples;
};

struct SMrz {
    rtdtest::SNdfHeader h;
    uint16_t nPingCounter = 1;
    uint16_t nCommonBytes = 12;
    uint16_t nPingInfoBytes = 100;
    int16_t nPortCoverage = 50, nStbdCoverage = 50;
    uint16_t nTxSectors = 1, nBytesPerTxSector = 8;
    uint16_t nRxBytes = 32;
    uint16_t nExtraClasses = 0, nBytesPerExtraClass = 4;
    uint16_t nBytesPerSounding = 120;
    std::vector<SMrzSounding> aSoundings;
};

inline rtdtest::Bytes buildMrz(const SMrz &a)
{
    rtdtest::CDgmWriter w = rtdtest::beginNdf(a.h, "#MRZ");
    w.at(24).u16(a.nCommonBytes).u16(a.nPingCounter);
    const size_t nP = 24 + a.nCommonBytes;
    w.at(nP).u16(a.nPingInfoBytes);
    // The coverage and sector fields sit at fixed places behind a 12-byte common part.
    w.at(96).i16(a.nPortCoverage).i16(a.nStbdCoverage);
    w.at(128).u16(a.nTxSectors).u16(a.nBytesPerTxSector);
    const size_t nX = nP + a.nPingInfoBytes + size_t(a.nTxSectors) * a.nBytesPerTxSector;
    w.at(nX).u16(a.nRxBytes).u16(uint16_t(a.aSoundings.size())).u16(0).u16(a.nBytesPerSounding);
    w.at(nX + 26).u16(0).u16(a.nExtraClasses).u16(a.nBytesPerExtraClass);
    size_t nAt = nX + a.nRxBytes + size_t(a.nExtraClasses) * a.nBytesPerExtraClass;
    for (const SMrzSounding &s : a.aSoundings) {
        w.at(nAt + 8).u8(s.nDetectionType);
        w.at(nAt + 100).f32(s.fAcross);
        w.at(nAt + 116).u16(s.nCentre).u16(uint16_t(s.aSamples.size()));
        nAt += a.nBytesPerSounding;
    }
    w.at(nAt);
    for (const SMrzSounding &s : a.aSoundings)
        for (int16_t v : s.aSamples)
            w.i16(v);
    return rtdtest::finishNdf(w);
}

// A swath of n soundings from -n to n metres, each with a run of 5 samples.
inline SMrz makeMrzPing(unsigned n, uint16_t nPingCounter = 1)
{
    SMrz a;
    a.nPingCounter = nPingCounter;
    for (unsigned k = 0; k < n; ++k) {
        SMrzSounding s;
        s.nDetectionType = 2;
        s.fAcross = n > 1 ? -float(n) + 2.0f * float(n) * float(k) / float(n - 1) : 0.0f;
        s.nCentre = 3;
        s.aSamples = {-300, -250, -200, -150, -100};
        a.aSoundings.push_back(s);
    }
    return a;
}

} // namespace pingtest
