/*
 * Holds one ping of bottom detections as two heads of parallel beam arrays and answers questions
 * about it. A refill goes through resetForRefill, fill and finishRefill in that order; the last
 * one overwrites only the old entries that the new ping did not reach. The nadir search and the
 * ranges go through forValidBeams, so that just beams with a detection and finite values count.
 * The across, depth, quality and reflectivity ranges are cached behind dirty flags, while the
 * computed ones are worked out on each call. Nothing here takes a lock, so the caller has to keep
 * refilling and reading apart.
 */
#include "RealTimeDisplay/RtdDepthRecord.h"

#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// 0 means no detection. Type 0 takes its class from the method, 1 or 2; type 1 becomes class 3 if
// its quality is below 100, so 99 counts and 100 does not. Other types and methods give 0, and
// with that the beam drops out of the ranges and the nadir search.
int32_t detectionClass(uint8_t nType, uint8_t nMethod, uint8_t nQuality)
{
    if (nType == 0)
        return nMethod == 1 ? 1 : (nMethod == 2 ? 2 : 0);
    if (nType == 1)
        return nQuality < 100 ? 3 : 0;
    return 0;
}

// A detection whose values are not all finite is no detection: one NaN would otherwise hold
// the nadir and reach the ranges, the figures and the alarms. The header values the computed
// accessors add in count too, and so does an overflow of their sums.
bool isUsable(const SRtdDepthHead &o, unsigned j)
{
    if (o.anDetectionClass[j] == 0)
        return false;
    const float fDepth = o.afDepth[j];
    return std::isfinite(fDepth - o.fRefOffset)
           && std::isfinite(fDepth - (o.fRefOffset + o.fTxDepth)) && std::isfinite(o.afAcross[j])
           && std::isfinite(o.afBeamAngle[j]) && std::isfinite(o.afReflectivity[j])
           && std::isfinite(o.afQualityFactor[j]);
}

} // namespace

CRtdDepthRecord::CRtdDepthRecord(unsigned nBeams1, unsigned nBeams2)
{
    const unsigned anCap[2] = {nBeams1, nBeams2};
    for (unsigned h = 0; h < 2; ++h) {
        SRtdDepthHead &o = m_aHead[h];
        o.nBeamCapacity = anCap[h];
        o.afDepth.resize(anCap[h]);
        o.afAcross.resize(anCap[h]);
        o.anQualityFactor.resize(anCap[h]);
        o.afQualityFactor.resize(anCap[h]);
        o.anReflectivity.resize(anCap[h]);
        o.afReflectivity.resize(anCap[h]);
        o.anDetectionMethod.resize(anCap[h]);
        o.anDetectionClass.resize(anCap[h]);
        o.anRangeSamples.resize(anCap[h]);
        o.afBeamAngle.resize(anCap[h]);
        // Counting the whole capacity as used makes the reset below write the defaults to each
        // entry. After the resizes alone the arrays would hold zeros, where the default quality is
        // 65535 or -1.
        o.nUsed = anCap[h];
    }
    reset();
}

void CRtdDepthRecord::reset()
{
    resetForRefill();
    finishRefill();
}

// Empties the record without touching the arrays: it only notes how many entries are stale, which
// spares clearing what the next ping will overwrite. Until finishRefill has run, old values are
// still in there.
void CRtdDepthRecord::resetForRefill()
{
    for (unsigned h = 0; h < 2; ++h) {
        SRtdDepthHead &o = m_aHead[h];
        m_anStale[h] = std::max(m_anStale[h], o.nUsed);
        o.nUsed = 0;
        o.bEmpty = 1;
        o.nModel = 0;
        o.nDate = o.nTime = 0;
        o.nPingCounter = o.nRxIndex = o.nSerial = 0;
        o.fTxDepth = 0;
        o.nNumBeams = o.nNumValidBeams = 0;
        o.fMetersPerSample = 0;
        o.nResolutionZ = o.nResolutionXY = 0;
        o.nDepthDiff = 0;
        o.nTxDepthMult = 0;
    }
    m_bDirtyAcross = m_bDirtyDepth = m_bDirtyQf = m_bDirtyRefl = true;
    m_nConsumerBits = 0;
}

