// The context menus of the 3D view and the planning actions, on a viewer object with a
// stand-in viewer, the real planning bridge and a planning component that records what it is
// asked; menus are answered by entry text and dialogs by the test.
#include "LogCapture.h"
#include "ViewerRig.h"

#include "OrvidViewer/EditObjDlg.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/ParallelsDlg.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QTableWidget>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <thread>

// The state the viewer's events set, reached as they would set it.
struct COrvidViewerTestAccess {
    static bool &planMode(COrvidViewer &o) { return o.m_bPlanMode; }
    static bool &calibMenu(COrvidViewer &o) { return o.m_bCalibMenuActive; }
    static bool &userMode(COrvidViewer &o) { return o.m_bUserObjectMode; }
    static int &lines(COrvidViewer &o) { return o.m_nSelectedLineCount; }
    static int &polygons(COrvidViewer &o) { return o.m_nSelectedPolygonCount; }
    static uint64_t &editId(COrvidViewer &o) { return o.m_nEditPlanObjectId; }
    static uint64_t &part(COrvidViewer &o) { return o.m_nPickedPartId; }
    static int &state(COrvidViewer &o) { return o.m_nEditState; }
    static bool &movingLine(COrvidViewer &o) { return o.m_bMoveLineActive; }
    static bool &movingPoint(COrvidViewer &o) { return o.m_bMovePointActive; }
    static bool &deletingPoint(COrvidViewer &o) { return o.m_bDeletePointActive; }
};
using A = COrvidViewerTestAccess;

namespace {

// What the planning side was asked, in order, from any thread.
struct SPlanRecord {
    void add(const QString &strCall)
    {
        std::lock_guard<std::mutex> oLock(oMutex);
        lstCalls << strCall;
        lstThreads << QThread::currentThread();
    }
    QStringList calls()
    {
        std::lock_guard<std::mutex> oLock(oMutex);
        return lstCalls;
    }
    void clear()
    {
        std::lock_guard<std::mutex> oLock(oMutex);
        lstCalls.clear();
        lstThreads.clear();
    }
    std::mutex oMutex;
    QStringList lstCalls;
    QList<QThread *> lstThreads;
};

// The plan's own values are double, the viewer's line positions float.
template <typename T>
QString pointsText(const std::vector<T> &vec, size_t nStride)
{
    QStringList lst;
    for (size_t n = 0; n + 1 < vec.size(); n += nStride)
        lst << QStringLiteral("%1,%2").arg(double(vec[n])).arg(double(vec[n + 1]));
    return lst.join(QLatin1Char(' '));
}

// The real component, recording its requests (job paths shortened to "<plans>/").
class CRecordingLib : public CPlanningLib
{
public:
    explicit CRecordingLib(std::shared_ptr<SPlanRecord> ptrRecord) : m_ptrRecord(ptrRecord) {}
    void Planning_request(const QString &strRequest) override
    {
        QString str = strRequest;
        str.replace(QStringLiteral("PAGE_DESCRIPTOR=PLANNING_LINES,ACTION=/planning_"),
                    QStringLiteral("line:"));
        str.replace(QStringLiteral("PAGE_DESCRIPTOR=PLANNING_JOBS,ACTION=/planning"),
                    QStringLiteral("job:"));
        str.replace(CPlanningInterf::plansDir(), QStringLiteral("<plans>/"));
        m_ptrRecord->add(str);
    }
    void resetSelections() override
    {
        m_ptrRecord->add(QStringLiteral("reset"));
        CPlanningLib::resetSelections();
    }
    void selectPlanObject(int nId) override
    {
        m_ptrRecord->add(QStringLiteral("select %1").arg(nId));
        CPlanningLib::selectPlanObject(nId);
    }
    int isPlanObject(uint64_t nId) const override
    {
        return optKind ? *optKind : CPlanningLib::isPlanObject(nId);
    }
    int newVornLine(const std::vector<double> &vec, int nId) override
    {
        if (bRecordNew)
            m_ptrRecord->add(QStringLiteral("newLine %1: %2").arg(nId).arg(pointsText(vec, 3)));
        return CPlanningLib::newVornLine(vec, nId);
    }
    int newVornPolygon(const std::vector<double> &vec, int nId) override
    {
        if (bRecordNew)
            m_ptrRecord->add(QStringLiteral("newPolygon %1: %2").arg(nId).arg(pointsText(vec, 3)));
        return CPlanningLib::newVornPolygon(vec, nId);
    }
    void exportPlan() override { m_ptrRecord->add(QStringLiteral("export")); }

