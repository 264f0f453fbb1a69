// The viewer object's side of planning: the actions of the planning menus, jobs and line
// activation asked for by the runtime link, plan objects from measured points, and the
// interactive edits "Move line", "Move point" and "Delete point".
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/EditObjDlg.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/ParallelsDlg.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ViewerShared.h"

#include "Platform/ThreadHandOver.h"
#include "VTUtils/SurveyData.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

using namespace Vantrel::Vorn::Orvid;

namespace {

// Carries out the planning menu and the interactive plan edits. CPlanningLib supplies the points
// and the selection, while CPlanningInterf takes the requests that change, save and show the plan
// or inform the helm. The edits are small state machines sharing m_nEditState: -1 loads the
// points, 0 waits for a reference or a vertex, 1 follows the pointer and 2 commits, each step
// being driven by the pick and pointer handlers. A commit requests line action 17, writes the
// changed line, saves and shows the plan, then schedules the helm's update, in that order.
void logInfo(const QString &strText)
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), strText.toStdString());
}

// Ids the planning component gives the vertices of line p (first, last, whole line, k-th).
constexpr int64_t kFirstVertex = 100000;
constexpr int64_t kLastVertex = 200000;
constexpr int64_t kLineVertex = 500000;
constexpr int64_t kInnerVertex = 400000;
// A deleted point's x value lies below this index.
constexpr int64_t kDeletableValues = 1000;

bool isVertexOf(int64_t nVertex, int64_t nLine)
{
    // The integer division drops k, so 412003 gives 12003 / 1000 = 12, the line.
    return nVertex - kFirstVertex == nLine || nVertex - kLastVertex == nLine
           || nVertex - kLineVertex == nLine || (nVertex - kInnerVertex) / 1000 == nLine;
}

// Where the x value of that vertex of line nLine lies among nValues values.
int64_t valueIndexOf(int64_t nVertex, int64_t nLine, size_t nValues)
{
    // The whole-line id counts as the first vertex.
    if (nVertex - kFirstVertex == nLine || nVertex - kLineVertex == nLine)
        return 0;
    // The last x, y pair: index 8 among 10 values. An empty list gives -2, which denotesPoint
    // turns down.
    if (nVertex - kLastVertex == nLine)
        return int64_t(nValues) - 2;
    return 2 * (nVertex - 1000 * nLine - kInnerVertex) + 2;
}

bool denotesPoint(int64_t nIndex, size_t nValues)
{
    // Both the x value and the y value after it must exist: index 8 needs at least 10 values.
    return nIndex >= 0 && nIndex + 1 < int64_t(nValues);
}

} // namespace

void COrvidViewer::slotPlanToMain(QString strText) { Q_EMIT sigPlanToMain(strText); }

// True means the call has been queued for the viewer's thread and the caller must return at once;
// false means it is on that thread already and carries on itself.
bool COrvidViewer::postToOwnThread(std::function<void()> fnCall)
{
    if (QThread::currentThread() == thread())
        return false;
    // Queued calls to one object run in the order they were posted.
    platform::postTo(this, std::move(fnCall));
    return true;
}

std::shared_ptr<CPlanningLib> COrvidViewer::planningLib() const
{
    return m_poPlanning ? m_poPlanning->getPlanningLib() : nullptr;
}

bool COrvidViewer::isRunningLine() const
{
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    // The sign is tested before the cast, since -1 would turn into a huge unsigned id.
    return ptrLib && ptrLib->m_nActiveLineId >= 0
           && uint64_t(ptrLib->m_nActiveLineId) == m_nEditPlanObjectId;
}

void COrvidViewer::clearPlanSelection()
{
    // The viewer's counts and the library's selection are reset together, or later picks would
    // count from a wrong start. m_nEditPlanObjectId is left as it is.
    m_nSelectedLineCount = 0;
    m_nSelectedPolygonCount = 0;
    if (const std::shared_ptr<CPlanningLib> ptrLib = planningLib())
        ptrLib->resetSelections();
    m_nPickedObjectId = 0;
}

