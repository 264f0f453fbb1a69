// The relays that reach the viewer, the survey manager, the ping displays and the window's
// other parts: one row per id on a window with recording neighbours, the short form of each
// id, and the projection of the current survey on fixture folders.

#include "MainWindowFixture.h"
#include "RelayFakes.h"
#include "TestFiles.h"

#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "QtAppFramework/AppSetting.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "VTUtils/GetToken.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Goes from button to action because the tooltip is looked up on the tool button, while state()
// needs the visibility of the action behind it. widgetForAction() ties the two together. The
// result is null when no button has the tooltip, or when the button that has it does not belong to
// the main toolbar.
QAction *relayStartAction(CMainWindow *poWindow)
{
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == QLatin1String("Start Selected Echo Sounder"))
            for (QAction *poAction : poWindow->mainToolBar()->actions())
                if (poWindow->mainToolBar()->widgetForAction(poAction) == poButton)
                    return poAction;
    return nullptr;
}

// The group is looked up on each call and has to exist by then. ASSERT_NE in a void helper leaves
// only the helper, so a missing group records a failure and the caller goes on without the
// setting. The setting joins the group first and takes its value afterwards.
void addMapViewerSetting(int nId, const char *pszName, const QVariant &vValue)
{
    CSettingsGroup *poGroup = CSettingsManager::instance()->getGroup(CSettingsGroup::MapViewer);
    ASSERT_NE(poGroup, nullptr);
    auto *poSetting = new CAppSetting<CSettingsGroup>(nId, QString::fromLatin1(pszName), poGroup);
    poGroup->addSetting(poSetting);
    poSetting->setValue(vValue);
}

// A window on recording neighbours, after a sounder list of "a" (started), "10.0.0.5%b" and
// "c" (not started): active sounder
// "7100_12", "10.0.0.5%b" mapped for the vessel, the safety contour shown in red with a range
// of 250 cm, vessels "v1,v2" configured.
class CRelayWindow
{
public:
    // The ini values, the mapped host, the active sounder and the grid name are in place before
    // build(), so the window finds them from its first moment. The settings and message 450 follow
    // on the finished window, and forget() comes last so that none of this counts as an effect of
    // the message under test.
    explicit CRelayWindow(const QStringList &lstArgs = QStringList())
    {
        // The temporary QSettings writes the emptied file when it is destroyed at the end of the
        // statement, before the next line puts the vessels into the same file.
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat).clear();
        platform::setGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID"),
                                 QStringLiteral("v1,v2"));
        oFixture.poRuntime->lstMapped << QStringLiteral("10.0.0.5%b");
        oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
        oNeighbours.oViewer.strGrid = QStringLiteral("grid1");
        poWindow = oFixture.build(lstArgs);
        addMapViewerSetting(22, "SafetyCountorVisibility", true);
        addMapViewerSetting(23, "SafetyContourColor", QColor(Qt::red));
        // The range is in centimetres and the depth of message 31 in metres: 250 cm are 2.5 m, so
        // the row with depth 10.5 expects 10.5 + 2.5 = 12.5 at the viewer.
        EXPECT_TRUE(setTokens({{"RERUDAZ_SAFETY_CONTOUR_RANGE_MAX", 2, "250"}}));
        poWindow->onHandleMxMsg(450, QStringLiteral("a:10.0.0.5%b:c;10.0.0.5%b:c"));
        forget();
    }

    // What was recorded so far belongs to the start-up, not to the message under test.
    void forget()
    {
        // The ping manager is one object for the whole process. Once it is deleted, the next
        // instance() starts with an empty set-up, the "0_0/0/0" of kUnchanged, so nothing leaks
        // from an earlier window or step.
        CQtPingDisplayManager::deleteInstance();
        oNeighbours.oViewer.lstCalls.clear();
        oNeighbours.oTracks.lstCalls.clear();
        oNeighbours.lstSurveyCalls.clear();
        oFixture.lstBoxes.clear();
        // The window's list of shell calls is not cleared; its length is kept instead, and state()
        // shows only what was added after it.
        m_nShellsBefore = poWindow->shellCalls().size();
    }

    // Puts every watched effect into one line, so that a row fails not only when its own effect is
    // missing but also when a neighbour that should stay untouched was called. The fields are
    // "key=value" separated by single spaces, and changed() relies on that form.
    QString state() const
    {
        CQtPingDisplayManager *poPing = CQtPingDisplayManager::instance();
        QStringList lstCombo;
        auto *poCombo = poWindow->findChild<QComboBox *>(QStringLiteral("soundersComboCS"));
        for (int i = 0; poCombo && i < poCombo->count(); ++i)
            lstCombo << (i == poCombo->currentIndex() ? QStringLiteral("*") : QString())
                            + poCombo->itemText(i);
        QAction *poStart = relayStartAction(poWindow);
        const SPingDispSetup &oSetup = poPing->getInterface()->setup();
        return QStringLiteral("combo=%1 start=%2 host=%3 ping=%4_%5/%6/%7 viewer=%8 surveys=%9 "
                              "shells=%10 boxes=%11 palette=%12")
            .arg(lstCombo.join(QLatin1Char(',')))
            .arg(poStart && poStart->isVisible())
            .arg(poWindow->sounderHost())
            .arg(oSetup.nModel)
            .arg(oSetup.nSerial)
            .arg(oSetup.nNumHeads)
            .arg(oSetup.nRecvPort)
            .arg((oNeighbours.oViewer.lstCalls + oNeighbours.oTracks.lstCalls)
                     .join(QLatin1Char(',')))
            .arg(oNeighbours.lstSurveyCalls.join(QLatin1Char(',')))
            .arg(poWindow->shellCalls().mid(m_nShellsBefore).join(QLatin1Char(',')))
            .arg(oFixture.lstBoxes.join(QLatin1Char(',')))
            .arg(poWindow->paletteMode());
    }

    // Members are destroyed in reverse order of declaration, so this one has to stay above the
    // fixture.
    CRelayNeighbours oNeighbours; // outlives the window
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = nullptr;

