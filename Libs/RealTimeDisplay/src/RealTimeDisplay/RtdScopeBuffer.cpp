/*
 * Turns scope datagrams of two framings into records of one form. store works out the framing,
 * turns away what does not fit, and then, under the lock, takes a record, has fill decode into it,
 * adds it and raises the store count. fill reads the header and fixed fields at the offsets of the
 * framing, then runs one sample loop for both. CRtdScopeDecoder reads the newest record under the
 * same buffer's lock and remembers the store count to notice new data.
 */
#include "RealTimeDisplay/RtdScopeBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <algorithm>
#include <atomic>

namespace {

// Numbers the tagged scope datagrams of every scope buffer in the process.
std::atomic<uint16_t> g_nScopeSeqCount{0};

} // namespace

bool CRtdScopeBuffer::store(void *pData, long nLen)
{
    // The result is true on each path, refusals included, so a caller cannot tell from it whether
    // a record was added.
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    const bool bLegacy = isLegacyDgm(0x73, pData, nSize);
    const bool bNdf = !bLegacy && isNdfDgm("#MSC", pData, nSize);
    if (!acceptFraming(bLegacy || bNdf, bLegacy, pData, nSize, 0))
        return true;
    // The samples follow a fixed block; a datagram that ends inside it is no scope datagram.
    if (nSize < (bNdf ? kNdfFixedSize : kLegacyFixedSize)) {
        // fill reads the fixed fields without checking the length itself, so a short datagram has
        // to be turned away before it.
        refuse(kBadFormat);
        return true;
    }
    const CRtdByteReader oDgm(pData, nSize);
    guardedLockedVoid(RTD_SITE, [&] {
        CRtdScopeRecord *r = nextRecord(CRtdScopeRecord::kDefaultSamples);
        fill(*r, oDgm, bNdf);
        // The record is added only once it is filled, and the count goes up last; an exception in
        // fill skips both steps.
        add(r);
        ++m_nStoreCount;
    });
    return true;
}

void CRtdScopeBuffer::fill(CRtdScopeRecord &r, const CRtdByteReader &oDgm, bool bNdf)
{
    size_t nSamplesAt;
    if (bNdf) {
        const SRtdNdfDgmHeader h = SRtdNdfDgmHeader::read(oDgm);
        rtdNdfToLegacyTime(h.nSeconds, h.nNanoSeconds, true, r.m_nDate, r.m_nTime);
        m_nLastTime = r.m_nTime;
        r.m_nModel = h.nModel;
        r.m_nSerial = h.nSystemId;
        // The number is taken from the process-wide counter, not from the datagram. fetch_add
        // returns the value before the increment, so the first is 0, and after 65535 it starts at
        // 0 again.
        r.m_nSeqCount = g_nScopeSeqCount.fetch_add(1);
        r.m_nBeamNumber = oDgm.u16(SRtdMscLayout::kBeamAt);
        r.m_nStartSample = oDgm.u16(SRtdMscLayout::kStartSampleAt);
        r.m_nDetectedRange = oDgm.u16(SRtdMscLayout::kDetectedRangeAt);
        r.m_nAmplDetectFactor = oDgm.u16(SRtdMscLayout::kAmplFactorAt);
        // The tagged range is a float and is stored in thousandths, the form the decoder divides
        // by 1000 again: 0.05 becomes 50.
        r.m_nNominalSampleRange = static_cast<uint16_t>(rtdTruncate(
            double(oDgm.f32(SRtdMscLayout::kNominalRangeAt)) * 1000.0, INT32_MIN, INT32_MAX));
        r.m_nPhaseDetectFactor = oDgm.u16(SRtdMscLayout::kPhaseFactorAt);
        nSamplesAt = kNdfFixedSize;
    } else {
        const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
        m_nLastTime = h.nTime;
        r.m_nModel = h.nModel;
        r.m_nDate = h.nDate;
        r.m_nTime = h.nTime;
        r.m_nSeqCount = h.nCounter;
        r.m_nSerial = h.nSerial;
        r.m_nBeamNumber = oDgm.u16(SRtdScopeLegacyLayout::kBeamAt);
        r.m_nDetectedRange = oDgm.u16(SRtdScopeLegacyLayout::kDetectedRangeAt);
        r.m_nAmplDetectFactor = oDgm.u16(SRtdScopeLegacyLayout::kAmplFactorAt);
        r.m_nPhaseDetectFactor = oDgm.u16(SRtdScopeLegacyLayout::kPhaseFactorAt);
        r.m_nNominalSampleRange = oDgm.u16(SRtdScopeLegacyLayout::kNominalRangeAt);
        r.m_nStartSample = oDgm.u16(SRtdScopeLegacyLayout::kStartSampleAt);
        nSamplesAt = kLegacyFixedSize;
    }
    // Both framings count their samples at the same offset.
    r.m_nNumSamples = oDgm.u16(SRtdMscLayout::kNumSamplesAt);
    // A line that announces more samples than it carries ends in its trailer, which is
    // no sample.
    const size_t nTrailer
        = bNdf ? SRtdNdfDgmHeader::kTrailerSize : SRtdLegacyDgmHeader::kTrailerSize;
    // The min keeps the unsigned subtraction from wrapping when the datagram is shorter than a
    // trailer.
    const CRtdByteReader oBody(oDgm.data(), oDgm.size() - std::min(oDgm.size(), nTrailer));
    const unsigned n = std::min<unsigned>(r.m_nCapacity, r.m_nNumSamples);
    using S = SRtdMscLayout::SSample;
    for (unsigned i = 0; i < n; ++i) {
        const size_t at = nSamplesAt + size_t(kSampleSize) * i;
        // Reading stops at the first sample that is not wholly there: 50 announced samples need
        // 200 bytes, and a body with only 120 after the fixed block gives 30.
        if (!oBody.has(at, kSampleSize))
            break;
        // The 4 bytes of a sample are two signed 8-bit amplitudes and a signed 16-bit phase.
        r.m_anAmplitude[i] = oBody.i8(at + S::kAmplitudeAt);
        r.m_anFiltAmplitude[i] = oBody.i8(at + S::kFiltAmplitudeAt);
        r.m_anPhase[i] = oBody.i16(at + S::kPhaseAt);
    }
}

