/*
 * Checks CQtPingDisplayInterface and CQtPingDisplayManager: how displays get their decoders, which
 * buffers are cleared or configured, how timer ticks hand records to the image generator, and how
 * sockets and the TCP connection are set up. A recording factory supplies the displays and notes
 * what was done to them. Interface tests store built datagrams in the buffers, call the timer
 * functions directly and then wait for the generator's threads to end. Manager tests use a fixture
 * that installs the factory and an interface maker before the first instance() call and removes
 * them once the instance is deleted.
 */
#include "PingBytes.h"
#include "PingTestUtil.h"
#include "PingWcolNewSetting.h"
#include "PuSimulator/DatagramSounder.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RecordingDisplayFactory.h"
#include "RtdDgmBuilder.h"

#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdSVPData.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdMwcSplit.h"
#include "RtdPingDgmBuilder.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

using namespace pingtest;
using namespace rtdtest;

namespace {

// The suite's wait, whose bound stretches under the sanitizers.
using vdsxtest::waitFor;

// Each interface gets a free port of its own. The factory must outlive the interface, because the
// displays that the interface deletes are tracked in the factory's list.
std::unique_ptr<CQtPingDisplayInterface> makeInterface(CRecordingDisplayFactory &oFactory)
{
    return std::make_unique<CQtPingDisplayInterface>(nullptr, 0, false, &oFactory, freePort());
}

// Stores the installation record of sounder 2040 with the serial and parameter text given,
// then opens the interface's sockets for that sounder in the format given.
void openWithInstall(CQtPingDisplayInterface &oIf, uint16_t nSerial, int nNewFormat,
                     const char *szText)
{
    SInstallNdf oInstall;
    oInstall.h.nModel = 2040;
    // The field holds 8 bits, so a serial above 255 would be cut here and no longer match
    // s.nSerial below. The callers stay under that.
    oInstall.h.nSystemId = uint8_t(nSerial);
    oInstall.strText = szText;
    // The record is in the buffer before the sockets open, so the sounder's description can
    // already be found when the configuration is read.
    storeCopy(*oIf.installBuffer(), buildIip(oInstall));
    SPingDispSetup s;
    s.nModel = 2040;
    s.nSerial = nSerial;
    s.nNumHeads = 1;
    s.nNewFormat = nNewFormat;
    s.nRecvPort = freePortWithMstPort();
    std::strcpy(s.szStationHost, "127.0.0.1");
    oIf.openSockets(&s);
}

} // namespace

TEST(PingDisplayInterface, CreateDisplayMakesEachKindOnceWithItsDecoder)
{
    CRecordingDisplayFactory oFactory;
    {
        // The inner scope ends the interface's life while the factory is still there to be asked
        // for the displays left over.
        auto poIf = makeInterface(oFactory);
        EXPECT_EQ(poIf->createDisplay(9, true), nullptr);
        EXPECT_EQ(poIf->createDisplay(-1, true), nullptr);
        // With false as second argument an existing display is only looked up, so nothing is made
        // for a kind not yet requested. Kinds outside 0 to 8 give null even with true.
        EXPECT_EQ(poIf->createDisplay(3, false), nullptr);
        for (int nKind = 0; nKind < 9; ++nKind) {
            SCOPED_TRACE(nKind);
            // The cast holds because this factory makes nothing but recording displays.
            auto *poDisplay = static_cast<CRecordingDisplay *>(poIf->createDisplay(nKind, true));
            ASSERT_NE(poDisplay, nullptr);
            EXPECT_EQ(poIf->createDisplay(nKind, true), poDisplay);
            EXPECT_EQ(poIf->createDisplay(nKind, false), poDisplay);
            // Kind 7 receives its decoder through the water-column setter and kind 4 through the
            // stave setter along with a colour scale. The remaining kinds are attached to a plain
            // decoder.
            if (nKind == 7) {
                EXPECT_EQ(poDisplay->nSetDecoder, 1);
                EXPECT_EQ(static_cast<CRtdDecoder *>(poDisplay->poWaterColDecoder),
                          poIf->decoder(7));
            } else if (nKind == 4) {
                EXPECT_EQ(poDisplay->nColorScale, 1);
                EXPECT_EQ(static_cast<CRtdDecoder *>(poDisplay->poStaveDecoder), poIf->decoder(4));
            } else {
                EXPECT_EQ(poDisplay->nAttach, 1);
                EXPECT_EQ(poDisplay->poDecoder, poIf->decoder(nKind));
            }
        }
        // Three calls for each of the nine kinds made nine displays, so the repeated calls created
        // nothing.
        EXPECT_EQ(oFactory.nCreated, 9);
        EXPECT_EQ(oFactory.aLive.size(), 9u);
    }
    // The interface deletes the displays it made.
    EXPECT_TRUE(oFactory.aLive.empty());
}

