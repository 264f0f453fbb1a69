#include "PuSimulator/SentenceSimulator.h"

#include "RuntimeFakes.h"
#include "RuntimeHarness.h"
#include "TestEnvironment.h"

#include "Platform/GuiIni.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QFile>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A runtime on its thread talking to the simulator over loopback, every port chosen here.
class SimulatorLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(platform::getGuiIniPath());
        SSentenceSimConfig oSim;
        oSim.nPuPort = oSim.nControllerPort = oSim.nServicePort = oSim.nClosingPort = 0;
        oSim.nLoggerPort = 0;
        oSim.nPingPort = m_nPingPort;
        oSim.strSurveyRoot = m_strSurveyRoot;
        m_pSim = std::make_unique<CSentenceSimulator>(oSim);
        QString strError;
        ASSERT_TRUE(m_pSim->start(&strError)) << strError.toStdString();

        SRuntimeConfig oConfig;
        oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
        oConfig.nCtrlPort = oConfig.nDepthPort = 0;
        oConfig.nPuPort = m_pSim->puPort();
        oConfig.nControllerPort = m_pSim->controllerPort();
        oConfig.nSounderServicePort = m_pSim->servicePort();
        oConfig.nClosingPort = m_pSim->closingPort();
        oConfig.nSetupPauseMs = 10;
        oConfig.bHelmServer = false;
        m_pHarness = std::make_unique<CRuntimeHarness>(CMXRuntime::ModeRemoteOperator, oConfig,
                                                       m_oFakes.services());
        // The simulator answers to the runtime's control port.
        m_pSim->setStation(QHostAddress(QHostAddress::LocalHost),
                           m_pHarness->runtime()->ctrlPort());
    }
    void TearDown() override { EXPECT_TRUE(m_pHarness->stop()); }

    // Selects vessel Alpha and forgets the relays of its empty set-up.
    void selectAlpha()
    {
        m_pHarness->runtime()->setCurrentVessel(QStringLiteral("Alpha"));
        ASSERT_TRUE(waitForRelay(450, QStringLiteral(";")));
        m_pHarness->clearEvents();
    }

    // The expected text with "localhost:P" naming the simulator's configure port.
    QString withConfigurePort(const char *szText) const
    {
        return QString::fromLatin1(szText).replace(
            QLatin1String("localhost:P"),
            QStringLiteral("localhost:%1").arg(m_pSim->configurePort()));
    }

    bool waitForRelay(int nCode, const QString &strText, int nTimeoutMs = 3000)
    {
        return vdsxtest::waitFor(
            [&] {
                return m_pHarness->relays().contains({nCode, strText});
            },
            nTimeoutMs);
    }

    quint16 m_nPingPort = 0;
    QString m_strSurveyRoot = QStringLiteral("/data");
    SFakeServices m_oFakes;
    std::unique_ptr<CSentenceSimulator> m_pSim;
    std::unique_ptr<CRuntimeHarness> m_pHarness;
};

