/*
 * Lets a test watch the map view without a working viewer. The test and the recording object share
 * one record, so the test can read or clear the lists while the map view uses the interface. The
 * overrides only add to that record and never act on the viewer object it holds.
 */
#pragma once

// A recording stand-in of what the map view asks of the viewer object: every call is written
// as "name(args)" into one list; viewer() answers with the object the test gives (null: no
// viewer).

#include "MapView/MapViewViewer.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QPointer>
#include <QStringList>

#include <memory>

namespace mapviewtest {

// Held apart from the recording object, so the calls can still be read after that object is gone.
struct SViewerRecord {
    QStringList lstCalls;
    QStringList lstOffGuiThread; // calls made from another thread than the GUI's
    // A QPointer turns null when the viewer is destroyed, so a test that deletes its viewer leaves
    // no dangling pointer here.
    QPointer<COrvidViewer> poViewer;
};

class CRecordingViewer : public IMapViewViewer
{
public:
    // The record must not be null, as later calls use it unchecked.
    explicit CRecordingViewer(std::shared_ptr<SViewerRecord> ptrRecord)
        : m_ptrRecord(std::move(ptrRecord))
    {}

    // Looked up at each call and not recorded, so a test can set or remove the viewer midway
    // without changing the call list.
    COrvidViewer *viewer() override { return m_ptrRecord->poViewer; }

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

private:
    // The one place that writes to the lists; an override that skips it would be invisible to the
    // tests.
    void record(const QString &strCall);

    // Shared ownership keeps the record alive for whichever of the test and this object lasts
    // longer.
    std::shared_ptr<SViewerRecord> m_ptrRecord;
};

} // namespace mapviewtest