TEST(PingDisplayInterface, WcolNewDecidesTheWaterColumnDecoder)
{
    for (bool bWcolNew : {false, true}) {
        SCOPED_TRACE(bWcolNew ? "WcolNew true" : "WcolNew false");
        // The setting is in place before the interface is built, and it lives until the end of the
        // pass.
        CWcolNewSetting oSetting(bWcolNew);
        CRecordingDisplayFactory oFactory;
        auto poIf = makeInterface(oFactory);
        EXPECT_EQ(CQtPingDisplayInterface::wcolNew(), bWcolNew);
        EXPECT_EQ(poIf->decoder(7) == nullptr, bWcolNew);
        auto *poDisplay = static_cast<CRecordingDisplay *>(poIf->createDisplay(7, true));
        ASSERT_NE(poDisplay, nullptr);
        // The setter is called once in both cases. With the setting on it passes null, and the
        // display has to cope with having no decoder.
        EXPECT_EQ(poDisplay->nSetDecoder, 1);
        EXPECT_EQ(poDisplay->poWaterColDecoder == nullptr, bWcolNew);
    }
}

TEST(PingDisplayInterface, CrossTrackDisplaySeesAColourMapStoredLater)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    auto *poDisplay = static_cast<CRecordingDisplay *>(poIf->createDisplay(2, true));
    ASSERT_NE(poDisplay, nullptr);
    // The display holds the address of the interface's colour map pointer, not a copy of it, which
    // is why a map stored after creation still reaches it.
    ASSERT_NE(poDisplay->ppColorMap, nullptr);
    EXPECT_EQ(*poDisplay->ppColorMap, nullptr);
    // An address made up for comparison only. Nothing may dereference it, and it is set back to
    // null before the interface and the display are destroyed.
    auto *poMap = reinterpret_cast<CGfxSbHSVColorMap *>(std::uintptr_t(0x1000));
    poIf->crossTrackColorMap() = poMap;
    EXPECT_EQ(*poDisplay->ppColorMap, poMap);
    poIf->crossTrackColorMap() = nullptr;
}

TEST(PingDisplayInterface, ClearKeepsInstallationRuntimeAndSoundVelocity)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8)));
    SInstallNdf oInstall;
    oInstall.strText = "OSCV:Empty,EMXV:EM2040,\nSERIALno:101,";
    storeCopy(*poIf->installBuffer(), buildIip(oInstall));
    SSvpNdf oSvp;
    oSvp.aSamples = {{0.0f, 1500.0f}, {10.0f, 1490.0f}};
    storeCopy(*poIf->svpBuffer(), buildSvpNdf(oSvp));
    // The counts are noted and required to be above zero, otherwise finding them unchanged after
    // the clearing would prove nothing.
    const unsigned nInstall = poIf->installBuffer()->getCount();
    const unsigned nSvp = poIf->svpBuffer()->getCount();
    ASSERT_EQ(poIf->depthBuffer()->getCount(), 1u);
    ASSERT_GT(nInstall, 0u);
    ASSERT_GT(nSvp, 0u);
    poIf->clearAll(true);
    EXPECT_EQ(poIf->depthBuffer()->getCount(), 0u);
    EXPECT_EQ(poIf->installBuffer()->getCount(), nInstall);
    EXPECT_EQ(poIf->svpBuffer()->getCount(), nSvp);
}

