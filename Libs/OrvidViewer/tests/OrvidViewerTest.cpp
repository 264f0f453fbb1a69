// The viewer object against the viewer stand-in on its own pipe (offscreen: the viewer's
// window is not embedded, everything else is real), with recording neighbours.
#include "OrvidViewer/ObjectIds.h"
#include "ThreadState.h"
#include "ViewerRig.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

TEST(OrvidViewerSetUp, ConnectsEmbedsDeclaresLayersAndInitialisesTheScene)
{
    qunsetenv("ORVIDMENU");
    qunsetenv("CAMTIMER");
    SRig o;
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    ASSERT_NE(o.ptrViewer->hostWindow(), nullptr);
    EXPECT_EQ(o.ptrViewer->hostWindow()->parentWidget(), &o.oHost);
    ASSERT_TRUE(o.flush());

    const QStringList lstTypes = o.oStandIn.loggedTypes();
    ASSERT_FALSE(lstTypes.isEmpty());
    EXPECT_EQ(lstTypes.first(), typeName(OrvidVersionMessage::s_oMetadata));
    EXPECT_EQ(loggedBody(o.oStandIn, OrvidVersionMessage::s_oMetadata), "0100");
    EXPECT_EQ(loggedBody(o.oStandIn, LoadExtensionMessage::s_oMetadata), "010905517561726e00");
    const auto vecCreate = sent<CreateViewerMessage>(o.oStandIn);
    ASSERT_EQ(vecCreate.size(), 1u);
    EXPECT_EQ(vecCreate[0].Configuration.size(), 16u);
    EXPECT_EQ(vecCreate[0].Configuration.count("environment.ProjectionMode "), 1u);
    EXPECT_EQ(vecCreate[0].Configuration.at("ShowLineMeasurementLabel"), "false");
    EXPECT_EQ(vecCreate[0].Configuration.count("ContextMenuEnabled"), 0u);
    const auto vecLayers = sent<CreateLayersMessage>(o.oStandIn);
    ASSERT_EQ(vecLayers.size(), 1u);
    QStringList lstLayers;
    for (const LayerData &oLayer : vecLayers[0].Layers)
        lstLayers << QString::fromStdString(oLayer.Name) + (oLayer.Visible ? "+" : "-");
    EXPECT_EQ(lstLayers.join(' '), "Vessel+ Grids+ Tracks- Coverage- Tail+ SelectedPoints+ "
                                   "GriddingPoints+ TIFF+ MAPS+ Planning+");

    o.ptrViewer->initViewer(0);
    ASSERT_TRUE(o.flush());
    const auto vecCamera = sent<SetCameraDataMessage>(o.oStandIn);
    ASSERT_EQ(vecCamera.size(), 1u);
    ASSERT_TRUE(vecCamera[0].CameraData.CameraPosition && vecCamera[0].CameraData.TargetPosition);
    EXPECT_EQ(vecCamera[0].CameraData.CameraPosition->X, 0.0);
    EXPECT_EQ(vecCamera[0].CameraData.CameraPosition->Y, 0.0);
    EXPECT_EQ(vecCamera[0].CameraData.CameraPosition->Z, 10000.0);
    EXPECT_FALSE(vecCamera[0].TransitionTime);
    const auto vecCube = sent<CreateCubeMessage>(o.oStandIn);
    ASSERT_EQ(vecCube.size(), 1u);
    EXPECT_EQ(vecCube[0].Layer, std::optional<std::string>("Vessel"));
    EXPECT_FLOAT_EQ(vecCube[0].Size, 0.1f);
    EXPECT_GE(vecCube[0].Id, 100u);
    EXPECT_EQ(loggedBody(o.oStandIn, EnableDoubleClickMessage::s_oMetadata), "010100");
    const auto vecActions = sent<SetInteractionActionsMessage>(o.oStandIn);
    ASSERT_EQ(vecActions.size(), 1u);
    ASSERT_TRUE(vecActions[0].MouseActions && vecActions[0].KeyboardActions);
    EXPECT_EQ(vecActions[0].MouseActions->size(), 2u);
    EXPECT_EQ(vecActions[0].KeyboardActions->size(), 8u);
    EXPECT_EQ(o.calls().filter("ship"), QStringList{"ship 0 0 0 #INIT#"});
    ASSERT_NE(o.ptrViewer->cameraTimer(), nullptr);
    EXPECT_EQ(o.ptrViewer->cameraTimer()->interval(), 1000);
    EXPECT_TRUE(o.boxes().isEmpty());
}

