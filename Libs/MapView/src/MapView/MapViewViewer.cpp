/*
 * Passes the map view's requests on to the viewer object that one fixed name yields. Each
 * forwarding method looks the object up afresh and, if there is one, calls its method of the same
 * name with the arguments unchanged. With no object the request is dropped: the methods return
 * void, so the caller gets no sign of it, and nothing is queued for a later viewer. No state is
 * kept here, so this class asks for no order of calls.
 */
#include "MapView/MapViewViewer.h"
#include "OrvidViewer/OrvidViewer.h"

// The forwarding methods go through this virtual function, so a subclass that overrides it
// redirects them all. The pointer is fetched at each call and not kept, since the object may be
// destroyed between two calls. The point extraction's default display asks for the same name, so
// both must change together.
COrvidViewer *CStationMapViewViewer::viewer()
{
    return COrvidViewer::instance(QStringLiteral("vorn"));
}

void CStationMapViewViewer::moveToVessel(bool bFollow, int nMode)
{
    // One lookup serves both the null test and the call; with two, the second could give a
    // different answer from the one tested.
    if (COrvidViewer *poViewer = viewer())
        poViewer->moveToVessel(bFollow, nMode);
}

void CStationMapViewViewer::centreOnVessel(bool bFollow)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->centreOnVessel(bFollow);
}

void CStationMapViewViewer::alignViewToHeading()
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->alignViewToHeading();
}

void CStationMapViewViewer::setRotateView(int nMode, int nAngle)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setRotateView(nMode, nAngle);
}

void CStationMapViewViewer::resetView()
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->resetView();
}

// The coordinates and the distance are neither converted nor checked, so the caller must already
// have them in the units the viewer takes.
void CStationMapViewViewer::moveCameraTo(double dX, double dY, double dDistance)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->moveCameraTo(dX, dY, dDistance);
}

void CStationMapViewViewer::toggle3D(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->toggle3D(bOn);
}

void CStationMapViewViewer::toggleMeasDist(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->toggleMeasDist(bOn);
}

void CStationMapViewViewer::togglePlanMode(bool bOn, int nType)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->togglePlanMode(bOn, nType);
}

void CStationMapViewViewer::setUserMode(bool bOn, int nType)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setUserMode(bOn, nType);
}

void CStationMapViewViewer::togglePointSelection(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->togglePointSelection(bOn);
}

void CStationMapViewViewer::setRegionSelectMode(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setRegionSelectMode(bOn);
}

void CStationMapViewViewer::toggleCalibMode(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->toggleCalibMode(bOn);
}

void CStationMapViewViewer::toggleSplitLineMode(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->toggleSplitLineMode(bOn);
}

void CStationMapViewViewer::setDepthUnderCursor(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setDepthUnderCursor(bOn);
}

void CStationMapViewViewer::setPositionUnderCursor(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setPositionUnderCursor(bOn);
}

void CStationMapViewViewer::selectValtyObjects(const QString &strIds)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->selectValtyObjects(strIds);
}

void CStationMapViewViewer::savePosition()
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->savePosition();
}

void CStationMapViewViewer::setTailVisibility(int nMode, bool bClear)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setTailVisibility(nMode, bClear);
}

void CStationMapViewViewer::toggleTailColorMode(bool bByDepth)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->toggleTailColorMode(bByDepth);
}

void CStationMapViewViewer::updateProj(const QString &strPath)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->updateProj(strPath);
}

// A size reported while there is no viewer is not remembered; one created later has to be told
// again.
void CStationMapViewViewer::onHostResized(const QSize &oSize)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->onHostResized(oSize);
}

// The point extraction hands the viewer's method of this name three numbers a point, east and
// north in metres and then the value, so two points make six entries. There bFirst is true for the
// first file shown and false for the later ones, and a file without points still comes as an empty
// vector.
void CStationMapViewViewer::showSelectedPoints(const std::vector<double> &vecPoints, bool bFirst)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->showSelectedPoints(vecPoints, bFirst);
}

// Neither this nor the setters below keep a copy of the setting: one made without a viewer has to
// be sent again once there is one.
void CStationMapViewViewer::setBackgroundColor(const QColor &oColor)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setBackgroundColor(oColor);
}

void CStationMapViewViewer::setCogVectorLength(bool bVisible, int nLength, int nOp)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setCogVectorLength(bVisible, nLength, nOp);
}

void CStationMapViewViewer::setCogVectorColor(const QColor &oColor)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setCogVectorColor(oColor);
}

void CStationMapViewViewer::setShipColor(const QColor &oColor)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setShipColor(oColor);
}

void CStationMapViewViewer::setRealtimeTrackColor(const QColor &oColor)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setRealtimeTrackColor(oColor);
}

void CStationMapViewViewer::setShowTrack(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setShowTrack(bOn);
}

void CStationMapViewViewer::setDepthTailCount(int nCount)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setDepthTailCount(nCount);
}

void CStationMapViewViewer::setDepthTailPointSize(int nSize)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setDepthTailPointSize(nSize);
}

void CStationMapViewViewer::setGraticuleColor(const QColor &oColor)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setGraticuleColor(oColor);
}

void CStationMapViewViewer::setGraticuleFormat(int nFormat)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setGraticuleFormat(nFormat);
}

void CStationMapViewViewer::setGraticuleVisible(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setGraticuleVisible(bOn);
}

void CStationMapViewViewer::setLightDirection(int nDirection)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setLightDirection(nDirection);
}

void CStationMapViewViewer::setLoggingLabelVisible(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setLoggingLabelVisible(bOn);
}

void CStationMapViewViewer::setMapsVisible(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setMapsVisible(bOn);
}

void CStationMapViewViewer::setPlanVisible(bool bOn)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setPlanVisible(bOn);
}

// Each call carries the colour of one plan type; nType is passed on without a range check.
void CStationMapViewViewer::setPlanColor(int nType, const QColor &oColor)
{
    if (COrvidViewer *poViewer = viewer())
        poViewer->setPlanColor(nType, oColor);
}