TEST(PingDisplayInterface, SkmPortIsSharedAndABindFailureIsLogged)
{
    CRecordingDisplayFactory oFactory;
    const uint16_t nPort = freePort();
    CQtPingDisplayInterface oFirst(nullptr, 0, false, &oFactory, nPort);
    // Both interfaces live at the same time on one port, and both must report it as bound.
    CQtPingDisplayInterface oSecond(nullptr, 0, false, &oFactory, nPort);
    EXPECT_TRUE(oFirst.skmPortBound());
    EXPECT_TRUE(oSecond.skmPortBound());
    // Port 1 needs privileges the tests do not have.
    CLogCapture oLog("CQtPingDisplayInterface");
    // The log capture is set up first because the bind is tried while the interface is being
    // constructed. Where the bind succeeds after all, as for a privileged user, there is no
    // message to check.
    CQtPingDisplayInterface oThird(nullptr, 0, false, &oFactory, 1);
    if (!oThird.skmPortBound()) {
        EXPECT_TRUE(oLog.contains("cannot bind 127.0.0.1:1"));
    }
}

// Sets up the manager singleton with recording displays and interfaces on free ports. The order
// matters in both directions: factory and maker come before the first instance() call, and they go
// only after the instance is deleted.
class PingDisplayManager : public testing::Test
{
protected:
    void SetUp() override
    {
        setRtdDisplayFactory(&m_oFactory);
        CQtPingDisplayManager::setInterfaceMaker([this] {
            return new CQtPingDisplayInterface(nullptr, 0, false, &m_oFactory, freePort());
        });
        m_poManager = CQtPingDisplayManager::instance();
        // Shortens the connect delays so that a retry falls well within a test's wait.
        m_poManager->setConnectDelays(20, 20);
    }
    void TearDown() override
    {
        CQtPingDisplayManager::deleteInstance();
        // The maker captures the fixture, so it must not stay installed once the fixture is gone.
        CQtPingDisplayManager::setInterfaceMaker(nullptr);
        setRtdDisplayFactory(nullptr);
    }

    // Each call picks new ports, so two results differ even for the same mode. A test that needs
    // an unchanged set-up has to copy an earlier one.
    SPingDispSetup setup(int nMode = 0)
    {
        SPingDispSetup s;
        s.nModel = 2040;
        s.nSerial = 101;
        s.nNumHeads = 1;
        s.nRecvPort = freePortWithMstPort();
        s.nNewFormat = 1;
        s.nWcSockMode = nMode;
        std::strcpy(s.szStationHost, "127.0.0.1");
        return s;
    }

    CRecordingDisplayFactory m_oFactory;
    // Belongs to the singleton and is freed by deleteInstance(), not by the fixture.
    CQtPingDisplayManager *m_poManager = nullptr;
};

TEST_F(PingDisplayManager, SetupDisplaysActsOnlyOnAChangeOrWhenForced)
{
    const char *szText = "Pingdisp using sounder: 2040_101";
    SPingDispSetup s = setup();
    {
        CLogCapture oLog("CQtPingDisplayInterface");
        m_poManager->setupDisplays(&s);
        EXPECT_TRUE(oLog.contains(szText));
        // The rows below compare against a set-up that is fully in force, so the sockets have to
        // be open first.
        EXPECT_TRUE(waitFor([&] { return m_poManager->getInterface()->socketsOpen(); }));
    }
    struct SCase {
        const char *szName;
        int nMode;
        bool bForce;
        bool bActs;
    };
    // The rows build on each other through s = t at the end of the loop. The first repeats the
    // set-up and does nothing, the second is the same but forced, and the third moves the mode
    // from 0 to 1 and acts without force.
    for (const SCase &c : {SCase{"same", 0, false, false}, SCase{"forced", 0, true, true},
                           SCase{"other water-column mode", 1, false, true}}) {
        SCOPED_TRACE(c.szName);
        CLogCapture oLog("CQtPingDisplayInterface");
        SPingDispSetup t = s;
        t.nWcSockMode = c.nMode;
        m_poManager->setupDisplays(&t, c.bForce);
        EXPECT_EQ(oLog.contains(szText), c.bActs);
        EXPECT_EQ(m_poManager->getInterface()->setup().nWcSockMode, c.nMode);
        s = t;
    }
}