private:
    int m_nShellsBefore = 0;
};

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readAllOf(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
}

// The state right after the constructor of CRelayWindow, and the text that changed() edits. Its
// keys and their order have to match the format in state(); a field added there has to be added
// here too.
const QString kUnchanged = QStringLiteral("combo=*a,#10.0.0.5%b,#c start=1 host= ping=0_0/0/0 "
                                          "viewer= surveys= shells= boxes= palette=0");

// Gives kUnchanged with the value of one field replaced: changed("palette", "1") turns "palette=0"
// at the end into "palette=1" and leaves the rest. The new value may contain spaces, since only
// the old one is searched for its end.
QString changed(const char *pszWhat, const QString &strValue)
{
    QString strState = kUnchanged;
    const QString strKey = QLatin1String(pszWhat) + QLatin1Char('=');
    // The space in front keeps a key from matching inside another word, and the + 1 steps over it.
    // "combo" stands first without a space, so indexOf gives -1 and the sum is 0, its true start.
    // The key has to be one that the string holds.
    const int nAt = strState.indexOf(QLatin1Char(' ') + strKey) + 1;
    // The search starts behind the "=", so an empty value ends at once: for "viewer= surveys=" the
    // space found is the one right after "viewer=". The last field has no space after it and runs
    // to the end of the string.
    int nEnd = strState.indexOf(QLatin1Char(' '), nAt + strKey.size());
    if (nEnd < 0)
        nEnd = strState.size();
    return strState.replace(nAt, nEnd - nAt, strKey + strValue);
}

} // namespace