TEST(OrvidViewerSetUp, ContextMenuKeyOnlyWithANonEmptyOrvidMenu)
{
    const struct {
        const char *pszValue; // null: unset
        size_t nKeys;
    } aRows[] = {{nullptr, 16}, {"", 16}, {"1", 17}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszValue ? oRow.pszValue : "(unset)");
        if (oRow.pszValue)
            qputenv("ORVIDMENU", oRow.pszValue);
        else
            qunsetenv("ORVIDMENU");
        SRig o;
        o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
        ASSERT_TRUE(o.flush());
        const auto vecCreate = sent<CreateViewerMessage>(o.oStandIn);
        ASSERT_EQ(vecCreate.size(), 1u);
        EXPECT_EQ(vecCreate[0].Configuration.size(), oRow.nKeys);
    }
    qunsetenv("ORVIDMENU");
}

TEST(OrvidViewerSetUp, OnlyModesZeroAndThreePlaceTheVessel)
{
    for (int nMode : {0, 1, 2, 3}) {
        SCOPED_TRACE(nMode);
        SRig o;
        o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
        o.ptrViewer->initViewer(nMode);
        ASSERT_TRUE(o.flush());
        const int nExpected = nMode == 0 || nMode == 3 ? 1 : 0;
        EXPECT_EQ(countSent<SetCameraDataMessage>(o.oStandIn), 1);
        EXPECT_EQ(countSent<CreateCubeMessage>(o.oStandIn), nExpected);
        EXPECT_EQ(o.calls().filter("ship").size(), nExpected);
    }
}

TEST(OrvidViewerSetUp, UnusableProjectionAsksNothingMoreThanTheBoxAndEndsTheLoop)
{
    SRig o(QString(), false);
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(o.boxes(), QStringList{"Projection error|Projection is missing or invalid!"});
    EXPECT_EQ(o.oWorld.ptrRecord->lstLoopEnds, QList<int>{1});
    EXPECT_TRUE(o.oWorld.ptrRecord->lstExits.isEmpty());
    EXPECT_EQ(countSent<SetCameraDataMessage>(o.oStandIn), 0);
    EXPECT_EQ(countSent<CreateCubeMessage>(o.oStandIn), 0);
    EXPECT_EQ(countSent<EnableDoubleClickMessage>(o.oStandIn), 0);
    EXPECT_EQ(o.ptrViewer->cameraTimer(), nullptr);
    EXPECT_TRUE(o.calls().isEmpty());
}

// A CAMTIMER that is no positive number would have the camera polled without pause.
TEST(OrvidViewerSetUp, CameraPollPeriodComesFromCamtimer)
{
    const struct {
        const char *pszValue; // null: unset
        int nMs;
    } aRows[] = {{"250", 250}, {nullptr, 1000}, {"", 1000}, {"x", 1000}, {"0", 1000}, {"-5", 1000}};
    SRig o;
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszValue ? oRow.pszValue : "(unset)");
        if (oRow.pszValue)
            qputenv("CAMTIMER", oRow.pszValue);
        else
            qunsetenv("CAMTIMER");
        o.ptrViewer->initViewer(0);
        ASSERT_NE(o.ptrViewer->cameraTimer(), nullptr);
        EXPECT_EQ(o.ptrViewer->cameraTimer()->interval(), oRow.nMs);
        EXPECT_TRUE(o.ptrViewer->cameraTimer()->isActive());
    }
    qunsetenv("CAMTIMER");
}

TEST(OrvidViewerSetUp, ASecondHostWidgetIsStoredButNothingIsSent)
{
    SRig o;
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    QWidget oOther;
    auto *poOtherLayout = new QVBoxLayout(&oOther);
    o.ptrViewer->setHostWidget(&oOther, poOtherLayout);
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(countSent<CreateViewerMessage>(o.oStandIn), 1);
    EXPECT_EQ(countSent<CreateLayersMessage>(o.oStandIn), 1);
    EXPECT_EQ(o.ptrViewer->hostWindow()->parentWidget(), &o.oHost);
}

