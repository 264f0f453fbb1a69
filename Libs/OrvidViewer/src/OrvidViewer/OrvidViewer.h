#pragma once

#include "OrvidViewer/OrvidViewerSetup.h"

#include "OrvidClient/ColorBuilders.h"
#include "OrvidClient/MessageClient.h"
#include "OrvidClient/MessageReceiverList.h"
#include "OrvidClient/OrvidSchema.h"

#include <QColor>
#include <QModelIndex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CCalLinesDlg;
class ColorMap;
class ColorMapDialog;
class COrvidDataManager;
struct STiffOverlay;
class COrvidGrid;
class COrvidObjs;
class CPlanningInterf;
class CPlanningLib;
class QAction;
class QMenu;
class CShipModel;
class QStandardItemModel;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace Vorn {
namespace Orvid {
namespace QtClient {
class OrvidHostWindow;
}
} // namespace Orvid
} // namespace Vorn

// The viewer's resources folder, ending with a backslash.
std::string getOrvidResourcesDir();
// The unit quaternion of a turn by fAngle radians about the axis (normalised); a zero axis
// gives no turn.
Vantrel::Vorn::Orvid::RotationData makeRotationFromAxisAngle(float fX, float fY, float fZ,
                                                             float fAngle);
// The ground point (x, y, 0) the camera looks at: its focal distance along its view axis.
Vantrel::Vorn::Orvid::PositionData
cameraFocusPoint(const Vantrel::Vorn::Orvid::CameraStateData &oCamera);

// The one object through which the station drives the 3D viewer process: the pipe
// connection, the viewer embedded in the map view, the scene's configuration and layers, the
// objects the station created there, the liveness watch, and the viewer's replies routed to
// their handlers on the GUI thread.
class COrvidViewer : public QObject, public Vorn::Orvid::QtClient::IMessageReceiver
{
    Q_OBJECT

public:
    using IMessage = Vorn::Orvid::QtClient::IMessage;
    using MessageDispatcher = Vorn::Orvid::QtClient::MessageDispatcher;

    struct SObjectEntry {
        int32_t nKind = 0; // 0 vessel model, 1 grid terrain, 2 track line, 3 coverage line
        QString strName;
        bool bSelected = false;
    };
    struct SLayer {
        std::string strName;
        bool bVisible = true;
    };

    // The process-wide object; null in lite mode, after destroyInstance(), and before the
    // station's entry allowed creation (setStationDefaults) unless one was installed. Only the
    // GUI thread creates it.
    static COrvidViewer *instance(const QString &strName);
    static void destroyInstance();
    // Makes instance() return the given object (not owned) and forgets an earlier
    // destruction; null returns to no viewer. For tests.
    static void setInstance(COrvidViewer *poViewer);
    // Lets instance() make the real object with these parts and waits.
    static void setStationDefaults(const SOrvidViewerDefaults &oDefaults);

    COrvidViewer(QWidget *poParent, const QString &strName, SOrvidViewerParts oParts = {},
                 const SOrvidViewerTimings &oTimings = {});
    // An object without a viewer process (no pipes are tried); for tests of its callers.
    COrvidViewer();
    ~COrvidViewer() override;

    // Where the viewer is embedded; the first call of the run also sets up the scene.
    void setHostWidget(QWidget *poWidget, QVBoxLayout *poLayout);
    void createViewer(Vorn::Orvid::QtClient::PropertyMap mapConfiguration, QWidget *poWidget,
                      QVBoxLayout *poLayout);
    void initScenario();
    virtual void initViewer(int nMode);
    // A viewer that stopped answering: ends its process, starts a new one, connects and
    // embeds it and puts the scene back (configuration, layers, camera, vessel and tail,
    // graticule, survey grids, GeoTIFF overlays, sea chart, labels, user objects, plan). The
    // process, the wait for its pipes and the wait for its viewer's confirmation take seconds
    // and run off the window's thread; the rest follows on it. True when the restart began (or
    // is under way); when it cannot be done the operator is told, and the viewer watched on.
    bool restartViewer();
    bool isRestarting() const { return m_oRestartThread.joinable(); }
    void createPlanningLink(bool bHelm);
    void makeColorMapEditor();

    void addObject(uint64_t nId, const SObjectEntry &oEntry);
    void removeObject(uint64_t nId);

    void messageReceived(const std::shared_ptr<const IMessage> &ptrMessage) override;