void COrvidViewer::openPlanJob(const QString &strPath)
{
    // The lambda holds its own copy of the path, which outlives the caller's string. On the second
    // run the thread matches and the work is done.
    if (postToOwnThread([this, strPath] { openPlanJob(strPath); }))
        return;
    if (!m_poPlanning)
        createPlanningLink(false);
    // An empty path sends action 26 alone. With a path 26 goes first and 21 follows with the path.
    int nCode = 26;
    if (!strPath.isEmpty()) {
        m_poPlanning->requestJobAction(26, QString());
        nCode = 21;
    }
    QThread::yieldCurrentThread();
    m_poPlanning->requestJobAction(nCode, strPath);
}

void COrvidViewer::selectPlanObject(int nId)
{
    if (postToOwnThread([this, nId] { selectPlanObject(nId); }))
        return;
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    if (!ptrLib)
        return;
    // Earlier selections go first, so that the line action below finds just this object selected.
    ptrLib->resetSelections();
    if (nId == -1) {
        // The link needs no test: planningLib() returns a library only when m_poPlanning is set.
        m_poPlanning->requestLineAction(7);
        return;
    }
    ptrLib->selectPlanObject(nId);
    m_poPlanning->requestLineAction(6);
}

void COrvidViewer::planningMenuAction(int nAction)
{
    QThread::yieldCurrentThread();
    // The cases below use the link without testing it, so it is created before any of them runs.
    if (!m_poPlanning)
        createPlanningLink(false);
    // While the line selected last is the active one, the actions that would change or derive from
    // it are dropped without a message: 3, 5, 9, 12 and 29 to 31.
    const bool bRefused = isRunningLine();
    switch (nAction) {
    case 3:
        if (!bRefused)
            editPlanObject();
        return;
    case 5:
        if (!bRefused) {
            const bool bClear = m_poPlanning->requestLineAction(5);
            m_poPlanning->saveAndShowPlan(true);
            // The selection is cleared after the plan has been saved and shown, and only if the
            // request asks for it by its result.
            if (bClear)
                clearPlanSelection();
            m_poPlanning->scheduleHelmPlanUpdate();
        }
        return;
    case 6:
        // Kept in a member as well as passed on; it is 0 when nothing has been picked since the
        // selection was last cleared.
        m_nActivatedLineId = int(m_nPickedObjectId);
        m_poPlanning->handleLineMessage(m_nActivatedLineId, true);
        return;
    case 7:
        m_poPlanning->handleLineMessage(-1, true);
        return;
    case 9:
    case 12:
        if (!bRefused)
            makeParallels(nAction == 12);
        return;
    case 20:
    case 22:
    case 23:
        m_poPlanning->requestJobAction(nAction, QString());
        m_poPlanning->saveAndShowPlan(true);
        return;
    case 26:
        m_poPlanning->requestJobAction(26, QString());
        m_poPlanning->saveAndShowPlan(true);
        m_poPlanning->sendToHelm(QStringLiteral("$PQDSX,HLM_HIDE_PLAN"));
        return;
    case 27:
        sendGridAndJobToHelm();
        return;
    case 28:
        m_poPlanning->sendToHelm(QStringLiteral("$PQDSX,HLM_CLOSE_GRID"));
        m_poPlanning->sendToHelm(QStringLiteral("$PQDSX,HLM_HIDE_PLAN"));
        return;
    case 29:
        if (!bRefused)
            onMoveLine();
        return;
    case 30:
        if (!bRefused)
            onMovePoint();
        return;
    case 31:
        if (!bRefused)
            onDeletePoint();
        return;
    case 32:
        m_poPlanning->requestJobAction(24, QString());
        // A fixed wait between the save request and announcing the plan file. It blocks the
        // calling thread for that time.
        QThread::msleep(ulong(m_oTimings.nPlanSaveSettleMs));
        Q_EMIT sigPlanToVessel(CPlanningInterf::plansDir() + QStringLiteral("_default.asciiplan"));
        return;
    case 33:
        m_poPlanning->exportPlan();
        return;
    default:
        break;
    }
    bool bClear = false;
    m_nPlanObjectType = -1;
    if (nAction == 1 || nAction == 2) {
        // Menu action 1 draws a line, type 0, and action 2 a polygon, type 1. For the remaining
        // actions the type stays -1, so that a finished measurement makes no plan object in plan
        // mode.
        m_nPlanObjectType = nAction == 1 ? 0 : 1;
        SetInteractionModeMessage oMode;
        oMode.InteractionMode = 3;
        sendToViewer(oMode);
    } else {
        bClear = m_poPlanning->requestLineAction(nAction);
        m_poPlanning->saveAndShowPlan(true);
    }
    // Calibration is switched off before plan mode goes on; measurementFinished would otherwise
    // treat the drawn line as a calibration line.
    toggleCalibMode(false);
    togglePlanMode(true, m_nPlanObjectType);
    // The counts follow what the actions do to the selection: 18 concerns polygons, 17 lines, 13
    // and 14 both.
    if (nAction == 18)
        m_nSelectedPolygonCount = 0;
    else if (nAction == 17)
        m_nSelectedLineCount = 0;
    else if (nAction == 13 || nAction == 14)
        m_nSelectedLineCount = m_nSelectedPolygonCount = 0;
    // Nothing has been drawn yet. The plan is saved and the helm's update scheduled by
    // createPlanObjectFromPoints once the points arrive.
    if (nAction == 1 || nAction == 2)
        return;
    if (bClear)
        clearPlanSelection();
    m_poPlanning->scheduleHelmPlanUpdate();
}