TEST(OrvidViewerSetUp, AHostWidgetTakenDownFirstLeavesNoWindowForThePollToReach)
{
    SRig o;
    auto ptrHost = std::make_unique<QWidget>();
    o.ptrViewer->setHostWidget(ptrHost.get(), new QVBoxLayout(ptrHost.get()));
    ASSERT_NE(o.ptrViewer->hostWindow(), nullptr);
    o.ptrViewer->initViewer(0);
    ASSERT_NE(o.ptrViewer->cameraTimer(), nullptr);
    tick(o.ptrViewer->cameraTimer());
    ASSERT_TRUE(o.flush());
    const size_t nPolls = sent<QueryNavigationStateMessage>(o.oStandIn).size();
    EXPECT_GE(nPolls, 1u);

    // The map view ends its widgets before the viewer object, as a closing window does.
    ptrHost.reset();
    EXPECT_EQ(o.ptrViewer->hostWindow(), nullptr);
    tick(o.ptrViewer->cameraTimer());
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(sent<QueryNavigationStateMessage>(o.oStandIn).size(), nPolls);
}

// The host window may outlive the frame it was made for (a layout of another widget holds it),
// so a camera reply can still arrive after the map view has taken that frame down.
TEST(OrvidViewerSetUp, AReplyAfterTheHostWidgetWentComputesNoScaleFromIt)
{
    SRig o;
    auto ptrHost = std::make_unique<QWidget>();
    ptrHost->resize(400, 300);
    QWidget oHolder;
    o.ptrViewer->setHostWidget(ptrHost.get(), new QVBoxLayout(&oHolder));
    o.ptrViewer->setScreenSize(1000, 30.0f);
    QueryNavigationStateResponseMessage oReply;
    oReply.CameraState.ViewportHeight = 500.0;
    o.ptrViewer->onQueryNavigationRespMsgRcvd(&oReply);
    const int nScale = o.ptrViewer->currentScale();
    ASSERT_GT(nScale, 0);

    ptrHost.reset();
    oReply.CameraState.ViewportHeight = 2000.0;
    o.ptrViewer->onQueryNavigationRespMsgRcvd(&oReply);
    EXPECT_EQ(o.ptrViewer->currentScale(), nScale);
}

TEST(OrvidViewerSetUp, NoPipeShowsTheBoxAndEndsTheProcessWithMinusTwo)
{
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.oPipes.nOpenAttempts = 2;
    CViewerWorld oWorld;
    QWidget oHost;
    auto *poLayout = new QVBoxLayout(&oHost);
    COrvidViewer oViewer(nullptr, QStringLiteral("no-viewer-here"), oWorld.parts(), oTimings);
    EXPECT_EQ(oViewer.getDispatcher(), nullptr);
    oViewer.setHostWidget(&oHost, poLayout);
    EXPECT_EQ(oViewer.hostWindow(), nullptr);
    EXPECT_EQ(oWorld.ptrRecord->lstBoxes,
              QStringList{"Orvid Error|Orvid Window is NULL, terminating"});
    EXPECT_EQ(oWorld.ptrRecord->lstExits, QList<int>{-2});
    // No dispatcher: the heartbeat never starts.
    oViewer.requestLiveness();
    EXPECT_EQ(oViewer.livenessTimer(), nullptr);
    oViewer.removeObject(40001);
}

// The host window's "No response from server marking viewer created" used to leave the
// scene set-up through the map view's constructor.
TEST(OrvidViewerSetUp, AViewerThatNeverConfirmsEndsTheSetUpLikeNoViewer)
{
    SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
    oTimings.oHost.createTimeout = std::chrono::milliseconds(200);
    SRig o("CreateViewer silent\n", true, oTimings);
    EXPECT_NO_THROW(o.ptrViewer->setHostWidget(&o.oHost, o.poLayout));
    EXPECT_EQ(o.ptrViewer->hostWindow(), nullptr);
    EXPECT_EQ(o.boxes(), QStringList{"Orvid Error|Orvid Window is NULL, terminating"});
    EXPECT_EQ(o.oWorld.ptrRecord->lstExits, QList<int>{-2});
    // The connection was let go before the exit: its parting words are the last it sent, so
    // once they are logged everything before them is.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return o.oStandIn.loggedTypes().contains(typeName(TerminatedMessage::s_oMetadata));
    }));
    EXPECT_EQ(countSent<CreateLayersMessage>(o.oStandIn), 0);
}

