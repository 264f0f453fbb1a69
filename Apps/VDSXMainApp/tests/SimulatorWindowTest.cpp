// The window on the real runtime link, the link talking to the processing-unit simulator
// over loopback: what the simulator announces shows in the tool bar, the toggles follow the
// simulator's answers, and closing ends the link's thread in bounded time.

#include "LogRecorder.h"
#include "SimulatorWindow.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(SimulatorWindow, SetupFillsTheToolBarAndClosingEndsTheLink)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({QStringLiteral("-remote")}));
    CMainWindow *poWindow = oRun.poWindow;
    CSentenceSimulator &oSimulator = oRun.oSimulator;
    oSimulator.sendGuiConf();
    // The survey list is the set-up's last relay.
    const char *pszSurveys = "List of surveys logged by current echo sounders";
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !comboText(poWindow, pszSurveys).isEmpty(); }))
        << oRun.relays();
    SCOPED_TRACE(oRun.relays());
    // The set-up names both sounders not started and the surveys, S1 current, at line 1.
    EXPECT_EQ(comboText(poWindow, kSounders), QStringLiteral("#MX7100C_40,*#MX7100_41"));
    EXPECT_EQ(comboText(poWindow, pszSurveys), QStringLiteral("*S1,S2"));
    EXPECT_EQ(fieldText(poWindow, "Current line number"), QStringLiteral("0001"));
    // Nothing started: the toggles show their states and wait disabled.
    EXPECT_EQ(buttonState(poWindow, kPing), QStringLiteral("Not Pinging/off/disabled"));
    EXPECT_EQ(buttonState(poWindow, kLog), QStringLiteral("Not Logging/off/disabled"));
    EXPECT_EQ(buttonState(poWindow, kWcLog), QStringLiteral("WCL/off/disabled"));

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    const int nClosingBefore = oSimulator.recordedOn(oSimulator.closingPort()).size();
    poWindow->close();
    oRun.oFixture.settle();
    // A remote operator tells the local ports it closes; the link's thread then ends.
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return oSimulator.recordedOn(oSimulator.closingPort()).size() > nClosingBefore; }));
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return !oRun.poThread || oRun.poThread->isFinished() || oRun.poLink.isNull(); }));
}

// The operator starts the sounder and works its toggles: each click sends one request, and the
// simulator's answer, relayed by the link, is what sets the button's text, check and enabled
// state. Closing a vessel station tells the processing unit, and the link's thread ends.
TEST(SimulatorWindow, TogglesFollowTheRepliesAndClosingSendsTheEnd)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    // The set-up's states come after its sounder.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kPing) == QLatin1String("Not Pinging/off/disabled");
    })) << buttonState(poWindow, kPing).toStdString();

    // The started sounder's set-up enables the toggles.
    ASSERT_TRUE(oRun.clickStart());
    auto toggles = [&] {
        return QStringList{buttonState(poWindow, kPing), buttonState(poWindow, kLog),
                           buttonState(poWindow, kWcLog)}
            .join(QLatin1Char(' '));
    };
    const QString strEnabled
        = QStringLiteral("Not Pinging/off/enabled Not Logging/off/enabled WCL/off/enabled");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return toggles() == strEnabled; }))
        << toggles().toStdString() << " " << oRun.relays();
    EXPECT_EQ(comboText(poWindow, kSounders), QStringLiteral("#MX7100C_40,*MX7100_41"));

    struct SClick {
        const char *pszName;
        const char *pszTip;
        const char *pszRequest;
        const char *pszAfter;
    };
    const SClick aClicks[] = {
        {"ping on", kPing, "453", "Pinging/on/enabled"},
        {"log on", kLog, "454", "Logging/on/enabled"},
        {"water-column log on", kWcLog, "469", "WCL/on/enabled"},
        {"log off", kLog, "454", "Not Logging/off/enabled"},
        {"ping off", kPing, "453", "Not Pinging/off/enabled"},
        {"water-column log off", kWcLog, "469", "WCL/off/enabled"},
    };
    for (const SClick &oClick : aClicks) {
        SCOPED_TRACE(oClick.pszName);
        const int nBefore = oRun.requests().size();
        QToolButton *poButton = button(poWindow, oClick.pszTip);
        ASSERT_NE(poButton, nullptr);
        poButton->click();
        // Until the reply comes the button waits, disabled.
        EXPECT_FALSE(poButton->isEnabled());
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return buttonState(poWindow, oClick.pszTip) == QLatin1String(oClick.pszAfter);
        })) << buttonState(poWindow, oClick.pszTip).toStdString()
            << " " << oRun.relays();
        const QList<QByteArray> lstSent = oRun.requests().mid(nBefore);
        EXPECT_EQ(lstSent, QList<QByteArray>{"$VTDSX,450,Alpha," + QByteArray(oClick.pszRequest)
                                             + ",MX7100_41\n\r"});
    }

    // The next line is the processing unit's count, not the window's.
    QToolButton *poLine = button(poWindow, "Press to increment line number (F5)");
    ASSERT_NE(poLine, nullptr);
    poLine->click();
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return fieldText(poWindow, "Current line number") == QLatin1String("0002");
    })) << oRun.relays();
    EXPECT_TRUE(oRun.requests().contains("$VTDSX,450,Alpha,457,MX7100_41,0001\n\r"));

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    poWindow->close();
    oRun.oFixture.settle();
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return oRun.requests().contains("$VTDSX,450,Alpha,462,MX7100_41\n\r");
    })) << oRun.relays();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return !oRun.poThread || oRun.poThread->isFinished() || oRun.poLink.isNull(); }));
}