TEST_F(PingDisplayManager, InstanceRegistersDisplayClassesOnce)
{
    // The first instance() call in SetUp() registered the classes; asking again gives the same
    // object and must not register them a second time.
    EXPECT_EQ(m_oFactory.nInitCalls, 1);
    EXPECT_EQ(CQtPingDisplayManager::instance(), m_poManager);
    EXPECT_EQ(m_oFactory.nInitCalls, 1);
}

TEST_F(PingDisplayManager, ConnectWithClosedSocketsOnlyWarns)
{
    CLogCapture oLog("CQtPingDisplayInterface");
    m_poManager->connectToTcpServer();
    EXPECT_TRUE(oLog.contains("Unable to connect because pingdisplay sockets are not opened"));
}

TEST_F(PingDisplayManager, CheckConnectRetriesWhileUnconnected)
{
    CLogCapture oLog("CQtPingDisplayInterface");
    m_poManager->checkConnectTcp();
    EXPECT_TRUE(
        oLog.contains("CQtPingDisplayManager::checkConnectTcp() : Not connected. Trying again..."));
    // The retry comes by itself after the (shortened) period.
    EXPECT_TRUE(waitFor([&] {
        int n = 0;
        for (const std::string &l : oLog.lines())
            n += l.find("Trying again") != std::string::npos;
        return n >= 2;
    }));
}

// A new sounder description clears the buffers (attitude included) once; the same one
// again leaves them alone.
TEST(PingDisplayInterface, SonarConfigChangeClearsOnlyWhenItDiffers)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    openWithInstall(*poIf, 7, 1, "OSCV:Empty,");

    CRtdSonarConfig oConfig;
    ASSERT_TRUE(poIf->getSonarConfig(2040, 7, oConfig));
    EXPECT_EQ(oConfig.m_nModel, 2040);
    EXPECT_EQ(oConfig.m_nSerial, 7);
    // No installation record of serial 8 was stored, so there is nothing to describe that sounder
    // with.
    EXPECT_FALSE(poIf->getSonarConfig(2040, 8, oConfig));

    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8)));
    // The stored description differs from the initial one, so the depth record is cleared away.
    // The second update finds the same description, and the record stored in between survives.
    poIf->updateSonarConfig();
    EXPECT_EQ(poIf->depthBuffer()->getCount(), 0u);
    EXPECT_EQ(poIf->sonarConfig().m_nModel, 2040);

    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8)));
    poIf->updateSonarConfig();
    EXPECT_EQ(poIf->depthBuffer()->getCount(), 1u);
}

// A legacy sounder's heads lie across from the antenna of the active position system; the
// answer stays false (no runtime parameters here) but the offsets reach the configuration.
TEST(PingDisplayInterface, LegacySonarConfigReadsTheHeadOffsets)
{
    // Each offset is the Y of the active antenna minus the Y of the head. In the first row 2.25 -
    // 0.5 gives 1.75 and 2.25 - (-1.0) gives 3.25. In the second, APS=2 selects P2Y, so 1.5 - 0.5
    // gives 1.0 and P1Y is ignored. With no system named P0Y is used: 1.0 - 0.25 gives 0.75. A
    // missing head leaves 0.
    struct SRow {
        const char *szName;
        const char *szText;
        float fOffset1;
        float fOffset2;
    } const aRows[] = {
        {"position system 1, two heads", "APS=1,S2Y=0.5,P1Y=2.25,S3Y=-1.0,", 1.75f, 3.25f},
        {"position system 2, one head", "APS=2,P1Y=9.0,S2Y=0.5,P2Y=1.5,", 1.0f, 0.0f},
        {"no position system named", "P0Y=1.0,S2Y=0.25,", 0.75f, 0.0f},
        {"no offsets at all", "FX1=1,", 0.0f, 0.0f},
    };
    // Each row is a sounder of its own, with serials 21 to 24, which fit the 8-bit field of the
    // installation record.
    uint16_t nSerial = 20;
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        CRecordingDisplayFactory oFactory;
        auto poIf = makeInterface(oFactory);
        openWithInstall(*poIf, ++nSerial, 0, r.szText);

        CRtdSonarConfig oConfig;
        // The result is false, yet oConfig has been filled in. A caller must not take false to
        // mean that the configuration was left untouched.
        EXPECT_FALSE(poIf->getSonarConfig(2040, nSerial, oConfig));
        EXPECT_EQ(oConfig.m_nSerial, nSerial);
        EXPECT_FLOAT_EQ(oConfig.m_afOffsets[0], r.fOffset1);
        EXPECT_FLOAT_EQ(oConfig.m_afOffsets[1], r.fOffset2);
        poIf->updateSonarConfig();
        EXPECT_FLOAT_EQ(poIf->sonarConfig().m_afOffsets[0], r.fOffset1);
        EXPECT_FLOAT_EQ(poIf->depthBuffer()->sonarConfig().m_afOffsets[1], r.fOffset2);
    }
}

