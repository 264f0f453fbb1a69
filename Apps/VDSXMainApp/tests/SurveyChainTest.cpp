// The survey side of the station's chain: the window on a real runtime link with the station's
// own services, the processing-unit simulator naming a survey folder of a temporary data root,
// the viewer object on the viewer stand-in, and a helm station as a process of its own. A
// started sounder's survey projection is put in force (or refused, with the operator told), a
// real-time grid load completes on the viewer's reports, and the survey's projection and grid
// index reach the helm station's data root.

#include "HelmProcess.h"
#include "SimulatorWindow.h"
#include "ViewerOnStandIn.h"

#include "MapView/QaSurveyManager.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidClient/MessageTypes.h"
#include "Platform/ConfigFolder.h"
#include "Platform/ThreadHandOver.h"
#include "Projection/Projection.h"
#include "Projection/RuntimeProjection.h"
#include "PuSimulator/VesselTrack.h"
#include "SurveyFixture.h"
#include "TestFiles.h"
#include "VDSXMainApp/StationRuntimeServices.h"
#include "VDSXRuntime/LinkProjection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace helmtest;

namespace {

// "title|text" of the boxes the station shows on its own, without waiting for the operator.
QStringList shownBoxes()
{
    QStringList lst;
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        if (auto *poBox = qobject_cast<QMessageBox *>(poWidget))
            if (poBox->isVisible())
                lst << poBox->windowTitle() + QLatin1Char('|') + poBox->text();
    return lst;
}

void closeShownBoxes()
{
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        if (auto *poBox = qobject_cast<QMessageBox *>(poWidget))
            poBox->close();
}

const QByteArray kStationProjection = "<DSX_Projection>\r\nEPSG:4326\r\n"
                                      "+proj=utm +zone=33 +north +datum=WGS84 +units=cm\r\n";

constexpr int kHelmBaseCtrlPort = 25135;

QString stationCopy() { return platform::getProgramDataDir() + QStringLiteral("dsx_projv6.txt"); }

// The file the link's own projection reads, asked on the link's thread.
QString linkProjectionFile(CMXRuntime *poLink, const std::shared_ptr<CLinkProjection> &pProjection)
{
    QString strFile;
    platform::callAndWait(poLink, [&] { strFile = pProjection->projection().filePath(); });
    return strFile;
}

// The simulator's set-up names <root>/Alpha/S1; the window's link runs on the station's
// services, with a link projection whose handle the test keeps. The viewer object is made
// after fnSettings has run (its planning bridge reads the helm settings when it is made) with
// fnMakePlanning's bridge (empty: the station's own). With bProcessWide the link is the
// process-wide one, as the station makes it, which the viewer object reaches by itself.
struct SSurveyRun {
    explicit SSurveyRun(surveyfixture::EProjection eProjection,
                        const std::function<void()> &fnSettings = nullptr,
                        std::function<CPlanningInterf *(bool)> fnMakePlanning = nullptr,
                        bool bProcessWide = false)
        : strSurvey(surveyfixture::writeSurvey(oRoot.path() + QStringLiteral("/Alpha"),
                                               QStringLiteral("S1"), eProjection)),
          oRun(0, oRoot.path())
    {
        // The station's own projection (UTM 33N) is in force before the start; the window
        // removes the file when it is built, the projection stays.
        QDir().mkpath(platform::getProgramDataDir());
        vdsxtest::writeBytes(stationCopy(), kStationProjection);
        CProjection::instance()->init();
        oRun.oConfig.bHelmServer = true;
        oRun.oConfig.nHelmTcpPort = freeTcpPort();
        oRun.oFixture.services().makeRuntimeLink
            = [this, bProcessWide](int nMode) -> CRuntimeLink * {
            SRuntimeServices oServices
                = stationRuntimeServices(oLinkFolder.path() + QLatin1Char('/'));
            pLinkProjection = std::dynamic_pointer_cast<CLinkProjection>(oServices.pProjection);
            pSurveyManager = oServices.pSurveyManager;
            if (bProcessWide) {
                CMXRuntime::setInstanceDefaults(oRun.oConfig, oServices);
                oRun.poLink = CMXRuntime::instance(nMode);
            } else {
                oRun.poLink = new CMXRuntime(nMode, oRun.oConfig, oServices);
            }
            oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost),
                                       oRun.poLink->ctrlPort());
            return oRun.poLink.data();
        };
        // The process-wide link must be gone with the window: a later window in this process
        // would otherwise be handed the old link, on the old ports.
        if (bProcessWide)
            oRun.oFixture.services().nRuntimeStopWaitMs = 10000;
        if (fnSettings)
            fnSettings();
        ptrViewer = std::make_unique<SViewerOnStandIn>(std::move(fnMakePlanning));
    }

    bool open() { return oRun.bStarted && oRun.open({}); }

    // Has the simulator announce its set-up and starts its sounder.
    bool startSelected() { return oRun.sendSetup() && oRun.clickStart(); }

    // Opens the window, has the simulator announce its set-up and starts its sounder.
    bool startSounder() { return open() && startSelected(); }

    void close()
    {
        closeShownBoxes();
        oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
        oRun.poWindow->close();
        oRun.oFixture.settle();
    }

    QTemporaryDir oRoot;
    QTemporaryDir oLinkFolder;
    const QString strSurvey;
    std::shared_ptr<CLinkProjection> pLinkProjection;
    std::shared_ptr<IRuntimeSurveyManager> pSurveyManager;
    // Gone only after the window.
    std::unique_ptr<SViewerOnStandIn> ptrViewer;
    CSimulatorWindow oRun;
};

} // namespace

