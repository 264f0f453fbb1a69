// The operator's tools in the Tools menu, and the window's small actions: combined sounders,
// the scale field, the preferences pane, screenshots and the storage dialog.

#include "BadInputs.h"
#include "MainWindowFixture.h"

#include "VDSXRuntime/CombSounderDlg.h"

#include "Platform/ConfigFolder.h"
#include "QtAppFramework/ControlPane.h"
#include "QtAppFramework/OptionsDialog.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// The text is compared with its ampersand, so a changed mnemonic gives null just as a missing menu
// does; an entry without a submenu also gives null.
QMenu *toolsMenu(CMainWindow *poWindow)
{
    for (QAction *poAction : poWindow->menuBar()->actions())
        if (poAction->text() == QStringLiteral("&Tools"))
            return poAction->menu();
    return nullptr;
}

// Looks at the menu's own entries only, without going into submenus, and the first of two equal
// texts wins. The menu must not be null.
QAction *actionNamed(QMenu *poMenu, const QString &strText)
{
    for (QAction *poAction : poMenu->actions())
        if (poAction->text() == strText)
            return poAction;
    return nullptr;
}

// Runs the test with the working folder at a folder of its own.
class CScopedWorkFolder
{
public:
    // The old folder is noted before the body changes it, so the destructor can go back there.
    // While the object lives, a relative name such as "tools.ini" means a file in this folder, for
    // the test and the window alike.
    explicit CScopedWorkFolder(const QString &strName)
        : m_strSaved(QDir::currentPath()),
          m_strPath(vdsxtest::sandboxDir() + QLatin1Char('/') + strName)
    {
        // Files left by an earlier run have to go first: an old ran.txt, for one, would end the
        // wait for a started tool at once.
        QDir(m_strPath).removeRecursively();
        QDir().mkpath(m_strPath);
        QDir::setCurrent(m_strPath);
    }
    // Only the working folder is put back; the files stay on disk. Declared ahead of the window
    // fixture, the object outlives it, so the window is also torn down in this folder.
    ~CScopedWorkFolder() { QDir::setCurrent(m_strSaved); }
    QString path() const { return m_strPath; }

private:
    QString m_strSaved;
    QString m_strPath;
};

// This file lies outside the test's own working folder, so emptying that folder does not touch it:
// each test that writes it also has to remove it. Its folder may not exist yet, hence the mkpath
// before the first write.
QString sharedToolsFile()
{
    return QDir(platform::getProgramDataDir()).filePath(QStringLiteral("tools.ini"));
}

} // namespace