void COrvidViewer::editPlanObject()
{
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    std::vector<double> vecValues;
    QString strName;
    // Without a library the list stays empty and the dialog opens with no points.
    if (ptrLib)
        ptrLib->getPoints(int(m_nEditPlanObjectId), vecValues, strName);
    CEditObjDlg::Points vecPoints;
    // The values lie flat as x, y, x, y; an odd value at the end is ignored.
    for (size_t n = 0; n + 1 < vecValues.size(); n += 2)
        vecPoints.emplace_back(vecValues[n], vecValues[n + 1]);
    CEditObjDlg oDialog(int(vecValues.size() / 2), m_oParts.fnProjection());
    oDialog.fillPoints(vecPoints, false);
    if (!strName.isEmpty())
        oDialog.setRuntimeParams(strName);
    // Four texts are two points, the least a line can have; with fewer no request is made.
    if (runDialog(oDialog) == QDialog::Accepted && oDialog.result().size() >= 4) {
        const QStringList &lstTexts = oDialog.result();
        QString strRequest = QStringLiteral("__editpoly__,");
        // The dialog lists two texts per point, and the second one goes into x: texts A, B for the
        // first point give "x_row1=B&y_row1=A&".
        for (int j = 1; 2 * j <= lstTexts.size(); ++j)
            strRequest += QStringLiteral("x_row%1=%2&y_row%1=%3&")
                              .arg(j)
                              .arg(lstTexts.at(2 * j - 1), lstTexts.at(2 * j - 2));
        const QString strRuntime = oDialog.runtimeParams();
        if (!strRuntime.isEmpty()) {
            logInfo(strRuntime);
            // The runtime parameters go behind all the rows, after their own mark.
            strRequest += QStringLiteral(",RT:") + strRuntime;
        }
        m_poPlanning->requestNewObject(strRequest);
    }
    // Runs after a cancelled dialog too, so the selection is cleared in either case.
    m_poPlanning->saveAndShowPlan(true);
    clearPlanSelection();
    m_poPlanning->scheduleHelmPlanUpdate();
}

