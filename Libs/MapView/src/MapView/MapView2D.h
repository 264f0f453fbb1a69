#pragma once

#include "MapView/MapViewPane.h"
#include "MapView/PointCloudExtraction.h"

#include "OrvidClient/OrvidSchema.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class COrvidViewer;
class CProjection;
class CZoomDlg;
class IMapViewViewer;
class IViewerMapSide;
class QAction;
class QActionGroup;
class QInputDialog;
class QMenu;
class QMessageBox;
class QToolButton;

// What the map view makes and calls outside itself. Empty members take the station's own;
// tests hand in fakes and short waits.
struct SMapViewParts {
    std::function<std::unique_ptr<IMapViewViewer>()> fnMakeViewer;
    // Run the modal dialogs and boxes; each returns the dialog's result code.
    std::function<int(CZoomDlg &)> fnRunZoomDialog;
    std::function<int(QInputDialog &)> fnRunAngleDialog;
    std::function<int(QMessageBox &)> fnRunBox;
    // The map side's projection; null ends a zoom or a line split.
    std::function<CProjection *()> fnProjection;
    // Hands a sentence to the survey manager; empty while there is none.
    std::function<void(const QString &)> fnSendQaSentence;
    // The survey side of what the viewer object asks the map side (not owned; may be null).
    IViewerMapSide *poSurveySide = nullptr;
    int nStatusTickMs = 1000;
    // The waits of a point-cloud extraction started from the pane.
    SExtractionTimings oExtractionTimings;
};

// The station's map pane: a toolbar over the embedded window of the viewer process. Nearly
// every tool is a forward to the viewer object; the pane keeps the tools' modes consistent
// with each other and hands the operator's display settings on.
class CMapView2D : public CMapViewPane
{
    Q_OBJECT
public:
    enum EFormat { FormatDegrees = 0, FormatDegMin, FormatDegMinSec, FormatProjection };

    explicit CMapView2D(int nViewNumber, QWidget *poParent = nullptr);
    CMapView2D(int nViewNumber, SMapViewParts oParts, QWidget *poParent = nullptr);
    ~CMapView2D() override;

    // The parts every map view made afterwards takes; for the station's start and for tests.
    static void setDefaultParts(const SMapViewParts &oParts);
    static SMapViewParts defaultParts();

    // Adds "Depth Diff", "Cell Points" and "Std Dev" to the colour-target menu once.
    void createColormapMenu();

    QMenu *colourMenu() const { return m_poColourMenu; }
    QMenu *rotationMenu() const { return m_poRotateMenu; }
    QActionGroup *modeGroup() const { return m_poModeGroup; }
    bool isFollowingVessel() const { return m_bFollowVessel; }
    bool isCalibrationMode() const { return m_bCalibMode; }

Q_SIGNALS:
    void startPositionSelectionRectangle();
    void startPositionSelectionPolygon();
    void viewChanged(QRect area, QRect viewport);
    void lineToggledSig(int lineSelected, QString lineName);
    void hereIsTheRubberband(QList<int> rubberband);
    void regionToFile(QRect area, QString path);
    void fileToRegion(QString path);
    void hereIsValtyRubberband(QString, QList<int> rubberband);
    void corridorLine(QList<int> rubberband);
    void enablePingDisplays1();
    void getSelectValtyPolygonToggled(bool isChecked);
    void openAllFile(QString);
    void openAllFileWithTimeSeries(QString);
    void zoomTimeSeries(int date, int time);
    void changeColormap(int);
    void safetyCorrEnabled(bool);
    void calibTriggered(bool);
    void startCalib(QStringList, QPoint &, QPoint &);
    void measureDistance(QPoint &, QPoint &);
    void sigSetStatusText(QString, int nDly = 0);

public Q_SLOTS:
    void moveToVessel(bool bMoveClicked, int nNorthOffset = 0, int nEastOffset = 0);
    void zoomToArea();
    void onActionZoomToArea(bool);
    void viewAll();
    void onActionViewAllToggled(bool isChecked);
    void onActionZoomToRegionToggled(bool isChecked);
    void onActionZoomToVessel(bool);
    void onActionFollowShip(bool isChecked);
    void toggleFollowShip(bool bOn);
    void onActionMeasureDistanceToggled(bool isChecked);
    void onActionDepthUnderCursorToggled(bool isChecked);
    void onActionPositionUnderCursorToggled(bool isChecked);
    void onActionPlanModeToggled(bool isChecked);
    void onActionUserModeToggled(bool isChecked);
    void onActionPointSelectionToggled(bool isChecked);
    void onActionCalibModeToggled(bool isChecked);
    void addValtyObject(QString strType);
    void selectValtyObjects(QString strIds);
    void onActionPlanningNewLine();
    void onActionPlanningNewPoly();
    void onActionRotateView(bool);
    void changeColormapSlot();
    void onToggle3D(bool checked);
    void onToggleTailCol(bool checked);
    void onToggleTailVis(bool checked);