TEST(ToolsMenu, ItemsOfBothFilesIdsSeparatorAndStarts)
{
    // Relative names below resolve here, and a bare program name is expected to start in this
    // folder too.
    const CScopedWorkFolder oWork(QStringLiteral("toolswork"));
    const vdsxtest::CScopedEnv oToolDir("TOOLDIR", QStringLiteral("/opt/T"));
    // A local item needs three fields: name, tip and command. Item2 has two and is dropped, while
    // the fourth field of Item3 is ignored.
    vdsxtest::writeBytes(QStringLiteral("tools.ini"),
                         "[VTTools]\nNumItems=3\n"
                         "Item1=Viewer, Starts the viewer, %TOOLDIR%/bin/viewer.exe\n"
                         "Item2=Short, only two\n"
                         "Item3=Plain, Without folder, plainprog, extra\n");
    QDir().mkpath(platform::getProgramDataDir());
    // A shared item has just a name and a command, so two fields are enough here and there is no
    // tip to show. Item2 with its single field is dropped.
    vdsxtest::writeBytes(sharedToolsFile(), "[VTTools]\nNumItems=2\n"
                                            "Item1=Spaced, /opt/my tools/run me\n"
                                            "Item2=Short\n");
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QMenu *poMenu = toolsMenu(poWindow);
    ASSERT_NE(poMenu, nullptr);
    // Short items are skipped; the shared file's ids follow the local file's count.
    const QMap<int, QStringList> mapTools = poWindow->toolCommands();
    // The dropped local Item2 leaves a gap at 2 instead of moving Item3 up. The shared Item1 gets
    // 3 + 1 = 4: the local NumItems counts, not the two items that were kept.
    EXPECT_EQ(mapTools.keys(), (QList<int>{1, 3, 4}));
    EXPECT_EQ(mapTools.value(1), QStringList(QStringLiteral("/opt/T/bin/viewer.exe")));
    EXPECT_EQ(mapTools.value(3), QStringList(QStringLiteral("plainprog")));
    // The blanks in the path do not split it: the command stays one string.
    EXPECT_EQ(mapTools.value(4), QStringList(QStringLiteral("/opt/my tools/run me")));

    QAction *poViewer = actionNamed(poMenu, QStringLiteral("Viewer"));
    QAction *poPlain = actionNamed(poMenu, QStringLiteral("Plain"));
    QAction *poSpaced = actionNamed(poMenu, QStringLiteral("Spaced"));
    ASSERT_TRUE(poViewer && poPlain && poSpaced);
    EXPECT_EQ(poViewer->statusTip(), QStringLiteral("Starts the viewer"));
    EXPECT_TRUE(poSpaced->statusTip().isEmpty());
    const QList<QAction *> lstActions = poMenu->actions();
    const int nPlain = lstActions.indexOf(poPlain);
    const int nSpaced = lstActions.indexOf(poSpaced);
    EXPECT_EQ(nPlain, lstActions.indexOf(poViewer) + 1) << "no separator inside one file";
    // A distance of two leaves room for exactly one action between the files' items, which has to
    // be the separator.
    ASSERT_EQ(nSpaced, nPlain + 2);
    EXPECT_TRUE(lstActions.at(nPlain + 1)->isSeparator());

    poViewer->trigger();
    poPlain->trigger();
    poSpaced->trigger();
    // Each start is recorded as three strings, the last being the folder to start in: the
    // program's own folder if its path has one, otherwise the current working folder, as for
    // plainprog.
    const QList<QStringList> lstExpected = {
        {QStringLiteral("/opt/T/bin/viewer.exe"), QString(), QStringLiteral("/opt/T/bin")},
        {QStringLiteral("plainprog"), QString(), oWork.path()},
        {QStringLiteral("/opt/my tools/run me"), QString(), QStringLiteral("/opt/my tools")},
    };
    EXPECT_EQ(oFixture.lstPrograms, lstExpected);
    EXPECT_TRUE(oFixture.lstBoxes.filter(QStringLiteral("Info|")).isEmpty());

    // From here the fixture answers a start with -1, which the window has to take as a failure.
    // The message names the file without its folder: "run me" for "/opt/my tools/run me".
    oFixture.nProgramPid = -1;
    poSpaced->trigger();
    EXPECT_EQ(oFixture.lstBoxes.filter(QStringLiteral("Info|")),
              QStringList(QStringLiteral("Info|Failed to start tool run me")));
    // Left in place, these items would turn up in the Tools menu of windows built by later tests.
    QFile::remove(sharedToolsFile());
}

// With the station's own way of starting programs, a relative tool with a folder part really
// runs, in its own folder.
TEST(ToolsMenu, RelativeToolRunsWithTheStationsStart)
{
    const CScopedWorkFolder oWork(QStringLiteral("toolsrun"));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("a/b")));
    // The script writes under another name and renames when done, so ran.txt appears with its
    // whole content and the wait below needs to check only that it exists.
    vdsxtest::writeBytes(QStringLiteral("a/b/prog"),
                         "#!/bin/sh\npwd > ran.tmp && mv ran.tmp ran.txt\n");
    // A freshly written file is not executable, and the system would refuse to start the script
    // without the owner's execute bit.
    ASSERT_TRUE(QFile::setPermissions(QStringLiteral("a/b/prog"), QFileDevice::ReadOwner
                                                                      | QFileDevice::WriteOwner
                                                                      | QFileDevice::ExeOwner));
    vdsxtest::writeBytes(QStringLiteral("tools.ini"),
                         "[VTTools]\nNumItems=1\nItem1=Relative, Runs a tool, a/b/prog\n");
    CMainWindowFixture oFixture;
    // Takes the place of the fixture's recording start, so a real process runs and lstPrograms has
    // no part in this test.
    oFixture.services().startProgram = SMainWindowServices::standard().startProgram;
    CMainWindow *poWindow = oFixture.build();
    QAction *poTool = actionNamed(toolsMenu(poWindow), QStringLiteral("Relative"));
    ASSERT_NE(poTool, nullptr);
    poTool->trigger();
    const QString strRan = oWork.path() + QStringLiteral("/a/b/ran.txt");
    // The tool runs as a process of its own, so its file may appear some time after trigger() has
    // returned.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return QFileInfo::exists(strRan); }))
        << "the tool never ran";
    // pwd ends its line with a newline, hence trimmed(). The canonical path resolves symbolic
    // links, so a sandbox reached through a link still compares equal to the folder the script
    // reports.
    EXPECT_EQ(vdsxtest::readBytes(strRan).trimmed(),
              QDir(oWork.path() + QStringLiteral("/a/b")).canonicalPath().toUtf8());
    EXPECT_TRUE(oFixture.lstBoxes.filter(QStringLiteral("Info|")).isEmpty());
}