void COrvidViewer::makeParallels(bool bFillPolygon)
{
    CParallelsDlg oDialog;
    if (bFillPolygon)
        oDialog.makeFillPolygon();
    // Cancelling leaves the plan and the selection untouched, unlike in editPlanObject.
    if (runDialog(oDialog) != QDialog::Accepted)
        return;
    m_poPlanning->requestNewObject(bFillPolygon ? oDialog.fillPolygonRequest()
                                                : oDialog.parallelsRequest());
    m_poPlanning->saveAndShowPlan(true);
    clearPlanSelection();
    m_poPlanning->scheduleHelmPlanUpdate();
}

void COrvidViewer::sendGridAndJobToHelm()
{
    const COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    const QString strPath = poGrid ? poGrid->surveyPath() : QString();
    // Without an active survey, or with one that has no path, no grid is announced; the helm still
    // gets a folder and the plan.
    if (!strPath.isEmpty()) {
        m_poPlanning->sendToHelm(QStringLiteral("$PQDSX,HLM_OPEN_GRID,%1").arg(strPath));
        m_oParts.fnSendSurveyInfoToHelm(QStringLiteral("NA"));
        QThread::msleep(ulong(m_oTimings.nPlanSaveSettleMs));
    }
    m_poPlanning->setHelmOpened(true);
    // The folder is the one that holds the survey, or the root of the grid data when there is no
    // survey.
    m_poPlanning->setHelmFolder(strPath.isEmpty()
                                    ? QString::fromStdString(CSurveyData().getGridDataRoot())
                                    : QFileInfo(strPath).absolutePath());
    m_poPlanning->saveAndShowPlan(false);
}

void COrvidViewer::createPlanObjectFromPoints(bool bActivate)
{
    std::vector<double> vecTriples;
    // The library takes x, y, z triples with z at 0: points (1, 2) and (3, 4) become 1, 2, 0, 3,
    // 4, 0.
    for (const auto &oPoint : m_vecMeasuredPoints)
        vecTriples.insert(vecTriples.end(), {oPoint.first, oPoint.second, 0.0});
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    // Types other than 0 and 1 make no plan object, but their points are still cleared at the end.
    if (ptrLib && (m_nPlanObjectType == 0 || m_nPlanObjectType == 1)) {
        const int nId = int(objectIdAllocator().allocate());
        if (m_nPlanObjectType == 0)
            ptrLib->newVornLine(vecTriples, nId);
        else
            ptrLib->newVornPolygon(vecTriples, nId);
        m_poPlanning->saveAndShowPlan(true);
    }
    if (m_poPlanning) {
        if (bActivate) {
            // The wait lies between saving the new object and asking for its activation, and
            // blocks this thread meanwhile.
            QThread::msleep(ulong(m_oTimings.nLineActivateMs));
            m_poPlanning->requestLineAction(6);
        }
        m_poPlanning->scheduleHelmPlanUpdate();
    }
    // Emptied whatever happened above, or these points would run into the next object.
    m_vecMeasuredPoints.clear();
}

void COrvidViewer::updatePlanLine(const std::vector<double> &vecPairs, uint64_t nId)
{
    std::vector<double> vecTriples;
    for (size_t n = 0; n + 1 < vecPairs.size(); n += 2)
        vecTriples.insert(vecTriples.end(), {vecPairs[n], vecPairs[n + 1], 0.0});
    if (const std::shared_ptr<CPlanningLib> ptrLib = planningLib())
        ptrLib->newVornLine(vecTriples, int(nId));
}