void CRtdScopeBuffer::dump()
{
    if (m_nDebugFlags & RTD_DBG_DUMP_RECORD)
        dumpRecord(getCount() - 1);
}

void CRtdScopeBuffer::dumpRecord(unsigned nIndex)
{
    dumpRecordWith(nIndex, [&](const CRtdScopeRecord &r) {
        char a0 = 0, a1 = 0, f0 = 0, f1 = 0;
        short p0 = 0, p1 = 0;
        r.getRangeAmplitude(a0, a1);
        r.getRangeFiltAmplitude(f0, f1);
        r.getRangePhase(p0, p1);
        writeLine("\n Model Number:           %9u", unsigned(r.m_nModel));
        writeLine("\n Date:                   %9u", r.m_nDate);
        writeLine("\n Time:                   %9u", r.m_nTime);
        writeLine("\n Sequential Count:       %9u", unsigned(r.m_nSeqCount));
        writeLine("\n Serial Number:          %9u", unsigned(r.m_nSerial));
        writeLine("\n Beam Number:            %9u", unsigned(r.m_nBeamNumber));
        writeLine("\n Detected Range:         %9u", unsigned(r.m_nDetectedRange));
        writeLine("\n Ampl. Detection Factor: %9u", unsigned(r.m_nAmplDetectFactor));
        writeLine("\n Phase Detection Factor: %9u", unsigned(r.m_nPhaseDetectFactor));
        writeLine("\n Nominal Sample Range:   %9u", unsigned(r.m_nNominalSampleRange));
        writeLine("\n Start Sample:           %9u", unsigned(r.m_nStartSample));
        writeLine("\n Number of Samples:      %9u", unsigned(r.m_nNumSamples));
        // Whether plain char is signed depends on the platform; without the cast, -5 could print
        // as 251.
        writeLine("\n Min Amplitude:          %9d", int(static_cast<signed char>(a0)));
        writeLine("\n Max Amplitude:          %9d", int(static_cast<signed char>(a1)));
        writeLine("\n Min Filtered Amplitude: %9d", int(static_cast<signed char>(f0)));
        writeLine("\n Max Filtered Amplitude: %9d", int(static_cast<signed char>(f1)));
        writeLine("\n Min Phase:              %9d", int(p0));
        writeLine("\n Max Phase:              %9d", int(p1));
    });
}
