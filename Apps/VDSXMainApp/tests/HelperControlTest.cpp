// The helper processes at construction by operating mode and options, the edge connector's
// settings switched between remote operation and vessel mode, and the Halcom restart.

#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"
#include "ScopedSetting.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "Platform/SafeSave.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalBlocker>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

// The store the window loads its settings from, and the registry key of the mode.
class CScopedStartSettings
{
public:
    // The guards are members, so they last as long as this object. The test declares it before the
    // fixture, and C++ destroys locals in reverse order, so the settings stay in place for the
    // whole life of the window.
    CScopedStartSettings(bool bVesselRemote, bool bUseWatchDog, bool bCrossNew)
        : m_oVesselRemote(bVesselRemote),
          m_oUseWatchDog(QStringLiteral("Application/UseWatchDog"), bUseWatchDog),
          m_oCrossNew(QStringLiteral("Application/CrossNew"), bCrossNew)
    {}

private:
    const vdsxtest::CScopedVesselRemote m_oVesselRemote;
    const vdsxtest::CScopedSetting m_oUseWatchDog;
    const vdsxtest::CScopedSetting m_oCrossNew;
};

// The fields down to lstFailing set the scene, and bKills, lstStarts and lstBoxes are what the
// start must produce. Rows are filled by position, so a new field has to go in at the same place
// in every row.
struct SStartRow {
    const char *pszName;
    QStringList lstArgs;
    bool bVesselRemote;
    bool bUseWatchDog;
    bool bWatchDogRunning;
    bool bCrossNew;
    const char *pszPuHome;  // null: unset
    bool bControllerBeside; // "../../Tavrix/bin/Tavrix.exe" exists
    // Helper names for which the replaced starter answers -1, which the window must take as a
    // failed start.
    QStringList lstFailing;
    bool bKills;
    // Compared as a whole list, so the order of the starts counts as well as their number.
    QStringList lstStarts; // "helper|working folder"
    QStringList lstBoxes;
};

// Builds the "title|text" form in which the fixture's recorded boxes are compared, for example
// "Failed to start application|The Watchdog process failed to start".
QString failureBox(const char *pszText)
{
    return QStringLiteral("Failed to start application|") + QLatin1String(pszText);
}

} // namespace