    COrvidDataManager *getDataManager() const { return m_poDataManager; }
    CShipModel *getShipModel() const { return m_poShipModel; }
    // The process-wide object's ship model, for the runtime link's thread: null until
    // initViewer made it. The link stops before the viewer object is destroyed.
    static CShipModel *liveShipModel();
    std::shared_ptr<MessageDispatcher> getDispatcher() const;
    void getCameraPosition(double &dX, double &dY) const;
    Vorn::Orvid::QtClient::OrvidHostWindow *hostWindow() const;
    const std::map<std::string, std::string> &configuration() const { return m_mapConfig; }
    const std::vector<SLayer> &layers() const { return m_vecLayers; }
    const std::map<uint64_t, SObjectEntry> &objects() const { return m_mapObjects; }
    double surveyHalfDepthRange() const { return m_dSurveyHalfDepthRange; }
    int unansweredLiveness() const { return m_nUnansweredLiveness; }
    QTimer *livenessTimer() const { return m_poLivenessTimer; }
    QTimer *cameraTimer() const { return m_poCameraTimer; }
    // The map side's services; not owned, null until the map view installs them.
    void setMapSide(IViewerMapSide *poMapSide) { m_poMapSide = poMapSide; }
    IViewerMapSide *mapSide() const { return m_poMapSide; }
    // The own vessel has been placed at a real position (set by the vessel model).
    bool m_bVesselPositionKnown = false;

    // Survey and raster replies, routed from onMessageReceived.
    void HandleStaticMethoInfoMessage(
        const Vantrel::Vorn::Orvid::Extensions::Quarn::SurveyStaticMetaInfoMessage &oMessage);
    void HandleExtentUpdatedMessage(
        const Vantrel::Vorn::Orvid::Extensions::Quarn::SurveyExtentUpdatedMessage &oMessage);
    void HandleRasterCreatedMessage(const Vantrel::Vorn::Orvid::RasterCreatedMessage &oMessage);
    // The GeoTIFF file of raster nRasterId, and whether to offer the camera move once the
    // viewer made it (told by addTIFF).
    void registerTiffOverlay(uint64_t nRasterId, const std::string &strPath, bool bAskToMove);

    // The navigation bindings of the 2D (false) or 3D view.
    void sendInteractionActions(bool bThreeD);

    // Interaction modes: what the viewer's clicks, measurements and right-clicks mean.
    struct SModeState {
        bool bPlan = false;
        bool bCalib = false;
        bool bCalibMenu = false;
        bool bMeasure = false;
        bool bUserObject = false;
        bool bPointSelect = false;
        bool bSplitLine = false;
        bool bRegionSelect = false;
        bool bRegionTracking = false;
        bool bMeasureActive = false;
        int nPlanObjectType = -1;
        int nSelectedLines = 0;
        int nSelectedPolygons = 0;
        uint64_t nMeasureObjectId = 0;
        uint64_t nCorridorObjectId = 0;
        uint64_t nRegionObjectId = 0;
    };
    SModeState modeState() const;
    // Starts the selection rectangle: a unit square the pointer moves then stretch.
    void beginRegionSelection();
    void setLineHighlight(uint64_t nId, bool bHighlighted, const QColor &oColour, int nWidth);
    // One step of a plan edit at (x, y) in the viewer's plane; every caller but the pointer
    // moves passes 0, 0.
    void moveLine(double dX, double dY);
    void movePoint(double dX, double dY);
    void deletePoint(double dX, double dY);
    // A plan line or polygon from the measured points.
    void createPlanObjectFromPoints(bool bActivate);