// Each request as the station sends it, and the relay its reply becomes: the states in the
// processing unit's codes (4/5 pinging, 6/7 logging, 8/9 water-column logging) with the
// enable flag, which the station's toggles take as they come.
TEST_F(SimulatorLoopTest, ListSelectStartPingLogCycle)
{
    struct SStep {
        const char *pszName;
        int nType;
        const char *pszArg;
        int nRelay;
        const char *pszRelay;
    };
    const SStep aSteps[] = {
        {"list", 450, "", 450, "MX7100C_40:MX7100_41;MX7100C_40:MX7100_41"},
        {"select", 451, "MX7100_41", 451, "MX7100_41;1;0;0;localhost:P"},
        {"ping before the start is refused", 453, "127.0.0.1", 453, "MX7100_41;5;0"},
        // The start announces the changed set-up, whose last relay is the survey list.
        {"start", 452, "MX7100_41,0", 460, "MX7100_41;S1:S2;1"},
        {"ping on", 453, "127.0.0.1", 453, "MX7100_41;4;1"},
        {"log on", 454, "127.0.0.1", 454, "MX7100_41;6;1"},
        {"water-column log on", 469, "127.0.0.1", 469, "MX7100_41;8;1"},
        {"next line", 457, "0001", 457, "MX7100_41;0002;1"},
        {"ping off", 453, "127.0.0.1", 453, "MX7100_41;5;1"},
        {"log off", 454, "127.0.0.1", 454, "MX7100_41;7;1"},
        {"water-column log off", 469, "127.0.0.1", 469, "MX7100_41;9;1"},
        {"choose a survey", 461, "S2", 461, "Alpha:MX7100_41;S2;1"},
        {"a survey the sounder has not is refused", 461, "S9", 461, "Alpha:MX7100_41;S2;1"},
    };
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    for (const SStep &oStep : aSteps) {
        SCOPED_TRACE(oStep.pszName);
        m_pHarness->clearEvents();
        pRuntime->sendRequestToMxexec(oStep.nType, QString::fromLatin1(oStep.pszArg));
        ASSERT_TRUE(waitForRelay(oStep.nRelay, withConfigurePort(oStep.pszRelay)));
        if (oStep.nType == 452) {
            EXPECT_TRUE(m_pHarness->relays().contains({452, QStringLiteral("MX7100_41;0")}));
            EXPECT_TRUE(m_pHarness->relays().contains({453, QStringLiteral("MX7100_41;5;1")}));
        }
    }
    EXPECT_TRUE(pRuntime->esMapFlag(QStringLiteral("MX7100_41")));
    EXPECT_EQ(pRuntime->vesselFolder(QStringLiteral("Alpha")), QStringLiteral("/data/Alpha/S2"));

    // What reached the processing unit, byte for byte, in order.
    const QList<QByteArray> lstExpected = {
        "$VTDSX,450,Alpha,450\n\r",
        "$VTDSX,450,Alpha,451,MX7100_41\n\r",
        "$VTDSX,450,Alpha,453,MX7100_41\n\r",
        "$VTDSX,450,Alpha,452,MX7100_41,0\n\r",
        "$VTDSX,450,Alpha,453,MX7100_41\n\r",
        "$VTDSX,450,Alpha,454,MX7100_41\n\r",
        "$VTDSX,450,Alpha,469,MX7100_41\n\r",
        "$VTDSX,450,Alpha,457,MX7100_41,0001\n\r",
        "$VTDSX,450,Alpha,453,MX7100_41\n\r",
        "$VTDSX,450,Alpha,454,MX7100_41\n\r",
        "$VTDSX,450,Alpha,469,MX7100_41\n\r",
        "$VTDSX,450,Alpha,461,MX7100_41,S2\n\r",
        "$VTDSX,450,Alpha,461,MX7100_41,S9\n\r",
    };
    EXPECT_EQ(m_pSim->recordedOn(m_pSim->puPort()), lstExpected);
    EXPECT_TRUE(m_pSim->recordedOn(m_pSim->servicePort()).contains("$SETSOUNDER,MX7100_41"));
}

// A survey root whose name has letters outside ASCII reaches the station whole, in the set-up
// a start announces and in the reply to a survey choice: the station reads both as UTF-8.
class SimulatorNonAsciiRootTest : public SimulatorLoopTest
{
protected:
    SimulatorNonAsciiRootTest() { m_strSurveyRoot = QStringLiteral("/data/Bj\u00f8rn\u00f8ya"); }
};

TEST_F(SimulatorNonAsciiRootTest, SurveyFolderReachesTheStationWhole)
{
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    const QString strWanted = QStringLiteral("/data/Bj\u00f8rn\u00f8ya/Alpha/S1");
    pRuntime->sendRequestToMxexec(452, QStringLiteral("MX7100_41,0"));
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return pRuntime->vesselFolder(QStringLiteral("Alpha")) == strWanted;
    })) << "after the start: "
        << pRuntime->vesselFolder(QStringLiteral("Alpha")).toStdString();
    pRuntime->sendRequestToMxexec(461, QStringLiteral("S2"));
    const QString strChosen = QStringLiteral("/data/Bj\u00f8rn\u00f8ya/Alpha/S2");
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return pRuntime->vesselFolder(QStringLiteral("Alpha")) == strChosen;
    })) << "after the choice: "
        << pRuntime->vesselFolder(QStringLiteral("Alpha")).toStdString();
}