// Redraws the line in the viewer alone; the plan itself changes only when an edit commits.
void COrvidViewer::sendPlanLine(uint64_t nId, const std::vector<double> &vecPairs, size_t nPoints)
{
    UpdateLineMessage oLine;
    oLine.Id = nId;
    // The smaller count wins, so a stale nPoints cannot read beyond the values.
    const size_t nCount = std::min(nPoints, vecPairs.size() / 2);
    for (size_t n = 0; n < nCount; ++n) {
        oLine.LineData.Positions.insert(oLine.LineData.Positions.end(),
                                        {float(vecPairs[2 * n]), float(vecPairs[2 * n + 1]), 0.0f});
        oLine.LineData.Indices.push_back(int32_t(n));
    }
    // The -1 ends the strip: three points give the indices 0, 1, 2, -1.
    oLine.LineData.Indices.push_back(-1);
    send(oLine);
}

void COrvidViewer::onMoveLine()
{
    logInfo(QStringLiteral("Move line"));
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    if (!ptrLib)
        return;
    // The move works on the one object selected last, so the choice must be unambiguous.
    if (ptrLib->getNumSelected(1) != 1) {
        logInfo(QStringLiteral("Move line: multiplie lines selected"));
        return;
    }
    m_mapConfig["NotifyMouseMove"] = m_bMoveLineActive ? "false" : "true";
    sendConfiguration();
    m_bMoveLineActive = true;
    // moveLine is not called yet: its state 0 needs a real pointer position as reference, which
    // the first pointer move brings.
    m_nEditState = 0;
}

void COrvidViewer::onMovePoint()
{
    logInfo(QStringLiteral("Move point"));
    m_bMovePointActive = true;
    m_nEditState = -1;
    // State -1 loads the line's points at once and ignores the zeros. The vertex comes with the
    // next pick, through pickPlanObject.
    movePoint(0.0, 0.0);
}

void COrvidViewer::onDeletePoint()
{
    logInfo(QStringLiteral("Delete point"));
    m_bDeletePointActive = true;
    m_nEditState = -1;
    // Loads the points at once, as for moving; the pick that follows names the vertex.
    deletePoint(0.0, 0.0);
}

void COrvidViewer::moveLine(double dX, double dY)
{
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    if (!ptrLib)
        return;
    SPlanEdit &o = m_oMoveLineEdit;
    if (m_nEditState == 0) {
        o.adReference[0] = dX;
        o.adReference[1] = dY;
        m_nEditState = 1;
        QString strName;
        o.vecWork.clear();
        ptrLib->getPoints(int(m_nEditPlanObjectId), o.vecWork, strName);
        // The untouched copy is what a cancelled move draws again.
        o.vecBackup = o.vecWork;
        o.nPoints = o.vecWork.size() / 2;
    } else if (m_nEditState == 1) {
        const double dDx = dX - o.adReference[0];
        const double dDy = dY - o.adReference[1];
        // The reference moves along, so each step adds just the latest difference: from 10 to 12
        // and then 15 adds 2 and 3, together 5.
        o.adReference[0] = dX;
        o.adReference[1] = dY;
        for (size_t n = 0; n + 1 < o.vecWork.size(); n += 2) {
            o.vecWork[n] += dDx;
            o.vecWork[n + 1] += dDy;
        }
        sendPlanLine(m_nPickedObjectId, o.vecWork, o.nPoints);
    } else if (m_nEditState == 2) {
        // Line action 17 comes before the changed line is written, and the save after it, so that
        // the saved plan holds the new points.
        m_poPlanning->requestLineAction(17);
        m_nSelectedLineCount = 0;
        updatePlanLine(o.vecWork, m_nEditPlanObjectId);
        m_poPlanning->saveAndShowPlan(true);
        m_poPlanning->scheduleHelmPlanUpdate();
        o.vecWork.clear();
        m_bMoveLineActive = false;
    } else {
        // Any other state abandons the move and draws the line where it was.
        sendPlanLine(m_nPickedObjectId, o.vecBackup, o.nPoints);
        o.vecWork.clear();
        o.vecBackup.clear();
        m_bMoveLineActive = false;
    }
}