    // Picking, planning, user objects, camera, display and projection operations.
    // The id the data manager keeps the active survey's grid under; empty when none is active.
    virtual QString activeSurveyGrid() const;
    virtual void setSafetyColor(const QString &strSurvey, float fDepth, const QColor &oColor,
                                int nMode);
    virtual void setLoggingState(bool bLogging);
    virtual void openPlanJob(const QString &strPath);
    virtual void selectPlanObject(int nId);
    virtual void addTIFF(const QString &strPath, int nInteractive);
    virtual void unloadTiff(const QString &strPath);
    // Appends the path of every GeoTIFF overlay shown, in load order.
    virtual void getTiffPaths(QStringList &lstPaths) const;
    virtual void setCalLinesDlg(CCalLinesDlg *poDialog);
    // The mode overlay: 0 "SLAVE-MODE", 1 "SIMULATOR", 2 "REPLAY", 3 "Passive Sonar" are
    // shown (or removed when bShow is false); 4 and 5 clear the passive state and the label,
    // 6 clears the label; other kinds change nothing.
    virtual void setModeLabel(bool bShow, int nKind);
    virtual void addDynObj(const QString &strName, const QString &strText);
    virtual void setCorridorWidth(float fWidth);
    virtual void updateProj(const QString &strPath);
    // A new helm group for the planning bridge.
    void updateHelmAddr(const QString &strGroup);
    void askSaveObjects();
    void readGeoJsonFile(const QString &strPath);
    void saveGeoJsonFile(const QString &strPath);
    void addTerrainFromJson(const QString &strPath);
    void addObjectsFromDatabase();
    void saveObjectsToDatabase();
    void loadSavedPos();
    void removeAllObjects();
    void addFromGeoid(const QString &strPath);
    void initUserObjects();
    // The ground point at the centre of the view by the last camera reply; 0, 0 before one.
    void getViewCenter(double &dX, double &dY) const;
    void showLayer(const QString &strLayer);
    void hideLayer(const QString &strLayer);
    void getGridColors(QColor &oFirst, QColor &oSecond) const;
    // Re-places the overlay labels after the host widget changed its size.
    void onHostResized();
    void onHostResized(const QSize &oSize);
    void moveToVessel(bool bFollow, int nMode);
    // The operator's "Zoom to Vessel": the vessel in the middle of the view, whether the view
    // follows it or not; a view that follows goes on following it there.
    void centreOnVessel(bool bFollow);
    void
    followVesselUpdate(bool bFollow,
                       const Vantrel::Vorn::Orvid::QueryNavigationStateResponseMessage *poReply);
    void rotateViewTo(float fHeading);
    void setCameraView(float fHeading, int nX, int nY, int nViewportHeight);
    void alignViewToHeading();
    void setRotateView(int nMode, int nAngle);
    void resetView();
    void moveCameraTo(double dX, double dY, double dDistance);
    void toggle3D(bool bOn);
    void toggleMeasDist(bool bOn);
    void togglePlanMode(bool bOn, int nType);
    void setUserMode(bool bOn, int nType);
    void togglePointSelection(bool bOn);
    void setRegionSelectMode(bool bOn);
    virtual void toggleCalibMode(bool bOn);
    void toggleSplitLineMode(bool bOn);
    void setDepthUnderCursor(int nOn);
    void setPositionUnderCursor(int nOn);
    // "East/North: ..." or "Lat/Lon: ..." of a projected point in whole metres; empty when
    // the projection cannot turn it into latitude and longitude.
    QString formatPositionText(int nX, int nY) const;
    void selectValtyObjects(const QString &strIds);
    void setSelectValtyPolygon(bool bOn);
    void savePosition();
    void setTailVisibility(int nMode, bool bClear);
    void toggleTailColorMode(bool bByDepth);
    void showSelectedPoints(const std::vector<double> &vecPoints, bool bFirst);
    void setBackgroundColor(const QColor &oColor);
    void setCogVectorLength(bool bVisible, int nLength, int nOp);
    void setCogVectorColor(const QColor &oColor);
    void setShipColor(const QColor &oColor);
    void setRealtimeTrackColor(const QColor &oColor);
    void setShowTrack(bool bOn);
    void setDepthTailCount(int nCount);
    void setDepthTailPointSize(int nSize);
    void setGraticuleColor(const QColor &oColor);
    void setGraticuleFormat(int nFormat);
    void setGraticuleVisible(bool bOn);
    void setLightDirection(int nDirection);
    void setLoggingLabelVisible(bool bOn);
    void setMapsVisible(bool bOn);
    void setPlanVisible(bool bOn);
    void setPlanColor(int nType, const QColor &oColor);
    void setHighlightColor(const QColor &oColor) { m_oHighlightColor = oColor; }
    void refreshModeLabel();
    // The interaction-mode label: 0 "Planning", 1 "Calibrate", 2 "Measuring", 3 "Objects".
    void updateModeLabel(bool bShow, int nType);
    void loadExtension(const QString &strName);
    QStandardItemModel *getDataModel();
    void openColorMap(const QModelIndex &oIndex, bool bShowEditor);
    ColorMapDialog *colorMapEditor() const { return m_poColorMapDlg; }

    // The screen's height in pixels and centimetres (read by initViewer unless set here) and
    // where the host's height in pixels comes from (the host window's by default).
    void setScreenSize(int nHeightPx, float fHeightCm);
    void setHostHeightSource(std::function<int()> fnHeight)
    {
        m_fnHostHeight = std::move(fnHeight);
    }
    // Where the followed vessel's name comes from ("default" when nobody tells).
    void setCurrentVesselSource(std::function<QString()> fn) { m_fnCurrentVessel = std::move(fn); }