TEST(ToolsMenu, NoItemsNoSeparatorAndHugeCountsCostNothing)
{
    const CScopedWorkFolder oWork(QStringLiteral("toolswork2"));
    QDir().mkpath(platform::getProgramDataDir());
    // Number of separators the Tools menu has without any tools file. The menu may have some of
    // its own, so the later count is compared with this one and not with zero.
    int nSeparatorsWithout = -1;
    {
        // The baseline window needs both files absent: the working folder has just been emptied,
        // and the shared file is removed here. The block ends this window's life before the files
        // are written and the next one is built.
        QFile::remove(sharedToolsFile());
        CMainWindowFixture oFixture;
        nSeparatorsWithout = 0;
        for (QAction *poAction : toolsMenu(oFixture.build())->actions())
            nSeparatorsWithout += poAction->isSeparator();
    }
    // The count is the largest 32-bit int, yet only Item7 exists. Trying every number up to the
    // count would hold up the window's construction, so the items have to be found by what the
    // file really contains.
    vdsxtest::writeBytes(QStringLiteral("tools.ini"), "[VTTools]\nNumItems=2147483647\n"
                                                      "Item7=Seven, tip, /x/seven\n");
    // Item1 is complete but lies beyond a count of 0, so it must not appear, and a file that adds
    // no item must not add a separator either.
    vdsxtest::writeBytes(sharedToolsFile(), "[VTTools]\nNumItems=0\nItem1=Not, /x/counted\n");
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    int nSeparators = 0;
    for (QAction *poAction : toolsMenu(poWindow)->actions())
        nSeparators += poAction->isSeparator();
    EXPECT_EQ(nSeparators, nSeparatorsWithout);
    // The item keeps the number from its key, 7, although it is the only one.
    EXPECT_EQ(poWindow->toolCommands().keys(), QList<int>{7});
    QFile::remove(sharedToolsFile());
}

// A FIFO in place of either tools file would hold the window's construction for ever, a link
// to a device would be read for ever, and a link out of its folder or a huge file would be
// taken for the operator's tools: the window gets through at once, with the other file's
// tools only.
TEST(ToolsMenu, WhatIsNoToolsFileNeitherBlocksNorAddsTools)
{
    const CScopedWorkFolder oWork(QStringLiteral("toolsbad"));
    QDir().mkpath(platform::getProgramDataDir());
    const QByteArray oLocal = "[VTTools]\nNumItems=1\nItem1=Local, tip, /x/local\n";
    const QByteArray oShared = "[VTTools]\nNumItems=1\nItem1=Shared, /x/shared\n";
    const QString strLocal = oWork.path() + QStringLiteral("/tools.ini");
    // Each row spoils one of the two files and keeps the other good, so both places are tried with
    // the same set of bad inputs. lstKept is what the good file alone yields.
    const struct {
        const char *pszFile;
        QString strBad, strGood;
        QByteArray oBad, oGood;
        QStringList lstKept;
    } kFiles[] = {
        {"tools.ini of the working folder",
         strLocal,
         sharedToolsFile(),
         oLocal,
         oShared,
         {QStringLiteral("/x/shared")}},
        {"tools.ini of the configuration folder",
         sharedToolsFile(),
         strLocal,
         oShared,
         oLocal,
         {QStringLiteral("/x/local")}},
    };
    for (const auto &oFile : kFiles) {
        // One byte more than the limit for settings files makes the oversized input just too
        // large, so the limit itself is tested and not merely some huge size.
        for (const vdsxtest::SBadInput &oInput :
             vdsxtest::refusedInputs(CRegularFile::kMaxSettingsBytes + 1)) {
            SCOPED_TRACE(std::string(oFile.pszFile) + " as " + oInput.pszName);
            // Whatever stood here before, perhaps a FIFO or a link, has to be gone before the next
            // input is made under the same name.
            QFile::remove(oFile.strBad);
            vdsxtest::writeBytes(oFile.strGood, oFile.oGood);
            // The bad input is made with the content of a valid tools file. If the window did read
            // it, the extra command would show up in lstCommands.
            ASSERT_TRUE(oInput.fnMake(oFile.strBad, oFile.oBad));
            QStringList lstCommands;
            // The whole life of the window lies inside the watched call, since the files are read
            // while it is being built.
            EXPECT_TRUE(vdsxtest::finishesHereWithoutBlocking(oFile.strBad, [&] {
                CMainWindowFixture oFixture;
                for (const QStringList &lstCommand : oFixture.build()->toolCommands())
                    lstCommands += lstCommand;
            }));
            EXPECT_EQ(lstCommands, oFile.lstKept);
            // A bad input left behind would meet the next window that is built, in this loop or in
            // a later test.
            QFile::remove(oFile.strBad);
            QFile::remove(oFile.strGood);
        }
    }
}