// A viewer that went before it confirmed answers nothing: the set-up ends as soon as its pipe
// does, not at the end of the creation wait. Whether it went or stayed silent to the end of the
// wait, the connection's threads are joined by the time the process ends (at the exit they
// would be left running or unjoined): by then it has no more threads than before the
// connection.
TEST(OrvidViewerSetUp, AViewerThatNeverConfirmsIsLetGoItsThreadsJoinedBeforeTheExit)
{
    struct SCase {
        const char *pszName;
        const char *pszScript;
        int nCreateTimeoutMs; // before scaling
        bool bEndsBeforeTheWait;
    };
    // Longer than any run takes to see a pipe end: only the viewer's end ends the wait first.
    const SCase aCases[] = {
        {"ends before confirming", "CreateViewer silent\nCreateViewer kill\n", 120000, true},
        {"stays silent", "CreateViewer silent\n", 300, false},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.oHost.createTimeout
            = std::chrono::milliseconds(vdsxtest::scaledMs(oCase.nCreateTimeoutMs));
        orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN,
                                            QString::fromLatin1(oCase.pszScript));
        CViewerWorld oWorld;
        SOrvidViewerParts oParts = oWorld.parts();
        const auto fnRecordExit = oParts.fnExitProcess;
        int nThreadsAtExit = -1;
        oParts.fnExitProcess = [&](int nCode) {
            nThreadsAtExit = vdsxtest::threadCount();
            fnRecordExit(nCode);
        };
        QWidget oHost;
        auto *poLayout = new QVBoxLayout(&oHost);
        const int nThreadsBefore = vdsxtest::threadCount();
        COrvidViewer oViewer(nullptr, QString::fromStdString(oStandIn.pipeName()), oParts,
                             oTimings);
        ASSERT_NE(oViewer.getDispatcher(), nullptr);
        QElapsedTimer oClock;
        oClock.start();
        oViewer.setHostWidget(&oHost, poLayout);
        if (oCase.bEndsBeforeTheWait) {
            EXPECT_LT(oClock.elapsed(), oTimings.oHost.createTimeout.count());
        }
        EXPECT_EQ(oViewer.hostWindow(), nullptr);
        EXPECT_EQ(oWorld.ptrRecord->lstBoxes,
                  QStringList{"Orvid Error|Orvid Window is NULL, terminating"});
        EXPECT_EQ(oWorld.ptrRecord->lstExits, QList<int>{-2});
        EXPECT_EQ(nThreadsAtExit, nThreadsBefore);
    }
}

TEST(OrvidViewerLiveness, PromptAnswersKeepTheCountAtZero)
{
    SRig o(QString(), true, manualLiveness());
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    // Each answer schedules the next request.
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return countSent<QueryInteractionActionsMessage>(o.oStandIn) >= 3; }));
    EXPECT_EQ(o.ptrViewer->unansweredLiveness(), 0);
    EXPECT_EQ(loggedBody(o.oStandIn, QueryInteractionActionsMessage::s_oMetadata), "010100");
    EXPECT_TRUE(o.boxes().isEmpty());
}

// A viewer that stays silent is asked about on the eleventh tick, and again at each further
// silence, whatever the operator answered: a "No" or a restart that failed keeps the viewer
// there was, and a viewer that dies later must not go unreported.
TEST(OrvidViewerLiveness, SilentViewerIsAskedAboutOnTheEleventhTickAndAgainAfterEachAnswer)
{
    SRig o("QueryInteractionActions silent\n", true, manualLiveness());
    int nRestarts = 0;
    QObject::connect(o.ptrViewer.get(), &COrvidViewer::restartDSXGui, [&] { ++nRestarts; });
    o.oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return o.ptrViewer->livenessTimer() && o.ptrViewer->livenessTimer()->isActive(); }));
    QTimer *poTimer = o.ptrViewer->livenessTimer();
    for (int i = 0; i < 10; ++i)
        tick(poTimer);
    EXPECT_TRUE(o.boxes().isEmpty());
    EXPECT_EQ(o.ptrViewer->unansweredLiveness(), 10);
    tick(poTimer);
    const QString strQuestion = "DSX Message|Geographical view is not responding. DSX needs to "
                                "restart to correct this problem. Ping and log state wil NOT be "
                                "disturbed\nDo you want to restart now?";
    // The rig has no viewer program to start again: the operator is told.
    const QString strFailed = "DSX Message|Geographical view could not be restarted: this station "
                              "was started without a viewer program.\nRestart DSX to get it back.";
    // The restart runs beside the window, which tells its end once it is known.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return o.boxes().size() == 2; }));
    EXPECT_EQ(o.boxes(), (QStringList{strQuestion, strFailed}));
    EXPECT_EQ(nRestarts, 1);

    // Each answer (the failed restart, then "No" twice) sends a new request, and ten ticks
    // without an answer to it bring the question back.
    for (int nRound = 1; nRound <= 3; ++nRound) {
        SCOPED_TRACE(nRound);
        ASSERT_TRUE(o.flush());
        EXPECT_EQ(countSent<QueryInteractionActionsMessage>(o.oStandIn), 1 + nRound);
        EXPECT_TRUE(poTimer->isActive());
        EXPECT_EQ(o.ptrViewer->unansweredLiveness(), 0);
        for (int i = 0; i < 10; ++i)
            tick(poTimer);
        EXPECT_EQ(o.boxes().size(), 1 + nRound);
        tick(poTimer);
        ASSERT_EQ(o.boxes().size(), 2 + nRound);
        EXPECT_EQ(o.boxes().last(), strQuestion);
    }
    EXPECT_EQ(nRestarts, 1);

    // An answer of the viewer ends the silence: no question while it answers.
    const QueryInteractionActionsResponseMessage oAnswer;
    Q_EMIT o.ptrViewer->hostWindow()->QueryInteractionActionsResponseMessageReceived(&oAnswer);
    EXPECT_EQ(o.ptrViewer->unansweredLiveness(), 0);
    EXPECT_FALSE(poTimer->isActive());
}

