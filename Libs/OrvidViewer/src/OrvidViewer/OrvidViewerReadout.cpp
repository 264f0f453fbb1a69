// Depth and position under the cursor, the camera-state reply with the map scale it yields,
// and the object-distance reply.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/OrvidHostWindow.h"
#include "Projection/Projection.h"
#include "VTUtils/NmeaUtils.h"

#include <QCursor>
#include <QToolTip>
#include <QWidget>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <limits>

using namespace Vantrel::Vorn::Orvid;

namespace {

// Rejects NaN and infinities as well as zero and negatives, because updateScaleFromReply divides
// by values checked here.
bool usable(double d) { return std::isfinite(d) && d > 0.0; }

// Degrees, minutes and seconds of longitudes from 100 degrees on reach seven digits; the
// exponent form would drop the seconds.
QString degMinSecText(double dValue)
{
    // A longitude of 120 degrees, 30 minutes and 15 seconds comes as 1203015, one digit more than
    // 'g' with six digits can show without an exponent. A latitude such as 451230 still fits.
    return dValue >= 1000000.0 ? QString::number(dValue, 'f', 0) : QString::number(dValue, 'g', 6);
}

} // namespace

void COrvidViewer::setScreenSize(int nHeightPx, float fHeightCm)
{
    m_nScreenHeight = nHeightPx;
    m_fScreenHeightCm = fHeightCm;
    m_bScreenInjected = true;
}

int COrvidViewer::hostHeight() const
{
    // An installed function wins over the widget. With neither there is no height, and the 0
    // returned makes updateScaleFromReply stop before it computes a scale.
    if (m_fnHostHeight)
        return m_fnHostHeight();
    return m_poHostWidget ? m_poHostWidget->height() : 0;
}

int COrvidViewer::hostWidth() const { return m_poHostWidget ? m_poHostWidget->width() : 0; }

void COrvidViewer::setDepthUnderCursor(int nOn)
{
    m_bDepthReadout = nOn != 0;
    // Both read-outs share this one key, so switching one off must not silence the mouse messages
    // the other still needs. Keep the expression the same in setPositionUnderCursor.
    m_mapConfig["NotifyMouseMove"] = m_bDepthReadout || m_bPositionReadout ? "true" : "false";
    sendConfiguration();
}

void COrvidViewer::setPositionUnderCursor(int nOn)
{
    m_bPositionReadout = nOn != 0;
    m_mapConfig["NotifyMouseMove"] = m_bDepthReadout || m_bPositionReadout ? "true" : "false";
    sendConfiguration();
}

QString COrvidViewer::formatPositionText(int nX, int nY) const
{
    // Grid coordinates are shown as they come, so this branch works without a projection.
    if (m_nGraticuleType == 1)
        return QStringLiteral("East/North: %1, %2").arg(nX).arg(nY);
    // The projection takes y before x, both multiplied by 100, and gives latitude before
    // longitude. The factor is a double on purpose: as an int product, anything above 21474836
    // would overflow.
    CProjection *poProjection = m_oParts.fnProjection();
    double dLat = 0.0;
    double dLon = 0.0;
    // A failed inverse leaves its outputs undefined: no position then.
    if (!poProjection || poProjection->inverse(nY * 100.0, nX * 100.0, dLat, dLon) == -1)
        return QString();
    const QChar cLat = dLat > 0 ? QLatin1Char('N') : QLatin1Char('S');
    const QChar cLon = dLon > 0 ? QLatin1Char('E') : QLatin1Char('W');
    // The sign goes only after the hemisphere letters have been chosen from it: in format 0 a
    // latitude of -12.5 becomes S12.500000.
    dLat = std::fabs(dLat);
    dLon = std::fabs(dLon);
    QString strLat;
    QString strLon;
    double dLatOut = 0.0;
    double dLonOut = 0.0;
    switch (m_nGraticuleLabelFormat) {
    case 0:
        strLat = QString::number(dLat, 'f', 6);
        strLon = QString::number(dLon, 'f', 6);
        break;
    case 1:
        degToNmeaDegMin(dLat, dLon, dLatOut, dLonOut);
        strLat = QString::number(dLatOut, 'f', 4);
        strLon = QString::number(dLonOut, 'f', 4);
        break;
    case 2:
        degToNmeaDegMinSec(dLat, dLon, dLatOut, dLonOut);
        strLat = degMinSecText(dLatOut);
        strLon = degMinSecText(dLonOut);
        break;
    default:
        return QString();
    }
    return QStringLiteral("Lat/Lon: %1%2, %3%4").arg(cLat, strLat, cLon, strLon);
}