namespace {

// strExpected is the whole line from state(), not just the part that changes.
struct SRelayRow {
    const char *pszName;
    int nId;
    const char *pszText;
    QString strExpected;
};

// Each row on a window of its own: the window's state after the one message. A window costs
// a fair share of a second on a busy machine, so the rows come in groups of a few.
void expectStates(const std::vector<SRelayRow> &vecRows)
{
    for (const SRelayRow &oRow : vecRows) {
        SCOPED_TRACE(oRow.pszName);
        // Built inside the loop, so the window and its recorders are gone before the next row
        // starts and no row depends on the order of the table.
        CRelayWindow oWindow;
        oWindow.poWindow->onHandleMxMsg(oRow.nId, QString::fromUtf8(oRow.pszText));
        // Compared as std::string so that a failure prints both lines as readable text.
        EXPECT_EQ(oWindow.state().toStdString(), oRow.strExpected.toStdString());
    }
}

} // namespace

TEST(RuntimeRelays, ViewerAndSelectionIdsReachTheirNeighbours)
{
    expectStates({
        {"31 safety contour", 31, "10.5", changed("viewer", "safety grid1 12.5 #ff0000 0")},
        {"33 survey opened", 33, "", changed("viewer", "add tracks grid1")},
        {"451 mapped sounder starts the displays", 451, "10.0.0.5%b;0;5000;5001;1:7;h:1:0;h2",
         "combo=a,*#10.0.0.5%b,#c start=0 host=10.0.0.5 ping=7100_12/2/5001 viewer= surveys= "
         "shells= boxes= palette=0"},
        {"451 not started sounder", 451, "c;0;5000;5001;7",
         "combo=a,#10.0.0.5%b,*#c start=1 host=127.0.0.1 ping=0_0/0/0 viewer= surveys= shells= "
         "boxes= palette=0"},
        {"451 unknown sounder", 451, "zz;0;5000;5001;7",
         "combo=*a,#10.0.0.5%b,#c start=0 host=127.0.0.1 ping=0_0/0/0 viewer= surveys= shells= "
         "boxes= palette=0"},
    });
}

TEST(RuntimeRelays, StartAndStatusIdsReachTheirNeighbours)
{
    // Status 0 in message 452 means started: the start action goes and the displays are set up,
    // with or without the closing semicolon. Any text behind a status of 3 ends up in the warning
    // box, while the start action stays visible.
    expectStates({
        {"452 start failed", 452, "b;3;no power",
         changed("boxes", "Warning|The echosounder b failed to start.\n Error is: no power")},
        {"452 started", 452, "b;0;",
         "combo=*a,#10.0.0.5%b,#c start=0 host= ping=7100_12/2/0 viewer= surveys= shells= boxes= "
         "palette=0"},
        {"452 started as the link relays it", 452, "b;0",
         "combo=*a,#10.0.0.5%b,#c start=0 host= ping=7100_12/2/0 viewer= surveys= shells= boxes= "
         "palette=0"},
        {"453 pinging", 453, "b;4;1", kUnchanged},
        {"454 logging", 454, "b;6;1", changed("viewer", "logging 1")},
    });
}

// On a vessel station the remote link's rates and states have no button to show them; their
// own tests (OperatorStatus) follow them on a remote operator.
TEST(RuntimeRelays, MessageAndRateIdsOnAVesselStation)
{
    // A full message 470 opens a box from its second and third fields, so "11;T;Text;7" gives
    // "T|Text". The row "x;y" opens none.
    expectStates({
        {"470 code outside the table", 470, "x;y", kUnchanged},
        {"470 information", 470, "11;T;Text;7", changed("boxes", "T|Text")},
        {"492 transfer rate", 492, "1;2;3", kUnchanged},
        {"817 transfer rate", 817, "4;5;6", kUnchanged},
        {"493 edge status", 493, "x;up;2", kUnchanged},
    });
}

