// The display settings of the 3D view: viewer configuration keys, the graticule's colours
// and format, what the vessel model draws, layer visibility, the overlay labels, a survey's
// safety band, the tail legend, the red line grid and the colour maps of the survey grids.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"
#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPolygon>
#include <QStandardItemModel>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

// Turns display settings into messages for the viewer and keeps the last value of many of them, so
// that objects can be updated instead of created again. Changes to single scene objects go out
// through send, while layers and configuration keys go through sendToViewer. An object id of 0
// means that the object does not exist yet, and code that shows, updates or destroys one tests for
// that first. Labels and the tail legend are created on first use and keep their id from then on.
// The colour maps are reached through an item tree: getDataModel stores numbers in its rows and
// openColorMap reads them back to find the map.
constexpr uint64_t kOwnTrackId = 40001;
// Each level of the tree built by getDataModel carries its own role. openColorMap asks whether a
// role is valid to learn which level a row belongs to, so two levels must not share one.
constexpr int kSurveyRole = Qt::UserRole + 1;
constexpr int kLayerRole = Qt::UserRole + 2;
constexpr int kColouringRole = Qt::UserRole + 3;
constexpr int kScalarRole = Qt::UserRole + 4;

// Channels run from 0 to 255 and are scaled to 0 to 1, with alpha fixed at opaque: (255, 215, 0)
// becomes about (1.0, 0.843, 0.0).
Color byteColor(int nRed, int nGreen, int nBlue)
{
    return QtClient::makeColor(float(nRed / 255.0), float(nGreen / 255.0), float(nBlue / 255.0),
                               1.0f);
}

// Whole centimetres of a position in metres, towards zero; a position no int holds is 0.
int centimetresOrZero(double dMetres)
{
    // The range is tested before the cast, because converting a double that an int cannot hold is
    // undefined behaviour. 12.349 m gives 1234 and -12.349 m gives -1234; infinity and
    // not-a-number give 0.
    const double dCm = dMetres * 100.0;
    return std::isfinite(dCm) && std::fabs(dCm) < 2147483647.0 ? int(dCm) : 0;
}

// The new item has no owner until the caller appends it to a row, which then deletes it with the
// tree.
QStandardItem *item(const QString &strText, int nRole, int nValue)
{
    auto *po = new QStandardItem(strText);
    po->setData(nValue, nRole);
    return po;
}

// "Static" and "Depth" colourings under a layer item.
void addStaticAndDepth(QStandardItem *poLayer)
{
    // The numbers are the colouring that openColorMap passes on: 0 for depth, 1 for a scalar
    // value, 2 for static. They need not follow the order of the rows.
    poLayer->appendRow(item(QStringLiteral("Static"), kColouringRole, 2));
    poLayer->appendRow(item(QStringLiteral("Depth"), kColouringRole, 0));
}

// The branch itself carries colouring 1, and each child carries its place in lstNames. That place
// is later used as the scalar number, so the list must keep the order in which the grid counts its
// properties.
void addScalarValues(QStandardItem *poLayer, const QStringList &lstNames)
{
    QStandardItem *poScalar = item(QStringLiteral("Scalar Value"), kColouringRole, 1);
    for (int i = 0; i < lstNames.size(); ++i)
        poScalar->appendRow(item(lstNames.at(i), kScalarRole, i));
    poLayer->appendRow(poScalar);
}

} // namespace

void COrvidViewer::sendConfiguration()
{
    // The whole map is sent each time, not just the changed key, so settings made earlier go along
    // with every change.
    UpdateConfigurationMessage oUpdate;
    oUpdate.Configuration = m_mapConfig;
    sendToViewer(oUpdate);
}

// The id is not checked here; callers must rule out 0 themselves.
void COrvidViewer::setObjectVisible(uint64_t nId, bool bVisible)
{
    UpdateVisibilityMessage oVisibility;
    oVisibility.Id = nId;
    oVisibility.Visible = bVisible;
    send(oVisibility);
}

// The message names a single layer, and the layer is addressed by its name instead of an object
// id.
void COrvidViewer::setLayerVisible(const QString &strLayer, bool bVisible)
{
    UpdateLayersVisibilityMessage oUpdate;
    LayerData oLayer;
    oLayer.Name = strLayer.toStdString();
    oLayer.Visible = bVisible;
    oUpdate.Layers.push_back(oLayer);
    sendToViewer(oUpdate);
}

void COrvidViewer::showLayer(const QString &strLayer) { setLayerVisible(strLayer, true); }
void COrvidViewer::hideLayer(const QString &strLayer) { setLayerVisible(strLayer, false); }
void COrvidViewer::setMapsVisible(bool bOn) { setLayerVisible(QStringLiteral("MAPS"), bOn); }
void COrvidViewer::setPlanVisible(bool bOn) { setLayerVisible(QStringLiteral("Planning"), bOn); }