// At the station's start the unit's set-up and its answers can be read before the window's own
// call that makes the vessel current: that call, coming last, leaves the buttons as the unit
// answered, and the surveyor's F2 then asks for what the button says.
TEST(SimulatorWindow, VesselMadeCurrentAfterTheUnitsAnswersKeepsTheButtons)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    ASSERT_TRUE(oRun.clickStart());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return button(poWindow, kPing)->isEnabled(); }))
        << oRun.relays();
    for (const char *pszTip : {kPing, kLog}) {
        button(poWindow, pszTip)->click();
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return buttonState(poWindow, pszTip).endsWith(QLatin1String("/on/enabled"));
        })) << oRun.relays();
    }
    // The window's call arrives now, behind the answers; a relay sent after it in the link's
    // thread shows that everything it relayed has reached the window.
    const int nRelays = oRun.lstRelays.size();
    oRun.poLink->setCurrentVessel(QStringLiteral("Alpha"));
    CMXRuntime *poLink = oRun.poLink.data();
    QMetaObject::invokeMethod(
        poLink, [poLink] { Q_EMIT poLink->relayToMapView(19, QString()); }, Qt::QueuedConnection);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return oRun.lstRelays.mid(nRelays).contains(QStringLiteral("19:")); }));
    SCOPED_TRACE(oRun.relays());
    EXPECT_EQ(buttonState(poWindow, kPing), QStringLiteral("Pinging/on/enabled"));
    EXPECT_EQ(buttonState(poWindow, kLog), QStringLiteral("Logging/on/enabled"));
    EXPECT_TRUE(poWindow->isPinging());
    auto *poSurveys = poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poSurveys, nullptr);
    EXPECT_FALSE(poSurveys->isEnabled());
    // F2 stops logging, as the button said it would.
    const int nBefore = oRun.requests().size();
    button(poWindow, kLog)->click();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return buttonState(poWindow, kLog) == QLatin1String("Not Logging/off/enabled"); }));
    EXPECT_EQ(oRun.requests().mid(nBefore),
              QList<QByteArray>{"$VTDSX,450,Alpha,454,MX7100_41\n\r"});
}

// A vessel station on the real link reads the tagged datagrams every sounder of today sends:
// the link's sounder flag is 1 before any sentence sets it, the started sounder's displays
// are set up with it, and the sounder's tagged depth datagrams reach the depth buffer.
TEST(SimulatorWindow, StartedSounderFeedsThePingDisplaysWithTaggedDatagrams)
{
    const quint16 nPingPort = freeUdpPort();
    ASSERT_NE(nPingPort, 0);
    CSimulatorWindow oRun(nPingPort);
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    ASSERT_EQ(poWindow->mode(), 0);
    EXPECT_EQ(poWindow->runtimeLink()->sounderFlag(), 1);
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    ASSERT_TRUE(oRun.clickStart());
    CQtPingDisplayInterface *poPing = CQtPingDisplayManager::instance()->getInterface();
    // The selection passes the other sounder on its way while the set-up list comes in: the
    // displays are set up for each, the started one last.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        const SPingDispSetup &o = poPing->setup();
        return o.nRecvPort == nPingPort && o.nModel == 7100 && o.nSerial == 41
               && poPing->socketsOpen();
    })) << oRun.relays();
    EXPECT_EQ(poPing->setup().nNewFormat, 1);

    SSounderConfig oSounderConfig;
    oSounderConfig.nPingPort = nPingPort;
    oSounderConfig.nModel = 7100;
    oSounderConfig.nSerial = 41;
    oSounderConfig.nBeams = 32;
    oSounderConfig.nSamples = 8;
    oSounderConfig.bLegacyKinds = false;
    CDatagramSounder oSounder(oSounderConfig);
    ASSERT_TRUE(oSounder.open()) << oSounder.error();
    CRtdDepthBuffer &oDepth = *poPing->depthBuffer();
    const qint64 nBefore = depthStores(oDepth);
    oSounder.start();
    EXPECT_TRUE(vdsxtest::waitFor([&] { return depthStores(oDepth) > nBefore; }))
        << oSounder.sentCounts()["#MPD"] << " depth datagrams sent";
    oSounder.stop();

    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    poWindow->close();
    oRun.oFixture.settle();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return !oRun.poThread || oRun.poThread->isFinished() || oRun.poLink.isNull(); }));
}