TEST(HelperControl, InitSubSystemsByModeRestartWatchdogAndPanels)
{
    // Nothing follows the bar because this helper is started with an empty working folder: the
    // recorder joins "Watchdog.exe", "|" and "".
    const QString strWatchdog = QStringLiteral("Watchdog.exe|");
    const QString strMx = QStringLiteral("MxInterface.exe|");
    // The rows vary the plain vessel start. Without PUDSXHOME the controller's folder becomes
    // "/bin", the empty value with "/bin" after it. The -norestart and -remote rows have the new
    // panels switched on and still expect only the watchdog and nothing ended, so those options
    // win over the panel setting.
    const SStartRow aRows[] = {
        {"vessel",
         {},
         false,
         true,
         false,
         false,
         "/opt/pu",
         false,
         {},
         true,
         {strWatchdog, strMx, QStringLiteral("Tavrix.exe|/opt/pu/bin")},
         {}},
        {"vessel, controller beside ours",
         {},
         false,
         true,
         false,
         false,
         "/opt/pu",
         true,
         {},
         true,
         {strWatchdog, strMx, QStringLiteral("Tavrix.exe|../../Tavrix/bin")},
         {}},
        {"vessel, no PUDSXHOME",
         {},
         false,
         true,
         false,
         false,
         nullptr,
         false,
         {},
         true,
         {strWatchdog, strMx, QStringLiteral("Tavrix.exe|/bin")},
         {}},
        {"vessel, new panels",
         {},
         false,
         true,
         false,
         true,
         "/p",
         false,
         {},
         true,
         {strWatchdog, strMx, QStringLiteral("Tavrix.exe|/p/bin"),
          QStringLiteral("DSXWeb.exe|../DSXWeb")},
         {}},
        {"vessel, watchdog off",
         {},
         false,
         false,
         false,
         false,
         "/p",
         false,
         {},
         true,
         {strMx, QStringLiteral("Tavrix.exe|/p/bin")},
         {}},
        {"vessel, watchdog running",
         {},
         false,
         true,
         true,
         false,
         "/p",
         false,
         {},
         true,
         {strMx, QStringLiteral("Tavrix.exe|/p/bin")},
         {}},
        {"vessel, -norestart",
         {QStringLiteral("-norestart")},
         false,
         true,
         false,
         true,
         "/p",
         false,
         {},
         false,
         {strWatchdog},
         {}},
        {"remote operator",
         {QStringLiteral("-remote")},
         false,
         true,
         false,
         true,
         "/p",
         false,
         {},
         false,
         {strWatchdog},
         {}},
        {"vessel remote",
         {},
         true,
         true,
         false,
         false,
         "/p",
         false,
         {},
         true,
         {strWatchdog, strMx, QStringLiteral("Tavrix.exe|/p/bin")},
         {}},
        {"every start fails, the next still follows",
         {},
         false,
         true,
         false,
         true,
         "/p",
         false,
         {QStringLiteral("Watchdog.exe"), QStringLiteral("MxInterface.exe"),
          QStringLiteral("Tavrix.exe"), QStringLiteral("DSXWeb.exe")},
         true,
         {strWatchdog, strMx, QStringLiteral("Tavrix.exe|/p/bin"),
          QStringLiteral("DSXWeb.exe|../DSXWeb")},
         {failureBox("The Watchdog process failed to start"),
          failureBox("The MxExecGUI process failed to start"),
          failureBox("The Tavrix process failed to start"),
          failureBox("The DSXWeb process failed to start")}},
    };
    // A folder two levels down, so that "../../Tavrix/bin" can be made beside it.
    const QString strRoot = vdsxtest::sandboxDir() + QStringLiteral("/helperstart");
    const QString strWork = strRoot + QStringLiteral("/a/b");
    ASSERT_TRUE(QDir().mkpath(strWork));
    // The current folder belongs to the whole process, so each row goes back to this one as soon
    // as its window is built.
    const QString strSaved = QDir::currentPath();
    for (const SStartRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // The rows share this folder. Without the removal, the controller made for the second row
        // would still be there for the third, which expects "Tavrix.exe|/bin".
        QDir(strRoot + QStringLiteral("/Tavrix")).removeRecursively();
        if (oRow.bControllerBeside) {
            ASSERT_TRUE(QDir().mkpath(strRoot + QStringLiteral("/Tavrix/bin")));
            // One byte is enough: the start is only recorded, so the file has to exist but is not
            // run.
            vdsxtest::writeBytes(strRoot + QStringLiteral("/Tavrix/bin/Tavrix.exe"), "x");
        }
        // Has to come before build(), because "../../Tavrix/bin" is looked up from the current
        // folder while the window is constructed.
        ASSERT_TRUE(QDir::setCurrent(strWork));
        const vdsxtest::CScopedEnv oPuHome("PUDSXHOME", QString::fromLatin1(oRow.pszPuHome));
        // A null pointer gives a null string, so the guard above can be made for every row. The
        // variable is then removed outright, since the row is about an unset variable and not one
        // that is merely empty.
        if (!oRow.pszPuHome)
            qunsetenv("PUDSXHOME");
        const CScopedStartSettings oSettings(oRow.bVesselRemote, oRow.bUseWatchDog, oRow.bCrossNew);
        const vdsxtest::CScopedEdgeSettings oEdge;
        CMainWindowFixture oFixture;
        QStringList lstStarts;
        // Replaced before build(), since the starts happen during construction. The start is noted
        // before the answer is chosen, so a failing helper also appears in lstStarts. The answer
        // is a process id: -1 stands for failure, and 77 is just a positive number.
        oFixture.services().startHelper
            = [&](const QString &strHelper, const QStringList &lstArgs, const QString &strDir) {
                  EXPECT_TRUE(lstArgs.isEmpty()) << strHelper.toStdString();
                  lstStarts << strHelper + QLatin1Char('|') + strDir;
                  return oRow.lstFailing.contains(strHelper) ? qint64(-1) : qint64(77);
              };
        // Must be in place before build() too; the row with a running watchdog then expects no
        // second one to be started.
        if (oRow.bWatchDogRunning)
            oFixture.lstRunning << QStringLiteral("Watchdog.exe");
        oFixture.build(oRow.lstArgs);
        ASSERT_TRUE(QDir::setCurrent(strSaved));
        // Either the complete list in its own order or nothing at all; ending only some of the
        // helpers fails the row.
        EXPECT_EQ(oFixture.lstKilled,
                  oRow.bKills ? CMainWindow::staleHelperNames() : QStringList());
        EXPECT_EQ(lstStarts, oRow.lstStarts);
        // Other boxes shown during construction are left out, so a row has to list only the failed
        // starts.
        QStringList lstFailureBoxes;
        for (const QString &strBox : qAsConst(oFixture.lstBoxes))
            if (strBox.startsWith(QLatin1String("Failed to start application|")))
                lstFailureBoxes << strBox;
        EXPECT_EQ(lstFailureBoxes, oRow.lstBoxes);
    }
    ASSERT_TRUE(QDir::setCurrent(strSaved));
    // The rows compare the ended helpers with staleHelperNames() itself and so would not notice a
    // change to that list. These fixed values pin its length and both ends; adding or removing a
    // name means changing the number here.
    EXPECT_EQ(CMainWindow::staleHelperNames().size(), 16);
    EXPECT_EQ(CMainWindow::staleHelperNames().first(), QStringLiteral("geserver.exe"));
    EXPECT_EQ(CMainWindow::staleHelperNames().last(), QStringLiteral("html_server.exe"));
}