    std::optional<int> optKind;
    bool bRecordNew = false;

private:
    std::shared_ptr<SPlanRecord> m_ptrRecord;
};

// The real bridge whose helm sentences are recorded.
class CRecordingBridge : public CPlanningInterf
{
public:
    CRecordingBridge(std::shared_ptr<SPlanRecord> ptrRecord, SPlanningParts oParts,
                     const SPlanningTimings &oTimings)
        : CPlanningInterf(0, std::move(oParts), oTimings), m_ptrRecord(ptrRecord)
    {}
    void sendToHelm(const QString &strSentence) override
    {
        m_ptrRecord->add(QStringLiteral("helm ") + strSentence);
    }

private:
    std::shared_ptr<SPlanRecord> m_ptrRecord;
};

// User objects of which only 777 is one.
class CFakeUserObjects : public COrvidObjs
{
public:
    explicit CFakeUserObjects(std::shared_ptr<SPlanRecord> ptrRecord) : m_ptrRecord(ptrRecord) {}
    bool isPlanObject(uint64_t nId) const override { return nId == 777; }
    void viewObject(uint64_t nId) override { m_ptrRecord->add(QStringLiteral("view %1").arg(nId)); }
    void editObject(uint64_t nId) override { m_ptrRecord->add(QStringLiteral("edit %1").arg(nId)); }
    bool deleteObj(uint64_t nId, bool, bool) override
    {
        m_ptrRecord->add(QStringLiteral("delete %1").arg(nId));
        return true;
    }

private:
    std::shared_ptr<SPlanRecord> m_ptrRecord;
};

class CMapSide : public IViewerMapSide
{
public:
    int fileHash(const QString &) override { return -1; }
    int projectionHash() override { return 0; }
    void closeAllSurveys() override {}
    void toggleFollowShip() override { ++nFollowToggles; }
    int nFollowToggles = 0;
};

SOrvidViewerTimings noWaits()
{
    SOrvidViewerTimings o = orvidviewertest::shortTimings();
    o.nPlanSaveSettleMs = 0;
    o.nLineActivateMs = 0;
    o.nLivenessFirstMs = 600000;
    return o;
}

// A viewer object on a stand-in whose planning bridge, menus and dialogs the test holds.
class MenusTest : public ::testing::Test
{
protected:
    MenusTest() : oStandIn(VDSX_VIEWER_STAND_IN, QString())
    {
        SOrvidViewerParts oParts = oWorld.parts();
        oParts.fnMakePlanning = [this](bool) {
            SPlanningParts oBridgeParts;
            oBridgeParts.fnMakeLib = [this] {
                ptrLib = std::make_shared<CRecordingLib>(ptrRecord);
                return ptrLib;
            };
            oBridgeParts.fnOpenFile
                = [](const QString &, const QString &, const QString &) { return QString(); };
            oBridgeParts.fnSaveFile = oBridgeParts.fnOpenFile;
            oBridgeParts.fnTokenInt = [](const char *) { return 0; };
            oBridgeParts.fnProjection = [] { return nullptr; };
            oBridgeParts.fnSendFileToHelm = [](const QString &) {};
            SPlanningTimings oTimings;
            oTimings.nHelmUpdateDelayMs = 600000;
            oTimings.nPlanWriteWaitMs = 0;
            poBridge = new CRecordingBridge(ptrRecord, oBridgeParts, oTimings);
            return poBridge;
        };
        oParts.fnExecMenu = [this](QMenu &oMenu) -> QAction * {
            QStringList lst;
            for (QAction *poAction : oMenu.actions())
                lst << (poAction->isSeparator() ? QStringLiteral("-") : poAction->text());
            lstMenus << lst.join(QLatin1Char('|'));
            const QString strPick = lstPicks.isEmpty() ? QString() : lstPicks.takeFirst();
            for (QAction *poAction : oMenu.actions())
                if (!poAction->isSeparator() && poAction->text() == strPick) {
                    poAction->trigger();
                    return poAction;
                }
            return nullptr;
        };
        oParts.fnRunDialog = [this](QDialog &oDialog) {
            lstDialogs << oDialog.windowTitle();
            return fnDialog ? fnDialog(oDialog) : int(QDialog::Rejected);
        };
        oParts.fnMakeUserObjects = [this] { return std::make_shared<CFakeUserObjects>(ptrRecord); };
        oParts.fnSendSurveyInfoToHelm = [this](const QString &strClient) {
            ptrRecord->add(QStringLiteral("surveyInfo ") + strClient);
        };
        ptrViewer = std::make_unique<COrvidViewer>(
            nullptr, QString::fromStdString(oStandIn.pipeName()), oParts, noWaits());
        ptrViewer->setMapSide(&oMapSide);
        ptrViewer->initUserObjects();
        ptrRecord->clear();
    }
    ~MenusTest() override { ptrViewer.reset(); }

    // A plan line (or polygon) of the component with these points, made quietly.
    int addPlanObject(int nId, const std::vector<double> &vecPairs, bool bPolygon = false)
    {
        std::vector<double> vecTriples;
        for (size_t n = 0; n + 1 < vecPairs.size(); n += 2)
            vecTriples.insert(vecTriples.end(), {vecPairs[n], vecPairs[n + 1], 0.0});
        return bPolygon ? ptrLib->CPlanningLib::newVornPolygon(vecTriples, nId)
                        : ptrLib->CPlanningLib::newVornLine(vecTriples, nId);
    }
    void rightClick(std::optional<uint64_t> optId = std::nullopt)
    {
        ShowContextMenuMessage oMessage;
        oMessage.ObjectId = optId;
        ptrViewer->onShowContextMenuMessageReceived(&oMessage);
    }
    bool flush()
    {
        // A viewer that never reached its stand-in has no dispatcher.
        const auto ptrDispatcher = ptrViewer->getDispatcher();
        if (!ptrDispatcher)
            return false;
        const int nBefore = countSent<SetCursorMessage>(oStandIn);
        SetCursorMessage oMarker;
        oMarker.Cursor = "marker";
        ptrDispatcher->send(oMarker);
        return vdsxtest::waitFor([&] { return countSent<SetCursorMessage>(oStandIn) > nBefore; },
                                 10000);
    }
    QString lastLine()
    {
        EXPECT_TRUE(flush());
        const auto vec = sent<UpdateLineMessage>(oStandIn);
        if (vec.empty())
            return QStringLiteral("(none)");
        return QStringLiteral("%1: %2")
            .arg(vec.back().Id)
            .arg(pointsText(vec.back().LineData.Positions, 3));
    }
    QString calls() { return ptrRecord->calls().join(QLatin1Char('|')); }