TEST(RuntimeRelays, RemoteAndParameterIdsOnAVesselStation)
{
    expectStates({
        {"494 outside remote mode", 494, "v1", kUnchanged},
        {"499 one vessel inactive", 499, "$ACTVESS,x,v1",
         changed("boxes", "Remote Vessels|No remote vessels found in config file")},
        {"615 parameters", 615, "Sonar mode: x\nPassive: On\n", changed("viewer", "mode 1 3")},
        {"616 status", 616, "$VTDSX,616,,MX status=OFF;G", changed("viewer", "mode 0 7")},
    });
}

TEST(RuntimeRelays, PaletteIdsAndIdsOutsideTheTable)
{
    // Palette names are accepted in lower case too. A name that is not known keeps the current
    // palette, here still 0.
    expectStates({
        {"823 night in lower case", 823, "night", changed("palette", "1")},
        {"823 bright", 823, "Bright", changed("palette", "3")},
        {"823 other name", 823, "Sepia", kUnchanged},
        {"22 outside the table", 22, "a;b", kUnchanged},
        {"455 outside the table", 455, "a;b", kUnchanged},
    });
}

// Each id's message cut short, or with text where a number belongs: logged, nothing changes.
TEST(RuntimeRelays, ShortDisplayMessagesChangeNothing)
{
    // The shortest 451 message that works has five fields, as "c;0;5000;5001;7" does above, so
    // four are refused. "b" is not an entry of the combo, yet kUnchanged still tells refusal from
    // handling: an unknown sounder in a complete message clears start and sets the host to
    // 127.0.0.1. One bad number has to stop the message before any of that.
    expectStates({
        {"31 not a number", 31, "deep", kUnchanged},
        {"451 four fields", 451, "b;0;5000;5001", kUnchanged},
        {"451 port not a number", 451, "b;0;5000;x;7", kUnchanged},
        {"451 set-up value not a number", 451, "b;0;5000;5001;1:x", kUnchanged},
    });
}

TEST(RuntimeRelays, ShortStartMessagesChangeNothing)
{
    // A message 452 that got through would either hide the start action or open the warning box,
    // and a complete 454 would reach the viewer as "logging"; kUnchanged rules these out.
    expectStates({
        {"452 sounder alone", 452, "b", kUnchanged},
        {"452 status not a number", 452, "b;ok;", kUnchanged},
        {"453 two fields", 453, "b;4", kUnchanged},
        {"454 state not a number", 454, "b;on;1", kUnchanged},
    });
}

TEST(RuntimeRelays, ShortShellMessagesChangeNothing)
{
    // The three-part form of 499 opens a box in the row above, so the empty boxes field shows that
    // the two-part form stops earlier.
    expectStates({
        {"492 two fields", 492, "1;2", kUnchanged},
        {"493 code not a number", 493, "x;up;two", kUnchanged},
        {"499 two parts", 499, "$ACTVESS,x", kUnchanged},
        {"1000 without =", 1000, "VER3", kUnchanged},
    });
}

