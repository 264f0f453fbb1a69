#include "RealTimeDisplay/RtdCrossTrackDecoder.h"

#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Where the connected sounder's ping information carries the value the display shows.
constexpr size_t kPingValueAt = 28;

int32_t classOf(int32_t nType)
{
    switch (nType) {
    case 0:
        return CRtdCrossTrackData::kNone;
    case 1:
        return CRtdCrossTrackData::kAmplitude;
    case 2:
        return CRtdCrossTrackData::kPhase;
    default:
        return CRtdCrossTrackData::kExtra;
    }
}
// The record computes depths and across distances of tagged pings only; its type bytes of
// value 1 do not count.
bool hasComputedValues(const SRtdDepthHead &oHead)
{
    char szType[5] = {0, 0, 0, 0, 0};
    int n = 0;
    for (int i = 0; i < 4 && oHead.szType[i]; ++i)
        if (oHead.szType[i] != 1)
            szType[n++] = oHead.szType[i];
    return std::strncmp(szType, "#MPD", 4) == 0;
}
} // namespace

CRtdCrossTrackData *CRtdCrossTrackDecoder::getData()
{
    // Lives as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdCrossTrackData *const s_poData = new CRtdCrossTrackData(kMaxHeads, kMaxBeams);
    return s_poData;
}

CRtdCrossTrackData *CRtdCrossTrackDecoder::getRecordData()
{
    // Lives as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdCrossTrackData *const s_poData = new CRtdCrossTrackData(kMaxHeads, kMaxBeams);
    return s_poData;
}

std::recursive_mutex &CRtdCrossTrackDecoder::recordDataMutex()
{
    static std::recursive_mutex s_oMutex;
    return s_oMutex;
}

CRtdCrossTrackDecoder::CRtdCrossTrackDecoder(const char *szName, gcn::ILogger *poLogger,
                                             uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags)
{}

void CRtdCrossTrackDecoder::reset()
{
    getData()->clear();
    m_bResetPending = 1;
}

// A ping with no head present has no first head: its transducer depth is read from slot 0.
void CRtdCrossTrackDecoder::fillProfile(CRtdCrossTrackData &d, const CRtdDepthRecord &r)
{
    d.clear();
    const unsigned nFirstHead = r.getFirstHead();
    const unsigned nFirst = nFirstHead > 0 ? nFirstHead - 1 : 0;
    const unsigned nHeads = r.getNumHeads();
    // A header without a transducer depth keeps the last one: picks and the readout go on
    // measuring from where the transducer was, not from NaN.
    if (std::isfinite(r.getHead(nFirst).fTxDepth))
        m_fTxDepth = r.getHead(nFirst).fTxDepth;
    float fMin = 12000.0f;
    for (unsigned i = 0; i < nHeads && nFirst + i < 2; ++i) {
        const unsigned h = nFirst + i;
        const SRtdDepthHead &oHead = r.getHead(h);
        const uint32_t nBeams = std::min(d.m_nMaxBeams, oHead.nNumBeams);
        const uint32_t nExtra = oHead.nNumExtraDetections;
        if (i >= d.m_nMaxHeads || i >= 2)
            continue;
        d.m_anNumBeams[i] = nBeams;
        d.m_anNumExtra[i] = nExtra;
        // The record's arrays read directly, past the record's own test of each entry:
        // entries past its capacity have no detection, and the computed values are those of a
        // tagged ping only.
        const bool bComputed = hasComputedValues(oHead);
        const float fRefOffset = oHead.fRefOffset;
        const size_t nEntries = std::min<size_t>({size_t(nBeams) + nExtra, oHead.nBeamCapacity,
                                                  oHead.anDetectionClass.size(),
                                                  oHead.afDepth.size(), oHead.afAcross.size()});
        const size_t nSlot = std::min<size_t>(d.m_nMaxBeams, d.m_aanClass[i].size());
        for (size_t j = 0; j < nEntries; ++j) {
            const int32_t nType = r.getDetectionType(h, unsigned(j));
            if (nType == 0)
                continue;
            const float fDepth = bComputed ? oHead.afDepth[j] - fRefOffset : 0.0f;
            if (j < nSlot) {
                d.m_aanClass[i][j] = classOf(nType);
                d.m_aafDepth[i][j] = fDepth;
                d.m_aafAcross[i][j] = bComputed ? oHead.afAcross[j] : 0.0f;
            }
            // The first head's transducer depth is not the record's test of this head's beams.
            const float fBelowTx = fDepth - m_fTxDepth;
            if (std::isfinite(fBelowTx) && fBelowTx < fMin)
                fMin = fBelowTx;
        }
    }
    m_fMinDepthBelowTx = fMin;
    unsigned nh = 0;
    unsigned nj = 0;
    if (r.getNadirBeam(nh, nj)) {
        d.m_fNadirDepth = r.getComputedDepth(nh, nj);
        d.m_fNadirDepthBelowTx = r.getDepthBelowTransducer(nh, nj);
        d.m_bHasNadir = 1;
    }
    d.m_nNumHeads = nHeads;
}