    orvidtest::CStandInProcess oStandIn;
    CViewerWorld oWorld;
    CMapSide oMapSide;
    std::shared_ptr<SPlanRecord> ptrRecord = std::make_shared<SPlanRecord>();
    std::shared_ptr<CRecordingLib> ptrLib;
    CRecordingBridge *poBridge = nullptr; // owned by the viewer object
    QStringList lstMenus;
    QStringList lstPicks;
    QStringList lstDialogs;
    std::function<int(QDialog &)> fnDialog;
    std::unique_ptr<COrvidViewer> ptrViewer;
};

const QString kMain = QStringLiteral(
    "Toggle pinging|Toggle logging|New line|-|Move to vessel|Toggle follow vessel");
const QString kCreate
    = QStringLiteral("Point|Line|Polygon|Create marker|-|Edit object|Delete object");
const QString kLineEntries = QStringLiteral(
    "Activate line|Deactivate line|Reverse line|Make parallels|Select crossings|Move line|"
    "Move point|Delete point|Edit line|Delete line|Unselect line");

} // namespace

TEST_F(MenusTest, RightClickOpensTheMenuOfTheFirstModeOnByPriority)
{
    struct SRow {
        const char *pszName;
        bool bPlan, bCalib, bUser;
        std::optional<uint64_t> optId;
        QString strMenu;
    };
    const SRow aRows[] = {
        {"no mode, on an object", false, false, false, 12345, kMain},
        {"no mode", false, false, false, std::nullopt, kMain},
        {"all modes: planning", true, true, true, std::nullopt,
         QStringLiteral("New line|New polygon|Unselect all")},
        {"calibration and objects: calibration", false, true, true, std::nullopt,
         QStringLiteral("New Corridor|Select Lines|Calibrate")},
        {"objects, empty space", false, false, true, std::nullopt, kCreate},
        {"objects, on a user object", false, false, true, 777,
         QStringLiteral("Edit object|Delete object|Open media/URL")},
    };
    for (const SRow &oRow : aRows) {
        A::planMode(*ptrViewer) = oRow.bPlan;
        A::calibMenu(*ptrViewer) = oRow.bCalib;
        A::userMode(*ptrViewer) = oRow.bUser;
        lstMenus.clear();
        rightClick(oRow.optId);
        EXPECT_EQ(lstMenus, QStringList{oRow.strMenu}) << oRow.pszName;
    }
}

TEST_F(MenusTest, MainMenuEntriesDoTheirActionsOnce)
{
    const COrvidViewer::MenuEntries vecEntries = ptrViewer->mainMenuEntries();
    ASSERT_EQ(vecEntries.size(), 6u);
    EXPECT_TRUE(vecEntries[3].bSeparator);
    EXPECT_TRUE(vecEntries[5].bCheckable);
    EXPECT_EQ(vecEntries[5].strObjectName, QStringLiteral("ToggFollow"));

    QSignalSpy oPing(ptrViewer.get(), &COrvidViewer::sigTogPing);
    QSignalSpy oLog(ptrViewer.get(), &COrvidViewer::sigTogLog);
    QSignalSpy oNew(ptrViewer.get(), &COrvidViewer::sigNewLine);
    auto counts = [&] {
        return QStringLiteral("%1 %2 %3 %4")
            .arg(oPing.count())
            .arg(oLog.count())
            .arg(oNew.count())
            .arg(oMapSide.nFollowToggles);
    };
    struct SRow {
        const char *pszPick;
        const char *pszCounts;
    };
    // Counts add up over the rows: pinging, logging, new line, follow toggles.
    const SRow aRows[] = {{"Toggle pinging", "1 0 0 0"},
                          {"Toggle logging", "1 1 0 0"},
                          {"New line", "1 1 1 0"},
                          {"Toggle follow vessel", "1 1 1 1"},
                          {"Toggle follow vessel", "1 1 1 2"},
                          {"", "1 1 1 2"}};
    for (const SRow &oRow : aRows) {
        lstPicks = QStringList{QString::fromLatin1(oRow.pszPick)};
        rightClick();
        EXPECT_EQ(counts(), QString::fromLatin1(oRow.pszCounts)) << oRow.pszPick;
    }
}

TEST_F(MenusTest, SimulatorProcessingModeShowsNoMainMenu)
{
    QWidget oHost;
    auto *poLayout = new QVBoxLayout(&oHost);
    ptrViewer->setHostWidget(&oHost, poLayout);
    ptrViewer->initViewer(3);
    lstPicks = QStringList{QStringLiteral("Toggle logging")};
    QSignalSpy oLog(ptrViewer.get(), &COrvidViewer::sigTogLog);
    rightClick();
    EXPECT_TRUE(lstMenus.isEmpty());
    EXPECT_EQ(oLog.count(), 0);
}