// The wish is not stored: without a graticule the call has no effect, now or later.
void COrvidViewer::setGraticuleVisible(bool bOn)
{
    if (m_nGraticuleId != 0)
        setObjectVisible(m_nGraticuleId, bOn);
}

void COrvidViewer::getGridColors(QColor &oFirst, QColor &oSecond) const
{
    oFirst = m_oGraticuleColor;
    oSecond = m_oBackgroundColor;
}

void COrvidViewer::loadExtension(const QString &strName)
{
    LoadExtensionMessage oLoad;
    oLoad.Name = strName.toStdString();
    send(oLoad);
}

// The viewer takes the colour as text, three numbers from 0 to 1 with blanks between them: pure
// red becomes "1 0 0".
void COrvidViewer::setBackgroundColor(const QColor &oColor)
{
    const float fRed = float(oColor.redF());
    const float fGreen = float(oColor.greenF());
    const float fBlue = float(oColor.blueF());
    m_mapConfig["graphics.backgroundColor"] = QStringLiteral("%1 %2 %3")
                                                  .arg(double(fRed))
                                                  .arg(double(fGreen))
                                                  .arg(double(fBlue))
                                                  .toStdString();
    sendConfiguration();
    // The new background must be stored before setGraticuleColor runs, since that reads it for the
    // third graticule colour. Passing the unchanged graticule colour is what makes the graticule
    // take up the new background.
    m_oBackgroundColor = oColor;
    setGraticuleColor(m_oGraticuleColor);
}

void COrvidViewer::setLightDirection(int nDirection)
{
    static const char *const apszDirections[]
        = {"1, -1, -0.5", "-1, -1, -0.5", "-1, 1, -0.5", "1, 1, -0.5"};
    // A direction outside 0 to 3 falls back to "0,0,-1", straight along the vertical axis, so the
    // table is never read past its end.
    m_mapConfig["environment.directionalLightDirection"]
        = nDirection >= 0 && nDirection < 4 ? apszDirections[nDirection] : "0,0,-1";
    sendConfiguration();
}

// Does not test the id; setGraticuleColor and setGraticuleFormat do so before they call.
void COrvidViewer::sendGraticuleSettings()
{
    Quarn::UpdateGraticuleMessage oUpdate;
    oUpdate.Id = m_nGraticuleId;
    oUpdate.Settings = graticuleSettings();
    send(oUpdate);
}

void COrvidViewer::setGraticuleColor(const QColor &oColor)
{
    m_oGraticuleColor = oColor;
    const auto bytes = [](const QColor &o) {
        return QtClient::makeColorFromBytes(o.red(), o.green(), o.blue(), 255);
    };
    // The first two entries take the graticule's colour and the third the background; alpha is
    // always full, whatever oColor carries. The colours are kept even without a graticule, and
    // only the sending below depends on its id.
    m_aoGraticuleColors[0] = bytes(oColor);
    m_aoGraticuleColors[1] = bytes(oColor);
    m_aoGraticuleColors[2] = bytes(m_oBackgroundColor);
    if (m_nGraticuleId == 0)
        return;
    sendGraticuleSettings();
    // The active survey's legend is refreshed as well, if it has one. This is reached only when a
    // graticule exists.
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (poGrid && poGrid->legendId() != 0)
        poGrid->refreshLegendColors();
}

void COrvidViewer::setGraticuleFormat(int nFormat)
{
    // Format 3 switches the graticule type and leaves the label format as it was. Any other value
    // goes back to type 0 and becomes the label format: after 1 and then 3, the type is 1 and the
    // label format is still 1.
    if (nFormat == 3) {
        m_nGraticuleType = 1;
    } else {
        m_nGraticuleType = 0;
        m_nGraticuleLabelFormat = nFormat;
    }
    if (m_nGraticuleId != 0)
        sendGraticuleSettings();
}

// Does one of two jobs: with nOp other than 0 it sets the length and ignores bVisible, with nOp 0
// it shows or hides the vector and ignores nLength.
void COrvidViewer::setCogVectorLength(bool bVisible, int nLength, int nOp)
{
    if (!m_poShipModel || !m_poShipModel->hasOwnTrack())
        return;
    if (nOp != 0) {
        // The length comes in minutes and is raised to at least one: 5 gives 300 seconds, 0 or a
        // negative value gives 60.
        m_poShipModel->setCogVectorSeconds(std::max(nLength, 1) * 60);
    } else if (m_bCogVectorBuilt) {
        // Even after the vector was built its id can still be 0; there is then nothing to show or
        // hide.
        if (const uint64_t nId = m_poShipModel->cogVectorId())
            setObjectVisible(nId, bVisible);
    } else if (bVisible) {
        // The first request to show builds the vector, and the flag sends later calls to the
        // visibility branch above. A request to hide before that builds nothing.
        m_bCogVectorBuilt = true;
        m_poShipModel->updateCogVector(0);
    }
}