void COrvidViewer::showCursorReadout(const MouseMovedMessage *message)
{
    if (!m_bDepthReadout && !m_bPositionReadout)
        return;
    // An empty text hides the tooltip. Hiding it and clearing the kept text first means that none
    // of the early returns below leaves an old position on show.
    QToolTip::showText(QCursor::pos(), QString());
    m_strLastReadout.clear();
    if (!message || !message->Position)
        return;
    const double dX = message->Position->X;
    const double dY = message->Position->Y;
    const double dDepth = -message->Position->Z;
    // A position the read-out's whole centimetres cannot hold is no position on the map.
    const auto fitsInt = [](double d) {
        // Casting a NaN or a double outside the int range to int is undefined in C++, so this must
        // stay ahead of the int casts below.
        return std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<int>::max());
    };
    if (!fitsInt(dX) || !fitsInt(dY))
        return;
    const bool bObject = message->ObjectId && *message->ObjectId != 0;
    QString strText;
    if (m_bDepthReadout) {
        // Depth on its own is shown only over an object: 12.3 gives "12m", 8.46 gives "8.5m". With
        // the position shown too, no object is needed.
        if (!m_bPositionReadout && bObject)
            strText = QStringLiteral("Depth: %1m").arg(dDepth, 0, 'f', dDepth > 10.0 ? 0 : 1);
        else if (m_bPositionReadout)
            strText = formatPositionText(int(dX), int(dY))
                      + QStringLiteral("\nDepth: %1").arg(QString::number(dDepth, 'g', 6));
        else
            return;
    } else {
        strText = formatPositionText(int(dX), int(dY));
    }
    m_strLastReadout = strText;
    QToolTip::showText(QCursor::pos(), strText, m_poHostWindow);
}

void COrvidViewer::onQueryNavigationRespMsgRcvd(const QueryNavigationStateResponseMessage *message)
{
    if (!message)
        return;
    // Called while m_oCameraState still holds the previous reply's camera.
    if (m_nFollowStartPending == 1)
        followVesselUpdate(true, message);
    // Stored even when the scale update is skipped below, since rebuildScene takes the view to
    // restore after a restart from here.
    m_oCameraState = message->CameraState;
    if (m_bSkipNextNavigationReply) {
        m_bSkipNextNavigationReply = false;
        return;
    }
    updateScaleFromReply();
}

void COrvidViewer::updateScaleFromReply()
{
    const double dViewport = m_oCameraState.ViewportHeight;
    // A reply without a viewport, a host or screen of no size: no scale to compute.
    if (!usable(dViewport))
        return;
    m_dViewportHeight = dViewport;
    const int nHost = hostHeight();
    if (nHost <= 0 || m_nScreenHeight <= 0 || !usable(double(m_fScreenHeightCm)))
        return;
    // The host's height on the glass, in metres: a screen of 30 cm and 1200 pixels with a host of
    // 800 pixels gives 0.2. A viewport height of 1000 then makes the scale 5000.
    m_dViewHeightMetres = double(m_fScreenHeightCm) / m_nScreenHeight * nHost / 100.0;
    const double dScale = 1.0 / (m_dViewHeightMetres / dViewport);
    // Written as a negation so that NaN is turned away too, before the cast to int.
    if (!(dScale < double(std::numeric_limits<int>::max())))
        return;
    const int nScale = int(dScale);
    if (nScale != m_nCurrentScale) {
        Q_EMIT scaleUpdated(nScale);
        m_nCurrentScale = nScale;
    }
    // The ship model has its own last scale, so a model that appears after the map scale has
    // settled still gets its first build.
    if (!m_poShipModel || nScale == m_nShipScale)
        return;
    m_nShipScale = nScale;
    // True when 8.5 viewport units cover less than half a centimetre of screen. With 40 pixels per
    // centimetre and 800 pixels for 1000 units, 20 is compared with 6.8: far. For 200 units it is
    // 20 against 34: not far.
    const bool bFar
        = float(m_nScreenHeight / m_fScreenHeightCm) * 0.5f > float(nHost / dViewport) * 8.5f;
    m_poShipModel->rebuild(0, bFar, 0, 0);
    m_poShipModel->onNavigationState(nScale, bFar, dViewport / nHost);
}

void COrvidViewer::onQueryObjectDistanceResponseMessageReceived(
    const QueryObjectDistanceResponseMessage *message)
{
    if (message)
        LOG4CPLUS_DEBUG(
            orvidviewer::viewerLogger(),
            "Got QueryObjectDistanceResponseMessageReceived Dist=" << message->Distance);
}