TEST_F(MenusTest, UserObjectMenusActOnThePickedObjectOrTheNextPick)
{
    A::userMode(*ptrViewer) = true;
    struct SRow {
        const char *pszPick;
        std::optional<uint64_t> optId;
        const char *pszCalls;
        int nPlanObjectType;
        bool bEditPending, bDeletePending;
    };
    const SRow aRows[] = {
        {"Edit object", 777, "edit 777", -1, false, false},
        {"Delete object", 777, "delete 777", -1, false, false},
        {"Open media/URL", 777, "view 777", -1, false, false},
        {"Point", std::nullopt, "", 2, false, false},
        {"Line", std::nullopt, "", 0, false, false},
        {"Polygon", 5, "", 1, false, false},
        {"Create marker", std::nullopt, "", 20, false, false},
        {"Edit object", 5, "", -1, true, false},
        // The edit asked for in the row before waits still.
        {"Delete object", std::nullopt, "", -1, true, true},
    };
    for (const SRow &oRow : aRows) {
        ptrViewer->m_nPlanObjectType = -1;
        ptrViewer->m_nPickedObjectId = 0;
        ptrRecord->clear();
        lstPicks = QStringList{QString::fromLatin1(oRow.pszPick)};
        rightClick(oRow.optId);
        EXPECT_EQ(calls(), QString::fromLatin1(oRow.pszCalls)) << oRow.pszPick;
        EXPECT_EQ(ptrViewer->m_nPlanObjectType, oRow.nPlanObjectType) << oRow.pszPick;
        EXPECT_EQ(ptrViewer->editUserObjPending(), oRow.bEditPending) << oRow.pszPick;
        EXPECT_EQ(ptrViewer->deleteUserObjPending(), oRow.bDeletePending) << oRow.pszPick;
        EXPECT_EQ(ptrViewer->m_nPickedObjectId, oRow.optId == 777u ? 777u : 0u) << oRow.pszPick;
    }
    // "Line" and "Polygon" tell the viewer to draw.
    ASSERT_TRUE(flush());
    const auto vecModes = sent<SetInteractionModeMessage>(oStandIn);
    ASSERT_EQ(vecModes.size(), 2u);
    EXPECT_EQ(vecModes[0].InteractionMode, 3);
    EXPECT_EQ(vecModes[1].InteractionMode, 3);
}

TEST_F(MenusTest, PlanningMenuFollowsTheSelectionAndTheObjectUnderThePointer)
{
    A::planMode(*ptrViewer) = true;
    const QString kNew = QStringLiteral("New line|New polygon|-|");
    struct SRow {
        const char *pszName;
        std::vector<int> vecSelected; // of lines 1 to 3
        int nPolygons;                // the polygon count the menu reads
        uint64_t nPicked;
        QString strMenu; // "(none)": no menu shown
        std::optional<int> optKind = std::nullopt;
        bool bPlanMode = true;
    };
    const SRow aRows[] = {
        {"L0 P0", {}, 0, 0, QStringLiteral("New line|New polygon|Unselect all")},
        {"L1 P0", {1}, 0, 0, kNew + kLineEntries},
        {"L2 P0", {1, 2}, 0, 0, kNew + "Reverse line|Connect lines|Delete lines|Unselect all"},
        {"L0 P1", {}, 1, 0, kNew + "Delete polygons|Unselect all"},
        {"L1 P1",
         {1},
         1,
         0,
         kNew + "Fill polygon|Keep lines inside|Keep lines outside|Unselect all"},
        {"L2 P1",
         {1, 2},
         1,
         0,
         kNew + "Keep lines inside|Keep lines outside|Delete objects|Unselect All"},
        {"L1 P2", {1}, 2, 0, kNew + "Delete objects|Unselect all"},
        {"planning off", {}, 0, 0, QStringLiteral("(none)"), std::nullopt, false},
        {"on a line", {}, 0, 2, kLineEntries},
        {"on a line's vertex", {}, 0, 402001, kLineEntries},
        {"on a line, a polygon counted", {}, 1, 2, kLineEntries + "|Fill polygon"},
        {"on a line, another selected", {1}, 0, 2, QStringLiteral("(none)")},
        {"on a polygon, L0", {}, 0, 9, kNew + "Edit polygon|Delete polygon|Unselect all"},
        {"on a polygon, L1",
         {1},
         0,
         9,
         kNew + "Fill polygon|Keep lines inside|Keep lines outside|Unselect all"},
        {"on a polygon, L2",
         {1, 2},
         0,
         9,
         kNew + "Keep lines inside|Keep lines outside|Unselect all"},
        {"on an object of another kind", {}, 0, 2, QStringLiteral("(none)"), 7},
    };
    for (const SRow &oRow : aRows) {
        ptrLib->clearJob();
        for (int nId : {1, 2, 3})
            addPlanObject(nId, {0.0f, 0.0f, 10.0f, 10.0f});
        addPlanObject(9, {0.0f, 0.0f, 10.0f, 0.0f, 10.0f, 10.0f}, true);
        ptrLib->resetSelections();
        for (int nId : oRow.vecSelected)
            ptrLib->selectPlanObject(nId);
        ptrLib->optKind = oRow.optKind;
        A::planMode(*ptrViewer) = oRow.bPlanMode;
        A::polygons(*ptrViewer) = oRow.nPolygons;
        A::editId(*ptrViewer) = 0;
        lstMenus.clear();
        ptrViewer->showPlanningMenu(oRow.nPicked);
        EXPECT_EQ(lstMenus.isEmpty() ? QStringLiteral("(none)") : lstMenus.join(QLatin1Char('#')),
                  oRow.strMenu)
            << oRow.pszName;
        if (oRow.nPicked == 2 && oRow.strMenu != QLatin1String("(none)")) {
            EXPECT_EQ(A::editId(*ptrViewer), 2u) << oRow.pszName;
        }
    }
}

