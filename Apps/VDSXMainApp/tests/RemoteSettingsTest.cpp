// A remote start: the vessel and the operating mode settled against the edge connector's
// settings file, the remote operator's vessel list, and the wait for a settings file that is
// not there yet.

#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"

#include "NimbaraConnector/DSXProxy.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include <QAction>
#include <QComboBox>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

namespace {

const QString kReadError = QStringLiteral(
    "Read error|Failed to read Remote Connector config-file. Remote feature is now disabled.");
const QString kNoVessels = QStringLiteral("Remote Vessels|No remote vessels found in config file");

void writeEdgeSettings(const char *pszJson) { ASSERT_TRUE(vdsxtest::writeEdgeSettings(pszJson)); }

// Through QSettings, whose in-process cache would not notice a file rewritten behind it.
void setGuiIniVessels(const QVariant &vVessels)
{
    QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
    oIni.remove(QStringLiteral("REMOTESETTINGS"));
    if (vVessels.isValid())
        oIni.setValue(QStringLiteral("REMOTESETTINGS/Vessel_ID"), vVessels);
}

QString guiIniVessels()
{
    const QVariant vValue
        = platform::getGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID"));
    return vValue.userType() == QMetaType::QStringList
               ? vValue.toStringList().join(QLatin1Char(','))
               : vValue.toString();
}

QStringList boxesOf(const CMainWindowFixture &oFixture)
{
    QStringList lstBoxes;
    for (const QString &strBox : oFixture.lstBoxes)
        if (strBox.startsWith(QLatin1String("Read error|"))
            || strBox.startsWith(QLatin1String("Remote Vessels|")))
            lstBoxes << strBox;
    return lstBoxes;
}

QStringList writersOf(const CMainWindow &oWindow)
{
    return oWindow.shellCalls().filter(QStringLiteral("writeEdgeConnector"));
}

QAction *comboAction(const CMainWindow &oWindow)
{
    QToolBar *poBar = oWindow.mainToolBar();
    for (QAction *poAction : poBar->actions())
        if (oWindow.vesselCombo() && poBar->widgetForAction(poAction) == oWindow.vesselCombo())
            return poAction;
    return nullptr;
}

QStringList comboItems(const CMainWindow &oWindow)
{
    QStringList lstItems;
    if (QComboBox *poCombo = oWindow.vesselCombo())
        for (int i = 0; i < poCombo->count(); ++i)
            lstItems << poCombo->itemText(i);
    return lstItems;
}

enum class EAction { None, Visible, Hidden };

const char *const kFlipped = R"({"MQTT":{"FlipPublishSubscribe":true}})";
const char *const kNotFlipped = R"({"MQTT":{"FlipPublishSubscribe":false}})";

} // namespace

