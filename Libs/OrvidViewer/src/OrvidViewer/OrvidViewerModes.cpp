// The interaction modes of the 3D view, the selection rectangle, track-line highlights and
// the picking of calibration lines.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/CalLinesDlg.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"

#include <QListWidget>
#include <QLocale>
#include <QMessageBox>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Vantrel::Vorn::Orvid;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {} // namespace

// Copies the flags, counts and object ids into one value, so the result is a snapshot and does not
// follow later changes. The running line and point edits are not part of it.
COrvidViewer::SModeState COrvidViewer::modeState() const
{
    SModeState o;
    o.bPlan = m_bPlanMode;
    o.bCalib = m_bCalibMode;
    o.bCalibMenu = m_bCalibMenuActive;
    o.bMeasure = m_bMeasureMode;
    o.bUserObject = m_bUserObjectMode;
    o.bPointSelect = m_bPointSelectMode;
    o.bSplitLine = m_bSplitLineMode;
    o.bRegionSelect = m_bRegionSelectMode;
    o.bRegionTracking = m_bRegionTracking;
    o.bMeasureActive = m_bMeasureActive;
    o.nPlanObjectType = m_nPlanObjectType;
    o.nSelectedLines = m_nSelectedLineCount;
    o.nSelectedPolygons = m_nSelectedPolygonCount;
    o.nMeasureObjectId = m_nMeasureObjectId;
    o.nCorridorObjectId = m_nCorridorObjectId;
    o.nRegionObjectId = m_nRegionObjectId;
    return o;
}

// Only sends the number; nothing here remembers it, so each caller keeps its own flag for the mode
// it switches.
void COrvidViewer::sendInteractionMode(int32_t nMode)
{
    SetInteractionModeMessage oMode;
    oMode.InteractionMode = nMode;
    sendToViewer(oMode);
}

// The value is stored first and the configuration sent after it; in the other order the viewer
// would get the former setting.
void COrvidViewer::setMouseMoveNotification(bool bOn)
{
    setConfig("NotifyMouseMove", bOn ? "true" : "false");
    sendConfiguration();
}

// An object the viewer made (or one of ours whose id is not ours to give back).
void COrvidViewer::destroyViewerObject(uint64_t &nId)
{
    // Id 0 stands for "no object". As the id is zeroed through the reference below, a second call
    // for the same member sends nothing.
    if (nId == 0)
        return;
    DestroyObjectMessage oDestroy;
    oDestroy.Id = nId;
    send(oDestroy);
    nId = 0;
}

// A label (or another object) of ours goes with its id: a measurement moves the pointer
// thousands of times, and ids never given back would climb into the vessel model's fixed
// ones.
void COrvidViewer::destroyLabel(uint64_t &nId)
{
    if (nId == 0)
        return;
    // Kept aside because destroyViewerObject zeroes nId. The id is released only after the destroy
    // message is sent, so it cannot be handed to a new object while the old one still holds it.
    const uint64_t nOld = nId;
    destroyViewerObject(nId);
    // The allocator rejects some ids with invalid_argument. That is logged and goes no further, so
    // the caller's clean-up continues; nId is already 0.
    try {
        objectIdAllocator().release(nOld);
    } catch (const std::invalid_argument &oError) {
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                        "COrvidViewer::destroyLabel: " << oError.what());
    }
}

void COrvidViewer::toggleMeasDist(bool bOn)
{
    m_bMeasureMode = bOn;
    LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "COrvidViewer::toggleMeasDist state is " << bOn);
    if (!bOn) {
        // The first helper is destroyed without giving its id back to the allocator, while the
        // other two return theirs.
        destroyViewerObject(m_anMeasureHelperIds[0]);
        destroyLabel(m_anMeasureHelperIds[1]);
        destroyLabel(m_anMeasureHelperIds[2]);
    }
    sendInteractionMode(bOn ? 2 : 1);
    // The label numbers are not the interaction modes: plan mode has label 0 but sends mode 3, and
    // measuring happens to use 2 for both.
    updateModeLabel(bOn, 2);
}