// The projection of the current vessel's survey folder: set up in the survey manager, the
// link and the ping displays, copied for the station; a file that differs from the last one
// set up closes every survey first.
TEST(RuntimeRelays, SurveyProjectionFollowsTheHashRule)
{
    QTemporaryDir oRoot;
    ASSERT_TRUE(oRoot.isValid());
    // A null projection makes the folder without the file. The file object goes out of scope
    // inside the if, which closes it and puts the bytes on the disk before a window reads them.
    auto folder = [&](const char *pszName, const char *pszProjection) {
        const QString strFolder = oRoot.filePath(QString::fromLatin1(pszName));
        QDir().mkpath(strFolder);
        if (pszProjection) {
            QFile oFile(strFolder + QStringLiteral("/dsx_projv6.txt"));
            EXPECT_TRUE(oFile.open(QIODevice::WriteOnly));
            oFile.write(pszProjection);
        }
        return strFolder;
    };
    const QString strA = folder("a", "proj A");
    const QString strB = folder("b", "proj B");
    // Same bytes as in "a" under another path, to tell a comparison of contents from one of paths.
    const QString strSameAsA = folder("c", "proj A");
    const QString strNone = folder("d", nullptr);
    const QString strCopy
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("dsx_projv6.txt"));
    // A copy left by an earlier run could hold "proj A" already and satisfy the first step without
    // any copying.
    QFile::remove(strCopy);

    struct SStep {
        const char *pszName;
        QString strFolder;
        QString strSurveys;
        QByteArray baCopy;
    };
    // The order matters, as each step is measured against the projection the one before it left.
    // "b" twice closes nothing, since the bytes are the same. "c" then closes the surveys although
    // its bytes were set up in the first step: only the last projection counts. The folder without
    // a file touches neither the surveys nor the copy, which stays "proj A".
    const SStep aSteps[] = {
        {"first projection", strA, "init DSX_Projection " + strA, "proj A"},
        {"another projection closes the surveys", strB, "closeAll,init DSX_Projection " + strB,
         "proj B"},
        {"same as the last", strB, "init DSX_Projection " + strB, "proj B"},
        {"same bytes in another folder", strSameAsA, "closeAll,init DSX_Projection " + strSameAsA,
         "proj A"},
        {"no projection file", strNone, "", "proj A"},
    };
    // One window for all steps, unlike expectStates, because the last projection has to be
    // remembered from one message to the next.
    CRelayWindow oWindow;
    for (const SStep &oStep : aSteps) {
        SCOPED_TRACE(oStep.pszName);
        // The recording runtime answers with this folder for the vessel "default", so the survey
        // changes between two messages without a new window.
        oWindow.oFixture.poRuntime->mapFolders[QStringLiteral("default")] = oStep.strFolder;
        // Also drops the ping displays, so the projection path read further down has to come from
        // this step.
        oWindow.forget();
        oWindow.poWindow->onHandleMxMsg(452, QStringLiteral("b;0;"));
        EXPECT_EQ(oWindow.oNeighbours.lstSurveyCalls.join(QLatin1Char(',')), oStep.strSurveys);
        EXPECT_EQ(readAllOf(strCopy), oStep.baCopy);
        // The step without a projection file sets nothing up, so there is no path to look for in
        // the displays or the link.
        if (!oStep.strSurveys.isEmpty()) {
            const QString strFile = oStep.strFolder + QStringLiteral("/dsx_projv6.txt");
            EXPECT_EQ(CQtPingDisplayManager::instance()->getInterface()->fsm()->projPath(),
                      strFile);
            // The call to the link crosses into the link's own thread, so its note can come later
            // than the return of onHandleMxMsg.
            EXPECT_TRUE(vdsxtest::waitFor([&] {
                return oWindow.oFixture.runtimeNotes().contains(QStringLiteral("setProjFile ")
                                                                + strFile);
            }));
        }
    }
}