// A survey whose projection PROJ refuses: the operator is told which survey, and neither the
// station's copy, nor the link's projection, nor the station's own projection takes it.
TEST(SurveyChain, StartOnABrokenProjectionTellsTheOperatorAndSwitchesNothing)
{
    SSurveyRun o(surveyfixture::EProjection::Broken);
    ASSERT_TRUE(o.startSounder()) << o.oRun.strError.toStdString() << " " << o.oRun.relays();
    const QString strBox = QStringLiteral("Invalid projection|Survey ") + o.strSurvey
                           + QStringLiteral(" has an invalid projection!");
    EXPECT_TRUE(vdsxtest::waitFor([&] { return shownBoxes().contains(strBox); }))
        << shownBoxes().join(QLatin1Char('\n')).toStdString() << " " << o.oRun.relays();
    EXPECT_NE(vdsxtest::readBytes(stationCopy()),
              vdsxtest::readBytes(o.strSurvey + QStringLiteral("/dsx_projv6.txt")));
    EXPECT_NE(linkProjectionFile(o.oRun.poLink, o.pLinkProjection),
              o.strSurvey + QStringLiteral("/dsx_projv6.txt"));
    EXPECT_NE(CProjection::instance()->filePath(), o.strSurvey + QStringLiteral("/dsx_projv6.txt"));
    double dNorthing = 0.0;
    double dEasting = 0.0;
    EXPECT_EQ(CProjection::instance()->forward(59.9, 10.75, dNorthing, dEasting), 0);

    // Pinging and logging load the survey's grid, which meets the same refusal: the operator
    // still has the one box of the start.
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return buttonState(o.oRun.poWindow, kPing) == "Not Pinging/off/enabled"; }));
    button(o.oRun.poWindow, kPing)->click();
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return buttonState(o.oRun.poWindow, kPing) == "Pinging/on/enabled"; }));
    button(o.oRun.poWindow, kLog)->click();
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return !o.oRun.poWindow->shellCalls()
                    .filter(QStringLiteral("onLoadRealtimeSurveyGrid "))
                    .isEmpty();
    })) << o.oRun.poWindow->shellCalls().join(QLatin1Char(' ')).toStdString();
    const QStringList lstRaised = shownBoxes() + o.oRun.oFixture.lstBoxes;
    EXPECT_EQ(lstRaised.filter(QStringLiteral("Invalid projection|")).size(), 1)
        << lstRaised.join(QLatin1Char('\n')).toStdString();
    o.close();
}