void COrvidViewer::togglePlanMode(bool bOn, int nType)
{
    m_nPlanObjectType = nType;
    m_bPlanMode = bOn;
    // The planning link is made the first time the mode is switched on and kept when it goes off.
    if (bOn && !m_poPlanning)
        createPlanningLink(false);
    // Leaving the mode drops the running edits, both counts and the library's selection together.
    // The polygon count is not read back from the library, so resetting only one side would offer
    // menus for objects no longer selected.
    if (!bOn) {
        m_bMoveLineActive = false;
        m_bMovePointActive = false;
        m_bDeletePointActive = false;
        m_nSelectedLineCount = 0;
        m_nSelectedPolygonCount = 0;
        if (m_poPlanning)
            if (const std::shared_ptr<CPlanningLib> ptrLib = m_poPlanning->getPlanningLib())
                ptrLib->resetSelections();
    }
    // Type -1 turns plan mode on without the drawing interaction: on with type 0 sends 3, on with
    // -1 sends 1, and off sends 1.
    sendInteractionMode(bOn && nType != -1 ? 3 : 1);
    updateModeLabel(bOn, 0);
}

void COrvidViewer::setUserMode(bool bOn, int nType)
{
    // Runs on every call, switching off included, and before the flag changes.
    initUserObjects();
    m_bUserObjectMode = bOn;
    sendInteractionMode(bOn && nType != -1 ? 3 : 1);
    updateModeLabel(bOn, 3);
}

void COrvidViewer::togglePointSelection(bool bOn)
{
    m_bPointSelectMode = bOn;
    // Outside the 3D view, points are picked with the selection rectangle, so that mode follows
    // this one.
    if (!m_bView3D)
        setRegionSelectMode(bOn);
    if (bOn) {
        showLayer(QStringLiteral("SelectedPoints"));
        return;
    }
    hideLayer(QStringLiteral("SelectedPoints"));
    showLayer(QStringLiteral("Grids"));
    m_nSelectedPointsObjectId = 0;
}

void COrvidViewer::toggleSplitLineMode(bool bOn)
{
    m_bSplitLineMode = bOn;
    // Mode 1 starts splitting and 0 ends it, whereas the other modes here go back to 1 when they
    // end.
    sendInteractionMode(bOn ? 1 : 0);
}

void COrvidViewer::setRegionSelectMode(bool bOn)
{
    m_bRegionSelectMode = bOn;
    SetCursorMessage oCursor;
    oCursor.Cursor = bOn ? "Cross" : "Default";
    sendToViewer(oCursor);
}

void COrvidViewer::setSelectValtyPolygon(bool bOn) { m_bSelectValtyPolygon = bOn; }

// The rectangle of the selection before (hidden when it ended) goes with its id: an operator
// draws hundreds a day, and the viewer would keep every one.
void COrvidViewer::beginRegionSelection()
{
    setMouseMoveNotification(!m_bRegionTracking);
    m_bRegionTracking = true;
    destroyLabel(m_nRegionObjectId);
    m_nRegionObjectId = objectIdAllocator().allocate();
    CreateLineMessage oLine;
    oLine.Id = m_nRegionObjectId;
    oLine.MaterialData.Material.EmissiveColor = QtClient::makeColor(1.0f, 1.0f, 1.0f, 1.0f);
    oLine.MaterialData.Material.LineWidth = 2.0f;
    // Twelve numbers make four corners of a unit square at height 10. The indices visit corners 0
    // to 3 and return to 0 to close the outline; -1 ends the line and is no corner.
    oLine.LineData.Positions = {0, 0, 10, 1, 0, 10, 1, 1, 10, 0, 1, 10};
    oLine.LineData.Indices = {0, 1, 2, 3, 0, -1};
    send(oLine);
}

