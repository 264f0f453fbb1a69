/*
 * Runs one ping's decode job: process() wraps the bytes of the one or two heads in record views,
 * builds an installation record when there is one, and hands both to the decoder shared by the
 * whole process. The result stays inside that decoder, and the signal passes its address, not a
 * copy of the images. The first call of decoder() fixes its settings for good, so a call with the
 * template has to come before the first process().
 */
#include "QtPingDisplay/WaterColumnLegacy.h"

#include "QtPingDisplay/PingDispCommon.h"
#include "QtPingDisplay/PingExtraDetections.h"
#include "QtPingDisplay/PingImageLog.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdInstallParamRecord.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"

#include <QElapsedTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

CRtdWaterColDecoder *CWaterColumnLegacy::decoder(const CRtdWaterColDecoder *poTemplate)
{
    // The initialiser runs once, on the first call; a template passed later is ignored. The
    // decoder is never deleted here, so pointers handed out stay valid.
    static CRtdWaterColDecoder *s_poDecoder = [poTemplate] {
        auto *p = new CRtdWaterColDecoder("WCD0_DECODER", nullptr, 0, 0, 0);
        if (poTemplate) {
            p->m_oSettings = poTemplate->m_oSettings;
            p->m_oColorMap = poTemplate->m_oColorMap;
        }
        return p;
    }();
    return s_poDecoder;
}

CWaterColumnLegacy::CWaterColumnLegacy(QByteArray oHead1, QByteArray oHead2,
                                       SPingExtraDetections *poExtras, QByteArray oInstall,
                                       QObject *poParent)
    : QObject(poParent), m_oHead1(std::move(oHead1)), m_oHead2(std::move(oHead2)),
      m_oInstall(std::move(oInstall)), m_poExtras(poExtras)
{}

void CWaterColumnLegacy::process()
{
    QElapsedTimer oTimer;
    oTimer.start();
    // The records only look at the job's bytes: the generator's queue entries keep them
    // alive until the job is over.
    CRtdWaterColRecordNDF oHead1, oHead2;
    oHead1.setView(m_oHead1.constData(), unsigned(m_oHead1.size()));
    if (!m_oHead2.isEmpty())
        oHead2.setView(m_oHead2.constData(), unsigned(m_oHead2.size()));
    std::unique_ptr<CRtdInstallParamRecord> poInstall;
    if (!m_oInstall.isEmpty()) {
        // The record takes over a block of its own allocator, or leaves it with us.
        poInstall = std::make_unique<CRtdInstallParamRecord>(1);
        void *pCopy = CRtdDatagramPool::copy(m_oInstall.constData(), size_t(m_oInstall.size()));
        // Zero means the record has taken the block over. Otherwise the block is released here and
        // the record dropped, so that decode() gets a null pointer.
        if (poInstall->set(pCopy, m_oInstall.size()) != 0) {
            CRtdDatagramPool::release(pCopy);
            poInstall.reset();
        }
    }
    {
        std::vector<SRtdWcExtraDetection> aNone;
        // Owns no mutex when the job has no extras; otherwise held through the decoding, which
        // gets the shared entries by pointer.
        std::unique_lock<std::mutex> oLock;
        if (m_poExtras)
            oLock = std::unique_lock<std::mutex>(m_poExtras->oMutex);
        decoder()->decode(&oHead1, m_oHead2.isEmpty() ? nullptr : &oHead2, poInstall.get(),
                          m_poExtras ? &m_poExtras->aEntries : &aNone);
    }
    const CRtdByteReader r(m_oHead1.constData(), size_t(m_oHead1.size()));
    LOG4CPLUS_DEBUG(pingImageLogger(), "CWaterColumnLegacy::process - total elapsed "
                                           << oTimer.elapsed() << "msec. Pingno "
                                           << r.u16(mwc::kPingCounter));
    Q_EMIT signalWaterColumnLegImage(decoder());
    Q_EMIT finished();
}
