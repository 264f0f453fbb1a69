#pragma once

// Builders of the datagrams that arrive as whole pings in several large parts: stave
// ("#MST" and the legacy 'm') and water column ("#MWC", every version), with their transmit,
// receive and beam blocks.

#include "RtdDgmBuilder.h"

namespace rtdtest {

struct SMstSample {
    float fLabel = 0;
    std::vector<int16_t> aStaves; // tenths of dB
};
struct SMst {
    SNdfHeader h;
    uint16_t nNumDatagrams = 1, nDatagramNumber = 1, nPingCounter = 1;
    uint8_t nHeadIndex = 0, nHeadMark = 0; // bytes 28 and 29; a mark of 2 is a two-head ping
    uint16_t nStartSample = 0;
    int nNumStaves = -1;  // -1: the staves of the first sample
    int nNumSamples = -1; // -1: the samples given
    float fSoundSpeed = 1500.0f, fSampleRate = 15000.0f;
    std::vector<SMstSample> aSamples;
};
Bytes buildMst(const SMst &a);
// A ping of nStaves by nSamples; 64 by 8 makes a datagram just above the stored minimum.
SMst makeMstPing(unsigned nStaves, unsigned nSamples, uint16_t nPingCounter = 1);

struct SStaveLegacy {
    SLegacyHeader h{0x6D}; // the ping counter is the header's counter
    uint16_t nWord16 = 0;
    uint16_t nMarker = 0; // at offset 18
    std::vector<int16_t> aBody;
};
Bytes buildStaveLegacy(const SStaveLegacy &a);

struct SMwcTxSector {
    float fTilt = 0, fCentreFreq = 30000.0f, fBandwidth = 1000.0f;
    uint16_t nSector = 0;
};
struct SMwcBeam {
    float fAngle = 0;
    uint16_t nStartSample = 0, nDetectedRange = 0, nMark = 0;
    int nNumSamples = -1;         // -1: the samples given
    std::vector<int8_t> aSamples; // half-dB steps
    std::vector<uint8_t> aPhase;  // raw phase bytes; zeros up to what the phase flag asks
};
struct SMwc {
    SNdfHeader h; // version 2 unless set otherwise by makeMwcPing
    uint16_t nNumDatagrams = 1, nDatagramNumber = 1, nPingCounter = 1;
    uint8_t nTotalRxBeams = 0, nHeadIndex = 0, nSwath = 0, nTransducer = 0;
    uint8_t nHeadMark = 0; // byte 34; 2 marks a two-head ping
    uint16_t nMissingParts = 0;
    int nNumTxSectors = -1; // -1: the sectors given
    uint16_t nBytesPerTxSector = 16;
    float fHeave = 0;
    std::vector<SMwcTxSector> aTxSectors;
    uint16_t nRxBytes = 16;
    int nNumBeams = -1; // -1: the beams given
    uint8_t nBeamHeaderBytes = 16;
    uint8_t nPhaseFlag = 0;
    int8_t nAmpOffset = 0;
    float fSampleFreq = 15000.0f, fSoundSpeed = 1500.0f;
    std::vector<SMwcBeam> aBeams;
};
// Lengths of the common part (at 24) and of the transmit information (at 36).
constexpr uint16_t kMwcCommonBytes = 12;
constexpr uint16_t kMwcTxInfoBytes = 12;
Bytes buildMwc(const SMwc &a);
// A ping of nBeams by nSamples with one transmit sector; sample k of beam j is (j + k) % 100 - 50.
SMwc makeMwcPing(unsigned nBeams, unsigned nSamples, uint16_t nPingCounter = 1,
                 uint8_t nVersion = 2);
// The ping as the processing unit sends it in nParts datagrams, its beams shared out in order.
std::vector<Bytes> buildMwcParts(const SMwc &a, unsigned nParts);

} // namespace rtdtest