// Clears from the new end to the old one. If the last ping used 400 entries and this one 256,
// entries 256 to 399 get their defaults; if this one used as many or more, nothing is left to do.
// A second call finds a stale count of 0 and changes nothing.
void CRtdDepthRecord::finishRefill()
{
    for (unsigned h = 0; h < 2; ++h) {
        SRtdDepthHead &o = m_aHead[h];
        // Entries from nUsed on were not rewritten since the reset.
        const size_t a = std::min<size_t>(o.nUsed, o.nBeamCapacity);
        const size_t e = std::min<size_t>(m_anStale[h], o.nBeamCapacity);
        m_anStale[h] = 0;
        if (a >= e)
            continue;
        const size_t n = e - a;
        std::fill_n(o.afDepth.begin() + long(a), n, 0.0f);
        std::fill_n(o.afAcross.begin() + long(a), n, 0.0f);
        std::fill_n(o.anQualityFactor.begin() + long(a), n, uint16_t(65535));
        std::fill_n(o.afQualityFactor.begin() + long(a), n, -1.0f);
        std::fill_n(o.anReflectivity.begin() + long(a), n, int16_t(-128));
        std::fill_n(o.afReflectivity.begin() + long(a), n, -128.0f);
        std::fill_n(o.anDetectionMethod.begin() + long(a), n, uint8_t(0));
        std::fill_n(o.anDetectionClass.begin() + long(a), n, 0);
        std::fill_n(o.anRangeSamples.begin() + long(a), n, 0u);
        std::fill_n(o.afBeamAngle.begin() + long(a), n, 0.0f);
    }
}

// Takes one datagram into one head, so a dual-head ping needs two calls. The caller must have
// checked the receiver index, as hasValidHeads does, because it picks the head directly; a
// single-head datagram goes to head 0 whatever its index.
void CRtdDepthRecord::fill(const CRtdByteReader &oDgm)
{
    using L = SRtdMpdLayout;
    using E = SRtdMpdLayout::SEntry;
    const bool bDual = oDgm.u8(L::kNumHeadsAt) == 2;
    const unsigned h = bDual ? oDgm.u8(L::kRxIndexAt) : 0u;
    m_bDualHead = bDual ? 1 : 0;
    SRtdDepthHead &oHead = head(h);
    if (oHead.bEmpty) {
        const SRtdNdfDgmHeader oHdr = SRtdNdfDgmHeader::read(oDgm);
        std::memcpy(oHead.szType, oHdr.szType, sizeof oHead.szType);
        oHead.nModel = oHdr.nModel;
        rtdNdfToLegacyTime(oHdr.nSeconds, oHdr.nNanoSeconds, true, oHead.nDate, oHead.nTime);
        oHead.nSeconds = oHdr.nSeconds;
        oHead.nNanoSeconds = oHdr.nNanoSeconds;
        oHead.nPingCounter = oDgm.u16(L::kPingCounterAt);
        oHead.nRxIndex = oDgm.u8(L::kRxIndexAt);
        oHead.nSerial = oHdr.nSystemId;
        oHead.fTxDepth = oDgm.f32(L::kTxDepthAt);
        oHead.fRefOffset = oDgm.f32(L::kRefOffsetAt);
        oHead.nNumBeams = oDgm.u16(L::kNumBeamsAt);
        oHead.nNumValidBeams = oDgm.u16(L::kNumValidBeamsAt);
        oHead.nNumExtraDetections = oDgm.u16(L::kNumExtraAt);
        oHead.nResolutionZ = oHead.nResolutionXY = 0;
        const float fSpeed = oDgm.f32(L::kSoundSpeedAt);
        const float fRate = oDgm.f32(L::kSampleRateAt);
        // The echo travels there and back, hence the 2: 1500 m/s at 50000 samples per second gives
        // 0.015 m per sample.
        oHead.fMetersPerSample = static_cast<float>(double(fSpeed) / (2.0 * double(fRate)));
        m_fSoundSpeed = fSpeed;
        oHead.bEmpty = 0;
    }
    // Entries past the datagram's end, or past the head's capacity, are not read.
    const unsigned nEntries = unsigned(oDgm.u16(L::kNumBeamsAt)) + oDgm.u16(L::kNumExtraAt);
    // Beams and extra detections are read as one run of entries: 256 beams and 20 extra ones make
    // indexes 0 to 275. An entry is taken only if it lies in the datagram as a whole.
    fillBeams(h, nEntries, [&](unsigned k, SBeam &b) {
        const size_t nAt = L::kEntriesAt + L::kEntrySize * k;
        if (!oDgm.has(nAt, L::kEntrySize))
            return false;
        const CRtdByteReader oEntry(oDgm.data() + nAt, L::kEntrySize);
        b.fQualityFactor = oEntry.f32(E::kQualityFactorAt);
        b.fReflectivity = oEntry.f32(E::kReflectivityAt);
        b.fDepth = oEntry.f32(E::kDepthAt);
        b.fAcross = oEntry.f32(E::kAcrossAt);
        b.nRangeSamples = oEntry.u16(E::kRangeSamplesAt);
        b.fBeamAngle = oEntry.f32(E::kBeamAngleAt);
        b.nMethod = oEntry.u8(E::kDetectionMethodAt);
        b.nClass = detectionClass(oEntry.u8(E::kDetectionTypeAt), b.nMethod,
                                  oEntry.u8(E::kExtraQualityAt));
        return true;
    });
    head(0).nTxDepthMult = 0;
    head(1).nTxDepthMult = 0;
}