// Pinging into a survey with a terrain model: the grid is loaded after a pause, the plan and
// the overlays of the last run come back once, the survey combo is locked.
TEST(RuntimeRelays, PingingRestoresPlanAndOverlaysOnce)
{
    QTemporaryDir oRoot;
    ASSERT_TRUE(oRoot.isValid());
    const QString strSurvey = oRoot.filePath(QStringLiteral("survey1"));
    QDir().mkpath(strSurvey + QStringLiteral("/Terrain"));
    // Left empty: the file only has to be there for the folder to count as a survey with a terrain
    // model.
    QFile oInfo(strSurvey + QStringLiteral("/Terrain/surveyinfo.json"));
    ASSERT_TRUE(oInfo.open(QIODevice::WriteOnly));
    oInfo.close();
    const QDir oConfig(platform::getProgramDataDir());
    oConfig.mkpath(QStringLiteral("plans"));
    QFile oPlan(oConfig.filePath(QStringLiteral("plans/_current.asciiplan")));
    ASSERT_TRUE(oPlan.open(QIODevice::WriteOnly));
    oPlan.close();
    const QString strTiff = oRoot.filePath(QStringLiteral("map.tif"));
    QFile oTiff(strTiff);
    ASSERT_TRUE(oTiff.open(QIODevice::WriteOnly));
    oTiff.close();
    QFile oList(oConfig.filePath(QStringLiteral("lastTiffs.txt")));
    ASSERT_TRUE(oList.open(QIODevice::WriteOnly));
    // Covers three cases of the list: blanks around a path are trimmed, a path that does not exist
    // is skipped, and so is an empty line. Only strTiff is left to load.
    oList.write(("  " + strTiff + "  \n/no/such.tif\n\n").toUtf8());
    // Closed before the window is built, so that the buffered text is in the file when it is read.
    oList.close();

    CRelayWindow oWindow;
    oWindow.oFixture.poRuntime->mapFolders[QStringLiteral("default")] = strSurvey;
    oWindow.poWindow->onHandleMxMsg(453, QStringLiteral("b;4;1"));
    // The same message again: with the plan and the image each expected once below, a second
    // restore would show as extra calls.
    oWindow.poWindow->onHandleMxMsg(453, QStringLiteral("b;4;1"));
    // The whole list is compared, so the order counts, plan before images, and no other viewer
    // call may slip in.
    EXPECT_EQ(oWindow.oNeighbours.oViewer.lstCalls,
              (QStringList{QStringLiteral("plan ")
                               + oConfig.filePath(QStringLiteral("plans/_current.asciiplan")),
                           QStringLiteral("tiff %1 0").arg(strTiff)}));
    // The name is the last part of the survey folder's path.
    EXPECT_EQ(oWindow.poWindow->currentSurveyName(), QStringLiteral("survey1"));
    auto *poCombo = oWindow.poWindow->findChild<QComboBox *>(QStringLiteral("surveyCombo"));
    ASSERT_NE(poCombo, nullptr);
    EXPECT_FALSE(poCombo->isEnabled());
    // The grid is not loaded within the message but after a pause, hence the explicit limit of
    // 4000 ms. "default" is the vessel whose folder was set above.
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            return oWindow.poWindow->shellCalls().contains(
                QStringLiteral("onLoadRealtimeSurveyGrid default"));
        },
        4000));
    // The configuration folder is shared by the tests of a run; a plan or list left there would be
    // restored by the next window that starts pinging.
    QFile::remove(oConfig.filePath(QStringLiteral("plans/_current.asciiplan")));
    QFile::remove(oConfig.filePath(QStringLiteral("lastTiffs.txt")));
}

// An image whose drive is not there when pinging restores the overlays stays in the list the
// next start restores from, also when the operator imports another one; one that is there is
// loaded.
TEST(RuntimeRelays, AnOverlayMissingAtTheRestoreStaysListed)
{
    QTemporaryDir oRoot;
    ASSERT_TRUE(oRoot.isValid());
    const QString strSurvey = oRoot.filePath(QStringLiteral("survey1"));
    QDir().mkpath(strSurvey + QStringLiteral("/Terrain"));
    vdsxtest::writeBytes(strSurvey + QStringLiteral("/Terrain/surveyinfo.json"), "");
    const QString strThere = oRoot.filePath(QStringLiteral("there.tif"));
    // The folder "unmounted" is never made, which looks to the window like a drive that is not
    // there.
    const QString strLate = oRoot.filePath(QStringLiteral("unmounted/late.tif"));
    const QString strNew = oRoot.filePath(QStringLiteral("new.tif"));
    vdsxtest::writeBytes(strThere, "t");
    QDir().mkpath(platform::getProgramDataDir());
    const QString strList
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("lastTiffs.txt"));
    // Written in the local 8-bit encoding, the one the comparison at the end uses for the list the
    // window writes.
    vdsxtest::writeBytes(strList, (strLate + '\n' + strThere + '\n').toLocal8Bit());

    CRelayWindow oWindow;
    oWindow.oFixture.poRuntime->mapFolders[QStringLiteral("default")] = strSurvey;
    oWindow.poWindow->onHandleMxMsg(453, QStringLiteral("b;4;1"));
    // Filtered to the image calls, so that other viewer calls do not matter here.
    EXPECT_EQ(oWindow.oNeighbours.oViewer.lstCalls.filter(QStringLiteral("tiff ")),
              QStringList(QStringLiteral("tiff %1 0").arg(strThere)));
    // Stands in for the operator's choice in the file dialog that onActionLoadTiff() opens. The
    // import then rewrites the list.
    oWindow.oFixture.strFileAnswer = strNew;
    oWindow.poWindow->onActionLoadTiff();
    // The list goes from "late, there" to "late, new". It is made from the missing images, those
    // the viewer shows and the new one; the recording viewer reports none as shown, which is why
    // "there" drops out, while "late" has to survive.
    EXPECT_EQ(vdsxtest::readBytes(strList), (strLate + '\n' + strNew + '\n').toLocal8Bit())
        << "the recording viewer shows nothing, the missing image stays listed";
    QFile::remove(strList);
}