// The depth job gets each new record once; a record already handed over waits for the next
// ping, and nothing more goes out while a job is pending.
TEST(PingDisplayInterface, DepthTickHandsEachNewRecordOverOnce)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    CPingDispGenerator *g = poIf->generator();
    ASSERT_NE(g, nullptr);
    poIf->timeoutDepthData();
    EXPECT_FALSE(poIf->depthPending()) << "empty buffer: nothing to hand over";

    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8, 1)));
    poIf->timeoutDepthData();
    EXPECT_TRUE(poIf->depthPending());
    ASSERT_TRUE(waitFor([&] { return g->jobsStarted() == 1; }));
    // Whether the job is still pending or just done, this tick must start nothing. The job count
    // of exactly 2 further down confirms it.
    poIf->timeoutDepthData();
    ASSERT_TRUE(waitFor([&] { return !poIf->depthPending() && !g->isMpdBusy(); }));
    {
        // The newest record is read under the buffer's lock, and the scope releases it before the
        // next tick. Bit 4 marks a record that has already gone to the depth job, which is how a
        // later tick knows to skip it.
        CRtdBufferLock oLock(*poIf->depthBuffer());
        EXPECT_TRUE(poIf->depthBuffer()->getNewest()->m_nConsumerBits & 4u);
    }
    poIf->timeoutDepthData();
    EXPECT_FALSE(poIf->depthPending()) << "the same record again";

    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8, 2)));
    poIf->timeoutDepthData();
    ASSERT_TRUE(waitFor([&] { return g->jobsStarted() == 2; }));
    // The threads must have ended before the interface and its generator are destroyed.
    ASSERT_TRUE(waitFor([&] { return !poIf->depthPending() && g->runningThreads() == 0; }));
}

// A tick that comes after the first of the depth job's workers has finished, while the other
// two still run, waits: the generator would drop the record while it stayed pending, and the
// profile would never be drawn again.
TEST(PingDisplayInterface, DepthTickWhileTheLastJobEndsLosesNoLaterPing)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    CPingDispGenerator *g = poIf->generator();
    ASSERT_NE(g, nullptr);
    QSignalSpy oCross(g, &CPingDispGenerator::signalCrossImg);
    bool bTicked = false;
    // Runs when the first worker of a job reports its end. The generator is the context object, so
    // the call is delivered in the generator's thread, while waitFor() lets events through.
    QObject::connect(g, &CPingDispGenerator::beamIntFinished, g, [&] {
        // The second job emits the signal too; without this guard it would store yet another ping
        // and start the game again.
        if (bTicked)
            return;
        bTicked = true;
        // The worker's end comes before its thread's: the job is still running here.
        EXPECT_TRUE(g->isMpdBusy());
        storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8, 2)));
        poIf->timeoutDepthData();
        // The hand-over's own trigger, should its timer fire before the threads have ended.
        g->triggerMPDGeneration();
    });
    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8, 1)));
    poIf->timeoutDepthData();
    ASSERT_TRUE(waitFor([&] { return bTicked && !g->isMpdBusy(); }));
    // The display's timer goes on ticking.
    ASSERT_TRUE(waitFor([&] {
        poIf->timeoutDepthData();
        return oCross.count() == 2;
    })) << oCross.count()
        << " profiles drawn, " << g->jobsStarted() << " jobs";
    ASSERT_TRUE(waitFor([&] { return !poIf->depthPending() && g->runningThreads() == 0; }));
}