// One slice of the start-up table: each row builds a window, so the table runs in slices
// that each stay short on a loaded machine.
void runStartUpRows(int nFirstRow, int nLastRow)
{
    const QStringList lstBoth{QStringLiteral("writeEdgeConnectorLogSettings"),
                              QStringLiteral("writeEdgeConnectorMqttSettings")};
    const QStringList lstMqtt{QStringLiteral("writeEdgeConnectorMqttSettings")};
    const struct SRow {
        const char *pszName;
        int nStartMode;          // 1 remote operator, 2 vessel remote
        const char *pszSettings; // null: no file
        QVariant vGuiIniVessels; // invalid: no key
        int nPausesBefore;
        bool bWithConnector;
        // Expected:
        int nMode;
        QString strVessel;
        QStringList lstBoxes;
        QStringList lstCombo;
        EAction eAction;
        bool bStatusFollowed;
        QString strGuiIniVessels;
        QStringList lstWriters;
        int nPausesAfter;
    } aRows[] = {
        {"no settings file",
         1,
         nullptr,
         QVariant(),
         0,
         true,
         0,
         "default",
         {kReadError},
         {},
         EAction::Visible,
         false,
         "",
         {},
         CMainWindow::kMaxEdgeSettingsPauses},
        {"no settings file, waits used up by an earlier start",
         1,
         nullptr,
         QVariant(),
         CMainWindow::kMaxEdgeSettingsPauses,
         true,
         0,
         "default",
         {kReadError},
         {},
         EAction::Visible,
         false,
         "",
         {},
         CMainWindow::kMaxEdgeSettingsPauses},
        {"vessel remote, no settings file",
         2,
         nullptr,
         QVariant(),
         0,
         true,
         0,
         "default",
         {kReadError},
         {},
         EAction::None,
         false,
         "",
         {},
         CMainWindow::kMaxEdgeSettingsPauses},
        {"flip stored as a string",
         1,
         R"({"MQTT":{"FlipPublishSubscribe":"true"}})",
         "a,b",
         0,
         true,
         0,
         "default",
         {kReadError},
         {},
         EAction::Visible,
         false,
         "a,b",
         {},
         0},
        {"no MQTT section",
         2,
         R"({"Serilog":{"Using":["x"]}})",
         "a",
         0,
         true,
         0,
         "default",
         {kReadError},
         {},
         EAction::None,
         false,
         "a",
         {},
         0},
        {"not JSON",
         1,
         "MQTT=true",
         QVariant(),
         0,
         true,
         0,
         "default",
         {kReadError},
         {},
         EAction::Visible,
         false,
         "",
         {},
         0},
        {"two vessels",
         1,
         kFlipped,
         "a,b",
         0,
         true,
         1,
         "a",
         {},
         {"a", "b"},
         EAction::Visible,
         true,
         "a,b",
         lstBoth,
         0},
        {"two vessels typed into gui.ini unquoted",
         1,
         kFlipped,
         QStringList{"a", "b"},
         0,
         true,
         1,
         "a",
         {},
         {"a", "b"},
         EAction::Visible,
         true,
         "a,b",
         lstBoth,
         0},
        {"one vessel",
         1,
         kFlipped,
         "a",
         0,
         true,
         1,
         "a",
         {},
         {"a"},
         EAction::Hidden,
         true,
         "a",
         lstBoth,
         0},
        {"empty vessel list",
         1,
         kFlipped,
         "",
         0,
         true,
         1,
         "default",
         {kNoVessels},
         {},
         EAction::Hidden,
         true,
         "",
         lstBoth,
         0},
        {"no vessel list",
         1,
         kFlipped,
         QVariant(),
         0,
         true,
         1,
         "default",
         {kNoVessels},
         {},
         EAction::Hidden,
         true,
         "",
         lstBoth,
         0},
        {"vessel list starting with a comma",
         1,
         kFlipped,
         ",a",
         0,
         true,
         1,
         "default",
         {kNoVessels},
         {},
         EAction::Hidden,
         true,
         ",a",
         lstBoth,
         0},
        {"proxy without a connector",
         1,
         kFlipped,
         "a,b",
         0,
         false,
         1,
         "a",
         {},
         {"a", "b"},
         EAction::Visible,
         true,
         "a,b",
         lstBoth,
         0},
        {"vessel topic replaces the list, remote operator",
         1,
         R"({"MQTT":{"FlipPublishSubscribe":true,"VesselTopicId":"c,d,e"}})",
         "a",
         0,
         true,
         1,
         "c",
         {},
         {"c", "d", "e"},
         EAction::Visible,
         true,
         "c,d,e",
         lstBoth,
         0},
        {"remote operator, not flipped",
         1,
         R"({"MQTT":{"FlipPublishSubscribe":false,"VesselTopicId":"ship1"}})",
         "a",
         0,
         true,
         1,
         "ship1",
         {},
         {},
         EAction::Visible,
         false,
         "ship1",
         lstBoth,
         0},
        {"vessel remote, flipped",
         2,
         R"({"MQTT":{"FlipPublishSubscribe":true,"VesselTopicId":"ship1"}})",
         "a",
         0,
         true,
         2,
         "default",
         {},
         {},
         EAction::None,
         false,
         "ship1",
         lstBoth,
         0},
        {"vessel remote, not flipped, vessel topic",
         2,
         R"({"MQTT":{"FlipPublishSubscribe":false,"VesselTopicId":"ship1"}})",
         "a",
         0,
         true,
         2,
         "ship1",
         {},
         {},
         EAction::None,
         false,
         "ship1",
         lstBoth,
         0},
        {"vessel remote, not flipped, no vessel topic",
         2,
         kNotFlipped,
         "old",
         0,
         true,
         2,
         "old",
         {},
         {},
         EAction::None,
         false,
         "old",
         lstBoth,
         0},
        {"vessel remote, not flipped, nothing anywhere",
         2,
         kNotFlipped,
         QVariant(),
         0,
         true,
         2,
         "default",
         {},
         {},
         EAction::None,
         false,
         "",
         lstBoth,
         0},
        {"log settings present",
         2,
         R"({"MQTT":{"FlipPublishSubscribe":false},"Serilog":{"Using":["Console"]}})",
         "v",
         0,
         true,
         2,
         "v",
         {},
         {},
         EAction::None,
         false,
         "v",
         lstMqtt,
         0},
    };
    CDSXProxy *poProxy = CDSXProxy::instance(1);
    const std::shared_ptr<CNimbaraConnector> pConnector = std::make_shared<CNimbaraConnector>();
    for (int nRow = nFirstRow; nRow <= nLastRow && nRow < int(std::size(aRows)); ++nRow) {
        const SRow &oRow = aRows[nRow];
        SCOPED_TRACE(oRow.pszName);
        writeEdgeSettings(oRow.pszSettings);
        setGuiIniVessels(oRow.vGuiIniVessels);
        vdsxtest::CScopedVesselRemote oVesselRemote(oRow.nStartMode == 2);
        pConnector->setCurrentVessel(QStringLiteral("default"));
        poProxy->setNimbaraConnectorInstance(oRow.bWithConnector ? pConnector : nullptr);
        CMainWindow::setEdgeSettingsPauses(oRow.nPausesBefore);

        CMainWindowFixture oFixture;
        // The rows settle against the file as it is: a conflict the start asks about is
        // answered No (a Yes rewrites the file first).
        const bool bFlipped = QByteArray(oRow.pszSettings ? oRow.pszSettings : "")
                                  .contains("\"FlipPublishSubscribe\":true");
        if ((oRow.nStartMode == 1 && !bFlipped) || (oRow.nStartMode == 2 && bFlipped))
            oFixture.lstAnswers.push_back({QMessageBox::No});
        int nLinkMode = -1;
        const auto fnMakeLink = oFixture.services().makeRuntimeLink;
        oFixture.services().makeRuntimeLink = [&nLinkMode, fnMakeLink](int nMode) {
            nLinkMode = nMode;
            return fnMakeLink(nMode);
        };
        CMainWindow *poWindow = oFixture.build(
            oRow.nStartMode == 1 ? QStringList{QStringLiteral("-remote")} : QStringList());

        EXPECT_EQ(poWindow->mode(), oRow.nMode);
        EXPECT_EQ(nLinkMode, oRow.nMode);
        EXPECT_EQ(poWindow->vessel(), oRow.strVessel);
        EXPECT_TRUE(
            oFixture.runtimeNotes().contains(QStringLiteral("setCurrentVessel ") + oRow.strVessel))
            << qPrintable(oFixture.runtimeNotes().join(QLatin1Char('|')));
        EXPECT_EQ(boxesOf(oFixture), oRow.lstBoxes);
        EXPECT_EQ(comboItems(*poWindow), oRow.lstCombo);
        QAction *poAction = comboAction(*poWindow);
        EXPECT_EQ(poAction != nullptr, oRow.eAction != EAction::None);
        if (poAction) {
            EXPECT_EQ(poAction->isVisible(), oRow.eAction == EAction::Visible);
        }
        EXPECT_EQ(poWindow->hasRemoteVessels(), oRow.bStatusFollowed);
        EXPECT_EQ(guiIniVessels(), oRow.strGuiIniVessels);
        EXPECT_EQ(writersOf(*poWindow), oRow.lstWriters);
        // The writers completed the real settings file: the logging block only where it was
        // missing, the retained topics every time.
        if (!oRow.lstWriters.isEmpty()) {
            const bool bLogWritten
                = oRow.lstWriters.contains(QStringLiteral("writeEdgeConnectorLogSettings"));
            EXPECT_EQ(CNimbaraConnector::getJsonSetting(QStringLiteral("Serilog"),
                                                        QStringLiteral("Enrich"))
                          .isValid(),
                      bLogWritten);
            EXPECT_EQ(CNimbaraConnector::getJsonSetting(QStringLiteral("Serilog"),
                                                        QStringLiteral("Using"))
                          .toStringList(),
                      bLogWritten ? QStringList() : QStringList{QStringLiteral("Console")});
            EXPECT_EQ(CNimbaraConnector::getJsonSetting(QStringLiteral("MQTT"),
                                                        QStringLiteral("RetainedSubTopics"))
                          .toStringList(),
                      (QStringList{QStringLiteral("/DSXBinary/GuiConfig"),
                                   QStringLiteral("/DSXBinary/PU_Full")}));
        }
        EXPECT_EQ(CMainWindow::edgeSettingsPauses(), oRow.nPausesAfter);
        // The connector files under the first vessel when the list gave one.
        EXPECT_EQ(pConnector->currentVessel(), oRow.bWithConnector && !oRow.lstCombo.isEmpty()
                                                   ? oRow.strVessel
                                                   : QStringLiteral("default"));

        // The proxy's status reaches the window, queued, only where the vessel list is
        // followed.
        // (The service watch found the connector service stopped, which the remote button says.)
        poWindow->setRemoteServiceRunning(false);
        Q_EMIT poProxy->edgeConnectorStatus(QStringLiteral("Connected"), 2);
        QCoreApplication::sendPostedEvents();
        const QString strNoService = QStringLiteral("VT Remote Connector service is not running");
        const auto lstButtons = poWindow->findChildren<QToolButton *>();
        EXPECT_EQ(
            std::any_of(lstButtons.cbegin(), lstButtons.cend(),
                        [&](QToolButton *poButton) { return poButton->toolTip() == strNoService; }),
            oRow.bStatusFollowed);
    }
    poProxy->setNimbaraConnectorInstance(std::make_shared<CNimbaraConnector>());
    writeEdgeSettings(nullptr);
    setGuiIniVessels(QVariant());
}