unsigned CRtdDepthRecord::getNumHeads() const
{
    return (m_aHead[0].bEmpty ? 0u : 1u) + (m_aHead[1].bEmpty ? 0u : 1u);
}

// The result counts from 1, with 0 for an empty record, unlike the zero-based h used elsewhere.
unsigned CRtdDepthRecord::getFirstHead() const
{
    if (!m_aHead[0].bEmpty)
        return 1;
    return m_aHead[1].bEmpty ? 0 : 2;
}

unsigned CRtdDepthRecord::getNumBeams() const
{
    return m_aHead[0].nNumBeams + m_aHead[1].nNumBeams;
}

// Maps a running index over both heads to head and beam: with 256 beams each, 300 gives head 1,
// beam 44. An index past the end gives 0 and 0, the same as index 0, so the caller has to stay
// below getNumBeams.
void CRtdDepthRecord::getBeamIndex(unsigned k, unsigned &h, unsigned &j) const
{
    const unsigned b0 = m_aHead[0].nNumBeams, b1 = m_aHead[1].nNumBeams;
    h = 0;
    j = 0;
    if (k < b0) {
        j = k;
    } else if (k - b0 < b1) {
        h = 1;
        j = k - b0;
    }
}

void CRtdDepthRecord::getCenterBeam(unsigned &h, unsigned &j) const
{
    const unsigned b0 = m_aHead[0].nNumBeams, b1 = m_aHead[1].nNumBeams;
    if (getNumHeads() == 1) {
        // The one head that holds data gives the centre, whichever of the two it is.
        h = m_aHead[0].bEmpty ? 1 : 0;
        const unsigned b = h ? b1 : b0;
        j = b ? (b + 1) / 2 - 1 : 0;
        return;
    }
    // With two heads the index comes from both counts together but applies to the head with more
    // beams, head 0 on a tie: 256 and 256 give (512 + 1) / 2 - 1 = 255, the last beam of head 0.
    // It stays below the larger head's count.
    h = b0 < b1 ? 1 : 0;
    const unsigned n = b0 + b1;
    j = n ? (n + 1) / 2 - 1 : 0;
}

bool CRtdDepthRecord::isValidBeam(unsigned h, unsigned j) const
{
    if (h > 1)
        return false;
    const SRtdDepthHead &o = m_aHead[h];
    // nNumBeams is what the datagram stated and may be larger than the arrays, so the capacity is
    // tested too, before isUsable reads an entry.
    return !o.bEmpty && j < o.nNumBeams && j < o.nBeamCapacity && isUsable(o, j);
}