void COrvidViewer::movePoint(double dX, double dY)
{
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    if (!ptrLib)
        return;
    SPlanEdit &o = m_oMovePointEdit;
    switch (m_nEditState) {
    case -1: {
        o.vecWork.clear();
        o.nObjectId = int64_t(m_nEditPlanObjectId);
        QString strName;
        ptrLib->getPoints(int(o.nObjectId), o.vecWork, strName);
        o.vecBackup = o.vecWork;
        o.nPoints = o.vecWork.size() / 2;
        // -1 denotes no point, so nothing can be dragged until a vertex has been picked.
        o.nValueIndex = -1;
        o.bReferenceTaken = false;
        m_nEditState = 0;
        m_nPickedPartId = 0;
        return;
    }
    case 0:
        if (o.nObjectId == -1)
            return;
        o.adReference[0] = dX;
        o.adReference[1] = dY;
        // From here pointer moves drag the point, and the pick handler takes the next click as the
        // drop.
        m_nEditState = 1;
        if (m_nPickedPartId != uint64_t(-1)) {
            o.nValueIndex = valueIndexOf(int64_t(m_nPickedPartId), o.nObjectId, o.vecWork.size());
            logInfo(QStringLiteral("Move point at index %1").arg(o.nValueIndex));
        }
        return;
    case 1:
        // Tested before the values are touched: a vertex that does not fit this line would
        // otherwise index outside the vector.
        if (!denotesPoint(o.nValueIndex, o.vecWork.size())) {
            LOG4CPLUS_WARN(orvidviewer::viewerLogger(), "Point selected outside of vector bounds");
            cancelMovePoint();
            return;
        }
        // The pick passed zeros, not its position. Without a reference from the first move the
        // point would jump by the pointer's whole coordinates; this way the first move shifts it
        // by nothing.
        if (!o.bReferenceTaken) {
            o.adReference[0] = dX;
            o.adReference[1] = dY;
            o.bReferenceTaken = true;
        }
        o.vecWork[size_t(o.nValueIndex)] += dX - o.adReference[0];
        o.vecWork[size_t(o.nValueIndex) + 1] += dY - o.adReference[1];
        o.adReference[0] = dX;
        o.adReference[1] = dY;
        sendPlanLine(m_nEditPlanObjectId, o.vecWork, o.nPoints);
        return;
    case 2:
        m_nPickedPartId = 0;
        m_poPlanning->requestLineAction(17);
        m_nSelectedLineCount = 0;
        m_nEditPlanObjectId = 0;
        m_bMovePointActive = false;
        updatePlanLine(o.vecWork, 0);
        o.vecWork.clear();
        m_poPlanning->saveAndShowPlan(true);
        m_poPlanning->scheduleHelmPlanUpdate();
        return;
    default:
        cancelMovePoint();
        return;
    }
}

void COrvidViewer::cancelMovePoint()
{
    SPlanEdit &o = m_oMovePointEdit;
    m_nPickedPartId = 0;
    m_bMovePointActive = false;
    // Sent before the id and the backup are cleared, since it needs both to draw the line as it
    // was.
    sendPlanLine(m_nEditPlanObjectId, o.vecBackup, o.nPoints);
    m_nEditPlanObjectId = 0;
    o.vecWork.clear();
    o.vecBackup.clear();
}