TEST_F(MenusTest, EachPlanningActionMakesItsRequestsAndHelmSentences)
{
    const QString kCurrent = QStringLiteral("job:___saveas__,JOBNAME=<plans>/_current.asciiplan");
    const QString kDefault = QStringLiteral("job:___saveas__,JOBNAME=<plans>/_default.asciiplan");
    QSignalSpy oToVessel(ptrViewer.get(), &COrvidViewer::sigPlanToVessel);
    struct SRow {
        int nAction;
        QString strCalls;
        int nPlanObjectType = -1;
        bool bWithGrid = false;
    };
    const SRow aRows[] = {
        {1, QString(), 0},
        {2, QString(), 1},
        {4, "line:__extendLine__|" + kCurrent + "|reset"},
        {5, "line:__reverseLine__|" + kCurrent + "|reset"},
        {6, QStringLiteral("line:__activateLine__")},
        {7, QStringLiteral("line:__deactivateLine__")},
        {10, "line:__keepInside__|" + kCurrent + "|reset"},
        {11, "line:__keepOutside__|" + kCurrent + "|reset"},
        {13, "line:__deleteSelection__|" + kCurrent},
        {14, "line:__resetSelection__|" + kCurrent + "|reset"},
        {17, "line:__deleteSelection__|" + kCurrent},
        {19, "line:__selectCrossings__|" + kCurrent},
        {20, kCurrent},
        {22, kCurrent},
        {23, kCurrent},
        {26, "job:___clearJob__|" + kCurrent + "|helm $PQDSX,HLM_HIDE_PLAN"},
        {27, kDefault},
        {27, "helm $PQDSX,HLM_OPEN_GRID,/surveys/V1/S1|surveyInfo NA|" + kDefault, -1, true},
        {28, QStringLiteral("helm $PQDSX,HLM_CLOSE_GRID|helm $PQDSX,HLM_HIDE_PLAN")},
        {32, kDefault},
        {33, kCurrent + "|export"},
        {99, kCurrent},
    };
    for (const SRow &oRow : aRows) {
        if (oRow.bWithGrid)
            oWorld.poDataManager->addGrid(1, QStringLiteral("/surveys/V1/S1"), false);
        ptrRecord->clear();
        ptrViewer->m_nPickedObjectId = 0;
        A::lines(*ptrViewer) = A::polygons(*ptrViewer) = 5;
        QSignalSpy oHelmUpdate(poBridge, &CPlanningInterf::helmPlanUpdated);
        ptrViewer->planningMenuAction(oRow.nAction);
        // The helm copy of the plan is made once the component had time to write it.
        if (oRow.nAction == 27) {
            EXPECT_TRUE(vdsxtest::waitFor([&] { return oHelmUpdate.count() > 0; }, 10000));
        }
        EXPECT_EQ(calls(), oRow.strCalls) << oRow.nAction;
        EXPECT_EQ(ptrViewer->m_nPlanObjectType, oRow.nPlanObjectType) << oRow.nAction;
        if (oRow.nAction == 13 || oRow.nAction == 14) {
            EXPECT_EQ(A::lines(*ptrViewer) + A::polygons(*ptrViewer), 0);
        }
        if (oRow.nAction == 17) {
            EXPECT_EQ(A::lines(*ptrViewer), 0);
        }
    }
    EXPECT_TRUE(lstDialogs.isEmpty());
    ASSERT_EQ(oToVessel.count(), 1);
    EXPECT_EQ(oToVessel.at(0).at(0).toString(),
              CPlanningInterf::plansDir() + QStringLiteral("_default.asciiplan"));
    // New line and new polygon ask the viewer to draw.
    ASSERT_TRUE(flush());
    const auto vecModes = sent<SetInteractionModeMessage>(oStandIn);
    ASSERT_GE(vecModes.size(), 2u);
    EXPECT_EQ(vecModes[0].InteractionMode, 3);
}

TEST_F(MenusTest, EditsOfTheRunningLineAreRefusedWithoutAWord)
{
    addPlanObject(4, {0.0f, 0.0f, 10.0f, 0.0f, 20.0f, 0.0f});
    ptrLib->selectPlanObject(4);
    ptrLib->m_nActiveLineId = 4;
    A::editId(*ptrViewer) = 4;
    fnDialog = [](QDialog &) { return int(QDialog::Accepted); };
    for (int nAction : {3, 5, 9, 12, 29, 30, 31}) {
        ptrRecord->clear();
        ptrViewer->planningMenuAction(nAction);
        EXPECT_EQ(calls(), QString()) << nAction;
        EXPECT_FALSE(A::movingLine(*ptrViewer) || A::movingPoint(*ptrViewer)
                     || A::deletingPoint(*ptrViewer))
            << nAction;
    }
    EXPECT_TRUE(lstDialogs.isEmpty());
    // Chosen from the menu of one of its vertices, the running line is refused all the same.
    ptrLib->resetSelections();
    A::planMode(*ptrViewer) = true;
    A::lines(*ptrViewer) = A::polygons(*ptrViewer) = 0;
    A::editId(*ptrViewer) = 0;
    ptrRecord->clear();
    lstPicks = QStringList{QStringLiteral("Reverse line")};
    ptrViewer->showPlanningMenu(1000 * 4 + 400001);
    EXPECT_EQ(A::editId(*ptrViewer), 4u);
    EXPECT_EQ(ptrViewer->m_nPickedObjectId, 4u);
    EXPECT_EQ(calls(), QStringLiteral("select 404001"));
    // Another line is edited.
    ptrLib->m_nActiveLineId = 7;
    ptrRecord->clear();
    ptrViewer->planningMenuAction(5);
    EXPECT_TRUE(calls().startsWith(QLatin1String("line:__reverseLine__")));
}