// The Halcom restart and the combined pair reach the processing unit as requests 489 and 464.
TEST(SimulatorWindow, HalcomRestartAndCombinedSoundersReachTheSimulator)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    auto sentWith = [&](const QByteArray &baType) {
        QList<QByteArray> lstSent;
        for (const QByteArray &baSent : oRun.requests())
            if (baSent.startsWith("$VTDSX,450,Alpha," + baType + ","))
                lstSent << baSent;
        return lstSent;
    };
    // A sounder not started has no Halcom to restart.
    poWindow->onRestartHalcom();
    ASSERT_TRUE(oRun.clickStart());
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return comboText(poWindow, kSounders) == QLatin1String("#MX7100C_40,*MX7100_41");
    })) << oRun.relays();
    poWindow->onRestartHalcom();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !sentWith("489").isEmpty(); }));
    EXPECT_EQ(sentWith("489"), QList<QByteArray>{"$VTDSX,450,Alpha,489,Halcom_MX7100_41\n\r"});

    QString strPair = QStringLiteral("MX7100C_40,MX7100_41");
    poWindow->onCmbSounderDlg(strPair);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !sentWith("464").isEmpty(); }));
    // One request with the pair, in the link's own spelling of the sounder names.
    ASSERT_EQ(sentWith("464").size(), 1);
    EXPECT_TRUE(sentWith("464").first().endsWith(";MX7100_41\n\r"))
        << sentWith("464").first().toStdString();
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    poWindow->close();
    oRun.oFixture.settle();
}

// The controller announces its bare version; the window takes its generation from it and
// has nothing to warn about.
TEST(SimulatorWindow, ControllerVersionSetsTheGenerationQuietly)
{
    const vdsxtest::CLogRecorder oLog;
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_EQ(oRun.poWindow->controllerGeneration(), 3);
    oRun.oSimulator.sendAnnouncement(1);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.lstRelays.contains(QStringLiteral("1000:5.2.1"));
    })) << oRun.relays();
    EXPECT_EQ(oRun.poWindow->controllerGeneration(), 2);
    EXPECT_FALSE(oLog.text().contains(QLatin1String("1000"))) << oLog.text().toStdString();
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

namespace {
// Runs a script on the simulator: what another station's requests make the unit do and tell.
bool runOnUnit(CSimulatorWindow &oRun, const QString &strScript)
{
    QString strError;
    const bool bOk = oRun.oSimulator.runScript(strScript, &strError);
    EXPECT_TRUE(bOk) << strError.toStdString();
    return bOk;
}

// A request the simulator records after everything the window sent before it.
bool settleRequests(CSimulatorWindow &oRun)
{
    const auto fnRescans = [&] {
        int n = 0;
        for (const QByteArray &baSent : oRun.requests())
            n += baSent.startsWith("$VTDSX,450,Alpha,455") ? 1 : 0;
        return n;
    };
    const int nBefore = fnRescans();
    oRun.poWindow->onRescan();
    return vdsxtest::waitFor([&] { return fnRescans() > nBefore; });
}

QList<QByteArray> requestsOfType(const QList<QByteArray> &lstSent, const QByteArray &baType)
{
    QList<QByteArray> lstOfType;
    for (const QByteArray &baSent : lstSent)
        if (baSent.startsWith("$VTDSX,450,Alpha," + baType + ","))
            lstOfType << baSent;
    return lstOfType;
}
} // namespace