template <typename F>
void CRtdDepthRecord::forValidBeams(F &&f) const
{
    for (unsigned h = 0; h < 2; ++h) {
        const SRtdDepthHead &o = m_aHead[h];
        if (o.bEmpty)
            continue;
        const unsigned n = std::min(o.nNumBeams, o.nBeamCapacity);
        for (unsigned j = 0; j < n; ++j)
            if (isUsable(o, j))
                f(h, j);
    }
}

bool CRtdDepthRecord::hasValidBeam(unsigned h) const
{
    if (h > 1 || m_aHead[h].bEmpty)
        return false;
    const SRtdDepthHead &o = m_aHead[h];
    const unsigned n = std::min(o.nNumBeams, o.nBeamCapacity);
    for (unsigned j = 0; j < n; ++j)
        if (isUsable(o, j))
            return true;
    return false;
}

// Picks the beam with the smallest distance to either side. The strict comparison keeps the first
// of equals: from -3.2, -0.4 and 0.4 the beam at -0.4 wins. Without a valid beam it returns false
// with 0 and 0, which is also a real position, so check the result.
bool CRtdDepthRecord::getNadirBeam(unsigned &h, unsigned &j) const
{
    h = 0;
    j = 0;
    bool bFound = false;
    float fBest = 0;
    forValidBeams([&](unsigned hh, unsigned jj) {
        const float f = std::fabs(m_aHead[hh].afAcross[jj]);
        if (!bFound || f < fBest) {
            bFound = true;
            fBest = f;
            h = hh;
            j = jj;
        }
    });
    return bFound;
}

// Indexes outside the arrays give 0. Ones inside them but past the ping's entries give the
// defaults from finishRefill. Whether the beam holds a detection is not tested; isValidBeam tells
// that.
float CRtdDepthRecord::getDepth(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].afDepth[j] : 0;
}
float CRtdDepthRecord::getAcross(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].afAcross[j] : 0;
}
int32_t CRtdDepthRecord::getDetectionType(unsigned h, unsigned j) const
{
    // Unlike its neighbours, this one also reports 0 for a detection whose values are not all
    // finite.
    return inCapacity(h, j) && isUsable(m_aHead[h], j) ? m_aHead[h].anDetectionClass[j] : 0;
}
uint8_t CRtdDepthRecord::getDetectionMethod(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].anDetectionMethod[j] : 0;
}
uint16_t CRtdDepthRecord::getQualityFactor(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].anQualityFactor[j] : 0;
}
float CRtdDepthRecord::getQualityFactorNDF(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].afQualityFactor[j] : 0;
}
uint16_t CRtdDepthRecord::getReflectivity(unsigned h, unsigned j) const
{
    // The signed value is passed on as its 16-bit pattern: the default -128 comes out as 65408.
    return inCapacity(h, j) ? static_cast<uint16_t>(m_aHead[h].anReflectivity[j]) : 0;
}
float CRtdDepthRecord::getBeamAngle(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].afBeamAngle[j] : 0;
}
uint32_t CRtdDepthRecord::getDetectionRangeSamples(unsigned h, unsigned j) const
{
    return inCapacity(h, j) ? m_aHead[h].anRangeSamples[j] : 0;
}

bool CRtdDepthRecord::isMpd(unsigned h) const
{
    // Bytes of value 1 are not part of the type as the computed values see it.
    char szType[5] = {0, 0, 0, 0, 0};
    // The head index is not checked here; the computed getters test inCapacity first.
    int n = 0;
    for (int i = 0; i < 4 && m_aHead[h].szType[i]; ++i)
        if (m_aHead[h].szType[i] != 1)
            szType[n++] = m_aHead[h].szType[i];
    return std::strncmp(szType, "#MPD", 4) == 0;
}