TEST_F(MenusTest, EditDialogSendsTheEditedPointsOrOnlySavesTheJob)
{
    addPlanObject(4, {1.0f, 2.0f, 3.0f, 4.0f});
    A::editId(*ptrViewer) = 4;
    const QString kAfter
        = QStringLiteral("job:___saveas__,JOBNAME=<plans>/_current.asciiplan|reset");
    struct SRow {
        const char *pszName;
        int nRows;
        QString strRuntime;
        int nResult;
        QString strCalls;
    };
    const SRow aRows[] = {
        {"two points", 2, QString(), QDialog::Accepted,
         "line:__editpoly__,x_row1=B0&y_row1=A0&x_row2=B1&y_row2=A1&|" + kAfter},
        {"with runtime text", 2, QStringLiteral("speed=5"), QDialog::Accepted,
         "line:__editpoly__,x_row1=B0&y_row1=A0&x_row2=B1&y_row2=A1&,RT:speed=5|" + kAfter},
        {"one point", 1, QString(), QDialog::Accepted, kAfter},
        {"rejected", 2, QString(), QDialog::Rejected, kAfter},
    };
    for (const SRow &oRow : aRows) {
        fnDialog = [&oRow](QDialog &oDialog) {
            auto &oEdit = dynamic_cast<CEditObjDlg &>(oDialog);
            oEdit.table()->setRowCount(oRow.nRows);
            for (int nRow = 0; nRow < oRow.nRows; ++nRow) {
                oEdit.table()->setItem(nRow, 0,
                                       new QTableWidgetItem(QStringLiteral("A%1").arg(nRow)));
                oEdit.table()->setItem(nRow, 1,
                                       new QTableWidgetItem(QStringLiteral("B%1").arg(nRow)));
            }
            oEdit.setRuntimeParams(oRow.strRuntime);
            if (oRow.nResult == QDialog::Accepted)
                oEdit.accept();
            return oRow.nResult;
        };
        ptrRecord->clear();
        A::editId(*ptrViewer) = 4;
        ptrViewer->planningMenuAction(3);
        EXPECT_EQ(calls(), oRow.strCalls) << oRow.pszName;
    }
}

TEST_F(MenusTest, ParallelsAndFillPolygonSendTheDialogsFigures)
{
    const QString kAfter
        = QStringLiteral("job:___saveas__,JOBNAME=<plans>/_current.asciiplan|reset");
    struct SRow {
        int nAction;
        int nResult;
        QString strTitle;
        QString strCalls;
    };
    const SRow aRows[] = {
        {9, QDialog::Accepted, QString(),
         "line:__makeParallels__,__parallels_meters_starboard__=50&__parallels_meters_port__=25&"
         "__no_parallels_starboard__=3&__no_parallels_port__=2&__reverse__=1|"
             + kAfter},
        {9, QDialog::Rejected, QString(), QString()},
        {12, QDialog::Accepted, QStringLiteral("Fill polygon"),
         "line:__createFilledPolygon__,__fill_polygon_meters_starboard__=50&"
         "__fill_polygon_meters_port__=25&__reverse__=1|"
             + kAfter},
    };
    for (const SRow &oRow : aRows) {
        bool bCountsDisabled = false;
        fnDialog = [&](QDialog &oDialog) {
            auto &oParallels = dynamic_cast<CParallelsDlg &>(oDialog);
            oParallels.distStbd->setText(QStringLiteral("50"));
            oParallels.distPort->setText(QStringLiteral("25"));
            oParallels.linesStbd->setText(QStringLiteral("3"));
            oParallels.linesPort->setText(QStringLiteral("2"));
            oParallels.cmbReverse->setChecked(true);
            bCountsDisabled
                = !oParallels.linesPort->isEnabled() && !oParallels.linesStbd->isEnabled();
            return oRow.nResult;
        };
        ptrRecord->clear();
        lstDialogs.clear();
        ptrViewer->planningMenuAction(oRow.nAction);
        EXPECT_EQ(calls(), oRow.strCalls) << oRow.nAction;
        ASSERT_EQ(lstDialogs.size(), 1);
        if (!oRow.strTitle.isEmpty()) {
            EXPECT_EQ(lstDialogs.first(), oRow.strTitle);
        }
        EXPECT_EQ(bCountsDisabled, oRow.nAction == 12);
    }
}

TEST_F(MenusTest, MoveLineDragsTheWholeLineAndFinishesOrIsCancelledByARightClick)
{
    SLogCapture oLog;
    addPlanObject(4, {0.0f, 0.0f, 10.0f, 0.0f});
    addPlanObject(5, {0.0f, 5.0f, 10.0f, 5.0f});
    // Two lines selected: nothing but the log line.
    ptrLib->selectPlanObject(4);
    ptrLib->selectPlanObject(5);
    ptrViewer->planningMenuAction(29);
    EXPECT_FALSE(A::movingLine(*ptrViewer));
    EXPECT_TRUE(oLog.lines().contains(QStringLiteral("Move line: multiplie lines selected")));

    for (bool bFinish : {true, false}) {
        ptrLib->bRecordNew = false;
        ptrLib->clearJob();
        addPlanObject(4, {0.0f, 0.0f, 10.0f, 0.0f});
        ptrLib->bRecordNew = true;
        ptrLib->selectPlanObject(4);
        A::editId(*ptrViewer) = ptrViewer->m_nPickedObjectId = 4;
        ptrRecord->clear();
        lstMenus.clear();
        ptrViewer->planningMenuAction(29);
        ASSERT_TRUE(A::movingLine(*ptrViewer));
        ASSERT_TRUE(flush());
        EXPECT_EQ(
            sent<UpdateConfigurationMessage>(oStandIn).back().Configuration.at("NotifyMouseMove"),
            "true");
        ptrViewer->moveLine(5.0, 5.0);
        ptrViewer->moveLine(7.0, 8.0);
        EXPECT_EQ(lastLine(), QStringLiteral("4: 2,3 12,3"));
        ptrRecord->clear();
        if (bFinish) {
            A::state(*ptrViewer) = 2;
            ptrViewer->moveLine(0.0, 0.0);
            EXPECT_EQ(calls(), QStringLiteral("line:__deleteSelection__|newLine 4: 2,3 12,3|"
                                              "job:___saveas__,JOBNAME=<plans>/"
                                              "_current.asciiplan"));
        } else {
            A::planMode(*ptrViewer) = true;
            rightClick(4);
            EXPECT_EQ(lastLine(), QStringLiteral("4: 0,0 10,0"));
            EXPECT_TRUE(lstMenus.isEmpty());
            EXPECT_EQ(calls(), QString());
        }
        EXPECT_FALSE(A::movingLine(*ptrViewer));
    }
}