    // Camera state, for the map view and tests.
    const Vantrel::Vorn::Orvid::CameraStateData &cameraState() const { return m_oCameraState; }
    int currentScale() const { return m_nCurrentScale; }
    double viewportHeight() const { return m_dViewportHeight; }
    double viewHeightMetres() const { return m_dViewHeightMetres; }
    bool isView3D() const { return m_bView3D; }
    bool followsVessel() const { return m_bFollowVessel; }
    int followStartPending() const { return m_nFollowStartPending; }
    // Object ids others create and the display follows (0 = none).
    void setGraticuleId(uint64_t nId) { m_nGraticuleId = nId; }
    void setMeasureObjectId(uint64_t nId) { m_nMeasureObjectId = nId; }
    void setSelectedPointsObjectId(uint64_t nId) { m_nSelectedPointsObjectId = nId; }
    uint64_t loggingLabelId() const { return m_nLoggingLabelId; }
    bool loggingOn() const { return m_bLoggingOn; }
    uint64_t modeLabelId() const { return m_nModeLabelId; }
    uint64_t tailLegendId() const { return m_nTailLegendId; }
    int graticuleType() const { return m_nGraticuleType; }
    // The text of the last cursor readout; empty when none is shown.
    QString lastReadout() const { return m_strLastReadout; }
    int graticuleLabelFormat() const { return m_nGraticuleLabelFormat; }
    void createGraticule();
    // The station's projection name for a GeoTIFF's keys ("UTM33N_WGS84", "MERCATOR_WGS84");
    // empty when none fits or the file cannot be read. A file that is there but is no regular
    // file (see CRegularFile) is never opened: pstrRefusal (when given) then says why.
    static QString detectTiffProjection(const QString &strPath, QString *pstrRefusal = nullptr);
    // Writes the temporary projection file for a projection name; false with strError set.
    bool writeProjectionFile(const QString &strName, QString &strError);
    // The id of the user object made from the measured points (0: none).
    uint64_t createUserObjectFromPoints(bool bFlag);
    uint64_t graticuleId() const { return m_nGraticuleId; }
    const std::optional<std::string> &projectionPath() const { return m_optProjectionPath; }
    const std::string &lastTiffPath() const { return m_strLastTiffPath; }
    uint64_t selectedPointsObjectId() const { return m_nSelectedPointsObjectId; }
    // The process-wide map terrain; 0 when none is shown.
    static uint64_t mapTerrainId();
    // The measured points (metres) and the kind of user object they make (0 line,
    // 1 polygon, 2 point; -1 none), as the picking sets them.
    std::vector<std::pair<double, double>> m_vecMeasuredPoints;
    int m_nPlanObjectType = -1;
    // The calibration line's points (metres) and the corridor drawn round it (0: none), as
    // the calibration picking sets them; a new corridor width redraws the corridor.
    std::vector<Vantrel::Vorn::Orvid::PositionData> m_vecCalibPoints;
    uint64_t m_nCorridorObjectId = 0;
    // The user object the object menu acts on.
    uint64_t m_nPickedObjectId = 0;