float CRtdDepthRecord::getComputedAcross(unsigned h, unsigned j) const
{
    return inCapacity(h, j) && isMpd(h) ? m_aHead[h].afAcross[j] : 0;
}
float CRtdDepthRecord::getComputedDepth(unsigned h, unsigned j) const
{
    // A reference offset of 2 and a transducer depth of 5 turn a depth of 52 into 50 here and into
    // 45 in getDepthBelowTransducer.
    return inCapacity(h, j) && isMpd(h) ? m_aHead[h].afDepth[j] - m_aHead[h].fRefOffset : 0;
}
float CRtdDepthRecord::getDepthBelowTransducer(unsigned h, unsigned j) const
{
    if (!inCapacity(h, j) || !isMpd(h))
        return 0;
    const SRtdDepthHead &o = m_aHead[h];
    return o.afDepth[j] - (o.fRefOffset + o.fTxDepth);
}
float CRtdDepthRecord::getComputedReflectivity(unsigned h, unsigned j) const
{
    return inCapacity(h, j) && isMpd(h) ? m_aHead[h].afReflectivity[j] : 0;
}
std::string CRtdDepthRecord::getTypeString(unsigned h) const
{
    return std::string(m_aHead[h & 1].szType);
}

// Not const because it refreshes the cache, so it needs the same protection as a write. Without
// valid beams the inverted start values stay, 100000 and -100000.
void CRtdDepthRecord::getRangeAcross(float &fMin, float &fMax)
{
    if (m_bDirtyAcross) {
        m_fMinAcross = 100000;
        m_fMaxAcross = -100000;
        forValidBeams([&](unsigned h, unsigned j) {
            m_fMinAcross = std::min(m_fMinAcross, m_aHead[h].afAcross[j]);
            m_fMaxAcross = std::max(m_fMaxAcross, m_aHead[h].afAcross[j]);
        });
        m_bDirtyAcross = false;
    }
    fMin = m_fMinAcross;
    fMax = m_fMaxAcross;
}

void CRtdDepthRecord::getRangeDepth(float &fMin, float &fMax)
{
    if (m_bDirtyDepth) {
        m_fMinDepth = 100000;
        m_fMaxDepth = -100000;
        forValidBeams([&](unsigned h, unsigned j) {
            m_fMinDepth = std::min(m_fMinDepth, m_aHead[h].afDepth[j]);
            m_fMaxDepth = std::max(m_fMaxDepth, m_aHead[h].afDepth[j]);
        });
        m_bDirtyDepth = false;
    }
    fMin = m_fMinDepth;
    fMax = m_fMaxDepth;
}

void CRtdDepthRecord::recomputeQuality()
{
    m_nMinQf = 65535;
    m_nMaxQf = 0;
    m_fMinQf = 100000;
    m_fMaxQf = 1e-7f;
    forValidBeams([&](unsigned h, unsigned j) {
        // Only the low byte of the integer factor counts: 65535 enters as 255 and 515 as 3. Both
        // forms share one dirty flag, so they are renewed together.
        const unsigned short n = m_aHead[h].anQualityFactor[j] & 0xFF;
        m_nMinQf = std::min(m_nMinQf, n);
        m_nMaxQf = std::max(m_nMaxQf, n);
        m_fMinQf = std::min(m_fMinQf, m_aHead[h].afQualityFactor[j]);
        m_fMaxQf = std::max(m_fMaxQf, m_aHead[h].afQualityFactor[j]);
    });
    m_bDirtyQf = false;
}

void CRtdDepthRecord::recomputeReflectivity()
{
    m_nMinRefl = 32767;
    m_nMaxRefl = -32768;
    m_fMinRefl = 2147483648.0f;
    m_fMaxRefl = -2147483648.0f;
    forValidBeams([&](unsigned h, unsigned j) {
        m_nMinRefl = std::min(m_nMinRefl, m_aHead[h].anReflectivity[j]);
        m_nMaxRefl = std::max(m_nMaxRefl, m_aHead[h].anReflectivity[j]);
        m_fMinRefl = std::min(m_fMinRefl, m_aHead[h].afReflectivity[j]);
        m_fMaxRefl = std::max(m_fMaxRefl, m_aHead[h].afReflectivity[j]);
    });
    m_bDirtyRefl = false;
}