// Both sounders started and the unit logging: the sounder selected next is one the unit has
// told nothing about. Its buttons said "Not Logging", enabled, and F2 stopped the logging the
// button offered to start. Now each state is unknown until the unit tells it, and a press sends
// what the button offered.
TEST(SimulatorWindow, ASounderTheUnitHasNotToldAboutOffersNoToggle)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    // Started and logging at other stations' request; each start answered by its result alone.
    oRun.oSimulator.setReplies(452, {QStringLiteral("$VTDSX,450,452,{vessel}:{sounder},0")});
    ASSERT_TRUE(runOnUnit(oRun, QStringLiteral("request 452 MX7100C_40\nrequest 452 MX7100_41\n"
                                               "request 454 MX7100_41\nguiconf")));
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return comboText(poWindow, kSounders) == QLatin1String("MX7100C_40,*MX7100_41")
               && buttonState(poWindow, kLog) == QLatin1String("Logging/on/enabled");
    })) << oRun.relays();

    auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
    ASSERT_NE(poCombo, nullptr);
    const int nBefore = oRun.requests().size();
    poCombo->setCurrentIndex(0);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.lstRelays.filter(QRegularExpression(QStringLiteral("^451:MX7100C_40;"))).size()
               > 0;
    })) << oRun.relays();
    SCOPED_TRACE(oRun.relays());
    EXPECT_EQ(comboText(poWindow, kSounders), QStringLiteral("*MX7100C_40,MX7100_41"));
    EXPECT_EQ(QStringList({buttonState(poWindow, kPing), buttonState(poWindow, kLog),
                           buttonState(poWindow, kWcLog)}),
              QStringList({"Ping unknown/off/disabled", "Log unknown/off/disabled",
                           "WCL unknown/off/disabled"}));
    // F2 and the viewer's log toggle: nothing reaches the unit.
    button(poWindow, kLog)->click();
    poWindow->onToggleLogging(true);
    ASSERT_TRUE(settleRequests(oRun));
    EXPECT_EQ(requestsOfType(oRun.requests().mid(nBefore), "454"), QList<QByteArray>());

    // The unit tells this sounder's states: the button offers to stop, and stops.
    oRun.oSimulator.sendGuiConf();
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return buttonState(poWindow, kLog) == QLatin1String("Logging/on/enabled"); }));
    button(poWindow, kLog)->click();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return buttonState(poWindow, kLog) == QLatin1String("Not Logging/off/enabled"); }));
    EXPECT_EQ(requestsOfType(oRun.requests().mid(nBefore), "454"),
              QList<QByteArray>{"$VTDSX,450,Alpha,454,MX7105_40\n\r"});
}

// The parameter dialog opened while the unit did not ping; it started pinging at another
// station's request while the operator chose the file, and the file went to the pinging unit.
// Now the guard is asked again as the request goes.
TEST(SimulatorWindow, ParametersChosenWhileTheUnitStartedPingingAreNotLoaded)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    int nAsked = 0;
    oRun.oFixture.services().askFileName
        = [&](QWidget *, const QString &, const QString &, const QString &, bool) {
              ++nAsked;
              runOnUnit(oRun, QStringLiteral("request 453 MX7100_41"));
              EXPECT_TRUE(vdsxtest::waitFor([&] {
                  return buttonState(oRun.poWindow, kPing) == QLatin1String("Pinging/on/enabled");
              })) << oRun.relays();
              return QStringLiteral("/pu/b.xml");
          };
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    ASSERT_TRUE(oRun.clickStart());
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kPing) == QLatin1String("Not Pinging/off/enabled");
    })) << oRun.relays();
    oRun.oFixture.lstBoxes.clear();
    poWindow->onActionPULoad();
    ASSERT_TRUE(settleRequests(oRun));
    SCOPED_TRACE(oRun.relays());
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(requestsOfType(oRun.requests(), "1473"), QList<QByteArray>());
    EXPECT_EQ(oRun.oFixture.lstBoxes,
              QStringList{QStringLiteral("Load PU Parameters|Cannot load new PU configuration "
                                         "while pinging.\nPlease turn off pinging and try again")});
}

// The unit's sounder list answers a rescan and names no sounder in use: the link took the
// list's first as the one requests go to, and the next press went to the other sounder while
// the box still showed the started one.
TEST(SimulatorWindow, RescanKeepsRequestsWithTheSounderInUse)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    CMainWindow *poWindow = oRun.poWindow;
    ASSERT_TRUE(oRun.sendSetup()) << oRun.relays();
    ASSERT_TRUE(oRun.clickStart());
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return buttonState(poWindow, kPing) == QLatin1String("Not Pinging/off/enabled");
    })) << oRun.relays();
    const int nLists = oRun.lstRelays.filter(QRegularExpression(QStringLiteral("^450:"))).size();
    ASSERT_TRUE(settleRequests(oRun));
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.lstRelays.filter(QRegularExpression(QStringLiteral("^450:"))).size() > nLists;
    })) << oRun.relays();
    SCOPED_TRACE(oRun.relays());
    EXPECT_EQ(comboText(poWindow, kSounders), QStringLiteral("#MX7100C_40,*MX7100_41"));
    const int nBefore = oRun.requests().size();
    button(poWindow, kPing)->click();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return buttonState(poWindow, kPing) == QLatin1String("Pinging/on/enabled"); }));
    EXPECT_EQ(requestsOfType(oRun.requests().mid(nBefore), "453"),
              QList<QByteArray>{"$VTDSX,450,Alpha,453,MX7100_41\n\r"});
}