TEST(WindowActions, ScaleFieldEmitsOnlyScales)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QLineEdit *poScale = nullptr;
    for (QLineEdit *poEdit : poWindow->findChildren<QLineEdit *>())
        if (poEdit->toolTip() == QStringLiteral("Background map scale"))
            poScale = poEdit;
    ASSERT_NE(poScale, nullptr);
    // The number after the first colon counts, or the whole text if there is none; "1:300:4" gives
    // 300 and drops the rest. Scales below 2 emit nothing: "1:1" is refused and "1:2" is the
    // smallest accepted.
    const struct {
        const char *pszText;
        QList<int> lstEmitted;
    } aRows[] = {
        {"1:25000", {25000}}, {"25000", {25000}}, {"1:abc", {}}, {"", {}},     {"1", {}},
        {"1:1", {}},          {"-1", {}},         {"0", {}},     {"1:2", {2}}, {"1:300:4", {300}},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszText);
        // A new spy for each row starts empty, so signals of earlier rows are not counted again.
        QSignalSpy oSpy(poWindow, &CMainWindow::setScale);
        poScale->setText(QString::fromLatin1(oRow.pszText));
        // setText() does not emit editingFinished, so the end of the operator's typing is
        // signalled by hand.
        Q_EMIT poScale->editingFinished();
        QList<int> lstEmitted;
        for (const QList<QVariant> &lstArgs : qAsConst(oSpy))
            lstEmitted << lstArgs.at(0).toInt();
        EXPECT_EQ(lstEmitted, oRow.lstEmitted);
    }
    poScale->setText(QStringLiteral("1"));
    // Taken before the scale arrives, so that the growth can only come from the field adapting to
    // the longer "1:5000".
    const int nNarrow = poScale->width();
    Q_EMIT poWindow->scaleUpdated(5000);
    EXPECT_EQ(poScale->text(), QStringLiteral("1:5000"));
    EXPECT_GT(poScale->width(), nNarrow);
}