// Restyles one line and leaves its bSelected flag to the caller. When highlighting, oColour is
// ignored and the width grows by 2, so a line of width 3 is drawn at 5; passing false with the
// survey's own colour and width restores it.
void COrvidViewer::setLineHighlight(uint64_t nId, bool bHighlighted, const QColor &oColour,
                                    int nWidth)
{
    const QColor &oUse = bHighlighted ? m_oHighlightColor : oColour;
    UpdateMaterialMessage oUpdate;
    oUpdate.Id = nId;
    oUpdate.Material.Material.DiffuseColor
        = QtClient::makeColor(float(oUse.redF()), float(oUse.greenF()), float(oUse.blueF()), 1.0f);
    oUpdate.Material.Material.LineWidth = float(bHighlighted ? nWidth + 2 : nWidth);
    send(oUpdate);
}

// The normal colour and width come from the active survey, so without one nothing is restored and
// the selected flags stay as they are.
void COrvidViewer::unhighlightTrackLines()
{
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (!poGrid)
        return;
    for (auto &oEntry : m_mapObjects) {
        if (oEntry.second.nKind != 2 || !oEntry.second.bSelected)
            continue;
        setLineHighlight(oEntry.first, false, poGrid->trackLineColor(), poGrid->trackLineWidth());
        oEntry.second.bSelected = false;
    }
}

// Opens the line list when switched on. When switched off it restores the lines, announces the
// stop and removes the measuring and corridor objects. The viewer gets interaction mode 1 either
// way.
void COrvidViewer::toggleCalibMode(bool bOn)
{
    m_bCalibMode = bOn;
    if (bOn) {
        selectCalLines();
    } else {
        unhighlightTrackLines();
        // Emitted before m_bCalibMenuActive is cleared, so a directly connected slot sees
        // calibration mode off but the menu flag not yet changed.
        Q_EMIT stopCalib();
    }
    m_bCalibMenuActive = bOn;
    sendInteractionMode(1);
    if (!bOn) {
        destroyViewerObject(m_nMeasureObjectId);
        destroyViewerObject(m_nCorridorObjectId);
    }
    updateModeLabel(bOn, 1);
}

// Only stores the pointer; the selection signal is connected when calLinesDialog is next called.
// After a null, that call falls back to the view's own dialog.
void COrvidViewer::setCalLinesDlg(CCalLinesDlg *poDialog) { m_poCalLinesDlg = poDialog; }

CCalLinesDlg *COrvidViewer::calLinesDialog()
{
    if (!m_poCalLinesDlg) {
        if (!m_ptrOwnCalLinesDlg)
            m_ptrOwnCalLinesDlg = std::make_shared<CCalLinesDlg>();
        m_poCalLinesDlg = m_ptrOwnCalLinesDlg.get();
    }
    // Remembers which dialog is connected. Without this, each opening of the list would add a
    // connection, and one selection change would run the handler several times.
    if (m_poCalLinesConnected != m_poCalLinesDlg) {
        connect(m_poCalLinesDlg->lines(), &QListWidget::itemSelectionChanged, this,
                &COrvidViewer::onCalLinesSelectionChanged);
        m_poCalLinesConnected = m_poCalLinesDlg;
    }
    return m_poCalLinesDlg;
}

void COrvidViewer::selectCalLines()
{
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (!poGrid)
        return;
    const std::vector<COrvidGrid::SLineEntry> vecLines = poGrid->trackLines();
    CCalLinesDlg *poDialog = calLinesDialog();
    QListWidget *poList = poDialog->lines();
    poList->clear();
    // The text must begin with the line's name and a space, because onCalLinesSelectionChanged
    // cuts the name out again. A line L12 with number 90 and value 450 reads "L12 - hdg/spd
    // 90/4.5".
    for (const COrvidGrid::SLineEntry &oLine : vecLines)
        poList->addItem(
            QStringLiteral("%1 - hdg/spd %2/%3")
                .arg(orvidviewer::lastPathComponent(oLine.strKey))
                .arg(oLine.nNumber)
                .arg(QString::number(oLine.nValue / 100.0, 'g', QLocale::FloatingPointShortest)));
    // The window's dialog sits in a dock: the dock shows with it.
    for (QWidget *po = poDialog; po; po = po->parentWidget()) {
        po->show();
        // Stops at the first real window; a dialog that is a window itself is shown and nothing
        // above it is touched.
        if (po->isWindow())
            break;
    }
}