void COrvidViewer::setCogVectorColor(const QColor &oColor)
{
    if (m_poShipModel && m_poShipModel->hasOwnTrack())
        m_poShipModel->setCogVectorColor(oColor);
}

void COrvidViewer::setRealtimeTrackColor(const QColor &oColor)
{
    if (m_poShipModel && m_poShipModel->hasOwnTrack())
        m_poShipModel->setTrackColor(oColor);
}

void COrvidViewer::setShipColor(const QColor &oColor)
{
    if (m_poShipModel && m_poShipModel->hasOwnTrack())
        m_poShipModel->setShipColor(0, oColor);
}

void COrvidViewer::setDepthTailCount(int nCount)
{
    if (m_poShipModel)
        m_poShipModel->setDepthTailCount(nCount);
}

void COrvidViewer::setShowTrack(bool bOn)
{
    if (!m_poShipModel)
        return;
    // The flag is kept in the ship model even while there is no own track; only the message needs
    // the track to exist.
    m_poShipModel->m_bShowTrack = bOn;
    if (m_poShipModel->hasOwnTrack())
        setObjectVisible(kOwnTrackId, bOn);
}

void COrvidViewer::setDepthTailPointSize(int nSize)
{
    m_nDepthTailPointSize = nSize;
    if (m_poShipModel)
        m_poShipModel->setDepthTailPointSize(nSize);
    if (m_nSelectedPointsObjectId == 0)
        return;
    // The selected points share the size of the depth tail. Their stored settings are sent as a
    // whole with only the size changed, so their other settings stay the same.
    m_oSelectedPointsSettings.PointSize = float(nSize);
    Quarn::UpdatePointBufferMessage oUpdate;
    oUpdate.Id = m_nSelectedPointsObjectId;
    oUpdate.Settings = m_oSelectedPointsSettings;
    send(oUpdate);
}

void COrvidViewer::setTailVisibility(int nMode, bool bClear)
{
    if (!m_poShipModel)
        return;
    m_poShipModel->setTailVisible(nMode, bClear);
    // Only mode 2 makes this buffer visible; any other mode hides it. The model gets the mode
    // first, then the buffer is looked up, and an id of 0 is skipped.
    if (const uint64_t nId = m_poShipModel->getTailBufferId(QString()))
        setObjectVisible(nId, nMode == 2);
}

// Switches the tail between colouring by its own depth and by the grid, and swaps the legends to
// match, so that the active survey's legend and the tail's are not both shown by this call.
void COrvidViewer::toggleTailColorMode(bool bByDepth)
{
    if (!m_poShipModel)
        return;
    m_poShipModel->setTailColorByGrid(!bByDepth);
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    const uint64_t nGridLegend = poGrid ? poGrid->legendId() : 0;
    if (!bByDepth) {
        if (nGridLegend != 0)
            setObjectVisible(nGridLegend, true);
        if (m_nTailLegendId != 0)
            setObjectVisible(m_nTailLegendId, false);
        return;
    }
    if (nGridLegend != 0)
        setObjectVisible(nGridLegend, false);
    // The tail legend is created only once, on the first switch to depth. Later switches just
    // change its visibility, so the colours set below are those in force at creation.
    if (m_bTailLegendCreated) {
        if (m_nTailLegendId != 0)
            setObjectVisible(m_nTailLegendId, true);
        return;
    }
    Quarn::CreateLegendMessage oLegend;
    oLegend.Id = objectIdAllocator().allocate();
    oLegend.SourceId = m_poShipModel->getTailBufferId(QString());
    oLegend.Settings.Title = "Tail";
    oLegend.Settings.UnitName = "meters";
    oLegend.Settings.NegateValues = true;
    oLegend.Settings.LabelColor = orvidviewer::toColor(m_oGraticuleColor);
    oLegend.Settings.LabelBackgroundColor = orvidviewer::toColor(m_oBackgroundColor);
    send(oLegend);
    m_bTailLegendCreated = true;
    m_nTailLegendId = oLegend.Id;
}

// Finds the name by comparing grid pointers over all loaded surveys. The result is empty when no
// survey is active or none of the loaded ones is the active grid.
QString COrvidViewer::activeSurveyGrid() const
{
    COrvidGrid *poActive = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (!poActive)
        return QString();
    // The id the callers look the grid up by: on a helm station the grid's own survey path is
    // moved below the local data root and names no loaded survey.
    for (const QString &strSurvey : m_poDataManager->getSurveys())
        if (m_poDataManager->getSurvey(strSurvey) == poActive)
            return strSurvey;
    return QString();
}

