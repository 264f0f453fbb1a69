// The planning side of the station's chain: the window on the station's runtime link (made as
// the station makes it) with the station's services, the viewer object on the viewer stand-in
// with the station's own planning bridge and component, and a helm station as a process of its
// own on a "HelmPortAdd" of its own. What the surveyor plans reaches the helm station.

#include "HelmProcess.h"
#include "SimulatorWindow.h"
#include "ViewerOnStandIn.h"

#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "Platform/ConfigFolder.h"
#include "PuSimulator/VesselTrack.h"
#include "TestFiles.h"
#include "VDSXMainApp/StationRuntimeServices.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace helmtest;

namespace {

constexpr int kHelmBaseCtrlPort = 25135;

} // namespace

// A line planned and activated in the 3D view makes the helm station select it by its id, and
// the plan sent to the helmsman ("Send Grid and Job to Helmsman") is opened there from the
// helm station's own folders.
TEST(PlanChain, ActivatedLineAndSentPlanReachTheHelmStation)
{
    // The helm listens where the bridge sends: 25135 plus both stations' "HelmPortAdd".
    const auto aUdp = freeUdpPorts<3>();
    const quint16 nHelmCtrl = aUdp[0];
    ASSERT_GT(int(nHelmCtrl), kHelmBaseCtrlPort);
    const int nPortAdd = int(nHelmCtrl) - kHelmBaseCtrlPort;

    QPointer<CPlanningInterf> poPlanning;
    SPlanningTimings oTimings;
    oTimings.nPlanWriteWaitMs = 50;
    oTimings.nHelmUpdateDelayMs = 10;
    // Made once the helm settings are in place (the bridge reads them when it is made), and
    // gone only after the window.
    std::unique_ptr<SViewerOnStandIn> ptrViewer;
    QTemporaryDir oLinkFolder;
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    QFile::remove(CPlanningInterf::plansDir() + QStringLiteral("_default.asciiplan"));
    setVesselHelmPorts(aUdp[1], aUdp[2], nPortAdd);
    ptrViewer = std::make_unique<SViewerOnStandIn>([&](bool bHelm) {
        SPlanningParts oParts;
        oParts.fnTokenInt = [](const char *) { return 0; };
        oParts.fnWarn = [](const QString &, const QString &) {};
        poPlanning = new CPlanningInterf(bHelm ? 1 : 0, oParts, oTimings);
        return poPlanning.data();
    });
    oRun.oConfig.bHelmServer = true;
    oRun.oConfig.nHelmTcpPort = freeTcpPort();
    // The link the station makes: the process-wide one, which the bridge hands its files to.
    oRun.oFixture.services().makeRuntimeLink = [&](int nMode) -> CRuntimeLink * {
        CMXRuntime::setInstanceDefaults(
            oRun.oConfig, stationRuntimeServices(oLinkFolder.path() + QLatin1Char('/')));
        oRun.poLink = CMXRuntime::instance(nMode);
        oRun.oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), oRun.poLink->ctrlPort());
        return oRun.poLink.data();
    };
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(poPlanning) << "the viewer made no planning bridge";
    const std::shared_ptr<CPlanningLib> ptrLib = poPlanning->getPlanningLib();
    ASSERT_TRUE(ptrLib);
    // The set-up of a started sounder tells the viewer where the helm stations listen; the
    // toggles are enabled after that has reached the window's thread.
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    ASSERT_TRUE(oRun.clickStart());
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(oRun.poWindow, kPing) == QLatin1String("Not Pinging/off/enabled");
    })) << oRun.relays();

    QTemporaryDir oHelmHome;
    CHelmProcess oHelm(oHelmHome.path(), aUdp[1], aUdp[2], nHelmCtrl, oRun.oConfig.nHelmTcpPort,
                       nPortAdd);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.ready(); }, 15000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();

    // The helm takes the station that sends it positions as its master, and fetches its files.
    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("59.9,10.5,45,10")));
    oTrack.setSender([&](const QByteArray &baFix) { oRun.oSimulator.sendSentence(baFix); });
    oTrack.start(100);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oRun.poLink->helmPeerCount() > 0; }, 15000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();

    // Planned, selected and activated as the 3D view's planning menu does it.
    poPlanning->requestNewObject(QStringLiteral("$VALTY_NEW_LINE,1000,2000,1000,2600,1000,3000"));
    ASSERT_EQ(ptrLib->objects().size(), 1u);
    const int nId = ptrLib->objects().begin()->first;
    ptrLib->selectPlanObject(1000 * nId + 400000 + 1);
    ASSERT_TRUE(ptrLib->isSelected(nId));
    EXPECT_TRUE(poPlanning->requestLineAction(6));
    const QString strSelect = QStringLiteral("call selectPlanObject %1").arg(nId);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oHelm.lines().contains(strSelect); }, 10000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();

    QTemporaryDir oHelmCopy;
    poPlanning->setHelmFolder(oHelmCopy.path());
    poPlanning->saveAndShowPlan(false);
    const QString strHelmPlan = CHelmProcess::configFolder(oHelmHome.path())
                                + QStringLiteral("/plans/_default.asciiplan");
    const QString strOpen = QStringLiteral("call openPlanJob ") + strHelmPlan;
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oHelm.lines().contains(strOpen); }, 10000))
        << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    const QByteArray baPlan
        = vdsxtest::readBytes(CPlanningInterf::plansDir() + QStringLiteral("_default.asciiplan"));
    EXPECT_NE(baPlan, QByteArray("<missing>"));
    EXPECT_EQ(vdsxtest::readBytes(strHelmPlan), baPlan);
    EXPECT_EQ(vdsxtest::readBytes(oHelmCopy.filePath(QStringLiteral("helm.asciiplan"))), baPlan);
    oTrack.stop();

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
    EXPECT_TRUE(oHelm.stop());
}