TEST(PingDisplayInterface, DisplayTickSendsProfileAndInstallationEverySecond)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    QList<QByteArray> aSent;
    // Collects each message in the order sent, which the index checks below depend on.
    QObject::connect(poIf.get(), &CQtPingDisplayInterface::sendToPingDispWebSockets,
                     [&](QByteArray o) { aSent.append(o); });
    poIf->updateCrosstrack();
    poIf->updateInstallationGui();
    EXPECT_TRUE(aSent.isEmpty()) << "no depth record, no installation";

    storeCopy(*poIf->depthBuffer(), buildMpd(makeMpdPing(8)));
    poIf->updateCrosstrack();
    poIf->updateCrosstrack();
    ASSERT_EQ(aSent.size(), 2);
    EXPECT_EQ(aSent[0], aSent[1]) << "the unchanged record is sent again";
    EXPECT_TRUE(aSent[0].startsWith("{\"centertext\"")) << aSent[0].constData();

    SInstallNdf oInstall;
    oInstall.strText = "SYSTEM:2040_7,TRAI_HD1:N=1;X=1.5;Y=0.2;Z=3.0;R=0;P=0;H=0,SWLZ=-2.5,";
    storeCopy(*poIf->installBuffer(), buildIip(oInstall));
    // Emptied so that the indices count from this tick: the profile comes first, the installation
    // second.
    aSent.clear();
    poIf->timeoutUpdateDisplay();
    ASSERT_EQ(aSent.size(), 2);
    EXPECT_TRUE(aSent[1].contains("\"name\": \"TRAI_HD1\"")) << aSent[1].constData();
    // The value of SWLZ in the installation text comes out as the water level, sign included.
    EXPECT_TRUE(aSent[1].contains("\"water\": \"-2.5\"")) << aSent[1].constData();
}

// With "WcolNew" on, the joined ping goes to the fan image and the job's end frees the copy.
TEST(PingDisplayInterface, WaterColumnTickHandsTheJoinedPingToTheGenerator)
{
    CWcolNewSetting oWcolNew(true);
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    CPingDispGenerator *g = poIf->generator();
    QSignalSpy oImages(g, &CPingDispGenerator::signalWaterColumnImage);
    CRtdWaterColDoubleBuffer &oWc = *poIf->waterColBuffer();
    CRtdSonarConfig oConfig;
    oConfig.m_bNewFormat = 1;
    oConfig.m_nHeadCount = 1;
    // The buffer needs the format and head count before the datagrams arrive, since it joins the
    // three parts of each ping as they are stored.
    oWc.setSonarConfig(oConfig);
    // Two pings: the second completes the first into half A.
    for (uint16_t nPing : {uint16_t(1), uint16_t(2)})
        for (const Bytes &b : buildMwcParts(makeMwcPing(32, 64, nPing), 3))
            storeCopy(oWc, b);
    poIf->updateWaterColumn();
    EXPECT_GT(poIf->wcPending(), 0);
    // Called while the first hand-over is still pending, so it must not start a second job; the
    // count of 1 below shows that.
    poIf->updateWaterColumn();
    ASSERT_TRUE(waitFor([&] { return poIf->wcPending() == 0 && g->runningThreads() == 0; }));
    EXPECT_EQ(g->jobsStarted(), 1) << "a pending job blocks the next hand-over";
    ASSERT_EQ(oImages.count(), 1);
    EXPECT_FALSE(oImages.at(0).at(0).value<QImage>().isNull());
}