TEST_F(MenusTest, MovePointMovesThePickedVertexAndRestoresOnError)
{
    const std::vector<double> vecLine = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 50, 0};
    struct SRow {
        const char *pszName;
        uint64_t nVertex;
        bool bRightClick;
        QString strLine;  // the last line sent
        QString strCalls; // after the drag
    };
    const QString kSave = QStringLiteral("|job:___saveas__,JOBNAME=<plans>/_current.asciiplan");
    const SRow aRows[] = {
        {"point 4 of line 4", 1000 * 4 + 400003, false, "4: 0,0 10,0 20,0 30,0 42,3 50,0",
         "line:__deleteSelection__|newLine 0: 0,0 10,0 20,0 30,0 42,3 50,0" + kSave},
        {"last point", 200004, false, "4: 0,0 10,0 20,0 30,0 40,0 52,3",
         "line:__deleteSelection__|newLine 0: 0,0 10,0 20,0 30,0 40,0 52,3" + kSave},
        {"first point", 100004, false, "4: 2,3 10,0 20,0 30,0 40,0 50,0",
         "line:__deleteSelection__|newLine 0: 2,3 10,0 20,0 30,0 40,0 50,0" + kSave},
        {"a vertex of another line", 1000 * 9 + 400001, false, "4: 0,0 10,0 20,0 30,0 40,0 50,0",
         QString()},
        {"right-click", 1000 * 4 + 400003, true, "4: 0,0 10,0 20,0 30,0 40,0 50,0", QString()},
    };
    for (const SRow &oRow : aRows) {
        ptrLib->bRecordNew = false;
        ptrLib->clearJob();
        addPlanObject(4, vecLine);
        ptrLib->bRecordNew = true;
        A::editId(*ptrViewer) = 4;
        lstMenus.clear();
        ptrViewer->planningMenuAction(30);
        ASSERT_TRUE(A::movingPoint(*ptrViewer)) << oRow.pszName;
        // The pick of a vertex, then two mouse moves.
        A::part(*ptrViewer) = oRow.nVertex;
        for (const auto &oAt : {std::pair<double, double>{1.0, 1.0}, {1.0, 1.0}, {3.0, 4.0}})
            if (A::movingPoint(*ptrViewer))
                ptrViewer->movePoint(oAt.first, oAt.second);
        ptrRecord->clear();
        if (oRow.bRightClick) {
            A::planMode(*ptrViewer) = true;
            rightClick();
            EXPECT_EQ(lstMenus.size(), 1) << oRow.pszName;
        } else if (A::movingPoint(*ptrViewer)) {
            EXPECT_EQ(lastLine(), oRow.strLine) << oRow.pszName;
            A::state(*ptrViewer) = 2;
            ptrViewer->movePoint(0.0, 0.0);
        }
        EXPECT_EQ(lastLine(), oRow.strLine) << oRow.pszName;
        EXPECT_EQ(calls(), oRow.strCalls) << oRow.pszName;
        EXPECT_FALSE(A::movingPoint(*ptrViewer)) << oRow.pszName;
        EXPECT_EQ(A::editId(*ptrViewer), 0u) << oRow.pszName;
    }
}

TEST_F(MenusTest, DeletePointRemovesThePickedVertexOrRefusesShortLines)
{
    std::vector<double> vecLong;
    for (int n = 0; n < 501; ++n)
        vecLong.insert(vecLong.end(), {double(n), 0.0});
    const QString kSave = QStringLiteral("|job:___saveas__,JOBNAME=<plans>/_current.asciiplan");
    struct SRow {
        const char *pszName;
        std::vector<double> vecLine;
        uint64_t nVertex;
        bool bRightClick;
        QString strCalls;
        QString strBox;
    };
    const SRow aRows[] = {
        {"point 2",
         {0, 0, 10, 0, 20, 0, 30, 0},
         1000 * 4 + 400001,
         false,
         "line:__deleteSelection__|newLine 0: 0,0 10,0 30,0" + kSave,
         QString()},
        {"last point",
         {0, 0, 10, 0, 20, 0},
         200004,
         false,
         "line:__deleteSelection__|newLine 0: 0,0 10,0" + kSave,
         QString()},
        {"value index 1000 stays", vecLong, 1000 * 4 + 400499, false, QStringLiteral("long"),
         QString()},
        {"no vertex of the line",
         {0, 0, 10, 0, 20, 0},
         1000 * 9 + 400001,
         false,
         QString(),
         QString()},
        {"two points",
         {0, 0, 10, 0},
         1000 * 4 + 400001,
         false,
         QString(),
         QStringLiteral("Planning|Cannot delete point from line with less than 3 points")},
        {"right-click", {0, 0, 10, 0, 20, 0}, 0, true, QString(), QString()},
    };
    for (const SRow &oRow : aRows) {
        ptrLib->bRecordNew = false;
        ptrLib->clearJob();
        addPlanObject(4, oRow.vecLine);
        ptrLib->bRecordNew = true;
        oWorld.ptrRecord->lstBoxes.clear();
        A::editId(*ptrViewer) = 4;
        lstMenus.clear();
        ptrRecord->clear();
        ptrViewer->planningMenuAction(31);
        if (oRow.bRightClick) {
            A::planMode(*ptrViewer) = true;
            rightClick();
            EXPECT_EQ(lstMenus.size(), 1) << oRow.pszName;
        } else if (A::deletingPoint(*ptrViewer)) {
            A::part(*ptrViewer) = oRow.nVertex;
            ptrViewer->deletePoint(0.0, 0.0);
        }
        QString strExpected = oRow.strCalls;
        if (strExpected == QLatin1String("long"))
            strExpected = "line:__deleteSelection__|newLine 0: " + pointsText(vecLong, 2) + kSave;
        EXPECT_EQ(calls(), strExpected) << oRow.pszName;
        EXPECT_EQ(oWorld.ptrRecord->lstBoxes.join(QLatin1Char('#')), oRow.strBox) << oRow.pszName;
        // A vertex of another line leaves the edit to the next pick, which ends it.
        if (oRow.nVertex == 1000 * 9 + 400001) {
            EXPECT_EQ(A::state(*ptrViewer), 1);
            ptrViewer->deletePoint(0.0, 0.0);
            EXPECT_EQ(calls(), QString());
        }
        EXPECT_FALSE(A::deletingPoint(*ptrViewer)) << oRow.pszName;
    }
}