    void set2DBackgroundColor(QColor col);
    void setCogVectorColor(QColor col);
    void setCogVectorVisLen(bool isVisible, int nLen, int nOp);
    void setDepthTailCount(int nCount);
    void setDepthTailPntSize(int nSize);
    void setDepthTailVisibility(bool isVisible);
    void setGraticuleColor(const QColor &col);
    void setGraticuleFormat(EFormat eFormat);
    void setGraticuleVisibility(bool isVisible);
    void setLightDirection(int nDir);
    void setLoggingLabelVisibility(bool isVisible);
    void setPlanColor(int nType, QColor color);
    void setPlanVisibility(bool isVisible);
    void setRealtimeTrackColor(QColor col);
    void setS57MapVisibility(bool isVisible);
    void setShipColor(QColor col);
    void setShowTrack(bool bOn);

    void onNewProjection(QString strPath);
    void rubberBandRequested();
    void reloadSelection();
    void timeSeriesActive(bool bActive);
    void processingFinished() {}
    void splitSurveyLine();
    void selectedPosition(double x, double y);
    void getPointsFromGrid(std::vector<Vantrel::Vorn::Orvid::PositionData> polygon);
    void gePointData();
    void getProcessPoints(QPolygon roPolygon);
    void getProcessPointsForHalfRegion(QPolygon roPolygon);

    // Connected by the map window by name; nothing to do in this station.
    void onPositionLineToggled_fromZARovez(bool, QString) {}
    void onGridChanged() {}

    float R(uint uColor) { return float((uColor >> 24) & 0xFFu) / 255.0f; }
    float G(uint uColor) { return float((uColor >> 16) & 0xFFu) / 255.0f; }
    float B(uint uColor) { return float((uColor >> 8) & 0xFFu) / 255.0f; }
    float A(uint uColor) { return float(uColor & 0xFFu) / 255.0f; }

protected:
    void keyPressEvent(QKeyEvent *) override {}
    void resizeEvent(QResizeEvent *poEvent) override;

private:
    class CMapSide;

    CPointCloudExtraction &extraction();
    void constrActions();
    void constrToolBar();
    void connectViewer();
    QAction *makeAction(const QString &strText, const char *pszName, const char *pszIcon,
                        const QString &strStatusTip, const QString &strToolTip);
    QAction *addColourTarget(const QString &strText, int nTarget);
    // Unchecks the other checked modes of the group when the sending action was checked.
    void excludeOtherModes();
    // The viewer when there is one; every forward asks first.
    IMapViewViewer *live() const;

    SMapViewParts m_oParts;
    std::unique_ptr<IMapViewViewer> m_ptrViewer;
    // Made at the first selection that asks for points.
    std::unique_ptr<CPointCloudExtraction> m_ptrExtraction;
    std::unique_ptr<CMapSide> m_ptrMapSide;
    QPointer<COrvidViewer> m_poViewer; // the viewer object found at construction
    int m_nViewNumber;

    QAction *m_poMeasure = nullptr;
    QAction *m_poDepthUnderCursor = nullptr;
    QAction *m_poPositionUnderCursor = nullptr;
    QAction *m_poPlanMode = nullptr;
    QAction *m_poUserMode = nullptr;
    QAction *m_poPointSelection = nullptr;
    QAction *m_poZoomToWorld = nullptr;
    QAction *m_poZoomToRegion = nullptr;
    QAction *m_poZoomToVessel = nullptr;
    QAction *m_poZoomToArea = nullptr;
    QAction *m_poFollow = nullptr;
    QAction *m_poToggle3D = nullptr;
    QAction *m_poTailVis = nullptr;
    QAction *m_poTailReset = nullptr;
    QAction *m_poSavePosition = nullptr;
    QToolButton *m_poRotateButton = nullptr;
    QToolButton *m_poColourButton = nullptr;
    QToolButton *m_poTailColourButton = nullptr;
    QMenu *m_poRotateMenu = nullptr;
    QMenu *m_poColourMenu = nullptr;
    QActionGroup *m_poRotateGroup = nullptr;
    QActionGroup *m_poModeGroup = nullptr;

    bool m_bColourTargetsAdded = false;
    bool m_bFollowVessel = false;
    bool m_bCalibMode = false;
    bool m_bTimeSeriesActive = false;
    QPolygon m_oLastRubberband;
    QList<int> m_lstRubberband;
};