bool CRtdCrossTrackDecoder::decodeDepth(uint32_t nConsumerBit)
{
    bool bChanged = false;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*m_poDepthBuffer);
        CRtdDepthRecord *r = m_poDepthBuffer->getNewest();
        if (r) {
            fillProfile(*getData(), *r);
            r->m_nConsumerBits |= nConsumerBit;
            bChanged = true;
        }
        m_nLastCount = m_poDepthBuffer->getStoreCount();
    });
    return bChanged;
}

bool CRtdCrossTrackDecoder::decodePingInfo(uint32_t nConsumerBit)
{
    bool bChanged = false;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*m_poPingInfoBuffer);
        if (m_poPingInfoBuffer->getCount() == 0)
            return;
        CRtdGenericRecord<SRtdPingInfo> *r = m_poPingInfoBuffer->getRecord();
        if (!r)
            return;
        if (r->hasData() && r->getSize() >= kPingValueAt + sizeof(float)) {
            float f = 0.0f;
            std::memcpy(&f, r->getBytes() + kPingValueAt, sizeof f);
            getData()->m_fPingValue = f;
            bChanged = true;
        }
        r->m_nConsumerBits |= nConsumerBit;
    });
    return bChanged;
}

bool CRtdCrossTrackDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    bool bChanged = false;
    if (m_poDepthBuffer)
        bChanged = decodeDepth(nConsumerBit);
    if (m_poPingInfoBuffer)
        bChanged = decodePingInfo(nConsumerBit) || bChanged;
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bChanged;
}

bool CRtdCrossTrackDecoder::decode(CRtdDepthRecord *poRecord)
{
    if (!poRecord)
        return false;
    const std::lock_guard<std::recursive_mutex> oLock(recordDataMutex());
    guardedVoid(RTD_SITE, [&] {
        fillProfile(*getRecordData(), *poRecord);
        poRecord->m_nConsumerBits |= RTD_CONSUMER_CROSS_TRACK;
    });
    return true;
}

bool CRtdCrossTrackDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    return m_poDepthBuffer && m_poDepthBuffer->isDirty(m_nLastCount);
}

void CRtdCrossTrackDecoder::dump()
{
    dumpWith("Cross Track Data", [&] {
        const CRtdCrossTrackData &d = *getData();
        float fMinAcross, fMaxAcross, fMinDepth, fMaxDepth;
        d.getRangeAcross(fMinAcross, fMaxAcross);
        d.getValueRange(fMinDepth, fMaxDepth);
        writeLine("\n Num Beams Max:    %9u", d.m_nMaxBeams);
        writeLine("\n Num Beams:        %9u", d.getNumBeams());
        writeLine("\n Min Across:       %9.2f", double(fMinAcross));
        writeLine("\n Max Across:       %9.2f", double(fMaxAcross));
        writeLine("\n Min Depth:        %9.2f", double(fMinDepth));
        writeLine("\n Max Depth:        %9.2f", double(fMaxDepth));
    });
}
