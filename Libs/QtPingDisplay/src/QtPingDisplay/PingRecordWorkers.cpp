/*
 * Runs one decoding step per worker object: process() copies the shared record, passes the copy to
 * the worker's static decoder, emits the decoder and then finished(). Since each class has a
 * single decoder, a receiver must read its data before the next record of that kind is decoded.
 * The cross-track worker also turns extra detections into positions and appends them to a list
 * shared under a mutex.
 */
#include "QtPingDisplay/PingRecordWorkers.h"

#include "QtPingDisplay/PingAngles.h"
#include "QtPingDisplay/PingExtraDetections.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {
constexpr int32_t kDetectionExtra = 3;
constexpr uint32_t kWaterfallConsumerBit = 512;
} // namespace

// The worker decoders live for the process, apart from the interface's: the GUI thread's
// decoders and the workers never write the same data. Made on the GUI thread, by the first
// worker's constructor.
CRtdBeamIntensityDecoder *CBeamIntensity::decoder()
{
    static auto *s_poDecoder = new CRtdBeamIntensityDecoder("BID0_DECODER", nullptr, 0);
    return s_poDecoder;
}

CRtdCrossTrackDecoder *CCrossTrack::decoder()
{
    static auto *s_poDecoder = new CRtdCrossTrackDecoder("CTD0_DECODER", nullptr, 0);
    return s_poDecoder;
}

CRtdWaterfallDecoder *CWaterfall::decoder()
{
    static auto *s_poDecoder = new CRtdWaterfallDecoder("WFD0_DECODER", nullptr, 0);
    return s_poDecoder;
}

CBeamIntensity::CBeamIntensity(PingDepthRecordPtr pRecord, QObject *poParent)
    : QObject(poParent), m_pRecord(std::move(pRecord))
{
    decoder();
}

void CBeamIntensity::process()
{
    if (m_pRecord) {
        // The decoder takes a pointer to a mutable record, while the shared one is const, hence
        // the copy.
        CRtdDepthRecord oRecord(*m_pRecord);
        decoder()->decodeRecord(&oRecord);
    }
    // Both signals go out even with a null record; the decoder then still holds what it decoded
    // last. Code waiting for finished() is therefore not left hanging.
    Q_EMIT signalBeamIntensityImg(decoder());
    Q_EMIT finished();
}

CCrossTrack::CCrossTrack(PingDepthRecordPtr pRecord, SPingExtraDetections *poExtras,
                         QObject *poParent)
    : QObject(poParent), m_pRecord(std::move(pRecord)), m_poExtras(poExtras)
{
    decoder();
}

void CCrossTrack::process()
{
    if (m_pRecord) {
        CRtdDepthRecord oRecord(*m_pRecord);
        decoder()->decode(&oRecord);
        collectExtraDetections(oRecord);
    }
    Q_EMIT signalCrossTrackImg(decoder());
    Q_EMIT finished();
}

// Appends the first head's extra detections to the shared list as x/y positions in metres. A null
// list switches this off.
void CCrossTrack::collectExtraDetections(const CRtdDepthRecord &r)
{
    if (!m_poExtras)
        return;
    const SRtdDepthHead &oSlot0 = r.getHead(0);
    const std::lock_guard<std::mutex> oLock(m_poExtras->oMutex);
    // Entries of successive pings add up until the limit is passed, then the whole list is
    // dropped. The test comes before the appending, so one ping can still push the list past the
    // limit.
    if (m_poExtras->aEntries.size() > SPingExtraDetections::kMaxEntries)
        m_poExtras->aEntries.clear();
    // getFirstHead counts from 1 and 0 means none; without this exit the subtraction below would
    // wrap to a huge index.
    if (oSlot0.nNumExtraDetections == 0 || r.getFirstHead() == 0)
        return;
    const unsigned f = r.getFirstHead() - 1;
    const SRtdDepthHead &oFirst = r.getHead(f);
    // Counts come from the datagram; the arrays end at the head's capacity.
    const unsigned nEnd = unsigned(std::min<uint64_t>(
        uint64_t(oFirst.nNumBeams) + oFirst.nNumExtraDetections, oFirst.nBeamCapacity));
    // Extra detections follow the regular beams. With 256 beams, 10 extras and a capacity of 260,
    // k runs from 256 to 259. The sum is formed in 64 bits so that large counts cannot wrap below
    // the capacity.
    for (unsigned k = oFirst.nNumBeams; k < nEnd; ++k) {
        if (r.getDetectionType(f, k) != kDetectionExtra)
            continue;
        const double fRange = double(r.getDetectionRangeSamples(f, k)) * oSlot0.fMetersPerSample;
        const double fAngle = double(r.getBeamAngle(f, k)) * kDegToRad;
        SRtdWcExtraDetection e;
        e.nPingCounter = oSlot0.nPingCounter;
        e.nWord = oSlot0.nSerial;
        // The angle is measured from the y axis and x is negated: 1000 samples of 0.05 m at 30
        // degrees give a range of 50 m, x = -25 and y = 43.3.
        e.fX = float(-(std::sin(fAngle) * fRange));
        e.fY = float(std::cos(fAngle) * fRange);
        m_poExtras->aEntries.push_back(e);
    }
}

CWaterfall::CWaterfall(PingDepthRecordPtr pRecord, QObject *poParent)
    : QObject(poParent), m_pRecord(std::move(pRecord))
{
    decoder();
}

void CWaterfall::process()
{
    if (m_pRecord) {
        CRtdDepthRecord oRecord(*m_pRecord);
        decoder()->decode(kWaterfallConsumerBit, 0, &oRecord);
    }
    Q_EMIT signalWaterfallImg(decoder());
    Q_EMIT finished();
}