TEST(WindowActions, CombineSoundersByAnswer)
{
    struct SRow {
        const char *pszName;
        QStringList lstSounders;
        const char *pszButton; // the box's button the operator presses; null: default
        // Matters only in the rows that press "Change Sounder...", where the second dialog opens.
        bool bDialogAccepted;
        QStringList lstBoxTitles;
        bool bChecked;
        // An invalid QVariant, written {}, stands for a key that is missing from the ini file.
        QVariant vStored;
    };
    // Holds three names in spite of its own: the expected pair, EM1 and EM2, shows that the first
    // two are offered when there are more.
    const QStringList lstTwo{QStringLiteral("EM1"), QStringLiteral("EM2"), QStringLiteral("EM3")};
    const SRow aRows[] = {
        {"none", {}, nullptr, false, {QStringLiteral("Warning|No sounders are found!")}, false, {}},
        {"one",
         {QStringLiteral("EM1")},
         nullptr,
         false,
         {QStringLiteral("Warning|Not able to combine one sounder!")},
         false,
         {}},
        {"yes",
         lstTwo,
         "&Yes",
         false,
         {QStringLiteral("Combine sounders?")},
         true,
         QStringList{QStringLiteral("EM1"), QStringLiteral("EM2")}},
        {"no", lstTwo, "&No", false, {QStringLiteral("Combine sounders?")}, false, {}},
        {"change, accepted",
         lstTwo,
         "Change Sounder...",
         true,
         {QStringLiteral("Combine sounders?"), QStringLiteral("Combine Sounder Configuration")},
         true,
         QStringList{QStringLiteral("EM1"), QStringLiteral("EM2")}},
        {"change, cancelled",
         lstTwo,
         "Change Sounder...",
         false,
         {QStringLiteral("Combine sounders?"), QStringLiteral("Combine Sounder Configuration")},
         false,
         {}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        QStringList lstTitles;
        // Stands in for running a dialog modally: it notes the title and presses the operator's
        // button, so nothing waits for input.
        oFixture.services().runDialog = [&](QDialog &oDialog) {
            if (auto *poBox = qobject_cast<QMessageBox *>(&oDialog)) {
                // The question is noted by its title alone; the warnings also carry their text,
                // since the text tells them apart.
                lstTitles << (poBox->windowTitle() == QStringLiteral("Combine sounders?")
                                  ? poBox->windowTitle()
                                  : poBox->windowTitle() + QLatin1Char('|') + poBox->text());
                if (oRow.pszButton)
                    for (QAbstractButton *poButton : poBox->buttons())
                        if (poButton->text() == QLatin1String(oRow.pszButton)) {
                            // A real click also sets the box's clickedButton(). That matters for
                            // "Change Sounder...", which is no standard button, so
                            // standardButton() returns NoButton for it.
                            poButton->click();
                            return int(poBox->standardButton(poButton));
                        }
                return int(QMessageBox::Ok);
            }
            if (auto *poCombine = qobject_cast<CCombSounderDlg *>(&oDialog)) {
                lstTitles << poCombine->windowTitle();
                auto *poButtons = poCombine->findChild<QDialogButtonBox *>();
                // Clicking Ok or Cancel takes the dialog through its own accept or reject
                // handling, and result() then gives the matching code.
                poButtons
                    ->button(oRow.bDialogAccepted ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                    ->click();
                return poCombine->result();
            }
            return int(QDialog::Rejected);
        };
        CMainWindow *poWindow = oFixture.build();
        // Drops any titles noted while the window was being built; only those caused by the toggle
        // are compared.
        lstTitles.clear();
        const QString strAll = oRow.lstSounders.join(QLatin1Char(':'));
        // Both elements carry the same names joined by colons, such as "EM1:EM2:EM3"; with no
        // sounders both are empty strings.
        poWindow->handleSounderList({strAll, strAll});
        QAction *poCombine = nullptr;
        for (QAction *poAction : poWindow->findChildren<QAction *>())
            if (poAction->text() == QStringLiteral("Toggle Combined Sounders"))
                poCombine = poAction;
        ASSERT_NE(poCombine, nullptr);
        // The dialogs run inside this call, so titles, check mark and ini file can be compared
        // right after it. An answer that gives no pair has to switch the action off again.
        poCombine->setChecked(true);
        EXPECT_EQ(lstTitles, oRow.lstBoxTitles);
        EXPECT_EQ(poCombine->isChecked(), oRow.bChecked);
        // A settings object made afresh reads what was stored, not what the window holds in
        // memory.
        EXPECT_EQ(QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
                      .value(QStringLiteral("RUNTIME/CombineSounders")),
                  oRow.vStored);
        // Expected in every row, also where no pair came about: the runtime is told of the outcome
        // either way. The call may be recorded only after the toggle returns, hence the wait.
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return !oFixture.runtimeCalls()
                        .filter(QStringLiteral("sendCombinedSounders"))
                        .isEmpty();
        }));
        // Switching off clears the pair.
        poCombine->setChecked(false);
        // The key itself has to be gone, not just empty. In the rows that ended unchecked the call
        // above changes nothing, and the key must simply still be absent.
        EXPECT_FALSE(QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
                         .contains(QStringLiteral("RUNTIME/CombineSounders")));
    }
}