TEST_F(MenusTest, JobsAndLineActivationAsTheRuntimeLinkAsks)
{
    struct SRow {
        const char *pszName;
        std::function<void(COrvidViewer &)> fnCall;
        QString strCalls;
    };
    const SRow aRows[] = {
        {"open no job", [](COrvidViewer &o) { o.openPlanJob(QString()); },
         QStringLiteral("job:___clearJob__")},
        {"open a job", [](COrvidViewer &o) { o.openPlanJob(QStringLiteral("/p/a.asciiplan")); },
         QStringLiteral("job:___clearJob__|job:__openjob__,JOBNAME=/p/a.asciiplan")},
        {"deactivate", [](COrvidViewer &o) { o.selectPlanObject(-1); },
         QStringLiteral("reset|line:__deactivateLine__")},
        {"activate 4", [](COrvidViewer &o) { o.selectPlanObject(4); },
         QStringLiteral("reset|select 4|line:__activateLine__")},
    };
    for (const SRow &oRow : aRows) {
        ptrRecord->clear();
        oRow.fnCall(*ptrViewer);
        EXPECT_EQ(calls(), oRow.strCalls) << oRow.pszName;
    }
}

// The runtime link calls in from its own threads: the calls run on the object's thread, one
// after the other in the order they were made.
TEST_F(MenusTest, CallsFromAnotherThreadRunOnTheGuiThreadInOrder)
{
    addPlanObject(4, {0.0f, 0.0f, 10.0f, 0.0f});
    std::thread oCaller([this] {
        ptrViewer->openPlanJob(QStringLiteral("one"));
        ptrViewer->selectPlanObject(4);
        ptrViewer->openPlanJob(QString());
        ptrViewer->selectPlanObject(-1);
    });
    oCaller.join();
    const QStringList lstExpected = {QStringLiteral("job:___clearJob__"),
                                     QStringLiteral("job:__openjob__,JOBNAME=one"),
                                     QStringLiteral("reset"),
                                     QStringLiteral("select 4"),
                                     QStringLiteral("line:__activateLine__"),
                                     QStringLiteral("job:___clearJob__"),
                                     QStringLiteral("reset"),
                                     QStringLiteral("line:__deactivateLine__")};
    ASSERT_TRUE(vdsxtest::waitFor([&] { return ptrRecord->calls().size() >= lstExpected.size(); }));
    EXPECT_EQ(ptrRecord->calls(), lstExpected);
    std::lock_guard<std::mutex> oLock(ptrRecord->oMutex);
    for (QThread *poThread : ptrRecord->lstThreads)
        EXPECT_EQ(poThread, QThread::currentThread());
}

TEST_F(MenusTest, PlanningMenuRunsTheChosenActionOnceAndLeavesNoMapperBehind)
{
    A::planMode(*ptrViewer) = true;
    for (int n = 0; n < 3; ++n) {
        lstPicks = QStringList{QStringLiteral("Unselect all")};
        ptrRecord->clear();
        rightClick();
        EXPECT_EQ(calls(), QStringLiteral("line:__resetSelection__|job:___saveas__,JOBNAME=<plans>/"
                                          "_current.asciiplan|reset"));
    }
    EXPECT_TRUE(ptrViewer->findChildren<QSignalMapper *>().isEmpty());
}

TEST_F(MenusTest, MeasuredPointsBecomeAPlanLineOrPolygon)
{
    ptrLib->bRecordNew = true;
    struct SRow {
        int nType;
        bool bActivate;
        QString strCalls; // the new object's id is shown as N
    };
    const QString kSave = QStringLiteral("job:___saveas__,JOBNAME=<plans>/_current.asciiplan");
    const SRow aRows[] = {
        {0, false, "newLine N: 1,2 3,4|" + kSave},
        {1, true, "newPolygon N: 1,2 3,4|" + kSave + "|line:__activateLine__"},
        {5, false, QString()},
    };
    for (const SRow &oRow : aRows) {
        ptrRecord->clear();
        ptrViewer->m_nPlanObjectType = oRow.nType;
        ptrViewer->m_vecMeasuredPoints = {{1.0, 2.0}, {3.0, 4.0}};
        ptrViewer->createPlanObjectFromPoints(oRow.bActivate);
        QString strCalls = calls();
        strCalls.replace(QRegularExpression(QStringLiteral("(newLine|newPolygon) \\d+:")),
                         QStringLiteral("\\1 N:"));
        EXPECT_EQ(strCalls, oRow.strCalls) << oRow.nType;
        EXPECT_TRUE(ptrViewer->m_vecMeasuredPoints.empty());
    }
}