// An unattended station: while the question is open the viewer answers once and falls
// silent again, and its box's event loop goes on ticking. No second question comes while the
// first is open; once it is closed, the watch counts on.
TEST(OrvidViewerLiveness, AnOpenQuestionIsNeverAskedAgainOnTopOfIt)
{
    SRig o("QueryInteractionActions silent\n", true, manualLiveness());
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return o.ptrViewer->livenessTimer() && o.ptrViewer->livenessTimer()->isActive(); }));
    QTimer *poTimer = o.ptrViewer->livenessTimer();
    int nBoxesWhileOpen = -1;
    o.oWorld.ptrRecord->fnWhileBoxOpen = [&] {
        const QueryInteractionActionsResponseMessage oAnswer;
        Q_EMIT o.ptrViewer->hostWindow()->QueryInteractionActionsResponseMessageReceived(&oAnswer);
        EXPECT_TRUE(vdsxtest::waitFor([&] { return poTimer->isActive(); }));
        for (int i = 0; i < 25; ++i)
            tick(poTimer);
        nBoxesWhileOpen = o.boxes().size();
    };
    for (int i = 0; i < 11; ++i)
        tick(poTimer);
    EXPECT_EQ(nBoxesWhileOpen, 1);
    EXPECT_EQ(o.boxes().size(), 1);
    // The answer withdrew the question; the silence after it counts from zero.
    for (int i = 0; i < 10; ++i)
        tick(poTimer);
    EXPECT_EQ(o.boxes().size(), 1);
    tick(poTimer);
    EXPECT_EQ(o.boxes().size(), 2);
}

// A viewer that answers, however late, is alive: slow answers over a long run never add up to
// the restart question.
TEST(OrvidViewerLiveness, SlowAnswersNeverAddUpToTheRestartQuestion)
{
    SOrvidViewerTimings oTimings = manualLiveness();
    oTimings.nUnansweredTicks = 3;
    SRig o("QueryInteractionActions silent\n", true, oTimings);
    o.ptrViewer->setHostWidget(&o.oHost, o.poLayout);
    o.ptrViewer->initViewer(0);
    const QueryInteractionActionsResponseMessage oAnswer;
    for (int nRound = 1; nRound <= oTimings.nUnansweredTicks + 2; ++nRound) {
        SCOPED_TRACE(nRound);
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return o.ptrViewer->livenessTimer() && o.ptrViewer->livenessTimer()->isActive();
        }));
        tick(o.ptrViewer->livenessTimer()); // one tick passes before the answer comes
        Q_EMIT o.ptrViewer->hostWindow()->QueryInteractionActionsResponseMessageReceived(&oAnswer);
        EXPECT_FALSE(o.ptrViewer->livenessTimer()->isActive());
        EXPECT_EQ(o.ptrViewer->unansweredLiveness(), 0);
    }
    EXPECT_TRUE(o.boxes().isEmpty());
}