// Keeps one extra colour band, from 0 to fDepth, in the survey's colour map 0, 0, 0. Mode 1
// removes it, mode 0 changes it in place or adds it if there is none, and any other mode adds a
// new one. The band is remembered by its index in the map's lists.
void COrvidViewer::setSafetyColor(const QString &strSurvey, float fDepth, const QColor &oColor,
                                  int nMode)
{
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getSurvey(strSurvey) : nullptr;
    ColorMap *poMap = poGrid ? poGrid->getColorMap(0, 0, 0) : nullptr;
    if (!poMap)
        return;
    QVariantList lstStart = poMap->startList();
    QVariantList lstStop = poMap->stopList();
    QVariantList lstColor = poMap->colorList();
    // Each survey has its own band; an index its lists no longer hold is no band.
    SSafetyBand &oBand = m_mapSafetyBands[strSurvey];
    // The three lists are parallel, entry i of each describing one band. The shortest sets the
    // limit, so that an index that passes the check is valid in all three.
    const int nSize = int(std::min({lstStart.size(), lstStop.size(), lstColor.size()}));
    if (oBand.bActive && (oBand.nIndex < 0 || oBand.nIndex >= nSize))
        oBand.bActive = false;
    if (nMode == 1) {
        if (!oBand.bActive)
            return;
        // The same index goes from all three lists, or the remaining starts, stops and colours
        // would no longer belong together. The band is then marked inactive, as its index now
        // names another entry or none.
        lstStart.removeAt(oBand.nIndex);
        lstStop.removeAt(oBand.nIndex);
        lstColor.removeAt(oBand.nIndex);
        oBand.bActive = false;
    } else if (nMode == 0 && oBand.bActive) {
        lstStart[oBand.nIndex] = 0;
        lstStop[oBand.nIndex] = double(fDepth);
        lstColor[oBand.nIndex] = oColor;
    } else {
        lstStart.append(0);
        lstStop.append(double(fDepth));
        lstColor.append(oColor);
        // The new band is the last entry: with three bands before, it gets index 3.
        oBand.nIndex = int(lstColor.size()) - 1;
        oBand.bActive = true;
    }
    // The lists edited above are local copies, so they have to be written back to the map before
    // the grid is given the map again.
    poMap->setStartList(lstStart);
    poMap->setStopList(lstStop);
    poMap->setColorList(lstColor);
    poGrid->setColorMap(poMap, 0, 0, 0);
}

// Changes a corridor that is already drawn by destroying it and creating it anew. Without one it
// does nothing, and the width is not remembered here.
void COrvidViewer::setCorridorWidth(float fWidth)
{
    if (m_nCorridorObjectId == 0)
        return;
    DestroyObjectMessage oDestroy;
    oDestroy.Id = m_nCorridorObjectId;
    send(oDestroy);
    m_nCorridorObjectId = 0;
    // The corridor runs from the first to the last calibration point, as x and y in centimetres: a
    // start at (1.5, 2.0) gives 150 and 200. Points in between play no part, and without any
    // points the line stays all zeros.
    int anLine[4] = {0, 0, 0, 0};
    if (!m_vecCalibPoints.empty()) {
        const auto &oFirst = m_vecCalibPoints.front();
        const auto &oLast = m_vecCalibPoints.back();
        anLine[0] = centimetresOrZero(oFirst.X);
        anLine[1] = centimetresOrZero(oFirst.Y);
        anLine[2] = centimetresOrZero(oLast.X);
        anLine[3] = centimetresOrZero(oLast.Y);
    }
    QPolygon oOutline;
    const bool bOutline = COrvidObjs::setCorridorWidth(anLine, fWidth, oOutline);
    // The picked points stay what they were: only the corridor is drawn from the outline.
    const std::vector<std::pair<double, double>> vecKept = m_vecMeasuredPoints;
    if (bOutline) {
        // createUserObjectFromPoints is not given any points, so the outline is handed over
        // through m_vecMeasuredPoints and the picked points are put back afterwards. Outline
        // corners are centimetres and go back to metres here: 150 becomes 1.5.
        m_vecMeasuredPoints.clear();
        for (const QPoint &oPoint : oOutline)
            m_vecMeasuredPoints.emplace_back(oPoint.x() / 100.0, oPoint.y() / 100.0);
    }
    m_nPlanObjectType = 1;
    m_nCorridorObjectId = createUserObjectFromPoints(false);
    m_vecMeasuredPoints = vecKept;
}

void COrvidViewer::setPlanColor(int nType, const QColor &oColor)
{
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "Set plan color");
    if (!m_poPlanning)
        return;
    // Types up to 7 belong to the planning library and types from 8 to the user objects. With no
    // planning interface neither is reached, and a type below 8 without a library is dropped.
    const std::shared_ptr<CPlanningLib> ptrPlanning = m_poPlanning->getPlanningLib();
    if (ptrPlanning && nType < 8)
        ptrPlanning->setColor(nType, oColor);
    else if (m_ptrUserObjects && nType > 7)
        m_ptrUserObjects->setColor(nType, oColor);
}