// The station names the C variant by its model code on the wire; the replies still name the
// sounder as the vessel's list does, so the station takes them as its active sounder's.
// A unit repeats its status: "every" sends the sentence at once and then at its period, so a
// station watching for a silent unit keeps hearing it; a period too short is refused.
TEST_F(SimulatorLoopTest, EveryRepeatsTheStatusAtItsPeriod)
{
    QString strError;
    EXPECT_FALSE(
        m_pSim->runScript(QStringLiteral("every 0 $VTDSX,616,MX7100_41,Disk=1%;G"), &strError));
    EXPECT_FALSE(m_pSim->runScript(QStringLiteral("every 50"), &strError));
    ASSERT_TRUE(
        m_pSim->runScript(QStringLiteral("every 20 $VTDSX,616,MX7100_41,Disk=1%;G"), &strError))
        << strError.toStdString();
    const auto statuses = [&] {
        int n = 0;
        for (const auto &oRelay : m_pHarness->relays())
            n += oRelay.first == 616 && oRelay.second.contains(QLatin1String("Disk=1%;G"));
        return n;
    };
    EXPECT_TRUE(vdsxtest::waitFor([&] { return statuses() >= 3; })) << statuses();
}

// The unit's repeated status says what it does: pinging while it pings, off once the station
// has stopped it, as the shipped start-up script plays it.
TEST_F(SimulatorLoopTest, RepeatedStatusFollowsThePinging)
{
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    QString strError;
    ASSERT_TRUE(m_pSim->runScript(
        QStringLiteral("every 20 $VTDSX,616,MX7100_41,MX status={status};G,Disk=1%;G"), &strError))
        << strError.toStdString();
    const auto statusSaid = [&](const char *pszWord) {
        const QString strWanted = QStringLiteral("MX status=%1;G").arg(QLatin1String(pszWord));
        return vdsxtest::waitFor([&] {
            const auto lstRelays = m_pHarness->relays();
            return std::any_of(lstRelays.cbegin(), lstRelays.cend(), [&](const auto &oRelay) {
                return oRelay.first == 616 && oRelay.second.contains(strWanted);
            });
        });
    };
    EXPECT_TRUE(statusSaid("OFF")) << "a unit not yet started";
    pRuntime->sendRequestToMxexec(452, QStringLiteral("MX7100_41,0"));
    ASSERT_TRUE(waitForRelay(460, QStringLiteral("MX7100_41;S1:S2;1")));
    pRuntime->sendRequestToMxexec(453, QString());
    ASSERT_TRUE(waitForRelay(453, QStringLiteral("MX7100_41;4;1")));
    m_pHarness->clearEvents();
    EXPECT_TRUE(statusSaid("PINGING"));
    pRuntime->sendRequestToMxexec(453, QString());
    ASSERT_TRUE(waitForRelay(453, QStringLiteral("MX7100_41;5;1")));
    m_pHarness->clearEvents();
    EXPECT_TRUE(statusSaid("OFF")) << "a unit the station stopped";
}

// A line request carries the line field's text: a number the operator typed becomes the
// unit's line, the line it already has (what the line-count button sends) moves it on.
TEST_F(SimulatorLoopTest, LineRequestTakesTheTypedNumber)
{
    struct SStep {
        const char *pszName;
        const char *pszSent;
        const char *pszLine;
    };
    const SStep aSteps[] = {
        {"the button on the first line", "0001", "0002"},
        {"a typed number", "0042", "0042"},
        {"the button on the typed line", "0042", "0043"},
        {"a typed number without its zeros", "7", "0007"},
        {"a lower typed number", "0003", "0003"},
    };
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    pRuntime->sendRequestToMxexec(452, QStringLiteral("MX7100_41,0"));
    ASSERT_TRUE(waitForRelay(460, QStringLiteral("MX7100_41;S1:S2;1")));
    for (const SStep &oStep : aSteps) {
        SCOPED_TRACE(oStep.pszName);
        m_pHarness->clearEvents();
        pRuntime->sendRequestToMxexec(457, QString::fromLatin1(oStep.pszSent));
        EXPECT_TRUE(waitForRelay(457, QStringLiteral("MX7100_41;%1;1").arg(oStep.pszLine)))
            << m_pHarness->relays().size();
    }
}