namespace {

// The fields down to bOk are the input, the rest the outcome. A null pszMqtt selects the branch
// that expects an untouched file and no dialog, so pszMqtt, bSettingChanged and strShownText have
// to agree within a row.
struct SEdgeRow {
    const char *pszName;
    const char *pszJson; // null: no file
    // Passed to setEdgeConnectorMode(). 1 is remote operation and must leave FlipPublishSubscribe
    // true and VesselRemote false; 2 is vessel mode and must leave them the other way round.
    int nKind;
    bool bOk;            // the operator's answer to the name dialog
    const char *pszMqtt; // expected "MQTT" object afterwards, compact; null: file unchanged
    bool bSettingChanged;
    QString strShownText; // the dialog's initial text; null: no dialog
};

// A file that cannot be opened reads as empty, so the row without a file compares empty with
// empty.
QByteArray readAll(const QString &strFile)
{
    QFile oFile(strFile);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
}

} // namespace

TEST(HelperControl, EdgeConnectorModeRewritesOnlyAUsableFile)
{
    // Cancel drops only the typed name: the direction and the mode setting are still switched.
    // With no earlier name the key is then written as null, while an earlier "Old" stays.
    const SEdgeRow aRows[] = {
        {"missing", nullptr, 2, true, nullptr, false, QString()},
        {"not JSON", "{not json", 2, true, nullptr, false, QString()},
        {"array", "[1,2]", 1, true, nullptr, false, QString()},
        {"no MQTT", R"({"Logging":{}})", 2, true, nullptr, false, QString()},
        {"MQTT not an object", R"({"MQTT":3})", 2, true, nullptr, false, QString()},
        {"no VesselTopicId, OK", R"({"MQTT":{"FlipPublishSubscribe":true},"Other":1})", 2, true,
         R"({"FlipPublishSubscribe":false,"VesselTopicId":"Typed"})", true, QStringLiteral("")},
        {"no VesselTopicId, Cancel", R"({"MQTT":{"FlipPublishSubscribe":true}})", 2, false,
         R"({"FlipPublishSubscribe":false,"VesselTopicId":null})", true, QStringLiteral("")},
        {"remote operation, OK", R"({"MQTT":{"VesselTopicId":"Old"}})", 1, true,
         R"({"FlipPublishSubscribe":true,"VesselTopicId":"Typed"})", true, QStringLiteral("Old")},
        {"remote operation, Cancel", R"({"MQTT":{"VesselTopicId":"Old"}})", 1, false,
         R"({"FlipPublishSubscribe":true,"VesselTopicId":"Old"})", true, QStringLiteral("Old")},
    };
    for (const SEdgeRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        const vdsxtest::CScopedEdgeSettings oEdge(oRow.pszJson);
        ASSERT_TRUE(oEdge.written());
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        // Neither value the row expects: a change shows.
        const bool bBefore = oRow.nKind == 1;
        // For kind 1 the setting starts true and must end false, for kind 2 the reverse. It is set
        // only after the window is built.
        const vdsxtest::CScopedVesselRemote oVesselRemote(bBefore);
        QSettings oRegistry(QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("V-DSX MainApp"));
        QStringList lstDialogs;
        const QString strFile = CNimbaraConnector::settingsFilePath();
        // Read after the window is built, so that only what the switch itself does to the file
        // counts as a change.
        const QByteArray baBefore = readAll(strFile);
        // The window's box runner is the fixture's, fixed at construction: answer the name
        // dialog from inside it.
        oFixture.lstAnswers.push_back({oRow.bOk ? int(QDialog::Accepted) : int(QDialog::Rejected)});
        oFixture.fnInsideBox = [&] {
            for (QInputDialog *poDialog : poWindow->findChildren<QInputDialog *>()) {
                // The text is noted before "Typed" replaces it below; the other way round the
                // initial text would be lost.
                lstDialogs << poDialog->windowTitle() + QLatin1Char('|') + poDialog->labelText()
                                  + QLatin1Char('|') + poDialog->textValue();
                // Typed in the Cancel rows as well, so that their expected values show that a
                // cancelled text is not taken over.
                poDialog->setTextValue(QStringLiteral("Typed"));
            }
        };
        poWindow->setEdgeConnectorMode(oRow.nKind);
        // Brings in changes made to the store through other settings objects before the value is
        // read below.
        oRegistry.sync();
        if (!oRow.pszMqtt) {
            // Compares raw bytes and not parsed JSON, so even a mere reformatting of an unusable
            // file fails the row.
            EXPECT_EQ(readAll(strFile), baBefore);
            EXPECT_TRUE(lstDialogs.isEmpty());
            // No dialog was expected, so the answer queued for it is still waiting and is taken
            // back.
            oFixture.lstAnswers.clear();
            oFixture.fnInsideBox = nullptr;
        } else {
            // Parsing and printing compactly makes the comparison independent of indentation.
            // QJsonObject sorts its keys, so FlipPublishSubscribe comes before VesselTopicId
            // whatever their order in the file, and pszMqtt has to be written that way.
            const QJsonObject oRoot = QJsonDocument::fromJson(readAll(strFile)).object();
            EXPECT_EQ(QJsonDocument(oRoot.value(QStringLiteral("MQTT")).toObject())
                          .toJson(QJsonDocument::Compact),
                      QByteArray(oRow.pszMqtt));
            const QString strTitle = oRow.nKind == 1
                                         ? QStringLiteral("Set remote vessels to use|Vessel(s)|")
                                         : QStringLiteral("Set Vessel name|Name|");
            // Exactly one dialog, for example "Set remote vessels to use|Vessel(s)|Old" for kind 1
            // with an earlier name.
            EXPECT_EQ(lstDialogs, QStringList(strTitle + oRow.strShownText));
            // Keys outside "MQTT" must survive the rewrite.
            if (QByteArray(oRow.pszJson).contains("Other")) {
                EXPECT_EQ(oRoot.value(QStringLiteral("Other")).toInt(), 1);
            }
        }
        EXPECT_EQ(oRegistry.value(QStringLiteral("Application/VesselRemote")).toBool(),
                  oRow.bSettingChanged ? oRow.nKind == 2 : bBefore);
    }
}