    // One entry of a context menu: a separator, or a text with the id of what it does.
    struct SMenuEntry {
        QString strText;
        int nId = 0;
        bool bCheckable = false;
        bool bSeparator = false;
        QString strObjectName;
    };
    using MenuEntries = std::vector<SMenuEntry>;
    // The context menus' entries in order, as the current modes and selection give them.
    MenuEntries mainMenuEntries() const;
    MenuEntries userObjectMenuEntries(bool bOnObject) const;
    MenuEntries calibMenuEntries() const;
    // Selects the right-clicked plan object and counts the selection as the menu needs it.
    MenuEntries planningMenuEntries(uint64_t nPickedId);
    void showMainContextMenu();
    void showUserObjectContextMenu(uint64_t nId);
    void showPlanningMenu(uint64_t nPickedId);
    void showCalibMenu();
    // Submits a plan line's changed points (x, y pairs in metres).
    void updatePlanLine(const std::vector<double> &vecPairs, uint64_t nId);
    // The next user object picked is edited or deleted.
    bool editUserObjPending() const { return m_bEditUserObjPending; }
    bool deleteUserObjPending() const { return m_bDeleteUserObjPending; }
    // Reaches the mode and edit state that the viewer's events set, for tests.
    friend struct COrvidViewerTestAccess;

public Q_SLOTS:
    void setScale(int invScale);
    void sendProj();
    void showGridLines(std::vector<float> northPoints, std::vector<float> eastPoints);
    void requestLiveness();
    void slotPlanToMain(QString strText);
    void onErrorMessageReceived(const Vantrel::Vorn::Orvid::ErrorMessage *message);
    void onHandshakeMessageReceived(const Vantrel::Vorn::Orvid::HandshakeMessage *message);
    void onListObjectsResponseMessageReceived(
        const Vantrel::Vorn::Orvid::ListObjectsResponseMessage *message);
    void onMeasurementMessageReceived(const Vantrel::Vorn::Orvid::MeasurementMessage *message);
    void onObjectPickedMessageReceived(const Vantrel::Vorn::Orvid::ObjectPickedMessage *message);
    void onQueryObjectDistanceResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryObjectDistanceResponseMessage *message);
    void
    onShowContextMenuMessageReceived(const Vantrel::Vorn::Orvid::ShowContextMenuMessage *message);
    void onTerminatedMessageReceived(const Vantrel::Vorn::Orvid::TerminatedMessage *message);
    void
    onViewerDestroyedMessageReceived(const Vantrel::Vorn::Orvid::ViewerDestroyedMessage *message);
    void onQueryNavigationRespMsgRcvd(
        const Vantrel::Vorn::Orvid::QueryNavigationStateResponseMessage *message);
    void onMouseMovedMessageReceived(const Vantrel::Vorn::Orvid::MouseMovedMessage *message);
    void MouseEventMessageReceived(const Vantrel::Vorn::Orvid::MouseEventMessage *message);
    void KeyboardEventMessageReceived(const Vantrel::Vorn::Orvid::KeyboardEventMessage *message);
    void onMessageReceived(std::shared_ptr<const Vorn::Orvid::QtClient::IMessage> message);
    void calibTriggered(bool bOn);
    void newVALTYLine(bool bOn);
    void newUserLine(bool bOn);
    void newUserPolygon(bool bOn);
    void newUserPoint(bool bOn);
    void newMarker(bool bOn);
    void selectCalLines();
    void onCalLinesSelectionChanged();
    void planningMenuAction(int nAction);
    void viewUserObj();
    void editUserObj();
    void deleteUserObj();
    void onCameraTimer();
    void onMoveLine();
    void onMovePoint();
    void onDeletePoint();
    // Saves the editor's palette where the operator says, whole or not at all; false when
    // it could not be saved (the file is then as it was).
    bool saveColorMap();
    void loadColorMap();

Q_SIGNALS:
    void messageReceivedSignal(std::shared_ptr<const Vorn::Orvid::QtClient::IMessage> message);
    void openSurveyCompletedSig(bool bDone, bool bSame);
    void scaleUpdated(int nScale);
    void startCalib(QStringList lstLines, QPoint &oFirst, QPoint &oLast);
    void stopCalib();
    void measureDistance(QPoint &oFrom, QPoint &oTo);
    void selectedPolygon(std::vector<Vantrel::Vorn::Orvid::PositionData> vecPoints);
    void selectedPosition(double X, double Y);
    void onLineSelectTimeseries(QString strLine, bool bOn);
    // One signature only: the window connects it by name.
    void sigSetStatusText(QString strText, int nDly);
    void sigPlanToVessel(QString strPlan);
    void sigPlanToMain(QString strText);
    void restartDSXGui();
    void sigTogPing();
    void sigTogLog();
    void sigNewLine();