// Creating and updating send the same content, so each update must carry the full style, text and
// position. The caller allocates the id beforehand and says through bCreate whether the viewer
// already has the label.
void COrvidViewer::sendOverlayLabel(uint64_t nId, bool bCreate, const std::string &strText,
                                    const LabelStyle &oStyle, double dX, double dY)
{
    LabelData oData;
    oData.Text = strText;
    oData.ShowAnchor = false;
    OverlayPosition oAt;
    oAt.X = dX;
    oAt.Y = dY;
    if (bCreate) {
        CreateOverlayLabelMessage oCreate;
        oCreate.Id = nId;
        oCreate.LabelStyle = oStyle;
        oCreate.LabelData = oData;
        oCreate.OverlayData = oAt;
        send(oCreate);
    } else {
        UpdateOverlayLabelMessage oUpdate;
        oUpdate.Id = nId;
        oUpdate.LabelStyle = oStyle;
        oUpdate.LabelData = oData;
        oUpdate.OverlayData = oAt;
        send(oUpdate);
    }
}

// Text and colour both follow m_bLoggingOn, so that must be set before the call. The label is
// placed 80 above the host's height: with a height of 1000 it stands at y = 920.
void COrvidViewer::placeLoggingLabel(bool bCreate)
{
    LabelStyle oStyle;
    oStyle.TextColor = m_bLoggingOn ? byteColor(99, 176, 15) : byteColor(255, 215, 0);
    oStyle.OutlineColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oStyle.AnchorPosition = 8;
    sendOverlayLabel(m_nLoggingLabelId, bCreate, m_bLoggingOn ? "Logging On" : "Logging Off",
                     oStyle, 0.0, hostHeight() - 80.0);
}

void COrvidViewer::setLoggingLabelVisible(bool bOn)
{
    if (m_nLoggingLabelId != 0) {
        setObjectVisible(m_nLoggingLabelId, bOn);
    } else if (bOn) {
        // The id has to be stored first, because placeLoggingLabel reads it from the member. A
        // request to hide before the first show creates nothing.
        m_nLoggingLabelId = objectIdAllocator().allocate();
        placeLoggingLabel(true);
    }
    m_bLoggingLabelVisible = bOn;
}

void COrvidViewer::setLoggingState(bool bLogging)
{
    m_bLoggingOn = bLogging;
    if (m_nLoggingLabelId != 0 && m_bLoggingLabelVisible)
        placeLoggingLabel(false);
    // Only processing mode 0 reports to the helm; logging on gives "$PQDSX,HLM_LOGSTATE,1". The
    // resize handler also comes through here once the label exists, so a resize repeats the
    // current state to the helm.
    if (m_nProcessingMode == 0 && m_poPlanning)
        m_poPlanning->sendToHelm(QStringLiteral("$PQDSX,HLM_LOGSTATE,%1").arg(bLogging ? 1 : 0));
}

// Shows or hides the mode label and, on a show with kind 0 to 6, chooses its text. Kind 3 switches
// passive sonar on, and that state then outranks most other kinds until a show with kind 4 or 5
// ends it.
void COrvidViewer::setModeLabel(bool bShow, int nKind)
{
    // A repeat of the last call has nothing to do, except during passive sonar, when it is worked
    // through again.
    if (bShow == m_bModeLabelLastShow && nKind == m_nModeLabelLastType && !m_bPassiveSonar)
        return;
    m_bModeLabelLastShow = bShow;
    m_nModeLabelLastType = nKind;
    if (bShow && nKind >= 0 && nKind <= 6) {
        static const char *const apszTexts[]
            = {"SLAVE-MODE", "SIMULATOR", "REPLAY", "Passive Sonar", "", "", ""};
        m_strModeLabelText = QString::fromLatin1(apszTexts[nKind]);
        // The state changes only on a show: hiding with kind 4 or 5 leaves passive sonar on. It is
        // settled before the label is touched, so the very call that ends it can already change
        // the label below.
        if (nKind == 3)
            m_bPassiveSonar = true;
        else if (nKind == 4 || nKind == 5)
            m_bPassiveSonar = false;
    }
    if (m_nModeLabelId != 0) {
        // Kind 7 leaves an existing label exactly as it is, whatever bShow says.
        if (nKind == 7)
            return;
        // While passive sonar is announced, other kinds leave the label alone.
        if (!m_bPassiveSonar || nKind == 3) {
            // Kind 5 hides the label even when bShow is true, and needs no new text or position
            // then.
            setObjectVisible(m_nModeLabelId, nKind == 5 ? false : bShow);
            if (nKind != 5)
                refreshModeLabel();
        }
        return;
    }
    if (!bShow)
        return;
    m_bModeLabelShown = true;
    // The first show creates the label, near the middle of the host's width: 1920 wide gives x =
    // 890. A first call that hides has already returned, so no id is used up for it.
    m_nModeLabelId = objectIdAllocator().allocate();
    LabelStyle oStyle;
    oStyle.TextColor = nKind == 1 ? byteColor(255, 0, 0) : byteColor(255, 215, 0);
    oStyle.OutlineColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oStyle.AnchorPosition = 8;
    oStyle.AlwaysOnTop = true;
    sendOverlayLabel(m_nModeLabelId, true, m_strModeLabelText.toStdString(), oStyle,
                     hostWidth() / 2 - 70, hostHeight() - 80.0);
}