TEST(OrvidViewerObjects, OnlyTheAllocatorsOwnIdsGoBackToIt)
{
    SRig o;
    QtClient::ObjectIdAllocator &oIds = objectIdAllocator();
    const uint64_t nId = oIds.allocate();
    o.ptrViewer->addObject(nId, {1, QStringLiteral("grid"), false});
    o.ptrViewer->addObject(nId, {2, QStringLiteral("other"), false}); // present: unchanged
    EXPECT_EQ(o.ptrViewer->objects().at(nId).nKind, 1);
    o.ptrViewer->removeObject(nId);
    EXPECT_EQ(o.ptrViewer->objects().count(nId), 0u);
    EXPECT_EQ(oIds.allocate(), nId); // released, so handed out again first

    // The vessel model's track line was never the allocator's.
    o.ptrViewer->addObject(40001, {0, QStringLiteral("track"), false});
    EXPECT_NO_THROW(o.ptrViewer->removeObject(40001));
    EXPECT_NO_THROW(o.ptrViewer->removeObject(40002)); // not even in the map
    EXPECT_EQ(o.ptrViewer->objects().count(40001), 0u);
    const uint64_t nNext = oIds.allocate();
    EXPECT_EQ(nNext, nId + 1);
    ASSERT_TRUE(o.flush());
    QStringList lstDestroyed;
    for (const auto &oDestroy : sent<DestroyObjectMessage>(o.oStandIn))
        lstDestroyed << QString::number(oDestroy.Id);
    EXPECT_EQ(lstDestroyed, (QStringList{QString::number(nId), "40001", "40002"}));
    oIds.release(nId);
    oIds.release(nNext);
}

TEST(OrvidViewerInstance, MadeOnceOnTheGuiThreadAndNeverAgainAfterDestruction)
{
    orvidviewertest::CViewerWorld oWorld;
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("dsx5")), nullptr); // not allowed yet

    SOrvidViewerDefaults oDefaults;
    oDefaults.oParts = oWorld.parts();
    oDefaults.oTimings = orvidviewertest::shortTimings();
    oDefaults.nLiteLevel = 1;
    COrvidViewer::setStationDefaults(oDefaults);
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("dsx5")), nullptr); // lite

    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN);
    oDefaults.nLiteLevel = 0;
    COrvidViewer::setStationDefaults(oDefaults);
    COrvidViewer *poOffThread = reinterpret_cast<COrvidViewer *>(1);
    std::thread([&] { poOffThread = COrvidViewer::instance(QStringLiteral("vorn")); }).join();
    EXPECT_EQ(poOffThread, nullptr);

    COrvidViewer *poViewer = COrvidViewer::instance(QString::fromStdString(oStandIn.pipeName()));
    ASSERT_NE(poViewer, nullptr);
    ASSERT_NE(poViewer->getDispatcher(), nullptr);
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("vorn")), poViewer);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oStandIn.loggedTypes().size() >= 2; }));
    EXPECT_EQ(oStandIn.loggedLines(typeName(OrvidVersionMessage::s_oMetadata)).size(), 1);

    // What its parts' ends call while it goes gets no object half taken apart.
    COrvidViewer *poWhileEnding = poViewer;
    QObject oWatcher;
    QObject::connect(poViewer, &QObject::destroyed, &oWatcher,
                     [&] { poWhileEnding = COrvidViewer::instance(QStringLiteral("vorn")); });
    COrvidViewer::destroyInstance();
    EXPECT_EQ(poWhileEnding, nullptr);
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("vorn")), nullptr);
    COrvidViewer::destroyInstance(); // nothing left to do
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("dsx5")), nullptr);

    // Tests install objects of their own; that also forgets the destruction.
    COrvidViewer oInstalled;
    COrvidViewer::setInstance(&oInstalled);
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("vorn")), &oInstalled);
    COrvidViewer::destroyInstance(); // not ours to delete
    EXPECT_EQ(COrvidViewer::instance(QStringLiteral("vorn")), &oInstalled);
    COrvidViewer::setInstance(nullptr);
    COrvidViewer::setStationDefaults({1, {}, {}});
}

TEST(OrvidViewerResources, FolderFromTheEnvironment)
{
    const struct {
        const char *pszTesk;
        const char *pszOrvids;
        const char *pszExpected;
    } aRows[] = {{nullptr, nullptr, "..\\Orvid\\Resources\\"},
                 {nullptr, "viewer", "viewer\\Resources\\"},
                 {"tesk", "viewer", "tesk\\Resources\\"}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszExpected);
        oRow.pszTesk ? qputenv("TeskOrvidServerPath", oRow.pszTesk)
                     : qunsetenv("TeskOrvidServerPath");
        oRow.pszOrvids ? qputenv("ORVIDSDIR", oRow.pszOrvids) : qunsetenv("ORVIDSDIR");
        EXPECT_EQ(getOrvidResourcesDir(), oRow.pszExpected);
    }
    qunsetenv("TeskOrvidServerPath");
    qunsetenv("ORVIDSDIR");
}