TEST_F(SimulatorLoopTest, VariantSounderIsAnsweredUnderItsListedName)
{
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    pRuntime->sendRequestToMxexec(451, QStringLiteral("MX7100C_40"));
    ASSERT_TRUE(waitForRelay(451, withConfigurePort("MX7100C_40;0;0;0;localhost:P")));
    pRuntime->sendRequestToMxexec(452, QStringLiteral("MX7100C_40,0"));
    ASSERT_TRUE(waitForRelay(452, QStringLiteral("MX7100C_40;0")));
    pRuntime->sendRequestToMxexec(453, QString());
    ASSERT_TRUE(waitForRelay(453, QStringLiteral("MX7100C_40;4;1")));
    EXPECT_TRUE(
        m_pSim->recordedOn(m_pSim->puPort()).contains("$VTDSX,450,Alpha,453,MX7105_40\n\r"));
}

// With a datagram side, the selection and the set-up name its ping-data port where the station
// takes the port its ping displays listen on.
class SimulatorWithPingsTest : public SimulatorLoopTest
{
protected:
    void SetUp() override
    {
        m_nPingPort = 5001;
        SimulatorLoopTest::SetUp();
    }
};

TEST_F(SimulatorWithPingsTest, SelectionNamesThePingDataPort)
{
    m_pHarness->runtime()->setCurrentVessel(QStringLiteral("Alpha"));
    m_pHarness->runtime()->sendRequestToMxexec(450, QString());
    ASSERT_TRUE(waitForRelay(450, QStringLiteral("MX7100C_40:MX7100_41;MX7100C_40:MX7100_41")));
    m_pHarness->runtime()->sendRequestToMxexec(451, QStringLiteral("MX7100_41"));
    EXPECT_TRUE(waitForRelay(451, withConfigurePort("MX7100_41;1;0;5001;localhost:P")));
    m_pHarness->clearEvents();
    m_pSim->sendGuiConf();
    EXPECT_TRUE(waitForRelay(451, withConfigurePort("MX7100_41;1;0;5001;localhost:P;;")))
        << "the set-up names it too";
}

// Before any sounder is known the station sends the sounder field empty; the answer names
// the sounder in use, which the station then takes as its active one.
TEST_F(SimulatorLoopTest, RequestWithoutASounderIsForTheOneInUse)
{
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    ASSERT_TRUE(waitForRelay(450, QStringLiteral(";")));
    pRuntime->sendRequestToMxexec(453, QString());
    ASSERT_TRUE(waitForRelay(453, QStringLiteral("MX7100_41;5;0")));
    EXPECT_EQ(m_pSim->recordedOn(m_pSim->puPort()).value(0),
              QByteArray("$VTDSX,450,Alpha,453,\n\r"));
    EXPECT_EQ(pRuntime->activeSounder(), QStringLiteral("MX7100_41"));
}

TEST_F(SimulatorLoopTest, CoverageQueryIsAnsweredWithTheParameterList)
{
    int nPort = 0;
    int nStarb = 0;
    // Queued into this thread, where the values are read.
    QObject::connect(m_pHarness->runtime(), &CMXRuntime::signalSetPortCoverage, m_pHarness.get(),
                     [&](int n) { nPort = n; });
    QObject::connect(m_pHarness->runtime(), &CMXRuntime::signalSetStarbCoverage, m_pHarness.get(),
                     [&](int n) { nStarb = n; });
    m_pHarness->runtime()->setActiveSounder(QStringLiteral("S"));
    // Both sides 65 degrees out, each counted positive toward its own side, as the station's
    // water-column dock reads and sends them.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nPort == 65 && nStarb == 65; }))
        << nPort << " " << nStarb;
    m_pHarness->call([](CMXRuntime &o) { o.userSetCoverage(-50, 55); });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nPort == -50 && nStarb == 55; }));
    m_pHarness->call([](CMXRuntime &o) { o.onDropSounder(); });
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return m_pSim->recordedOn(m_pSim->controllerPort()).size() == 3; }));
    EXPECT_EQ(m_pSim->recordedOn(m_pSim->controllerPort()),
              (QList<QByteArray>{
                  "$VTDSX,261,S,RUNT_PARAM_PU_ANGLE_PORT_RX1,RUNT_PARAM_PU_ANGLE_STARB_RX1",
                  "$VTDSX,262,S,RUNT_PARAM_PU_ANGLE_PORT_RX1=-50,RUNT_PARAM_PU_ANGLE_STARB_RX1=55",
                  "$VTDSX,99992,S"}));
}