TEST(WindowActions, ChosenPairIsStoredAsGiven)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    // Incomplete pairs are stored without repair: "A" comes back as one element, and "A," as "A"
    // and an empty string, because split() keeps empty parts.
    for (const char *pszPair : {"A,B", "A", "A,"}) {
        SCOPED_TRACE(pszPair);
        QString strPair = QString::fromLatin1(pszPair);
        poWindow->onCmbSounderDlg(strPair);
        const QVariant vStored = QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
                                     .value(QStringLiteral("RUNTIME/CombineSounders"));
        // An ini file gives a list of one element back as a plain string; toStringList() turns it
        // into a list again, so the row "A" compares equal.
        EXPECT_EQ(vStored.toStringList(), strPair.split(QLatin1Char(',')));
    }
}

// The preferences pane holds the application page and, in front, "Geo View"; the map viewer's
// and the logger's pages are in the options dialog with the others.
TEST(WindowActions, PreferencesPaneAndOptionsDialogHoldTheirPages)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    const auto *poPane = poWindow->findChild<CControlPane *>();
    ASSERT_NE(poPane, nullptr);
    QTabWidget *poTabs = poPane->form().m_poTabWidget;
    QStringList lstTabs;
    for (int i = 0; i < poTabs->count(); ++i)
        lstTabs << poTabs->tabText(i);
    // Joining the titles checks their number and order in one comparison, and a failure prints
    // them all.
    EXPECT_EQ(lstTabs.join(QLatin1Char('|')).toStdString(), "Geo View|Application");
    EXPECT_EQ(poTabs->tabText(poTabs->currentIndex()).toStdString(), "Geo View");

    QMenu *poView = nullptr;
    for (QAction *poAction : poWindow->menuBar()->actions())
        if (poAction->text() == QStringLiteral("&View"))
            poView = poAction->menu();
    ASSERT_NE(poView, nullptr);
    QAction *poOptions = actionNamed(poView, QStringLiteral("Options..."));
    ASSERT_NE(poOptions, nullptr);
    poOptions->trigger();
    const auto *poDialog = poWindow->findChild<COptionsDialog *>();
    ASSERT_NE(poDialog, nullptr);
    // Checked after trigger() has returned, so the dialog has to stay open without blocking the
    // window.
    EXPECT_TRUE(poDialog->isVisible());
    QTreeWidget *poTree = poDialog->form().m_poTreeWidget;
    QStringList lstPages;
    for (int i = 0; i < poTree->topLevelItemCount(); ++i)
        lstPages << poTree->topLevelItem(i)->text(0);
    EXPECT_EQ(lstPages.join(QLatin1Char('|')).toStdString(),
              "Application|Map Viewer|Survey|Logging");
    // Choosing the entry a second time must bring back the same dialog, not add another child to
    // the window.
    poOptions->trigger();
    EXPECT_EQ(poWindow->findChildren<COptionsDialog *>().size(), 1) << "built once";
}

TEST(WindowActions, PreferencesPaneTabbedBehindComesToTheFront)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    // Nothing has a visible region until the window is shown, so the checks below would mean
    // nothing without this.
    poWindow->show();
    QDockWidget *poPref = nullptr;
    QDockWidget *poOther = nullptr;
    for (QDockWidget *poDock : poWindow->findChildren<QDockWidget *>()) {
        // Any other dock will do as partner, provided the main window has it in one of its areas;
        // the first one found is kept.
        if (poDock->windowTitle() == QStringLiteral("Preferences"))
            poPref = poDock;
        else if (!poOther && poWindow->dockWidgetArea(poDock) != Qt::NoDockWidgetArea)
            poOther = poDock;
    }
    ASSERT_TRUE(poPref && poOther);
    // Both docks have to sit in the window, not float, for one to be put behind the other as a
    // tab.
    poPref->setFloating(false);
    poOther->setFloating(false);
    poWindow->tabifyDockWidget(poPref, poOther);
    poPref->show();
    poOther->show();
    poOther->raise();
    QCoreApplication::processEvents();
    // Makes sure of the starting point: the pane is not hidden, yet its tab lies behind.
    // isVisible() alone would not tell these apart, so the visible region is asked.
    ASSERT_TRUE(poPref->visibleRegion().isEmpty());
    // Three toggles, three results: a pane that is open but covered comes to the front, one in
    // front is hidden, and a hidden one is shown again.
    poWindow->onActionPrefToggle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(poPref->isVisible());
    EXPECT_FALSE(poPref->visibleRegion().isEmpty());
    poWindow->onActionPrefToggle();
    EXPECT_TRUE(poPref->isHidden());
    poWindow->onActionPrefToggle();
    EXPECT_TRUE(poPref->isVisible());
}