TEST(RemoteSettings, StartUpTableMissingSettingsFile) { runStartUpRows(0, 2); }

TEST(RemoteSettings, StartUpTableUnreadableSettings) { runStartUpRows(3, 5); }

TEST(RemoteSettings, StartUpTableRemoteOperatorVesselLists) { runStartUpRows(6, 9); }

TEST(RemoteSettings, StartUpTableMissingListsAndVesselTopic) { runStartUpRows(10, 14); }

// To the end of the table, so that a row added there is run too.
TEST(RemoteSettings, StartUpTableVesselRemote)
{
    runStartUpRows(15, std::numeric_limits<int>::max());
}

// Choosing another vessel in the list reaches the window's vessel selection.
TEST(RemoteSettings, ChoosingAnotherVesselReachesTheSelection)
{
    writeEdgeSettings(kFlipped);
    setGuiIniVessels(QStringLiteral("a,b"));
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    ASSERT_NE(poWindow->vesselCombo(), nullptr);
    EXPECT_TRUE(oFixture.runtimeNotes().filter(QStringLiteral("setCurrentVessel b")).isEmpty());
    poWindow->vesselCombo()->setCurrentIndex(1);
    EXPECT_EQ(oFixture.runtimeNotes().filter(QStringLiteral("setCurrentVessel b")),
              QStringList{QStringLiteral("setCurrentVessel b")});
    writeEdgeSettings(nullptr);
    setGuiIniVessels(QVariant());
}