void COrvidViewer::deletePoint(double, double)
{
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    if (!ptrLib)
        return;
    SPlanEdit &o = m_oDeletePointEdit;
    switch (m_nEditState) {
    case -1: {
        o.nObjectId = int64_t(m_nEditPlanObjectId);
        std::vector<double> vecValues;
        QString strName;
        ptrLib->getPoints(int(o.nObjectId), vecValues, strName);
        // A line must keep two points, so a line of two is refused here and one of three may lose
        // one.
        if (vecValues.size() / 2 < 3) {
            // Cleared before the box opens: it runs an event loop, in which a pick would otherwise
            // still count as a deletion.
            m_bDeletePointActive = false;
            const QString strText = QStringLiteral("Cannot delete point from line with less "
                                                   "than 3 points");
            logInfo(strText);
            QMessageBox oBox(QMessageBox::Information, QStringLiteral("Planning"), strText,
                             QMessageBox::Ok);
            runBox(oBox);
            return;
        }
        o.vecWork = vecValues;
        o.vecBackup = vecValues;
        o.nPoints = vecValues.size() / 2;
        m_nEditState = 0;
        m_nPickedPartId = 0;
        return;
    }
    case 0: {
        if (o.nObjectId == -1)
            return;
        // Left at 1 when the pick is no vertex of this line. The mode stays on, and the next pick
        // sets state 0 again before it calls here.
        m_nEditState = 1;
        const auto nVertex = int64_t(m_nPickedPartId);
        if (!isVertexOf(nVertex, o.nObjectId))
            return;
        if (m_nPickedPartId != uint64_t(-1)) {
            const int64_t nIndex = valueIndexOf(nVertex, o.nObjectId, o.vecWork.size());
            logInfo(QStringLiteral("Delete point at index %1").arg(nIndex));
            // Takes out x and y together: index 8 of 10 values leaves the first 8, that is four
            // points.
            if (denotesPoint(nIndex, o.vecWork.size()) && nIndex < kDeletableValues)
                o.vecWork.erase(o.vecWork.begin() + nIndex, o.vecWork.begin() + nIndex + 2);
        }
        m_nEditState = 2;
        m_nPickedPartId = 0;
        finishDeletePoint();
        return;
    }
    case 2:
        m_nPickedPartId = 0;
        finishDeletePoint();
        return;
    default:
        m_nPickedPartId = 0;
        m_bDeletePointActive = false;
        return;
    }
}

// Writes the shortened line in the same order as a finished point move. The mode flag and the ids
// are reset before the line is written, so the next pick starts without an edit.
void COrvidViewer::finishDeletePoint()
{
    SPlanEdit &o = m_oDeletePointEdit;
    m_poPlanning->requestLineAction(17);
    m_nSelectedLineCount = 0;
    m_nEditPlanObjectId = 0;
    m_bDeletePointActive = false;
    updatePlanLine(o.vecWork, 0);
    o.vecWork.clear();
    m_poPlanning->saveAndShowPlan(true);
    m_poPlanning->scheduleHelmPlanUpdate();
}

void COrvidViewer::newVALTYLine(bool)
{
    m_nPlanObjectType = 0;
    SetInteractionModeMessage oMode;
    oMode.InteractionMode = 2;
    sendToViewer(oMode);
    // In calibration the drawn line stays, because its id is still needed to tell whether a newer
    // line has replaced it.
    if (m_nMeasureObjectId != 0 && !m_bCalibMode) {
        DestroyObjectMessage oDestroy;
        oDestroy.Id = m_nMeasureObjectId;
        send(oDestroy);
        m_nMeasureObjectId = 0;
    }
}

void COrvidViewer::newUserLine(bool)
{
    m_nPlanObjectType = 0;
    SetInteractionModeMessage oMode;
    oMode.InteractionMode = 3;
    sendToViewer(oMode);
    // Unlike newVALTYLine this removes the last drawn line in calibration mode as well.
    if (m_nMeasureObjectId != 0) {
        DestroyObjectMessage oDestroy;
        oDestroy.Id = m_nMeasureObjectId;
        send(oDestroy);
        m_nMeasureObjectId = 0;
    }
}

void COrvidViewer::newUserPolygon(bool bOn)
{
    newUserLine(bOn);
    // Set after the call, because newUserLine sets the type to 0.
    m_nPlanObjectType = 1;
}

// Sends no interaction mode: the point comes from an ordinary pick, in placeUserPointOrMarker.
void COrvidViewer::newUserPoint(bool) { m_nPlanObjectType = 2; }

// Lasts for one click, after which placeUserPointOrMarker sets the type back to -1.
void COrvidViewer::newMarker(bool) { m_nPlanObjectType = 20; }