TEST_F(SimulatorLoopTest, ScriptSendsSetupMessagesAndStatus)
{
    selectAlpha();
    QString strError;
    ASSERT_TRUE(m_pSim->runScript(QStringLiteral("# start-up\n"
                                                 "announce 19\n"
                                                 "garbage 5\n"
                                                 "guiconf\n"
                                                 "pumsg 9 5 PU disk full\n"
                                                 "tiqon A=1 B=2\n"
                                                 "announce 823\n"),
                                  &strError))
        << strError.toStdString();
    ASSERT_TRUE(waitForRelay(823, QStringLiteral("Day,bright")));
    QList<int> lstCodes;
    for (const auto &oRelay : m_pHarness->relays())
        lstCodes.append(oRelay.first);
    const QList<int> lstExpected
        = {19, 494, 450, 451, 461, 453, 454, 469, 457, 459, 460, 470, 471, 823};
    EXPECT_EQ(lstCodes, lstExpected);
    EXPECT_TRUE(m_pHarness->relays().contains({470, QStringLiteral("5;PU;disk full;9")}));
    // Nothing is started yet: every state comes disabled, in the processing unit's codes.
    for (const QPair<int, QString> &oState : {qMakePair(453, QStringLiteral("MX7100_41;5;0")),
                                              qMakePair(454, QStringLiteral("MX7100_41;7;0")),
                                              qMakePair(469, QStringLiteral("MX7100_41;9;0")),
                                              qMakePair(457, QStringLiteral("MX7100_41;0001;1"))})
        EXPECT_TRUE(m_pHarness->relays().contains(oState)) << oState.second.toStdString();
    EXPECT_EQ(m_pHarness->countOf(QStringLiteral("sigUpdateTiqon")), 1);
}

// The shipped scripts of the operator's messages and the status panel reach the station as
// the relays it acts on; the parameter-file requests are answered with a folder and a list.
TEST_F(SimulatorLoopTest, ShippedScriptsAndParameterFileReplies)
{
    selectAlpha();
    auto script = [](const char *pszName) {
        QFile oFile(QStringLiteral(VDSX_PUSIM_SCRIPT_DIR "/") + QLatin1String(pszName));
        return oFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(oFile.readAll()) : QString();
    };
    for (const char *pszName :
         {"demo.sentences", "station.sentences", "pumessages.sentences", "status.sentences"}) {
        SCOPED_TRACE(pszName);
        CSentenceSimulator oParser{SSentenceSimConfig()};
        QString strError;
        const QString strScript = script(pszName);
        ASSERT_FALSE(strScript.isEmpty());
        // Parsed only: a script with a bad line is refused before it runs.
        EXPECT_TRUE(oParser.runScript(QStringLiteral("silence on\n") + strScript, &strError))
            << strError.toStdString();
    }
    QString strError;
    // The two removal lists answer the operator's requests only: the station asks first.
    m_pHarness->runtime()->sendRequestToMxexec(483, QString());
    m_pHarness->runtime()->sendRequestToMxexec(483, QString());
    ASSERT_TRUE(m_pSim->runScript(script("pumessages.sentences").remove(QStringLiteral("wait 500")),
                                  &strError))
        << strError.toStdString();
    ASSERT_TRUE(waitForRelay(483, QStringLiteral("MX7100C_40:MX7100_41")));
    for (const QPair<int, QString> &oRelay :
         {qMakePair(470, QStringLiteral("11;PU;Parameters checked;101")),
          qMakePair(471, QStringLiteral("2;Fan running slow")),
          qMakePair(471, QStringLiteral("3;Fan stopped")),
          qMakePair(476, QStringLiteral("7100;41")), qMakePair(477, QStringLiteral("MX7100_41")),
          qMakePair(478, QStringLiteral("2;Disk is full")),
          qMakePair(483, QStringLiteral("empty"))})
        EXPECT_TRUE(m_pHarness->relays().contains(oRelay)) << oRelay.second.toStdString();
    ASSERT_TRUE(m_pSim->runScript(script("status.sentences").remove(QStringLiteral("wait 1000")),
                                  &strError))
        << strError.toStdString();
    auto relaysOf = [&](int nCode) {
        QStringList lst;
        for (const auto &oRelay : m_pHarness->relays())
            if (oRelay.first == nCode)
                lst << oRelay.second;
        return lst.join(QLatin1Char('|')).toStdString();
    };
    // The parameter text keeps its lines.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return QString::fromStdString(relaysOf(615))
            .contains(QLatin1String("$VTDSX,615,MX7100_41,Sonar mode: Active\nPassive: Off\n"));
    })) << relaysOf(615);
    EXPECT_TRUE(QString::fromStdString(relaysOf(616))
                    .contains(QLatin1String("$VTDSX,616,MX7100_41,Temperature=71C;R")))
        << relaysOf(616);
    m_pHarness->runtime()->setActiveSounder(QStringLiteral("MX7100_41"));
    m_pHarness->runtime()->sendRequestToMxexec(474, QString());
    m_pHarness->runtime()->sendRequestToMxexec(475, QString());
    EXPECT_TRUE(waitForRelay(474, QStringLiteral("D:/pu")));
    EXPECT_TRUE(waitForRelay(475, QStringLiteral("a;;b")));
}