// A pinging reply handled while a box of an earlier reply is open leaves the button wired
// once: one click, one request.
TEST(RuntimeRelays, NestedReplyInsideABoxKeepsOneRequestPerClick)
{
    CRelayWindow oWindow;
    CMainWindow *poWindow = oWindow.poWindow;
    // Runs while the box is open, so the second reply is handled from start to end in the middle
    // of the first one, whose handler then continues.
    oWindow.oFixture.fnInsideBox
        = [poWindow] { poWindow->onHandleMxMsg(453, QStringLiteral("b;5;1")); };
    poWindow->onHandleMxMsg(453, QStringLiteral("FAIL;b;busy"));
    // Exactly one box: the failure opened it, and the reply handled inside it opened no other.
    ASSERT_EQ(oWindow.oFixture.lstBoxes.size(), 1);
    // A plain reply after the nested pair. If each reply added a connection to the button without
    // taking the old one away, the click below would send several requests.
    poWindow->onHandleMxMsg(453, QStringLiteral("b;5;1"));
    QToolButton *poPing = nullptr;
    for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
        if (poButton->toolTip() == QLatin1String("Press to toggle Pinging on/off (F10)"))
            poPing = poButton;
    ASSERT_NE(poPing, nullptr);
    ASSERT_TRUE(poPing->isEnabled());
    // Requests of the start-up are already in the list; only those behind this mark belong to the
    // click.
    const int nBefore = oWindow.oFixture.runtimeCalls().size();
    poPing->click();
    // Request 1 serves as a marker. It is queued to the link behind whatever the click sent, and
    // queued calls to one object arrive in order, so once it is recorded no further 453 from the
    // click can still be on its way.
    QMetaObject::invokeMethod(poWindow->runtimeLink(), "sendRequestToMxexec", Qt::QueuedConnection,
                              Q_ARG(int, 1), Q_ARG(QString, QString()));
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return oWindow.oFixture.runtimeCalls().contains(QStringLiteral("request 1 []")); }));
    EXPECT_EQ(oWindow.oFixture.runtimeCalls().mid(nBefore).filter(QStringLiteral("request 453")),
              QStringList{QStringLiteral("request 453 []")});
    EXPECT_FALSE(poPing->isEnabled()); // until the reply comes
}

// The calibration lines live in the "Lines" dock and the viewer is told where.
TEST(RuntimeRelays, LinesDockHoldsTheViewersCalibrationLines)
{
    CRelayWindow oWindow;
    auto *poDock = oWindow.poWindow->findChild<QDockWidget *>(QStringLiteral("Lines"));
    ASSERT_NE(poDock, nullptr);
    // Checked first, since two null pointers would compare equal below without any lines widget.
    ASSERT_NE(oWindow.oNeighbours.oViewer.poLines, nullptr);
    EXPECT_EQ(poDock->widget(), oWindow.oNeighbours.oViewer.poLines);
}