// Sends the stored text again at a position worked out from the host's present size. It therefore
// serves both a new text and a resize.
void COrvidViewer::refreshModeLabel()
{
    if (m_nModeLabelId == 0 || !m_bModeLabelShown)
        return;
    LabelStyle oStyle;
    oStyle.TextColor = byteColor(255, 215, 0);
    oStyle.OutlineColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oStyle.AnchorPosition = 8;
    oStyle.AlwaysOnTop = true;
    sendOverlayLabel(m_nModeLabelId, false, m_strModeLabelText.toStdString(), oStyle,
                     hostWidth() / 2 - 70, hostHeight() - 80.0);
}

// The logging label stands at the same left edge (0, h - 80): the interaction mode goes one
// line of the logging label's text above it, so that neither covers the other.
double COrvidViewer::interactionLabelY() const
{
    // The default text size is the right one here because placeLoggingLabel leaves the size in its
    // style untouched. If that were 20, this label would stand 30 higher than the logging label.
    // Setting a size there means changing this line too.
    return hostHeight() - 80.0 - 1.5 * LabelStyle().TextSize;
}

// The first call creates the label whether or not it is to be shown; later calls switch its
// visibility and send text and position only when it is shown. A type outside 0 to 3 gives an
// empty text.
void COrvidViewer::updateModeLabel(bool bShow, int nType)
{
    static const char *const apszTexts[] = {"Planning", "Calibrate", "Measuring", "Objects"};
    const std::string strText = nType >= 0 && nType < 4 ? apszTexts[nType] : "";
    LabelStyle oStyle;
    oStyle.TextSize = 15.0;
    oStyle.TextColor = byteColor(190, 190, 190);
    oStyle.BackgroundColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oStyle.OutlineColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oStyle.AnchorPosition = 8;
    oStyle.EnableBackground = true;
    if (m_nInteractionLabelId != 0) {
        setObjectVisible(m_nInteractionLabelId, bShow);
        if (bShow)
            sendOverlayLabel(m_nInteractionLabelId, false, strText, oStyle, 0.0,
                             interactionLabelY());
        return;
    }
    m_nInteractionLabelId = objectIdAllocator().allocate();
    LabelData oData;
    oData.Text = strText;
    oData.ShowAnchor = false;
    // Built here instead of through sendOverlayLabel, which has no way to pass the initial
    // visibility.
    CreateOverlayLabelMessage oCreate;
    oCreate.Id = m_nInteractionLabelId;
    // A first call that hides must not show "Measuring" while nobody measures.
    oCreate.Visible = bShow;
    oCreate.LabelStyle = oStyle;
    oCreate.LabelData = oData;
    oCreate.OverlayData.X = 0.0;
    oCreate.OverlayData.Y = interactionLabelY();
    send(oCreate);
}

// Label positions are worked out from the host's size when they are sent, so they have to be sent
// again when it changes.
void COrvidViewer::onHostResized()
{
    if (m_nLoggingLabelId != 0)
        setLoggingState(m_bLoggingOn);
    if (m_nModeLabelId != 0)
        refreshModeLabel();
}

// The size in the argument is not needed, since the label code asks the host for it.
void COrvidViewer::onHostResized(const QSize &) { onHostResized(); }