private:
    template <class T>
    void send(const T &oMessage);
    void sendCamera(double dX, double dY, double dHeight);
    void setConfig(const char *pszKey, const char *pszValue);
    void connectHostWindow();
    // createViewer's steps, for a caller that waits for the confirmation off the window's
    // thread: the host window and the request (false without them), then the embedding, or the
    // host window's end when the viewer was not confirmed.
    bool requestViewer(Vorn::Orvid::QtClient::PropertyMap mapConfiguration, QWidget *poWidget,
                       QVBoxLayout *poLayout);
    void embedViewer();
    void dropHostWindow(const std::exception &oError);
    // The viewer's two pipes as found on disk; a pipe with the stamp it had before the viewer
    // was started again is the ended viewer's.
    std::array<std::string, 2> viewerPipeStamps() const;
    void connectClient(const std::array<std::string, 2> &aStale = {});
    void waitForViewerPipes(const std::array<std::string, 2> &aStale);
    std::shared_ptr<Vorn::Orvid::QtClient::MessageClient> openClient() const;
    void adoptClient(std::shared_ptr<Vorn::Orvid::QtClient::MessageClient> ptrClient);
    void sendLayers();
    // Restart steps. Off the window's thread: the old process goes, the new one comes and
    // makes its pipes, and they are opened. Back on it: the old connection and window go, the
    // new ones come and the viewer is asked for.
    void restartProcess(const std::array<std::string, 2> &aStale);
    void finishRestart();
    // The new viewer's confirmation, awaited off the window's thread; then its embedding and
    // the scene, back on it.
    void awaitNewViewer(Vorn::Orvid::QtClient::OrvidHostWindow *poWindow);
    void finishNewViewer();
    void failRestart(const QString &strWhy);
    void stopRestart();
    void showRestartDone();
    void letGoViewerWindow();
    void dropConnection();
    void rebuildScene();
    void reopenSurveys();
    // The raster and terrain of one GeoTIFF overlay; the ids made, for the data manager.
    ::STiffOverlay sendTiffOverlay(const QString &strPath, double dHeight, bool bAskToMove);
    void resendTiffOverlays();
    void sendMapTerrain();
    void applyViewSettings();
    void restoreView(const Vantrel::Vorn::Orvid::CameraStateData &oView);
    void tellRestartFailed(const QString &strWhy);
    void onLivenessResponse();
    void checkLiveness();
    void askToRestartViewer();
    // Runs the colour editor on a map; false when cancelled, or when the map went meanwhile.
    bool editColorMap(ColorMap *poMap);
    void refreshGridColours();
    int runBox(QMessageBox &oBox);
    int cameraPollMs() const;
    int32_t hostViewerId() const;
    int hostHeight() const;
    int hostWidth() const;
    double interactionLabelY() const;
    template <class T>
    void sendToViewer(T oMessage);
    void sendConfiguration();
    void setLayerVisible(const QString &strLayer, bool bVisible);
    void setObjectVisible(uint64_t nId, bool bVisible);
    void sendGraticuleSettings();
    int lineHeading() const;
    // Whether a point that far (metres east, north) from the camera's centre is in its picture.
    bool isInPicture(const Vantrel::Vorn::Orvid::CameraStateData &oCamera, double dEast,
                     double dNorth) const;
    void updateScaleFromReply();
    void sendOverlayLabel(uint64_t nId, bool bCreate, const std::string &strText,
                          const Vantrel::Vorn::Orvid::LabelStyle &oStyle, double dX, double dY);
    void placeLoggingLabel(bool bCreate);
    // Picking, measuring and the interaction modes.
    void sendInteractionMode(int32_t nMode);
    void setMouseMoveNotification(bool bOn);
    void destroyViewerObject(uint64_t &nId);
    void destroyLabel(uint64_t &nId);
    uint64_t createMeasureLabel(const Vantrel::Vorn::Orvid::PositionData &oFrom,
                                const Vantrel::Vorn::Orvid::PositionData &oTo);
    void showCursorReadout(const Vantrel::Vorn::Orvid::MouseMovedMessage *message);
    void measurementFinished(const Vantrel::Vorn::Orvid::MeasurementMessage &oMessage);
    void calibrationLineDrawn(const Vantrel::Vorn::Orvid::MeasurementMessage &oMessage);
    void fixRegionCorner(const Vantrel::Vorn::Orvid::PositionData &oAt);
    void finishRegion(const Vantrel::Vorn::Orvid::PositionData &oAt);
    bool pickObject(uint64_t nId, const Vantrel::Vorn::Orvid::PositionData &oAt);
    bool toggleTrackLine(uint64_t nId, bool bCalibration);
    bool showTrackLineSummary(uint64_t nId, int nDisplayMs);
    void pickPlanObject(uint64_t nId);
    void placeUserPointOrMarker(const Vantrel::Vorn::Orvid::PositionData &oAt);
    void unhighlightTrackLines();
    CCalLinesDlg *calLinesDialog();

    SOrvidViewerParts m_oParts;
    SOrvidViewerTimings m_oTimings;
    std::string m_strPipeName;
    int32_t m_nProcessingMode = 0;
    // A child of the host widget: when the map view takes its widgets down first, the camera
    // poll and the tooltips that still run must find it gone, not dangling.
    QPointer<Vorn::Orvid::QtClient::OrvidHostWindow> m_poHostWindow;
    std::shared_ptr<Vorn::Orvid::QtClient::MessageClient> m_ptrClient;
    std::map<std::string, std::string> m_mapConfig;
    COrvidDataManager *m_poDataManager = nullptr;
    // The map view's frame and its layout, which it may take down before this object while
    // a reply of the viewer is still queued: the scale must find them gone, not dangling.
    QPointer<QWidget> m_poHostWidget;
    QPointer<QVBoxLayout> m_poHostLayout;
    bool m_bSceneSetUp = false;
    bool m_bDetached = false; // made without a viewer process: no scene to set up
    QStandardItemModel *m_poItemModel = nullptr;
    ColorMapDialog *m_poColorMapDlg = nullptr; // the one colour-map editor, made with the object
    CShipModel *m_poShipModel = nullptr;
    QTimer *m_poGridColourTimer = nullptr;
    std::map<uint64_t, SObjectEntry> m_mapObjects;
    std::vector<SLayer> m_vecLayers;
    QTimer *m_poCameraTimer = nullptr;
    QTimer *m_poLivenessTimer = nullptr;
    // The restart's slow part, and what it left for the window's thread: why it failed, or the
    // new connection. Written by the thread before it hands over, read after it was joined.
    std::thread m_oRestartThread;
    std::atomic<bool> m_bStopRestart{false};
    QString m_strRestartWhy;
    std::shared_ptr<Vorn::Orvid::QtClient::MessageClient> m_ptrRestartClient;
    // Where the restart's cursor is shown, while it runs.
    QPointer<QWidget> m_poBusyWidget;

    // Projection files, GeoTIFF overlays, user objects.
    int runDialog(QDialog &oDialog);
    bool installProjectionFile(const QString &strTemp, const QString &strTarget);
    Vantrel::Vorn::Orvid::Extensions::Quarn::GraticuleSettings graticuleSettings() const;
    bool m_bAskToMoveTiff = false;
    std::string m_strLastTiffPath;
    int m_nDepthTailPointSize = 2; // also the size of the selected grid points
    bool m_bViewUserObjPending = false;
    bool m_bEditUserObjPending = false;
    bool m_bDeleteUserObjPending = false;
    int m_nUnansweredLiveness = 0;
    // The restart question is open; its box runs an event loop of its own.
    bool m_bLivenessAsking = false;
    // Its box while it waits for the operator; cleared when an answer of the viewer withdrew it.
    QPointer<QMessageBox> m_poLivenessQuestion;
    CPlanningInterf *m_poPlanning = nullptr;
    std::shared_ptr<COrvidObjs> m_ptrUserObjects;
    // The dialog the window handed over, else the object's own (made on first use).
    QPointer<CCalLinesDlg> m_poCalLinesDlg;
    std::shared_ptr<CCalLinesDlg> m_ptrOwnCalLinesDlg;
    const CCalLinesDlg *m_poCalLinesConnected = nullptr;
    double m_dSurveyHalfDepthRange = 0.0;
    IViewerMapSide *m_poMapSide = nullptr;

    // Screen in pixels and centimetres, read by initViewer.
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    float m_fScreenWidthCm = 0.0f;
    float m_fScreenHeightCm = 0.0f;
    int m_nGraticuleType = 0;
    int m_nGraticuleLabelFormat = 0;

    // Survey and raster state.
    double m_adHomeCamera[3] = {0.0, 0.0, 10000.0};
    double m_adGridReference[3] = {0.0, 0.0, 0.0};
    COrvidGrid *m_poCurrentGrid = nullptr;
    bool m_bExtentSeen = false;
    bool m_bGridPlaced = false;
    struct STiffOverlay {
        std::string strPath;
        bool bAskToMove = false;
    };
    std::map<uint64_t, STiffOverlay> m_mapTiffOverlays; // by raster id

    // Context menus and planning.
    QAction *execMenu(QMenu &oMenu, const MenuEntries &vecEntries,
                      const std::function<void(const SMenuEntry &, QAction *)> &fnConnect);
    // Calls from other threads run on the object's thread, in the order they came.
    bool postToOwnThread(std::function<void()> fnCall);
    std::shared_ptr<CPlanningLib> planningLib() const;
    bool isRunningLine() const;
    void clearPlanSelection();
    void editPlanObject();
    void makeParallels(bool bFillPolygon);
    void sendGridAndJobToHelm();
    void sendPlanLine(uint64_t nId, const std::vector<double> &vecPairs, size_t nPoints);
    void cancelMovePoint();
    void finishDeletePoint();
    // The working and backup points of one kind of edit, with its drag reference.
    struct SPlanEdit {
        std::vector<double> vecWork;
        std::vector<double> vecBackup;
        int64_t nObjectId = -1;
        size_t nPoints = 0;
        double adReference[2] = {0.0, 0.0};
        int64_t nValueIndex = -1;
        bool bReferenceTaken = false;
    };
    SPlanEdit m_oMoveLineEdit;
    SPlanEdit m_oMovePointEdit;
    SPlanEdit m_oDeletePointEdit;
    int m_nActivatedLineId = 0;

    // Camera and view (one viewer object per process: its state is the process's).
    bool m_bFollowVessel = false;
    int m_nFollowStartPending = 0;
    int m_nRotateMode = 0;
    int m_nRotateHeading = 0;
    bool m_bView3D = false;
    double m_dViewportHeight = 1000.0;
    int m_nCurrentScale = 0;
    // The scale the vessel's symbols were last made for: a scale the operator set is current
    // before the viewer's reply shows it, and the symbols follow only that reply.
    int m_nShipScale = 0;
    Vantrel::Vorn::Orvid::CameraStateData m_oCameraState;
    double m_dViewHeightMetres = 0.0;
    bool m_bSkipNextNavigationReply = false;
    double m_adCameraOffset[2] = {0.0, 0.0};
    double m_dCameraStartX = 0.0;
    bool m_bFirstPollDone = false;
    uint64_t m_nOceanId = 0;
    uint64_t m_nGraticuleId = 0;
    uint64_t m_nMeasureObjectId = 0;
    uint64_t m_nSelectedPointsObjectId = 0;
    bool m_bScreenInjected = false;
    std::function<int()> m_fnHostHeight;
    std::function<QString()> m_fnCurrentVessel;

    // Interaction modes.
    bool m_bPlanMode = false;
    bool m_bCalibMode = false;
    bool m_bCalibMenuActive = false;
    bool m_bMeasureMode = false;
    bool m_bUserObjectMode = false;
    bool m_bPointSelectMode = false;
    bool m_bSplitLineMode = false;
    bool m_bRegionSelectMode = false;
    bool m_bRegionTracking = false;
    bool m_bSelectValtyPolygon = false;
    int m_nSelectedLineCount = 0;
    int m_nSelectedPolygonCount = 0;
    uint64_t m_nRegionObjectId = 0;
    // The viewer's measuring line (its own id), the live label and the final label.
    uint64_t m_anMeasureHelperIds[3] = {0, 0, 0};
    // Picking and measuring.
    bool m_bMeasureActive = false;
    Vantrel::Vorn::Orvid::PositionData m_oMeasureStart;
    uint64_t m_nPointSelectObjectId = 0;
    bool m_bRegionCornerSet = false;
    Vantrel::Vorn::Orvid::PositionData m_oRegionCorner;
    // Plan edits: 0 wait for pick, 1 dragging, 2 finish, 3 cancel; -1 none started.
    bool m_bMoveLineActive = false;
    bool m_bMovePointActive = false;
    bool m_bDeletePointActive = false;
    uint64_t m_nEditPlanObjectId = 0;
    uint64_t m_nPickedPartId = 0;
    int m_nEditState = -1;

    // Cursor readouts.
    QString m_strLastReadout;
    bool m_bPositionReadout = false;
    bool m_bDepthReadout = false;

    // Display settings.
    QColor m_oBackgroundColor;
    QColor m_oGraticuleColor;
    // Line, label and label background of the graticule.
    Vantrel::Vorn::Orvid::Color m_aoGraticuleColors[3]
        = {Vorn::Orvid::QtClient::makeColorFromBytes(255, 255, 255, 255),
           Vorn::Orvid::QtClient::makeColorFromBytes(255, 255, 255, 255),
           Vorn::Orvid::QtClient::makeColorFromBytes(0, 0, 0, 255)};
    std::optional<std::string> m_optProjectionPath;
    QColor m_oHighlightColor{QStringLiteral("yellow")};
    uint64_t m_nLoggingLabelId = 0;
    bool m_bLoggingOn = false;
    bool m_bLoggingLabelVisible = false;
    uint64_t m_nModeLabelId = 0;
    bool m_bModeLabelShown = false;
    QString m_strModeLabelText;
    bool m_bModeLabelLastShow = false;
    int m_nModeLabelLastType = 0;
    bool m_bPassiveSonar = false;
    uint64_t m_nInteractionLabelId = 0;
    uint64_t m_nTailLegendId = 0;
    bool m_bTailLegendCreated = false;
    bool m_bCogVectorBuilt = false;
    Vantrel::Vorn::Orvid::Extensions::Quarn::PointBufferSettings m_oSelectedPointsSettings;
    uint64_t m_nGridLinesId = 0;
    struct SSafetyBand {
        bool bActive = false;
        int nIndex = 0;
    };
    std::map<QString, SSafetyBand> m_mapSafetyBands; // by survey id
};

// Without a pipe there is nobody to tell; the callers' state changes all the same.
template <class T>
void COrvidViewer::send(const T &oMessage)
{
    if (const auto ptrDispatcher = getDispatcher())
        ptrDispatcher->send(oMessage);
}

// A request that names the hosted viewer, with confirmation.
template <class T>
void COrvidViewer::sendToViewer(T oMessage)
{
    oMessage.ViewerId = hostViewerId();
    oMessage.Confirmation = 1;
    send(oMessage);
}