// A survey in UTM 32N: Start puts its projection in force in the station (its copy and the
// survey manager's projection) and in the link; a real-time load of the survey completes on
// the viewer's reports, and a helm station that connects afterwards gets the survey's
// projection and grid index below its data root.
TEST(SurveyChain, StartPutsTheSurveyProjectionInForceAndTheHelmStoresTheSurvey)
{
    SSurveyRun o(surveyfixture::EProjection::Current);
    const QString strProjFile = o.strSurvey + QStringLiteral("/dsx_projv6.txt");
    const QByteArray baProj = vdsxtest::readBytes(strProjFile);
    const auto aUdp = freeUdpPorts<3>();
    setVesselHelmPorts(aUdp[0], aUdp[1]);
    ASSERT_TRUE(o.startSounder()) << o.oRun.strError.toStdString() << " " << o.oRun.relays();

    EXPECT_TRUE(vdsxtest::waitFor([&] { return vdsxtest::readBytes(stationCopy()) == baProj; }))
        << vdsxtest::readBytes(stationCopy()).toStdString();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return linkProjectionFile(o.oRun.poLink, o.pLinkProjection) == strProjFile; }));
    EXPECT_EQ(CProjection::instance()->filePath(), strProjFile);
    CQaSurveyManager *poManager = CQaSurveyManager::existing();
    ASSERT_NE(poManager, nullptr);
    EXPECT_EQ(poManager->storedHash(), CQaSurveyManager::fileHash(strProjFile));
    EXPECT_TRUE(shownBoxes().isEmpty()) << shownBoxes().join(QLatin1Char('\n')).toStdString();

    // The link's view of the survey manager loads the survey as the real-time grid.
    QSignalSpy oOpened(poManager, &CQaSurveyManager::signalSurveyOpenCompleted);
    o.pSurveyManager->surveyLoadGrid(o.strSurvey, true);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oOpened.isEmpty(); }))
        << o.ptrViewer->oStandIn.loggedTypes().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(oOpened.at(0).at(0).toString(), o.strSurvey);
    EXPECT_EQ(poManager->getCurrentSurvey(), o.strSurvey);
    const QStringList lstTerrain = o.ptrViewer->oStandIn.loggedLines(
        QStringLiteral("Vantrel.Vorn.Orvid.Extensions.Quarn.CreateGridEngineTerrainMessage"));
    ASSERT_EQ(lstTerrain.size(), 1);
    EXPECT_TRUE(lstTerrain.at(0).contains(o.strSurvey + QStringLiteral("/Terrain")))
        << lstTerrain.at(0).toStdString();
    EXPECT_EQ(o.ptrViewer->lstBoxes, QStringList());

    // The helm connects to the station that sends it positions, and then gets the survey.
    QTemporaryDir oHelmHome;
    CHelmProcess oHelm(oHelmHome.path(), aUdp[0], aUdp[1], aUdp[2], o.oRun.oConfig.nHelmTcpPort);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.ready(); }, 15000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("59.9,10.5,45,10")));
    oTrack.setSender([&](const QByteArray &baFix) { o.oRun.oSimulator.sendSentence(baFix); });
    oTrack.start(100);
    const QString strHelmSurvey
        = CHelmProcess::gridFolder(oHelmHome.path()) + QStringLiteral("/S1/");
    const QByteArray baIndex
        = vdsxtest::readBytes(o.strSurvey + QStringLiteral("/GridIndex.properties"));
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            return vdsxtest::readBytes(strHelmSurvey + QStringLiteral("dsx_projv6.txt")) == baProj
                   && vdsxtest::readBytes(strHelmSurvey + QStringLiteral("GridIndex.properties"))
                          == baIndex;
        },
        15000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    oTrack.stop();
    o.close();
    EXPECT_TRUE(oHelm.stop());
}