// On a full disk a new settings file that is larger than the old one cannot be written; the
// old one keeps its bytes (a truncating write would have lost them), the mode setting stays
// with it, and the file not saved is told. A file under 16 KiB sits in the toolkit's buffer
// until the last flush, which is where the full disk shows.
TEST(HelperControl, EdgeConnectorModeOnAFullDiskKeepsFileAndSetting)
{
    // One window serves all the runs. It is built before ProgramData is pointed at the small disk,
    // so its own start does not depend on that disk.
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const vdsxtest::CScopedEnv oProgramData("ProgramData", oDisk.path());
    // Asked for only after ProgramData has changed, so that the path lies on the small disk.
    const QString strFile = CNimbaraConnector::settingsFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strFile).absolutePath()));
    const vdsxtest::CScopedVesselRemote oVesselRemote(false);
    const struct {
        const char *pszName;
        // 1500 keys make about 17 KB here and about 32 KB once indented; 300 make about 3 KB and 6
        // KB. The two sizes therefore fall on either side of the 16 KiB buffer.
        int nKeys; // many small keys: the indented file the switch writes is much larger
    } kSizes[] = {{"over 16 KiB", 1500}, {"under 16 KiB", 300}};
    for (const auto &oSize : kSizes) {
        QByteArray baJson(R"({"MQTT":{"FlipPublishSubscribe":true,"VesselTopicId":"A"},"Pad":{)");
        for (int i = 0; i < oSize.nKeys; ++i)
            baJson += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
        baJson += "}}";
        // With no free page nothing new fits. With one, a write can begin but not finish: where a
        // page is 4 KiB, even the smaller indented file of about 6 KB needs more.
        for (const int nFree : {0, 1}) {
            SCOPED_TRACE(std::string(oSize.pszName) + ", free pages " + std::to_string(nFree));
            // The order matters: space is freed so that the old file can be written whole, and
            // only then is the disk filled again.
            oDisk.releaseFill();
            vdsxtest::writeBytes(strFile, baJson);
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
            oFixture.lstAnswers.push_back({int(QDialog::Accepted)});
            poWindow->setEdgeConnectorMode(2);
            // Read while the disk is still full, so that it shows what the switch left behind.
            const QByteArray baOnDisk = readAll(strFile);
            oDisk.releaseFill();
            // Compared inside EXPECT_TRUE so that a failure prints the size and not thousands of
            // bytes.
            EXPECT_TRUE(baOnDisk == baJson) << baOnDisk.size() << " bytes";
            EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strFile));
            QSettings oRegistry(QStringLiteral("Vantrel Zevozezi AS"),
                                QStringLiteral("V-DSX MainApp"));
            EXPECT_FALSE(oRegistry.value(QStringLiteral("Application/VesselRemote")).toBool());
        }
    }
}