void CRtdDepthRecord::getRangeQualityFactor(unsigned short &nMin, unsigned short &nMax)
{
    if (m_bDirtyQf)
        recomputeQuality();
    nMin = m_nMinQf;
    nMax = m_nMaxQf;
}

void CRtdDepthRecord::getRangeQualityFactorNDF(float &fMin, float &fMax)
{
    if (m_bDirtyQf)
        recomputeQuality();
    fMin = m_fMinQf;
    fMax = m_fMaxQf;
}

void CRtdDepthRecord::getRangeReflectivity(short &nMin, short &nMax)
{
    if (m_bDirtyRefl)
        recomputeReflectivity();
    nMin = m_nMinRefl;
    nMax = m_nMaxRefl;
}

void CRtdDepthRecord::getRangeReflectivity(float &fMin, float &fMax)
{
    if (m_bDirtyRefl)
        recomputeReflectivity();
    fMin = m_fMinRefl;
    fMax = m_fMaxRefl;
}

void CRtdDepthRecord::getRangeComputedAcross(float &fMin, float &fMax, bool bAbsolute)
{
    // The absolute range starts from zero at both ends, so its minimum stays 0.
    fMin = bAbsolute ? 0 : 100000;
    fMax = bAbsolute ? 0 : -100000;
    forValidBeams([&](unsigned h, unsigned j) {
        const float f = bAbsolute ? std::fabs(getComputedAcross(h, j)) : getComputedAcross(h, j);
        fMin = std::min(fMin, f);
        fMax = std::max(fMax, f);
    });
}

void CRtdDepthRecord::getRangeComputedDepth(float &fMin, float &fMax)
{
    fMin = 100000;
    fMax = -100000;
    forValidBeams([&](unsigned h, unsigned j) {
        fMin = std::min(fMin, getComputedDepth(h, j));
        fMax = std::max(fMax, getComputedDepth(h, j));
    });
}

void CRtdDepthRecord::getRangeComputedReflectivity(float &fMin, float &fMax)
{
    fMin = 100000;
    fMax = -100000;
    forValidBeams([&](unsigned h, unsigned j) {
        fMin = std::min(fMin, getComputedReflectivity(h, j));
        fMax = std::max(fMax, getComputedReflectivity(h, j));
    });
}

// The setters ignore an index outside the arrays. Raising nUsed keeps finishRefill from
// overwriting the entry, and the dirty flag renews the cached range. nNumBeams is not changed, so
// an entry beyond it still does not count as a beam.
void CRtdDepthRecord::setDepth(unsigned h, unsigned j, float f)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].afDepth[j] = f;
        m_bDirtyDepth = true;
    }
}
void CRtdDepthRecord::setAcross(unsigned h, unsigned j, float f)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].afAcross[j] = f;
        m_bDirtyAcross = true;
    }
}
// Sets the float form only; the integer factor keeps its value.
void CRtdDepthRecord::setQualityFactor(unsigned h, unsigned j, float f)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].afQualityFactor[j] = f;
        m_bDirtyQf = true;
    }
}
void CRtdDepthRecord::setReflectivity(unsigned h, unsigned j, float f)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].afReflectivity[j] = f;
        m_bDirtyRefl = true;
    }
}
void CRtdDepthRecord::setDetectionClass(unsigned h, unsigned j, int32_t n)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].anDetectionClass[j] = n;
    }
}
// Does not derive the class from the method; setDetectionClass sets that separately.
void CRtdDepthRecord::setDetectionMethod(unsigned h, unsigned j, uint8_t n)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].anDetectionMethod[j] = n;
    }
}
void CRtdDepthRecord::setRangeSamples(unsigned h, unsigned j, uint32_t n)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].anRangeSamples[j] = n;
    }
}
// No cached range holds the angle, but isUsable wants it finite, or the beam stops counting.
void CRtdDepthRecord::setBeamAngle(unsigned h, unsigned j, float f)
{
    if (inCapacity(h, j)) {
        m_aHead[h].nUsed = std::max(m_aHead[h].nUsed, j + 1);
        m_aHead[h].afBeamAngle[j] = f;
    }
}