void COrvidViewer::onCalLinesSelectionChanged()
{
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (!poGrid || !m_poCalLinesDlg)
        return;
    // All highlights are cleared and then set again from the full selection, so lines just
    // deselected lose theirs without being tracked one by one.
    unhighlightTrackLines();
    for (const QListWidgetItem *poItem : m_poCalLinesDlg->lines()->selectedItems()) {
        const QString strName = poItem->text().section(QLatin1Char(' '), 0, 0);
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "Selected " << strName.toStdString());
        // An empty name is part of every path.
        if (strName.isEmpty())
            continue;
        const uint64_t nId = poGrid->findTrackLine(strName);
        const auto it = m_mapObjects.find(nId);
        // Id 0 means the survey knows no such line, and a line missing from m_mapObjects has no
        // entry to mark; both are passed over.
        if (nId == 0 || it == m_mapObjects.end())
            continue;
        // This flag is what calibTriggered collects its lines by, and what unhighlightTrackLines
        // later looks for.
        it->second.bSelected = true;
        setLineHighlight(nId, true, poGrid->trackLineColor(), poGrid->trackLineWidth());
    }
}

void COrvidViewer::calibTriggered(bool)
{
    LOG4CPLUS_INFO(orvidviewer::viewerLogger(), "Calib triggered");
    sendInteractionMode(1);
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (!poGrid)
        return;
    QStringList lstLines;
    for (const auto &oEntry : m_mapObjects) {
        if (oEntry.second.nKind != 2 || !oEntry.second.bSelected)
            continue;
        // getTrackLine also fills in heading and speed; only the path it returns is used here.
        int nHeading = 0;
        int nSpeed = 0;
        lstLines << orvidviewer::lastPathComponent(
            poGrid->getTrackLine(oEntry.first, nHeading, nSpeed));
    }
    if (lstLines.isEmpty()) {
        QMessageBox oBox(QMessageBox::Information, QStringLiteral("Calibrate"),
                         QStringLiteral("Select at least 2 lines to calibrate on"),
                         QMessageBox::Ok);
        runBox(oBox);
        return;
    }
    if (m_vecMeasuredPoints.size() < 2)
        return;
    // Only the first and last measured points count, and points between them are ignored. Both are
    // checked before the conversion below, since casting a double beyond the int range is
    // undefined; if either fails, no calibration starts.
    for (const auto &oPoint : {m_vecMeasuredPoints.front(), m_vecMeasuredPoints.back()})
        if (!orvidviewer::fitsCentimetres(oPoint.first)
            || !orvidviewer::fitsCentimetres(oPoint.second))
            return;
    const auto centimetres = [](const std::pair<double, double> &oPoint) {
        // The cast cuts toward zero instead of rounding: 12.5 becomes 1250 and 3.456 becomes 345.
        return QPoint(int(oPoint.first * 100.0), int(oPoint.second * 100.0));
    };
    QPoint oFirst = centimetres(m_vecMeasuredPoints.front());
    QPoint oLast = centimetres(m_vecMeasuredPoints.back());
    Q_EMIT startCalib(lstLines, oFirst, oLast);
    LOG4CPLUS_INFO(orvidviewer::viewerLogger(),
                   "Calib lines (" << lstLines.join(QLatin1Char(',')).toStdString() << ")");
}