// The entry and the pinging state decide the outcome: "#EM1" gives neither request nor box, "EM1"
// gives one request naming Halcom_EM1, and "EM1" while pinging gives only the box.
TEST(HelperControl, RestartHalcomBySounderEntryAndPinging)
{
    struct SRow {
        const char *pszName;
        QString strEntry;
        bool bPinging;
        QStringList lstRequests;
        QStringList lstBoxes;
    };
    const SRow aRows[] = {
        {"sounder not started", QStringLiteral("#EM1"), false, {}, {}},
        {"plain sounder",
         QStringLiteral("EM1"),
         false,
         {QStringLiteral("request 489 [Halcom_EM1]")},
         {}},
        {"while pinging",
         QStringLiteral("EM1"),
         true,
         {},
         {QStringLiteral("Restart Halcom|Cannot restart Halcom while pinging.\nPlease turn off "
                         "pinging and try again")}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
        ASSERT_NE(poCombo, nullptr);
        {
            // The entry is set up, not chosen by the operator: no sounder request follows.
            const QSignalBlocker oBlock(poCombo);
            poCombo->clear();
            poCombo->addItem(oRow.strEntry);
        }
        if (oRow.bPinging)
            poWindow->handleToggleReply(
                453, {QStringLiteral("OK"), QStringLiteral("4"), QStringLiteral("1")});
        // Checks the starting state first; if the reply above had not switched pinging on, the
        // last row would test nothing.
        ASSERT_EQ(poWindow->isPinging(), oRow.bPinging);
        oFixture.lstBoxes.clear();
        // The window may already have made calls while it was set up; mid(nBefore) below leaves
        // them out.
        const int nBefore = oFixture.runtimeCalls().size();
        poWindow->onRestartHalcom();
        // The request reaches the recorder some time after the call, so it is waited for. Where
        // none is expected there is nothing to wait for, and the pending events are run once so
        // that an unwanted request can show.
        if (!oRow.lstRequests.isEmpty())
            ASSERT_TRUE(
                vdsxtest::waitFor([&] { return oFixture.runtimeCalls().size() > nBefore; }));
        else
            QCoreApplication::processEvents();
        EXPECT_EQ(oFixture.runtimeCalls().mid(nBefore), oRow.lstRequests);
        EXPECT_EQ(oFixture.lstBoxes, oRow.lstBoxes);
    }
}