void COrvidViewer::showGridLines(std::vector<float> northPoints, std::vector<float> eastPoints)
{
    // One grid at a time: the previous one would stay in the scene for good.
    if (m_nGridLinesId != 0) {
        // The object is destroyed before its id is released, so that the id cannot be given to a
        // new object while the old one still holds it. A refused release is only logged, and the
        // new grid is drawn all the same.
        DestroyObjectMessage oDestroy;
        oDestroy.Id = m_nGridLinesId;
        send(oDestroy);
        try {
            objectIdAllocator().release(m_nGridLinesId);
        } catch (const std::invalid_argument &oError) {
            LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                            "COrvidViewer::showGridLines: " << oError.what());
        }
        m_nGridLinesId = 0;
    }
    CreateLineMessage oLine;
    oLine.Id = objectIdAllocator().allocate();
    oLine.MaterialData.Material.EmissiveColor = QtClient::makeColor(0.9f, 0.1f, 0.1f, 1.0f);
    oLine.MaterialData.Material.LineWidth = 1.0f;
    int32_t nIndex = 0;
    // Adds one point and the index that refers to it. Points are not shared between the two
    // directions, so each crossing is stored twice.
    const auto add = [&](float fNorth, float fEast) {
        oLine.LineData.Positions.insert(oLine.LineData.Positions.end(), {fNorth, fEast, 0.0f});
        oLine.LineData.Indices.push_back(nIndex++);
    };
    for (const float fNorth : northPoints) {
        for (const float fEast : eastPoints)
            add(fNorth, fEast);
        // The index -1 ends a line; without it the end of one line would be joined to the start of
        // the next. Two values in northPoints and three in eastPoints give 0 1 2 -1 3 4 5 -1 here,
        // and 6 7 -1 8 9 -1 10 11 -1 from the second loop.
        oLine.LineData.Indices.push_back(-1);
    }
    for (const float fEast : eastPoints) {
        for (const float fNorth : northPoints)
            add(fNorth, fEast);
        oLine.LineData.Indices.push_back(-1);
    }
    send(oLine);
    m_nGridLinesId = oLine.Id;
}

// Rebuilds the tree from the loaded surveys as survey, layer, colouring and, for scalar values,
// property. The same model object is returned each time, and clearing it makes indexes and items
// from an earlier call invalid.
QStandardItemModel *COrvidViewer::getDataModel()
{
    m_poItemModel->clear();
    if (!m_poDataManager)
        return m_poItemModel;
    for (const QString &strSurvey : m_poDataManager->getSurveys()) {
        auto *poSurvey = new QStandardItem(strSurvey);
        poSurvey->setData(strSurvey, kSurveyRole);
        // Enabled only: a survey row can be opened but not selected, as no single colour map
        // belongs to it.
        poSurvey->setFlags(Qt::ItemIsEnabled);
        COrvidGrid *poGrid = m_poDataManager->getSurvey(strSurvey);
        // A survey whose grid is not found is still listed, with no property names.
        const QStringList lstGrid = poGrid ? poGrid->scalarPropertyNames() : QStringList();
        const QStringList lstPoints = poGrid ? poGrid->processPointPropertyNames() : QStringList();

        // The layer numbers 0 to 3 are what openColorMap hands to the grid as the layer, so they
        // must agree with the grid's own counting.
        QStandardItem *poLayer = item(QStringLiteral("Grid"), kLayerRole, 0);
        addStaticAndDepth(poLayer);
        // The grid layer gets the scalar branch only if there are properties, whereas the process
        // points below always get one, even if it is empty.
        if (!lstGrid.isEmpty())
            addScalarValues(poLayer, lstGrid);
        poSurvey->appendRow(poLayer);
        poLayer = item(QStringLiteral("Text"), kLayerRole, 1);
        addStaticAndDepth(poLayer);
        poSurvey->appendRow(poLayer);
        poLayer = item(QStringLiteral("Process Points"), kLayerRole, 2);
        addStaticAndDepth(poLayer);
        addScalarValues(poLayer, lstPoints);
        poSurvey->appendRow(poLayer);
        poLayer = item(QStringLiteral("Contour Lines"), kLayerRole, 3);
        addStaticAndDepth(poLayer);
        poSurvey->appendRow(poLayer);
        m_poItemModel->invisibleRootItem()->appendRow(poSurvey);
    }
    return m_poItemModel;
}