// The settings file appears while the start waits for it: the wait sees it only because
// events still run between its looks.
TEST(RemoteSettings, WaitKeepsTheEventLoopRunning)
{
    writeEdgeSettings(nullptr);
    setGuiIniVessels(QStringLiteral("a,b"));
    CMainWindow::setEdgeSettingsPauses(0);
    int nPausesAtWrite = -1;
    // Re-armed until the wait has paused once: anything that runs events before the wait
    // cannot write the file early.
    std::function<void()> fnWriteWhenWaiting;
    QObject oContext;
    fnWriteWhenWaiting = [&] {
        if (CMainWindow::edgeSettingsPauses() == 0) {
            QTimer::singleShot(0, &oContext, fnWriteWhenWaiting);
            return;
        }
        nPausesAtWrite = CMainWindow::edgeSettingsPauses();
        writeEdgeSettings(kFlipped);
    };
    QTimer::singleShot(0, &oContext, fnWriteWhenWaiting);

    CMainWindowFixture oFixture;
    oFixture.services().nEdgeSettingsPauseMs = 20;
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});

    EXPECT_GE(nPausesAtWrite, 1);
    EXPECT_LT(nPausesAtWrite, CMainWindow::kMaxEdgeSettingsPauses);
    // The wait ended at its next look, not at its bound.
    EXPECT_EQ(CMainWindow::edgeSettingsPauses(), nPausesAtWrite + 1);
    EXPECT_EQ(poWindow->mode(), 1);
    EXPECT_EQ(poWindow->vessel(), QStringLiteral("a"));
    EXPECT_EQ(boxesOf(oFixture), QStringList());
    writeEdgeSettings(nullptr);
    setGuiIniVessels(QVariant());
}