TEST(WindowActions, ScreenshotsNeverReplaceEachOther)
{
    const QString strFolder = vdsxtest::sandboxDir() + QStringLiteral("/shots");
    QDir(strFolder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(strFolder));
    const QDateTime oWhen(QDate(2024, 3, 2), QTime(12, 0, 5));
    QStringList lstNames;
    for (int i = 0; i < 3; ++i) {
        // The path is built from the time alone: 2 March 2024, 12:00:05 gives 20240302_120005.
        // While that file exists the name gets _2, then _3.
        const QString strPath = CMainWindow::screenshotPath(strFolder, oWhen);
        lstNames << QFileInfo(strPath).fileName();
        // The file has to exist before the next path is asked for, as that is what makes the name
        // taken. Its content does not matter here.
        vdsxtest::writeBytes(strPath, "png");
    }
    EXPECT_EQ(lstNames, (QStringList{QStringLiteral("20240302_120005.png"),
                                     QStringLiteral("20240302_120005_2.png"),
                                     QStringLiteral("20240302_120005_3.png")}));

    // Ctrl+S on the active window, twice at once: two pictures.
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    poWindow->show();
    // The picture is taken of the active window, so the shortcut's action is triggered only once
    // the application has one.
    QApplication::setActiveWindow(poWindow);
    ASSERT_TRUE(vdsxtest::waitFor([] { return QApplication::activeWindow() != nullptr; }));
    const QDir oShots(QDir(platform::getProgramDataDir()).filePath(QStringLiteral("screendumps")));
    // This folder is not emptied by the test and may hold older pictures, so only the increase is
    // checked.
    const int nBefore = oShots.entryList({QStringLiteral("*.png")}, QDir::Files).size();
    QAction *poShot = nullptr;
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S))
            poShot = poAction;
    ASSERT_NE(poShot, nullptr);
    EXPECT_EQ(poShot->text(), QStringLiteral("Save screen shot"));
    // No events are handled between the two, so both pictures normally fall within the same second
    // and the second one needs a suffix. Replacing the first would leave only one new file.
    poShot->trigger();
    poShot->trigger();
    const QStringList lstShots = oShots.entryList({QStringLiteral("*.png")}, QDir::Files);
    EXPECT_EQ(lstShots.size(), nBefore + 2);
    for (const QString &strShot : lstShots)
        EXPECT_FALSE(QImage(oShots.filePath(strShot)).isNull()) << strShot.toStdString();
}

TEST(WindowActions, StorageLocationsDialogGoesWhenClosed)
{
    CMainWindowFixture oFixture;
    // Becomes null by itself when the dialog is destroyed, so it can be asked afterwards without
    // touching a dead object.
    QPointer<QDialog> poSeen;
    // A null poSeen could also mean that the dialog never ran; this flag tells the two cases
    // apart.
    bool bSeen = false;
    oFixture.services().runDialog = [&](QDialog &oDialog) {
        if (oDialog.windowTitle() == QStringLiteral("Storage Locations")) {
            poSeen = &oDialog;
            bSeen = true;
        }
        return int(QDialog::Rejected);
    };
    CMainWindow *poWindow = oFixture.build();
    QAction *poStorage = nullptr;
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == QStringLiteral("Storage locations"))
            poStorage = poAction;
    // An action need not be a child of the window to stand in one of its menus, so the menus'
    // entries are searched as well.
    if (!poStorage)
        for (QMenu *poMenu : poWindow->findChildren<QMenu *>())
            if (QAction *poAction = actionNamed(poMenu, QStringLiteral("Storage locations")))
                poStorage = poAction;
    ASSERT_NE(poStorage, nullptr);
    poStorage->trigger();
    // An object given to deleteLater() lives until its DeferredDelete event is delivered. No event
    // loop runs here, so these events are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(bSeen);
    EXPECT_TRUE(poSeen.isNull());
    EXPECT_EQ(poStorage->statusTip(), QStringLiteral("Set various storage locations"));
    QAction *poReload = nullptr;
    for (QMenu *poMenu : poWindow->findChildren<QMenu *>())
        if (QAction *poAction = actionNamed(poMenu, QStringLiteral("Reload Custom Style")))
            poReload = poAction;
    ASSERT_NE(poReload, nullptr);
    EXPECT_EQ(poReload->statusTip(), QStringLiteral("Reload custom style"));
}