// The connect polling against a water-column TCP server that comes up late: unconnected
// while nobody listens, "Connection successfull" once the simulator serves, then no retry.
TEST_F(PingDisplayManager, CheckConnectReachesTheSimulatorsWaterColumnServer)
{
    SSounderConfig c;
    // A TCP port is needed here, hence the stream type. The same number goes to the state machine
    // and to the simulator, so that the two meet.
    c.nWcTcpPort = freePort(SOCK_STREAM);
    ASSERT_NE(c.nWcTcpPort, 0);
    SPingInputPorts oPorts;
    oPorts.nWcTcpPort = c.nWcTcpPort;
    // The ports are set before setupDisplays() opens the sockets, so that the client is aimed at
    // the simulator's port from its first attempt.
    m_poManager->getInterface()->fsm()->setPorts(oPorts);
    SPingDispSetup s = setup(2);
    std::strcpy(s.szWcAddress2, "127.0.0.1");
    m_poManager->setupDisplays(&s);
    ASSERT_TRUE(waitFor([&] { return m_poManager->getInterface()->socketsOpen(); }));

    CLogCapture oLog("CQtPingDisplayInterface");
    m_poManager->checkConnectTcp();
    // Nobody listens yet: the client is either refused or still trying, and the poll retries.
    EXPECT_TRUE(
        oLog.contains("CQtPingDisplayManager::checkConnectTcp() : Not connected. Trying again...")
        || oLog.contains("CQtPingDisplayManager::checkConnectTcp() : In connection state. Checking "
                         "back later..."));
    // The simulator sends its pings to the port on which the display receives. It is opened only
    // now, after the first poll has failed, so the connection can come only from a later retry.
    c.nPingPort = s.nRecvPort;
    c.bLegacyKinds = false;
    CDatagramSounder oSim(c);
    ASSERT_TRUE(oSim.open()) << oSim.error();
    EXPECT_TRUE(waitFor([&] {
        return oLog.contains("CQtPingDisplayManager::checkConnectTcp() : Connection successfull");
    }));
    EXPECT_EQ(m_poManager->getInterface()->tcpState(), 3);
    // Disconnected by the client while the simulator is still alive, as it is destroyed at the end
    // of the test.
    m_poManager->disconnectTCP();
}

// The sonar configuration reaches every buffer that picks a sounder's record by it, so the
// profile display shows the configured sounder's profile whichever sounder sent last.
TEST(PingDisplayInterface, SonarConfigReachesTheProfileAndPingInfoBuffers)
{
    CRecordingDisplayFactory oFactory;
    auto poIf = makeInterface(oFactory);
    ASSERT_NE(nullptr, poIf->pingInfoBuffer());
    // The numbering differs between the two lookups: 5 is the ping-info buffer here, while
    // decoder(5) below fills the sound velocity profile.
    EXPECT_EQ(static_cast<CRtdBuffer *>(poIf->pingInfoBuffer()), poIf->buffer(5));
    openWithInstall(*poIf, 7, 1, "OSCV:Empty,");
    poIf->updateSonarConfig();
    const CRtdSonarConfig *apoConfigs[]
        = {&poIf->depthBuffer()->sonarConfig(), &poIf->pingInfoBuffer()->m_oSonarConfig,
           &poIf->svpBuffer()->m_oSonarConfig, &poIf->runtimeBuffer()->m_oSonarConfig};
    for (const CRtdSonarConfig *po : apoConfigs) {
        EXPECT_EQ(2040, po->m_nModel);
        EXPECT_EQ(7, po->m_nSerial);
    }

    struct SRow {
        const char *szName;
        uint8_t nFirst, nSecond;
    } const aRows[] = {{"configured sounder last", 9, 7}, {"configured sounder first", 7, 9}};
    // Sounder 7 sends 1490 and sounder 9 sends 1510, and both orders must give 1490. In the second
    // row the newest record is from sounder 9, so a decoder that simply took the latest would show
    // 1510.
    for (const SRow &r : aRows) {
        for (uint8_t nSystem : {r.nFirst, r.nSecond}) {
            SSvpNdf oSvp;
            oSvp.h.nSystemId = nSystem;
            const float fSpeed = nSystem == 7 ? 1490.0f : 1510.0f;
            oSvp.aSamples = {{0.0f, fSpeed}, {10.0f, fSpeed}};
            storeCopy(*poIf->svpBuffer(), buildSvpNdf(oSvp));
        }
        CRtdDecoder *poDecoder = poIf->decoder(5);
        ASSERT_TRUE(poDecoder->decode(128, 0xFFFFFFFFu)) << r.szName;
        EXPECT_EQ(1490.0f, CRtdSVPDecoder::getData()->m_oProfile.at(0).x) << r.szName;
    }

    SPingInfo oInfo;
    oInfo.nSerial = 7;
    storeCopy(*poIf->pingInfoBuffer(), buildPingInfo(oInfo));
    ASSERT_EQ(1u, poIf->pingInfoBuffer()->getCount());
    // Unlike the installation and profile buffers, the ping-info buffer does not survive a
    // clearing.
    poIf->clearAll(false);
    EXPECT_EQ(0u, poIf->pingInfoBuffer()->getCount());
}