TEST_F(SimulatorLoopTest, FaultsSilenceDelayAndBurst)
{
    selectAlpha();
    QString strError;
    ASSERT_TRUE(
        m_pSim->runScript(QStringLiteral("silence on\nannounce 33\nsilence off\n"
                                         "delay 20\nburst 50 $VTDSX,19\nnoreply 455\n"
                                         "reply 457 $VTDSX,450,457,{vessel}:{sounder},{arg}\n"),
                          &strError));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_pHarness->relays().size() >= 50; }));
    QList<QPair<int, QString>> lstBurst;
    for (int i = 0; i < 50; ++i)
        lstBurst.append({19, QString()});
    EXPECT_EQ(m_pHarness->relays(), lstBurst);
    // A delayed reply still comes.
    m_pHarness->runtime()->setActiveSounder(QStringLiteral("MX7100_41"));
    m_pHarness->runtime()->sendRequestToMxexec(453, QString());
    EXPECT_TRUE(waitForRelay(453, QStringLiteral("MX7100_41;5;0")));
    EXPECT_TRUE(m_pSim->replies(455).isEmpty());
    EXPECT_EQ(m_pSim->replies(457).size(), 1);
}

// A station that comes up while the sounder runs hears, unasked, what another station asked
// for: the selection with the ping-data port, the start with the new set-up, and pinging on.
TEST_F(SimulatorLoopTest, ScriptedRequestsAnnounceARunningSounder)
{
    selectAlpha();
    QString strError;
    ASSERT_TRUE(m_pSim->runScript(QStringLiteral("request 451 MX7100_41\n"
                                                 "request 452 MX7100_41\n"
                                                 "request 453 MX7100_41\n"),
                                  &strError))
        << strError.toStdString();
    ASSERT_TRUE(waitForRelay(453, QStringLiteral("MX7100_41;4;1"))) << m_pHarness->relays().size();
    QList<int> lstCodes;
    for (const auto &oRelay : m_pHarness->relays())
        lstCodes.append(oRelay.first);
    EXPECT_EQ(lstCodes.mid(0, 2), (QList<int>{451, 452}));
    // The set-up after the start lists only the other sounder as not started.
    EXPECT_TRUE(
        m_pHarness->relays().contains({450, QStringLiteral("MX7100C_40:MX7100_41;MX7100C_40")}));
    EXPECT_TRUE(m_pSim->recordedOn(m_pSim->puPort()).isEmpty()) << "nothing was asked";
}