// Works out layer, colouring and scalar from the chosen row, then applies them to every loaded
// survey, not just the one the row stands under. With the editor, each survey's map is offered in
// turn; without it, the maps are handed to the grids at once.
void COrvidViewer::openColorMap(const QModelIndex &oIndex, bool bShowEditor)
{
    const QStandardItem *poItem = m_poItemModel->itemFromIndex(oIndex);
    if (!poItem || !m_poColorMapDlg || !m_poDataManager)
        return;
    int nScalar = 0;
    // Only a property row has the scalar role, and its colouring is one level up. The second
    // property under "Process Points" gives scalar 1, colouring 1 and layer 2; choosing "Scalar
    // Value" itself gives scalar 0.
    if (poItem->data(kScalarRole).isValid()) {
        nScalar = poItem->data(kScalarRole).toInt();
        poItem = poItem->parent();
    }
    const QStandardItem *poLayer = poItem ? poItem->parent() : nullptr;
    const QStandardItem *poSurvey = poLayer ? poLayer->parent() : nullptr;
    // Survey and layer rows fail here, as they have no colouring role or too few parents. Only
    // colouring rows and the properties below them get through.
    if (!poItem || !poItem->data(kColouringRole).isValid() || !poLayer
        || !poLayer->data(kLayerRole).isValid() || !poSurvey
        || !poSurvey->data(kSurveyRole).isValid())
        return;
    const int nColouring = poItem->data(kColouringRole).toInt();
    const int nLayer = poLayer->data(kLayerRole).toInt();
    // The editor's event loop also serves the link, whose close-grid command and a start on
    // another projection close every survey: a grid is looked up again after the editor, and
    // its map is watched, never kept as a bare pointer.
    QPointer<ColorMap> poLast;
    for (const QString &strSurvey : m_poDataManager->getSurveys()) {
        COrvidGrid *poGrid = m_poDataManager->getSurvey(strSurvey);
        const QPointer<ColorMap> poMap
            = poGrid ? poGrid->getColorMap(nLayer, nColouring, nScalar) : nullptr;
        if (!poMap)
            continue;
        poLast = poMap;
        poMap->setStatic(nColouring == 2);
        m_poColorMapDlg->setDataRange(poMap->getMin(), poMap->getMax());
        m_poColorMapDlg->setGradient(poMap);
        // A cancelled edit skips only this survey; the loop goes on and opens the editor for the
        // next one.
        if (bShowEditor && !editColorMap(poMap))
            continue;
        poGrid = m_poDataManager->getSurvey(strSurvey);
        // Both must still be there: the survey may have been closed during the edit, or loaded
        // again with another map.
        if (poGrid && poMap)
            poGrid->setColorMap(poMap, nColouring, nLayer, nScalar);
    }
    // The tail takes the map of the last survey that had one, even if its edit was cancelled. If
    // that map has been destroyed meanwhile, the pointer is null and the tail keeps its colours.
    if (m_poShipModel && poLast)
        m_poShipModel->setTailColorMap(poLast, nColouring);
}

bool COrvidViewer::editColorMap(ColorMap *poMap)
{
    // A survey closed meanwhile takes its map with it: the edit ends as cancelled, and the
    // operator is told why the editor went, since the edits went with it.
    bool bGone = false;
    const QMetaObject::Connection oGone
        = connect(poMap, &QObject::destroyed, m_poColorMapDlg, [this, &bGone] {
              // The map is already being destroyed when this runs, so it must not be used here.
              // Rejecting the dialog ends its event loop and lets the call below return.
              bGone = true;
              m_poColorMapDlg->reject();
          });
    const int nResult = m_oParts.fnRunDialog(*m_poColorMapDlg);
    // The connection must end before this method returns: the lambda refers to the local bGone,
    // and a map destroyed later would write to a variable that no longer exists.
    disconnect(oGone);
    if (bGone) {
        const QString strText
            = QStringLiteral("Colour editor closed: the survey was closed, its edits are not kept");
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), strText.toStdString());
        Q_EMIT sigSetStatusText(strText, 10000);
    }
    // An accepted result does not count if the map has gone, since there is nothing left to apply.
    return nResult == QDialog::Accepted && !bGone;
}

void COrvidViewer::loadColorMap()
{
    if (!m_poColorMapDlg)
        return;
    const QString strPath
        = m_oParts.fnAskFileName(false, QStringLiteral("Palette file"),
                                 platform::getProgramDataDir(), QStringLiteral("Palettes (*.pal)"));
    if (strPath.isEmpty())
        return;
    QFile oFile(strPath);
    // Opening is bound to a size limit, and a file that cannot be opened leaves the palette as it
    // is, without a message.
    if (!CRegularFile::open(oFile, CRegularFile::kMaxSettingsBytes))
        return;
    ColorMap *poMap = m_poColorMapDlg->getGradient();
    if (!poMap)
        return;
    // The file is read into the map the dialog already holds, and setting that map again lets the
    // dialog take up the new content.
    poMap->load(oFile.readAll());
    m_poColorMapDlg->setGradient(poMap);
}

// False means no map, a cancelled file choice or a failed write; only the failed write is logged.
bool COrvidViewer::saveColorMap()
{
    const ColorMap *poMap = m_poColorMapDlg ? m_poColorMapDlg->getGradient() : nullptr;
    if (!poMap)
        return false;
    // The bytes are taken before the file dialog opens, so the map is not needed while the
    // operator chooses a name, and what is written is the palette as it was when saving began.
    const QByteArray baBytes = poMap->save();
    const QString strPath
        = m_oParts.fnAskFileName(true, QStringLiteral("Palette file"),
                                 platform::getProgramDataDir(), QStringLiteral("Palettes (*.pal)"));
    if (strPath.isEmpty())
        return false;
    // Never truncated in place: a full disk would leave a palette cut short or empty.
    QString strError;
    if (CSafeSave::writeFile(strPath, baBytes, &strError))
        return true;
    LOG4CPLUS_WARN(orvidviewer::viewerLogger(), "Palette not saved: " << strPath.toStdString()
                                                                      << ": "
                                                                      << strError.toStdString());
    return false;
}
