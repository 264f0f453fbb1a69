/*
 * Serialises plain structs into stave and water column datagrams, and fills such structs with
 * predictable test pings. The make functions only produce a struct, which the caller may alter
 * before a build function writes it field by field in wire order. Counts and block sizes can be
 * set apart from the data given, so a datagram can declare something other than what it holds.
 * buildMwcParts shares the beams of one ping out over several buildMwc calls.
 */
#include "RtdPingDgmBuilder.h"

#include <algorithm>

namespace rtdtest {

namespace {

// A negative count means the real size of the vector; zero or more is written as given, even if it
// disagrees with the data.
template <typename T>
uint32_t wideCountOf(int nGiven, const std::vector<T> &a)
{
    return uint32_t(nGiven < 0 ? a.size() : size_t(nGiven));
}

unsigned phaseBytes(uint8_t nFlag) { return nFlag == 1 ? 1u : (nFlag == 2 ? 2u : 0u); }

// Writes the fields, then pads or cuts the block to nBytes.
void block(CDgmWriter &w, size_t nStart, size_t nBytes)
{
    // Cutting comes first, as a block size smaller than the fields drops their last bytes; the
    // next line then handles the padding.
    if (w.size() > nStart + nBytes)
        w.bytes().resize(nStart + nBytes);
    w.at(nStart + nBytes);
}

} // namespace

Bytes buildMst(const SMst &a)
{
    CDgmWriter w = beginNdf(a.h, "#MST");
    // Without a set count the first sample decides for the whole ping, and no samples means 0
    // staves.
    const uint16_t nStaves
        = uint16_t(a.nNumStaves >= 0 ? unsigned(a.nNumStaves)
                                     : (a.aSamples.empty() ? 0u : a.aSamples[0].aStaves.size()));
    w.u16(a.nNumDatagrams).u16(a.nDatagramNumber).u16(0).u16(a.nPingCounter);
    w.u8(a.nHeadIndex).u8(a.nHeadMark).u16(a.nStartSample).u16(0).u16(nStaves);
    w.u32(wideCountOf(a.nNumSamples, a.aSamples)).f32(a.fSoundSpeed).f32(a.fSampleRate);
    // Bytes per sample: a 4-byte label and 2 per stave, so 64 staves give 132. The samples start
    // at byte 52.
    w.u16(uint16_t(4 + 2 * nStaves)).at(52);
    for (const SMstSample &s : a.aSamples) {
        w.f32(s.fLabel);
        // Every sample gets exactly nStaves values: a shorter one is filled with zeros, a longer
        // one is cut, so the declared sample size holds.
        for (unsigned l = 0; l < nStaves; ++l)
            w.i16(l < s.aStaves.size() ? s.aStaves[l] : int16_t(0));
    }
    return finishNdf(w);
}

SMst makeMstPing(unsigned nStaves, unsigned nSamples, uint16_t nPingCounter)
{
    SMst a;
    a.nPingCounter = nPingCounter;
    a.aSamples.resize(nSamples);
    for (unsigned s = 0; s < nSamples; ++s) {
        a.aSamples[s].fLabel = float(s) / 100.0f;
        a.aSamples[s].aStaves.resize(nStaves);
        // The levels fall by 10 per stave from 0 to -590 and start again at stave 60.
        for (unsigned l = 0; l < nStaves; ++l)
            a.aSamples[s].aStaves[l] = int16_t(-10 * int(l % 60));
    }
    return a;
}

// Nothing written here counts the body's values; a reader has to derive their number from the
// datagram's length.
Bytes buildStaveLegacy(const SStaveLegacy &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.u16(a.nWord16).u16(a.nMarker);
    for (int16_t v : a.aBody)
        w.i16(v);
    return finishLegacy(w);
}

Bytes buildMwc(const SMwc &a)
{
    CDgmWriter w = beginNdf(a.h, "#MWC");
    // The common part (24 to 36) and the transmit part (from 36) each start with their length.
    w.u16(a.nNumDatagrams).u16(a.nDatagramNumber).u16(kMwcCommonBytes).u16(a.nPingCounter);
    w.u8(a.nTotalRxBeams)
        .u8(a.nHeadIndex)
        .u8(0)
        .u8(a.nSwath)
        .u8(0)
        .u8(a.nTransducer)
        .u8(a.nHeadMark)
        .at(36)
        .u16(kMwcTxInfoBytes);
    w.u16(uint16_t(wideCountOf(a.nNumTxSectors, a.aTxSectors)))
        .u16(a.nBytesPerTxSector)
        .u16(a.nMissingParts);
    w.f32(a.fHeave);
    for (const SMwcTxSector &t : a.aTxSectors) {
        const size_t n0 = w.size();
        w.f32(t.fTilt).f32(t.fCentreFreq).f32(t.fBandwidth).u16(t.nSector);
        // The fields take 14 bytes, so the default size of 16 adds 2 bytes of padding.
        block(w, n0, a.nBytesPerTxSector);
    }
    const size_t nRx = w.size();
    w.u16(a.nRxBytes)
        .u16(uint16_t(wideCountOf(a.nNumBeams, a.aBeams)))
        .u8(a.nBeamHeaderBytes)
        .u8(a.nPhaseFlag);
    w.u8(0).i8(a.nAmpOffset).f32(a.fSampleFreq).f32(a.fSoundSpeed);
    // The fields above fill 16 bytes. A smaller nRxBytes is still declared as given, but the block
    // is never cut below them.
    block(w, nRx, std::max<size_t>(a.nRxBytes, 16));
    for (const SMwcBeam &b : a.aBeams) {
        const size_t n0 = w.size();
        // This is only the declared count, and its low 16 bits at that: 70000 would be written as
        // 4464. The loops below follow the samples actually given.
        const uint32_t nSamples = wideCountOf(b.nNumSamples, b.aSamples);
        w.f32(b.fAngle)
            .u16(b.nStartSample)
            .u16(b.nDetectedRange)
            .u16(b.nMark)
            .u16(uint16_t(nSamples));
        // As with the receive block, the 12 bytes of fields survive a smaller declared header
        // size.
        block(w, n0, std::max<size_t>(a.nBeamHeaderBytes, 12));
        for (int8_t v : b.aSamples)
            w.i8(v);
        // Phase follows the real samples: 100 samples with flag 2 take 200 bytes, whatever the
        // length of aPhase.
        const size_t nPhase = size_t(phaseBytes(a.nPhaseFlag)) * b.aSamples.size();
        for (size_t i = 0; i < nPhase; ++i)
            w.u8(i < b.aPhase.size() ? b.aPhase[i] : 0);
    }
    return finishNdf(w);
}

SMwc makeMwcPing(unsigned nBeams, unsigned nSamples, uint16_t nPingCounter, uint8_t nVersion)
{
    SMwc a;
    a.h.nVersion = nVersion;
    a.nPingCounter = nPingCounter;
    a.nTotalRxBeams = uint8_t(std::min(nBeams, 255u));
    a.aTxSectors.resize(1);
    a.aBeams.resize(nBeams);
    for (unsigned j = 0; j < nBeams; ++j) {
        SMwcBeam &b = a.aBeams[j];
        // Angles spread evenly from -65 to 65, so 3 beams get -65, 0 and 65. A single beam gets 0,
        // which avoids dividing by zero.
        b.fAngle = nBeams > 1 ? -65.0f + 130.0f * float(j) / float(nBeams - 1) : 0.0f;
        b.nDetectedRange = uint16_t(nSamples * 3 / 4);
        b.aSamples.resize(nSamples);
        for (unsigned k = 0; k < nSamples; ++k)
            b.aSamples[k] = int8_t(int((j + k) % 100) - 50);
    }
    return a;
}

std::vector<Bytes> buildMwcParts(const SMwc &a, unsigned nParts)
{
    // No more parts than beams, but at least one, so a ping without beams still gives a datagram.
    nParts
        = std::max(1u, std::min<unsigned>(nParts, unsigned(std::max<size_t>(a.aBeams.size(), 1))));
    std::vector<Bytes> aParts;
    const size_t nPer = (a.aBeams.size() + nParts - 1) / nParts;
    for (unsigned i = 0; i < nParts; ++i) {
        // Copying the whole ping repeats its transmit sectors and receive settings in every part;
        // only the beams and the partition fields differ.
        SMwc oPart = a;
        const size_t nFrom = std::min(a.aBeams.size(), i * nPer);
        const size_t nTo = std::min(a.aBeams.size(), nFrom + nPer);
        oPart.aBeams.assign(a.aBeams.begin() + long(nFrom), a.aBeams.begin() + long(nTo));
        // Back to counting, so that each part declares its own beams even if the ping had a fixed
        // count.
        oPart.nNumBeams = -1;
        oPart.nNumDatagrams = uint16_t(nParts);
        oPart.nDatagramNumber = uint16_t(i + 1);
        aParts.push_back(buildMwc(oPart));
    }
    return aParts;
}

} // namespace rtdtest
