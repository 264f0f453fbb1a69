/*
 * Separates the code that controls the map from the viewer object, by an abstract interface and
 * one implementation that holds no data of its own. Apart from viewer() the requests return void,
 * so neither a result nor a failure comes back through them. A new request has to be declared in
 * both classes and defined in the source file; left out of the implementation, it would leave that
 * class abstract and impossible to create.
 */
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include <vector>

// A forward declaration is enough for a pointer and keeps the viewer's own header out of the files
// that include this one. Code that calls through the pointer must include that header itself.
class COrvidViewer;

// What the 2D map view asks of the viewer object. The station's implementation forwards each
// call to the process-wide object; tests record the calls. Callers ask viewer() first: null
// means there is no viewer (lite mode, or after it was destroyed) and nothing is forwarded.
class IMapViewViewer
{
public:
    // Lets an implementation be deleted through an interface pointer, which would be undefined
    // behaviour without a virtual destructor.
    virtual ~IMapViewViewer() = default;

    // May answer differently at two calls, so the pointer is for use at once, not for keeping. A
    // non-null answer does not bind the next request either: the station's implementation looks
    // again.
    virtual COrvidViewer *viewer() = 0;

    virtual void moveToVessel(bool bFollow, int nMode) = 0;
    virtual void centreOnVessel(bool bFollow) = 0;
    virtual void alignViewToHeading() = 0;
    virtual void setRotateView(int nMode, int nAngle) = 0;
    virtual void resetView() = 0;
    virtual void moveCameraTo(double dX, double dY, double dDistance) = 0;
    virtual void toggle3D(bool bOn) = 0;
    virtual void toggleMeasDist(bool bOn) = 0;
    virtual void togglePlanMode(bool bOn, int nType) = 0;
    virtual void setUserMode(bool bOn, int nType) = 0;
    virtual void togglePointSelection(bool bOn) = 0;
    virtual void setRegionSelectMode(bool bOn) = 0;
    virtual void toggleCalibMode(bool bOn) = 0;
    virtual void toggleSplitLineMode(bool bOn) = 0;
    virtual void setDepthUnderCursor(bool bOn) = 0;
    virtual void setPositionUnderCursor(bool bOn) = 0;
    virtual void selectValtyObjects(const QString &strIds) = 0;
    virtual void savePosition() = 0;
    virtual void setTailVisibility(int nMode, bool bClear) = 0;
    virtual void toggleTailColorMode(bool bByDepth) = 0;
    virtual void updateProj(const QString &strPath) = 0;
    virtual void onHostResized(const QSize &oSize) = 0;
    // The vector is only lent for the call. The point extraction clears its own right after
    // showing it, so an implementation that records calls must copy the numbers.
    virtual void showSelectedPoints(const std::vector<double> &vecPoints, bool bFirst) = 0;
    virtual void setBackgroundColor(const QColor &oColor) = 0;
    virtual void setCogVectorLength(bool bVisible, int nLength, int nOp) = 0;
    virtual void setCogVectorColor(const QColor &oColor) = 0;
    virtual void setShipColor(const QColor &oColor) = 0;
    virtual void setRealtimeTrackColor(const QColor &oColor) = 0;
    virtual void setShowTrack(bool bOn) = 0;
    virtual void setDepthTailCount(int nCount) = 0;
    virtual void setDepthTailPointSize(int nSize) = 0;
    virtual void setGraticuleColor(const QColor &oColor) = 0;
    virtual void setGraticuleFormat(int nFormat) = 0;
    virtual void setGraticuleVisible(bool bOn) = 0;
    virtual void setLightDirection(int nDirection) = 0;
    virtual void setLoggingLabelVisible(bool bOn) = 0;
    virtual void setMapsVisible(bool bOn) = 0;
    virtual void setPlanVisible(bool bOn) = 0;
    virtual void setPlanColor(int nType, const QColor &oColor) = 0;
};

// The station's: the object COrvidViewer::instance("vorn") returns at each call.
class CStationMapViewViewer : public IMapViewViewer
{
public:
    // With override the compiler rejects a signature that drifts from the interface; without it
    // the line would declare a new function and leave the pure one undefined.
    COrvidViewer *viewer() override;

    // These requests may be made without asking viewer() first, as each tests for null itself;
    // asking tells the caller whether anything will be forwarded.
    void moveToVessel(bool bFollow, int nMode) override;
    void centreOnVessel(bool bFollow) override;
    void alignViewToHeading() override;
    void setRotateView(int nMode, int nAngle) override;
    void resetView() override;
    void moveCameraTo(double dX, double dY, double dDistance) override;
    void toggle3D(bool bOn) override;
    void toggleMeasDist(bool bOn) override;
    void togglePlanMode(bool bOn, int nType) override;
    void setUserMode(bool bOn, int nType) override;
    void togglePointSelection(bool bOn) override;
    void setRegionSelectMode(bool bOn) override;
    void toggleCalibMode(bool bOn) override;
    void toggleSplitLineMode(bool bOn) override;
    void setDepthUnderCursor(bool bOn) override;
    void setPositionUnderCursor(bool bOn) override;
    void selectValtyObjects(const QString &strIds) override;
    void savePosition() override;
    void setTailVisibility(int nMode, bool bClear) override;
    void toggleTailColorMode(bool bByDepth) override;
    void updateProj(const QString &strPath) override;
    void onHostResized(const QSize &oSize) override;
    void showSelectedPoints(const std::vector<double> &vecPoints, bool bFirst) override;
    void setBackgroundColor(const QColor &oColor) override;
    void setCogVectorLength(bool bVisible, int nLength, int nOp) override;
    void setCogVectorColor(const QColor &oColor) override;
    void setShipColor(const QColor &oColor) override;
    void setRealtimeTrackColor(const QColor &oColor) override;
    void setShowTrack(bool bOn) override;
    void setDepthTailCount(int nCount) override;
    void setDepthTailPointSize(int nSize) override;
    void setGraticuleColor(const QColor &oColor) override;
    void setGraticuleFormat(int nFormat) override;
    void setGraticuleVisible(bool bOn) override;
    void setLightDirection(int nDirection) override;
    void setLoggingLabelVisible(bool bOn) override;
    void setMapsVisible(bool bOn) override;
    void setPlanVisible(bool bOn) override;
    void setPlanColor(int nType, const QColor &oColor) override;
};
