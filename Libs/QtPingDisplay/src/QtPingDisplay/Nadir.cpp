/*
 * Turns a batch of sonar datagrams into image columns, one per datagram from left to right.
 * process() picks the starting column, drawColumn() reads one beam and paints its samples
 * downwards, and the finished image leaves by signal. The datagram list is used up on the way, so
 * an object serves one batch.
 */
#include "QtPingDisplay/Nadir.h"

#include "QtPingDisplay/PingDispCommon.h"
#include "QtPingDisplay/PingImageLog.h"

#include <QElapsedTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

namespace {
constexpr int kFixedHeight = 1000;
}

CNadir::CNadir(QList<QByteArray> aDatagrams, QImage oImage, QObject *poParent)
    : QObject(poParent), m_aDatagrams(std::move(aDatagrams)), m_oImage(std::move(oImage))
{}

void CNadir::process()
{
    QElapsedTimer oTimer;
    oTimer.start();
    int nColumn = 0;
    if (m_nFixedWidth > 0) {
        if (m_oImage.isNull()) {
            m_oImage = QImage(m_nFixedWidth, kFixedHeight, QImage::Format_RGB32);
            m_oImage.fill(Qt::black);
        }
        nColumn = m_nStartColumn;
    } else {
        // The new columns fill the right edge: with a width of 500 and 20 datagrams they run from
        // 480 to 499.
        nColumn = m_oImage.width() - m_aDatagrams.size();
    }
    int nLargest = 0;
    while (!m_aDatagrams.isEmpty()) {
        const QByteArray oDgm = m_aDatagrams.takeFirst();
        if (oDgm.mid(4, 4) == "#MWC")
            drawColumn(oDgm, nColumn, nLargest);
        // Skipped datagrams advance too, so later columns keep their place.
        ++nColumn;
    }
    LOG4CPLUS_DEBUG(pingImageLogger(), "CNadir::process - elapsed " << oTimer.elapsed() << "msec");
    Q_EMIT signalNadirImage(m_oImage);
    Q_EMIT finished();
}

void CNadir::drawColumn(const QByteArray &oDgm, int nColumn, int &nLargest)
{
    const SMwcRxInfo oRx = CPingDispCommon::readRxInfo(oDgm);
    if (oRx.nPhaseFlag != 0)
        return;
    const QByteArray oBeam = CPingDispCommon::getBeamNearestAngle(oDgm, m_fBeamAngle);
    const int n = CPingDispCommon::readBeamHeader(oBeam).nNumSamples;
    // The first column drawn sets the height to its sample count; later ones only increase it.
    if (n > nLargest) {
        nLargest = n;
        m_oImage = m_oImage.copy(0, 0, m_oImage.width(), n);
    }
    bool bCalcError = false;
    for (int i = 0; i < n; ++i) {
        int8_t nSample = 0;
        if (!CPingDispCommon::sample(oBeam, oRx.nHeaderBytes, i, nSample)) {
            bCalcError = true;
            continue;
        }
        // The nadir column adds the gain offset (the fan image subtracts it).
        const auto nValue
            = static_cast<int8_t>(int(std::trunc(float(nSample) * 0.5f + float(oRx.nGainOffset))));
        CPingDispCommon::setPixelChecked(
            m_oImage, nColumn, i, CPingDispCommon::jetColour(float(nValue), m_fLow, m_fHigh));
    }
    if (bCalcError)
        LOG4CPLUS_DEBUG(pingImageLogger(), "---calc error in samples");
}