TEST(SimulatorScriptTest, BadLinesAreRefusedBeforeAnythingRuns)
{
    CSentenceSimulator oSim((SSentenceSimConfig()));
    struct SCase {
        const char *szScript;
        const char *szError;
    };
    for (const SCase &oCase :
         {SCase{"send", "line 1: send needs a sentence"},
          SCase{"guiconf\nfly away", "line 2: unknown command or missing number: fly away"},
          SCase{"silence maybe", "line 1: silence takes on or off"},
          SCase{"pumsg 1 x a b", "line 1: pumsg <id> <code> <first> <text>"},
          SCase{"burst 3", "line 1: burst <count> <text>"},
          SCase{"request start", "line 1: unknown command or missing number: request start"}}) {
        SCOPED_TRACE(oCase.szScript);
        QString strError;
        EXPECT_FALSE(oSim.runScript(QString::fromLatin1(oCase.szScript), &strError));
        EXPECT_EQ(strError, QString::fromLatin1(oCase.szError));
    }
}

} // namespace

// Switching water-column logging also switches the station's water-column display, through
// the processing-unit message that follows the reply: "4" on, "0" off.
TEST_F(SimulatorLoopTest, WaterColumnLoggingSwitchesTheDisplay)
{
    CMXRuntime *pRuntime = m_pHarness->runtime();
    pRuntime->setCurrentVessel(QStringLiteral("Alpha"));
    pRuntime->sendRequestToMxexec(452, QStringLiteral("MX7100_41,0"));
    ASSERT_TRUE(waitForRelay(452, QStringLiteral("MX7100_41;0")));
    const struct {
        const char *pszName;
        bool bOn;
    } aSteps[] = {{"on", true}, {"off", false}};
    for (const auto &oStep : aSteps) {
        SCOPED_TRACE(oStep.pszName);
        m_pHarness->clearEvents();
        pRuntime->sendRequestToMxexec(469, QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(m_pHarness->waitUntil(
            [&] { return m_pHarness->countOf(QStringLiteral("configureWCDisp")) == 1; }));
        for (const SRuntimeEvent &e : m_pHarness->events()) {
            if (e.strSignal == QLatin1String("configureWCDisp")) {
                EXPECT_EQ(oStep.bOn, e.lstArgs.value(0).toBool());
            }
        }
    }
}

// The seabed display's configure sentence, as the station sends it (100 bytes, zero-padded),
// asks for its column count; other sentences ask for nothing.
TEST(SimulatorSeabedColumns, ConfigureSentencesNameTheirColumns)
{
    auto padded = [](const char *szText) {
        QByteArray ba(szText);
        ba.append(QByteArray(100 - ba.size(), '\0'));
        return ba;
    };
    struct SCase {
        const char *szName;
        QByteArray baSentence;
        int nColumns;
    } const aCases[] = {
        {"padded", padded("$VTDSX,27,1,0,640,-5000,5000,0,-60,0,0\r\n"), 640},
        {"unpadded", "$VTDSX,27,1,0,3000,-5000,5000,0,-60,0,0\r\n", 3000},
        {"other sentence", padded("$VTDSX,28,1,0,640\r\n"), -1},
        {"too short", padded("$VTDSX,27,1,0\r\n"), -1},
        {"not a number", padded("$VTDSX,27,1,0,x,1\r\n"), -1},
    };
    for (const SCase &c : aCases)
        EXPECT_EQ(CSentenceSimulator::seabedColumnsOf(c.baSentence), c.nColumns) << c.szName;

    SSentenceSimConfig oConfig;
    oConfig.nPuPort = oConfig.nControllerPort = oConfig.nServicePort = oConfig.nClosingPort = 0;
    oConfig.nLoggerPort = oConfig.nConfigurePort = 0;
    CSentenceSimulator oSim(oConfig);
    QString strError;
    ASSERT_TRUE(oSim.start(&strError)) << strError.toStdString();
    QList<int> lstAsked;
    QObject::connect(&oSim, &CSentenceSimulator::seabedColumnsAsked,
                     [&](int nColumns) { lstAsked << nColumns; });
    QUdpSocket oStation;
    for (const QByteArray &ba : {padded("$VTDSX,26,1\r\n"), aCases[0].baSentence})
        oStation.writeDatagram(ba, QHostAddress(QHostAddress::LocalHost), oSim.configurePort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSim.configureSentences().size() == 1; }));
    EXPECT_EQ(lstAsked, QList<int>{640});
}
