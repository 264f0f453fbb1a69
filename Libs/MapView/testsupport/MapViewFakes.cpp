/*
 * Turns calls on the map view's viewer interface into lines of text that a test can compare. Each
 * override formats its arguments with the text() overload for their type, joins them with commas
 * behind its own name and hands the line to record(). That method appends it to the shared record
 * and also notes calls made off the GUI thread. Nothing is drawn or forwarded, so the exact
 * spelling of the lines is the contract with the tests.
 */
#include "MapViewFakes.h"

#include <QColor>
#include <QCoreApplication>
#include <QThread>
#include <QSize>

namespace mapviewtest {

namespace {
// The overload follows from the argument's static type. A plain string literal would land here,
// since pointer to bool is a built-in conversion and is preferred to building a QString; pass a
// QString instead.
QString text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// QString::number ignores the locale, so 5000 stays "5000" without a group separator.
QString text(int n) { return QString::number(n); }
// Twelve significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". From 1e12 upwards the
// text changes to exponent form.
QString text(double d) { return QString::number(d, 'g', 12); }
QString text(const QString &s) { return s; }
// name() gives #rrggbb without alpha, so a half transparent red also reads "#ff0000".
QString text(const QColor &o) { return o.name(); }
QString text(const QSize &o) { return QStringLiteral("%1x%2").arg(o.width()).arg(o.height()); }
// Only the number of doubles is written, which keeps the line short; the values themselves cannot
// be checked from the record.
QString text(const std::vector<double> &v) { return QStringLiteral("%1 values").arg(v.size()); }
} // namespace

void CRecordingViewer::record(const QString &strCall)
{
    // The null check stands first because the thread of a missing application cannot be asked for.
    // Without an application object there is no GUI thread to compare with, so the call counts as
    // off it.
    if (!QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        m_ptrRecord->lstOffGuiThread.append(strCall);
    // Reached for off-thread calls as well, so such a call appears in both lists and the order of
    // calls stays complete.
    m_ptrRecord->lstCalls.append(strCall);
}

void CRecordingViewer::moveToVessel(bool bFollow, int nMode)
{
    // Arguments keep the order of the signature: follow true with mode 1 becomes
    // "moveToVessel(true, 1)".
    record(QStringLiteral("moveToVessel(") + text(bFollow) + QStringLiteral(", ") + text(nMode)
           + QStringLiteral(")"));
}

void CRecordingViewer::centreOnVessel(bool bFollow)
{
    record(QStringLiteral("centreOnVessel(") + text(bFollow) + QStringLiteral(")"));
}

void CRecordingViewer::alignViewToHeading()
{
    // The null QString adds nothing, so a call without arguments reads "alignViewToHeading()".
    record(QStringLiteral("alignViewToHeading(") + QString() + QStringLiteral(")"));
}

void CRecordingViewer::setRotateView(int nMode, int nAngle)
{
    record(QStringLiteral("setRotateView(") + text(nMode) + QStringLiteral(", ") + text(nAngle)
           + QStringLiteral(")"));
}

void CRecordingViewer::resetView()
{
    record(QStringLiteral("resetView(") + QString() + QStringLiteral(")"));
}

void CRecordingViewer::moveCameraTo(double dX, double dY, double dDistance)
{
    // Coordinates pass through the double overload, so 600000000, 50000000 and 250.5 read
    // "moveCameraTo(600000000, 50000000, 250.5)".
    record(QStringLiteral("moveCameraTo(") + text(dX) + QStringLiteral(", ") + text(dY)
           + QStringLiteral(", ") + text(dDistance) + QStringLiteral(")"));
}

void CRecordingViewer::toggle3D(bool bOn)
{
    record(QStringLiteral("toggle3D(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::toggleMeasDist(bool bOn)
{
    record(QStringLiteral("toggleMeasDist(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::togglePlanMode(bool bOn, int nType)
{
    // Has the same argument types as setUserMode, so the name in front is what tells the two apart
    // in the list.
    record(QStringLiteral("togglePlanMode(") + text(bOn) + QStringLiteral(", ") + text(nType)
           + QStringLiteral(")"));
}

void CRecordingViewer::setUserMode(bool bOn, int nType)
{
    record(QStringLiteral("setUserMode(") + text(bOn) + QStringLiteral(", ") + text(nType)
           + QStringLiteral(")"));
}

void CRecordingViewer::togglePointSelection(bool bOn)
{
    record(QStringLiteral("togglePointSelection(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setRegionSelectMode(bool bOn)
{
    record(QStringLiteral("setRegionSelectMode(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::toggleCalibMode(bool bOn)
{
    record(QStringLiteral("toggleCalibMode(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::toggleSplitLineMode(bool bOn)
{
    record(QStringLiteral("toggleSplitLineMode(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setDepthUnderCursor(bool bOn)
{
    record(QStringLiteral("setDepthUnderCursor(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setPositionUnderCursor(bool bOn)
{
    record(QStringLiteral("setPositionUnderCursor(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::selectValtyObjects(const QString &strIds)
{
    // The ids are copied in unquoted: "3,7" gives "selectValtyObjects(3,7)". A comma without a
    // space belongs to the text, while arguments are parted by a comma and a space.
    record(QStringLiteral("selectValtyObjects(") + text(strIds) + QStringLiteral(")"));
}

void CRecordingViewer::savePosition()
{
    record(QStringLiteral("savePosition(") + QString() + QStringLiteral(")"));
}

void CRecordingViewer::setTailVisibility(int nMode, bool bClear)
{
    // The settings test expects "setTailVisibility(0, true)" when tails are switched off and
    // "setTailVisibility(2, false)" when they are switched on.
    record(QStringLiteral("setTailVisibility(") + text(nMode) + QStringLiteral(", ") + text(bClear)
           + QStringLiteral(")"));
}

void CRecordingViewer::toggleTailColorMode(bool bByDepth)
{
    record(QStringLiteral("toggleTailColorMode(") + text(bByDepth) + QStringLiteral(")"));
}

void CRecordingViewer::updateProj(const QString &strPath)
{
    // The path is written as given, so a test has to expect the same separators the caller used.
    record(QStringLiteral("updateProj(") + text(strPath) + QStringLiteral(")"));
}

void CRecordingViewer::onHostResized(const QSize &oSize)
{
    // The size becomes one argument: 640 by 480 reads "onHostResized(640x480)".
    record(QStringLiteral("onHostResized(") + text(oSize) + QStringLiteral(")"));
}

void CRecordingViewer::showSelectedPoints(const std::vector<double> &vecPoints, bool bFirst)
{
    // Six doubles with bFirst set read "showSelectedPoints(6 values, true)"; the count is of
    // doubles, not of points.
    record(QStringLiteral("showSelectedPoints(") + text(vecPoints) + QStringLiteral(", ")
           + text(bFirst) + QStringLiteral(")"));
}

void CRecordingViewer::setBackgroundColor(const QColor &oColor)
{
    record(QStringLiteral("setBackgroundColor(") + text(oColor) + QStringLiteral(")"));
}

void CRecordingViewer::setCogVectorLength(bool bVisible, int nLength, int nOp)
{
    // Visibility and length share this call: the settings test expects "(true, 0, 0)" for the one
    // and "(false, 5, 1)" for the other, so the last argument keeps them apart.
    record(QStringLiteral("setCogVectorLength(") + text(bVisible) + QStringLiteral(", ")
           + text(nLength) + QStringLiteral(", ") + text(nOp) + QStringLiteral(")"));
}

void CRecordingViewer::setCogVectorColor(const QColor &oColor)
{
    record(QStringLiteral("setCogVectorColor(") + text(oColor) + QStringLiteral(")"));
}

void CRecordingViewer::setShipColor(const QColor &oColor)
{
    record(QStringLiteral("setShipColor(") + text(oColor) + QStringLiteral(")"));
}

void CRecordingViewer::setRealtimeTrackColor(const QColor &oColor)
{
    record(QStringLiteral("setRealtimeTrackColor(") + text(oColor) + QStringLiteral(")"));
}

void CRecordingViewer::setShowTrack(bool bOn)
{
    record(QStringLiteral("setShowTrack(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setDepthTailCount(int nCount)
{
    record(QStringLiteral("setDepthTailCount(") + text(nCount) + QStringLiteral(")"));
}

void CRecordingViewer::setDepthTailPointSize(int nSize)
{
    record(QStringLiteral("setDepthTailPointSize(") + text(nSize) + QStringLiteral(")"));
}

void CRecordingViewer::setGraticuleColor(const QColor &oColor)
{
    record(QStringLiteral("setGraticuleColor(") + text(oColor) + QStringLiteral(")"));
}

void CRecordingViewer::setGraticuleFormat(int nFormat)
{
    record(QStringLiteral("setGraticuleFormat(") + text(nFormat) + QStringLiteral(")"));
}

void CRecordingViewer::setGraticuleVisible(bool bOn)
{
    record(QStringLiteral("setGraticuleVisible(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setLightDirection(int nDirection)
{
    record(QStringLiteral("setLightDirection(") + text(nDirection) + QStringLiteral(")"));
}

void CRecordingViewer::setLoggingLabelVisible(bool bOn)
{
    record(QStringLiteral("setLoggingLabelVisible(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setMapsVisible(bool bOn)
{
    // Settings 17 and 41 both end here with the same text, so a test can count these lines but not
    // tell which setting caused one.
    record(QStringLiteral("setMapsVisible(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setPlanVisible(bool bOn)
{
    record(QStringLiteral("setPlanVisible(") + text(bOn) + QStringLiteral(")"));
}

void CRecordingViewer::setPlanColor(int nType, const QColor &oColor)
{
    // The plan type comes before the colour, as in "setPlanColor(1, #ff0000)"; the tests rely on
    // it to tell the plan colours apart.
    record(QStringLiteral("setPlanColor(") + text(nType) + QStringLiteral(", ") + text(oColor)
           + QStringLiteral(")"));
}

} // namespace mapviewtest