// "Send Grid and Job to Helmsman" (the planning menu's action 27) with the survey loaded as
// the real-time grid: a helm station whose copies of the survey's projection and grid index
// (sent when it connected) are gone stores them again below its data root.
TEST(SurveyChain, SendingTheGridToTheHelmsmanMakesTheHelmStoreTheSurvey)
{
    // The helm listens where the planning bridge sends: 25135 plus both stations' "HelmPortAdd".
    const auto aUdp = freeUdpPorts<3>();
    const quint16 nHelmCtrl = aUdp[0];
    ASSERT_GT(int(nHelmCtrl), kHelmBaseCtrlPort);
    const int nPortAdd = int(nHelmCtrl) - kHelmBaseCtrlPort;
    SPlanningTimings oTimings;
    oTimings.nPlanWriteWaitMs = 50;
    oTimings.nHelmUpdateDelayMs = 10;
    SSurveyRun o(
        surveyfixture::EProjection::Current,
        [&] { setVesselHelmPorts(aUdp[1], aUdp[2], nPortAdd); },
        [&](bool bHelm) {
            SPlanningParts oParts;
            oParts.fnTokenInt = [](const char *) { return 0; };
            oParts.fnWarn = [](const QString &, const QString &) {};
            return new CPlanningInterf(bHelm ? 1 : 0, oParts, oTimings);
        },
        true);
    ASSERT_TRUE(o.open()) << o.oRun.strError.toStdString() << " " << o.oRun.relays();

    // The sounder's survey projection in force, and the survey as the real-time grid.
    const QByteArray baProj = vdsxtest::readBytes(o.strSurvey + QStringLiteral("/dsx_projv6.txt"));
    const QByteArray baIndex
        = vdsxtest::readBytes(o.strSurvey + QStringLiteral("/GridIndex.properties"));
    ASSERT_TRUE(o.startSelected()) << o.oRun.relays();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return vdsxtest::readBytes(stationCopy()) == baProj; }))
        << vdsxtest::readBytes(stationCopy()).toStdString();
    CQaSurveyManager *poManager = CQaSurveyManager::existing();
    ASSERT_NE(poManager, nullptr);
    QSignalSpy oOpened(poManager, &CQaSurveyManager::signalSurveyOpenCompleted);
    o.oRun.poWindow->onLoadRealtimeSurveyGrid(QStringLiteral("Alpha"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oOpened.isEmpty(); }))
        << o.ptrViewer->oStandIn.loggedTypes().join(QLatin1Char(' ')).toStdString();
    COrvidViewer *poViewer = o.ptrViewer->ptrViewer.get();
    const COrvidGrid *poActive = poViewer->getDataManager()->getActiveSurvey();
    ASSERT_NE(poActive, nullptr);
    EXPECT_EQ(poActive->surveyPath(), o.strSurvey);
    EXPECT_EQ(o.oRun.poLink->currentSurvey(), o.strSurvey);

    // The helm takes the station that sends it positions as its master, connects and gets the
    // survey's files once.
    QTemporaryDir oHelmHome;
    CHelmProcess oHelm(oHelmHome.path(), aUdp[1], aUdp[2], nHelmCtrl, o.oRun.oConfig.nHelmTcpPort,
                       nPortAdd);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.ready(); }))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("59.9,10.5,45,10")));
    oTrack.setSender([&](const QByteArray &baFix) { o.oRun.oSimulator.sendSentence(baFix); });
    oTrack.start(100);
    const QString strHelmProj
        = CHelmProcess::gridFolder(oHelmHome.path()) + QStringLiteral("/S1/dsx_projv6.txt");
    const QString strHelmIndex
        = CHelmProcess::gridFolder(oHelmHome.path()) + QStringLiteral("/S1/GridIndex.properties");
    const auto stored = [&] {
        return vdsxtest::readBytes(strHelmProj) == baProj
               && vdsxtest::readBytes(strHelmIndex) == baIndex;
    };
    ASSERT_TRUE(vdsxtest::waitFor(stored)) << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(QFile::remove(strHelmProj) && QFile::remove(strHelmIndex));

    poViewer->planningMenuAction(27);
    EXPECT_TRUE(vdsxtest::waitFor(stored)) << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    oTrack.stop();
    o.close();
    EXPECT_TRUE(o.oRun.poLink.isNull()) << "the process-wide link outlived its window";
    EXPECT_TRUE(oHelm.stop());
    // What the viewer still hands the helm after the window has gone makes no link of its
    // own: one made then would keep the old ports for the next window of the process.
    o.ptrViewer.reset();
    EXPECT_EQ(CMXRuntime::existing(), nullptr) << "a link was made after the window's had gone";
}
