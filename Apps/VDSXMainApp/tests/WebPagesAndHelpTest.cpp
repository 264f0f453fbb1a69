// The page actions, help and About: which URL each page action loads where, the refusals
// while pinging, and the help files the desktop is asked to open.
#include "MainWindowFixture.h"
#include "ProcessSockets.h"
#include "TestEnvironment.h"

#include "VDSXMainApp/WebPages.h"

#include "QtAppFramework/SettingsManager.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Checks chooseWebPage alone, with no window: each row gives it a page name and a context and
// compares the dock target, the complete URL and the refusal that applies while pinging.
TEST(WebPageChoice, UrlAndTargetByPage)
{
    const struct {
        const char *pszName;
        const char *pszPage;
        int nMajor;
        const char *pszRemote;
        // An empty name still leaves "?d=" in the URL, and reserved characters are escaped:
        // "a&b=c#d" must come out as "a%26b%3Dc%23d", or the name would end at the "&" and the "#"
        // would start a fragment.
        const char *pszSounder;
        // Moves only the new survey page to the /panels/newsurvey address; the row for the sensors
        // in 3D sets it too and keeps its address on port 8188.
        bool bNewPanels;
        EWebTarget eTarget;
        const char *pszUrl;
        // The refusal goes with the page and not with the target: the new survey and the sensors
        // in 3D share EWebTarget::NewSurvey, yet only the first is refused.
        SWebPageChoice::ERefusal eRefusal;
    } aRows[] = {
        {"installation, controller 2", "inst_input.html", 2, "127.0.0.1", "S1", false,
         EWebTarget::Installation, "http://127.0.0.1:8088/inst_input.html",
         SWebPageChoice::InstallationRefused},
        {"installation, controller 3", "inst-sensor", 3, "127.0.0.1", "S1", false,
         EWebTarget::Installation, "http://127.0.0.1:8088/inst-sensor?d=S1",
         SWebPageChoice::InstallationRefused},
        {"remote host", "runtime-full", 3, "x", "S1", false, EWebTarget::Runtime,
         "http://x:8088/runtime-full?d=S1", SWebPageChoice::NotRefused},
        {"runtime survey, controller 2", "runt_mini.html", 2, "127.0.0.1", "S1", false,
         EWebTarget::Runtime, "http://127.0.0.1:8088/runt_mini.html", SWebPageChoice::NotRefused},
        {"sound speed", "runtime-svp", 3, "127.0.0.1", "S1", false, EWebTarget::SoundSpeed,
         "http://127.0.0.1:8088/runtime-svp?d=S1", SWebPageChoice::NotRefused},
        {"sound speed, controller 2", "runt_soundspeed.html", 2, "127.0.0.1", "S1", false,
         EWebTarget::SoundSpeed, "http://127.0.0.1:8088/runt_soundspeed.html",
         SWebPageChoice::NotRefused},
        {"new survey", "pages/Survey_newSurvey.html", 3, "127.0.0.1", "S1", false,
         EWebTarget::NewSurvey, "http://127.0.0.1:8188/pages/Survey_newSurvey.html",
         SWebPageChoice::NewSurveyRefused},
        {"new survey, new panels", "pages/Survey_newSurvey.html", 3, "127.0.0.1", "S1", true,
         EWebTarget::NewSurvey, "http://127.0.0.1:43604/panels/newsurvey",
         SWebPageChoice::NewSurveyRefused},
        {"sensors in 3D", "pages/angular3d/angular3d.html", 3, "127.0.0.1", "S1", true,
         EWebTarget::NewSurvey, "http://127.0.0.1:8188/pages/angular3d/angular3d.html",
         SWebPageChoice::NotRefused},
        {"no sounder", "inst-sensor", 3, "127.0.0.1", "", false, EWebTarget::Installation,
         "http://127.0.0.1:8088/inst-sensor?d=", SWebPageChoice::InstallationRefused},
        {"a sounder name adds no parameter", "runtime-full", 3, "127.0.0.1", "a&b=c#d", false,
         EWebTarget::Runtime, "http://127.0.0.1:8088/runtime-full?d=a%26b%3Dc%23d",
         SWebPageChoice::NotRefused},
    };
    for (const auto &oRow : aRows) {
        // Names the row in a failure message, as all rows share the same expectations.
        SCOPED_TRACE(oRow.pszName);
        SWebPageContext oContext;
        oContext.strRemote = QLatin1String(oRow.pszRemote);
        oContext.nControllerMajor = oRow.nMajor;
        oContext.strSounder = QString::fromLatin1(oRow.pszSounder);
        oContext.bNewPanels = oRow.bNewPanels;
        // The context carries the names of the sound speed and installation pages, which differ by
        // controller. The rows for these two targets ask for exactly the name set here, so a row
        // with another nMajor needs the matching pszPage.
        oContext.strSoundSpeedPage = oRow.nMajor >= 3 ? QStringLiteral("runtime-svp")
                                                      : QStringLiteral("runt_soundspeed.html");
        oContext.strInstallPage
            = oRow.nMajor >= 3 ? QStringLiteral("inst-sensor") : QStringLiteral("inst_input.html");
        const SWebPageChoice oChoice = chooseWebPage(QLatin1String(oRow.pszPage), oContext);
        EXPECT_EQ(oChoice.eTarget, oRow.eTarget);
        // Compared fully encoded, so that the escapes in the sounder row are part of what is
        // checked.
        EXPECT_EQ(oChoice.oUrl.toString(QUrl::FullyEncoded).toStdString(), oRow.pszUrl);
        EXPECT_EQ(oChoice.eWhilePinging, oRow.eRefusal);
    }
}

// Finds an action by its exact text, the dots of "New Survey..." included. Actions without an
// object name are passed over, so one that merely shares the text is not taken. Returns null when
// nothing matches, which callers that use the pointer directly do not check.
QAction *pageAction(CMainWindow *poWindow, const QString &strText)
{
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == strText && !poAction->objectName().isEmpty())
            return poAction;
    return nullptr;
}

// The fake view inside the named dock. Null both when the dock does not exist and when it holds
// some other widget, so one assertion on the result covers the two cases.
CFakeWebView *viewOf(CMainWindow *poWindow, const char *pszDock)
{
    auto *poDock = poWindow->findChild<QDockWidget *>(QLatin1String(pszDock));
    return poDock ? dynamic_cast<CFakeWebView *>(poDock->widget()) : nullptr;
}

TEST(WebPageActions, PagesLoadIntoTheirDocksAndPingingRefusesTwo)
{
    // Stored before the window is built, so that the value is there whenever the window reads it.
    // The pages expected below carry the names that the table above uses for controller 3. The
    // temporary QSettings writes its value at the latest when it is destroyed at the end of the
    // statement.
    QSettings(QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("Tavrix"))
        .setValue(QStringLiteral("Version"), QStringLiteral("3,0,1"));
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    CFakeWebView *poInstall = viewOf(poWindow, "webDockWidgetInstallation");
    CFakeWebView *poRuntime = viewOf(poWindow, "webDockWidget");
    CFakeWebView *poSurvey = viewOf(poWindow, "webDockWidgetNewSurvey");
    ASSERT_TRUE(poInstall && poRuntime && poSurvey);
    QAction *poParams = pageAction(poWindow, QStringLiteral("Runtime Parameters"));
    QAction *poMini = pageAction(poWindow, QStringLiteral("Runtime Survey"));
    ASSERT_TRUE(poParams && poMini);

    // Runtime Survey and Runtime Parameters share a dock and uncheck each other.
    poParams->trigger();
    // Only the path is compared, which leaves the sounder parameter out of this check.
    EXPECT_EQ(poRuntime->url().path(), QStringLiteral("/runtime-full"));
    poMini->trigger();
    EXPECT_EQ(poRuntime->url().path(), QStringLiteral("/runtime-survey"));
    EXPECT_TRUE(poMini->isChecked());
    EXPECT_FALSE(poParams->isChecked());
    // The first page is opened a second time to show that the unchecking works in both directions.
    poParams->trigger();
    EXPECT_TRUE(poParams->isChecked());
    EXPECT_FALSE(poMini->isChecked());

    // Pinging: a new survey and the installation are refused with their own boxes.
    poWindow->onHandleMxMsg(453, QStringLiteral("b;4;1"));
    // In message 453 the second field is the state: 4 makes the window count as pinging and 5,
    // sent further down, ends it.
    ASSERT_TRUE(poWindow->isPinging());
    // The loads so far are counted before the refused triggers, as a refusal shows only in the
    // count staying the same.
    const int nInstallLoads = poInstall->lstLoads.size();
    const int nSurveyLoads = poSurvey->lstLoads.size();
    pageAction(poWindow, QStringLiteral("Installation Parameters"))->trigger();
    pageAction(poWindow, QStringLiteral("New Survey..."))->trigger();
    // The filter leaves out boxes with other texts. The order of the two that remain follows the
    // order of the triggers, installation first.
    EXPECT_EQ(oFixture.lstBoxes.filter(QStringLiteral("System is pinging")),
              QStringList({QStringLiteral("System is pinging|Cannot change installation "
                                          "parameters while an echosounder is pinging"),
                           QStringLiteral("System is pinging|Cannot create a new survey while "
                                          "an echosounder is pinging")}));
    EXPECT_EQ(poInstall->lstLoads.size(), nInstallLoads);
    EXPECT_EQ(poSurvey->lstLoads.size(), nSurveyLoads);
    // The sensors in 3D still load, into the new-survey dock.
    pageAction(poWindow, QStringLiteral("View Sensors In 3D"))->trigger();
    // The old count is the index of the first new load: with 2 loads before, entry 2 is the third
    // one. value() gives an empty string when there is no such entry, so a missing load fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(poSurvey->lstLoads.value(nSurveyLoads),
              QStringLiteral("http://127.0.0.1:8188/pages/angular3d/angular3d.html"));

    poWindow->onHandleMxMsg(453, QStringLiteral("b;5;1"));
    ASSERT_FALSE(poWindow->isPinging());
    pageAction(poWindow, QStringLiteral("Installation Parameters"))->trigger();
    // Compared only up to "?d=", because this test does not set a sounder name itself.
    EXPECT_TRUE(poInstall->lstLoads.last().startsWith(
        QStringLiteral("http://127.0.0.1:8088/inst-sensor?d=")))
        << poInstall->lstLoads.join(QLatin1Char(' ')).toStdString();
    // The dock takes the page's name as its title, without the address or the parameter.
    EXPECT_EQ(poWindow->findChild<QDockWidget *>(QStringLiteral("webDockWidgetInstallation"))
                  ->windowTitle(),
              QStringLiteral("inst-sensor"));
}

// What the operator sees of the page docks in a shown window: a page opens in a dock that
// floats over the middle of the window, clear of its menus, at least at the dock's minimum
// size; a refused page leaves its dock closed and its action unticked, and unticking an open
// page closes it without a word, pinging or not.
TEST(WebPageActions, ShownPagesFloatOverTheWindowAndRefusedOnesStayClosed)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    // A fixed place and size give the position checks below a known window to measure against.
    poWindow->setGeometry(100, 100, 1200, 900);
    poWindow->show();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->isVisible(); }, 5000));
    auto *poInstallDock
        = poWindow->findChild<QDockWidget *>(QStringLiteral("webDockWidgetInstallation"));
    auto *poRuntimeDock = poWindow->findChild<QDockWidget *>(QStringLiteral("webDockWidget"));
    QAction *poInstall = pageAction(poWindow, QStringLiteral("Installation Parameters"));
    QAction *poParams = pageAction(poWindow, QStringLiteral("Runtime Parameters"));
    ASSERT_TRUE(poInstallDock && poRuntimeDock && poInstall && poParams);

    const QRect oWindow = poWindow->geometry();
    // The lower edge of the menu bar in screen coordinates. A floating dock is a window of its own
    // and its geometry is in screen coordinates too, so the two can be compared directly.
    const int nMenusEnd
        = poWindow->menuBar()->mapToGlobal(QPoint(0, 0)).y() + poWindow->menuBar()->height();
    for (QAction *poAction : {poParams, poInstall}) {
        SCOPED_TRACE(poAction->text().toStdString());
        QDockWidget *poDock = poAction == poParams ? poRuntimeDock : poInstallDock;
        poAction->trigger();
        ASSERT_TRUE(poDock->isVisible());
        EXPECT_TRUE(poAction->isChecked());
        EXPECT_TRUE(poDock->isFloating());
        const QRect oDock = poDock->geometry();
        // The second argument asks for a point strictly inside the window; a centre on the
        // window's edge would fail.
        EXPECT_TRUE(oWindow.contains(oDock.center(), true))
            << oDock.x() << "," << oDock.y() << " in " << oWindow.x() << "," << oWindow.y();
        EXPECT_GT(oDock.top(), nMenusEnd);
        EXPECT_GE(oDock.width(), poDock->minimumWidth());
        EXPECT_GE(oDock.height(), poDock->minimumHeight());
        // The same action closes the page again, so the next round starts with this dock closed.
        poAction->trigger();
        EXPECT_FALSE(poDock->isVisible());
        EXPECT_FALSE(poAction->isChecked());
    }

    poWindow->onHandleMxMsg(453, QStringLiteral("b;4;1"));
    ASSERT_TRUE(poWindow->isPinging());
    // Cleared so that the comparison below sees the box of this one trigger and no earlier ones.
    oFixture.lstBoxes.clear();
    poInstall->trigger();
    EXPECT_EQ(oFixture.lstBoxes,
              QStringList(QStringLiteral("System is pinging|Cannot change installation "
                                         "parameters while an echosounder is pinging")));
    // Lets queued events run first, so that a dock shown late or an action ticked late would still
    // be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(poInstallDock->isVisible());
    EXPECT_FALSE(poInstall->isChecked());

    // Opened before the pinging, the page closes when unticked, with no box.
    poWindow->onHandleMxMsg(453, QStringLiteral("b;5;1"));
    poInstall->trigger();
    ASSERT_TRUE(poInstallDock->isVisible());
    // The pinging starts while the page is open, so the trigger below unticks the action. This is
    // the case in which the guard must not ask.
    poWindow->onHandleMxMsg(453, QStringLiteral("b;4;1"));
    oFixture.lstBoxes.clear();
    poInstall->trigger();
    EXPECT_FALSE(poInstallDock->isVisible());
    EXPECT_FALSE(poInstall->isChecked());
    EXPECT_TRUE(oFixture.lstBoxes.isEmpty())
        << oFixture.lstBoxes.join(QLatin1Char(' ')).toStdString();
}

// A page opened while the unit was idle stays open when the unit starts pinging (another
// station's request, the ping key): the new survey or the installation the surveyor then
// submits went to the pinging unit, as the guard was asked only as the page opened. It is
// refused as it goes, with the box the page would have shown as it opened, and goes again
// once the unit has stopped. The sensors in 3D, in the new-survey dock, are never refused.
TEST(WebPageActions, APageOpenedBeforeThePingingRefusesWhatItSubmits)
{
    // The fixture records a box as its title, a bar and its text, which is the form of these
    // expected strings.
    const QString strSurvey = QStringLiteral(
        "System is pinging|Cannot create a new survey while an echosounder is pinging");
    const QString strInstall = QStringLiteral("System is pinging|Cannot change installation "
                                              "parameters while an echosounder is pinging");
    // Expected when the sounder in use has not reported any state yet: the page is refused
    // although nothing says that the sounder is pinging.
    const QString strUnknown = QStringLiteral(
        "System is pinging|The unit has not told whether sounder 7100_13 is pinging.\nPlease "
        "try again once the ping button shows its state");
    struct SRow {
        const char *pszName;
        const char *pszAction;
        const char *pszDock;
        bool bOtherSounder; // else the sounder in use starts pinging
        QString strBox;     // empty: the page's submission goes
    };
    const SRow aRows[] = {
        {"new survey, the unit starts pinging", "New Survey...", "webDockWidgetNewSurvey", false,
         strSurvey},
        {"installation, the unit starts pinging", "Installation Parameters",
         "webDockWidgetInstallation", false, strInstall},
        {"new survey, another sounder takes the requests", "New Survey...",
         "webDockWidgetNewSurvey", true, strUnknown},
        {"sensors in 3D, the unit starts pinging", "View Sensors In 3D", "webDockWidgetNewSurvey",
         false, QString()},
    };
    // Each row gets a fixture and window of its own, so boxes, loads and the pinging state do not
    // carry over from the row before.
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        // The active sounder must be the one that the messages below name, so that their idle
        // state counts for the sounder in use.
        oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
        CMainWindow *poWindow = oFixture.build();
        poWindow->onHandleMxMsg(451, QStringLiteral("7100_12;0;5000;5001;7"));
        poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;5;1"));
        CFakeWebView *poView = viewOf(poWindow, oRow.pszDock);
        QAction *poAction = pageAction(poWindow, QLatin1String(oRow.pszAction));
        ASSERT_TRUE(poView && poAction);
        const int nLoads = poView->lstLoads.size();
        poAction->trigger();
        // The page opens while the sounder is idle. Without this load the row would test a page
        // that was refused from the start.
        ASSERT_EQ(poView->lstLoads.size(), nLoads + 1);
        oFixture.lstBoxes.clear();
        // Remembers which sounder is in use, because the message that ends the refusal further
        // down has to name that one.
        QString strSounder = QStringLiteral("7100_12");
        if (oRow.bOtherSounder) {
            strSounder = QStringLiteral("7100_13");
            // The active sounder changes and a 451 message for it follows, but no 453. Its pinging
            // state therefore stays untold, which leads to the strUnknown box.
            oFixture.poRuntime->setActiveSounder(strSounder);
            poWindow->onHandleMxMsg(451, QStringLiteral("7100_13;1;5000;5001;7"));
        } else {
            poWindow->onHandleMxMsg(453, QStringLiteral("7100_12;4;1"));
        }

        // Lists read as text in a failure.
        auto text = [](const QStringList &lst) { return lst.join(QLatin1Char('|')).toStdString(); };
        const std::string strSent = "the page's request";
        // Stands for the surveyor pressing a button in the open page. lstSubmitted holds only what
        // was let through, so an empty list means that the request was refused.
        poView->submit(QStringLiteral("the page's request"));
        if (oRow.strBox.isEmpty()) {
            EXPECT_EQ(text(poView->lstSubmitted), strSent);
            // A refusal's box may come only once events run, so the list is checked for emptiness
            // after they have.
            QCoreApplication::processEvents();
            EXPECT_EQ(text(oFixture.lstBoxes), "");
            continue;
        }
        EXPECT_EQ(text(poView->lstSubmitted), "");
        // The request is held back at once, but the box is waited for, as it may be shown later
        // from the event loop.
        EXPECT_TRUE(vdsxtest::waitFor([&] { return !oFixture.lstBoxes.isEmpty(); }));
        EXPECT_EQ(text(oFixture.lstBoxes), oRow.strBox.toStdString());

        // The unit has stopped pinging, or tells that the other sounder does not ping.
        poWindow->onHandleMxMsg(453, strSounder + QStringLiteral(";5;1"));
        // For the other sounder the message sent is "7100_13;5;1", its first report of a state. It
        // turns an untold state into an idle one and so lifts the refusal.
        ASSERT_FALSE(poWindow->isPinging());
        poView->submit(QStringLiteral("the page's request"));
        EXPECT_EQ(text(poView->lstSubmitted), strSent);
        QCoreApplication::processEvents();
        // Still exactly the one box from the refusal: the second submission goes without adding
        // another.
        EXPECT_EQ(text(oFixture.lstBoxes), oRow.strBox.toStdString());
    }
}

TEST(Help, HelpFilesOpenOrAreAskedFor)
{
    QTemporaryDir oDir;
    const QString strHelp = oDir.filePath(QStringLiteral("default.htm"));
    // Creates an empty file, closed again when the temporary QFile ends. The test needs the file
    // only to exist, not to have content.
    QFile(strHelp).open(QIODevice::WriteOnly);
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    // Entry 2, 50 of the settings holds the path of the help file that showHelp opens.
    CSettingsManager::instance()->setValue(2, 50, strHelp, false);
    poWindow->showHelp();
    EXPECT_EQ(oFixture.lstOpenedUrls, QStringList(QUrl::fromLocalFile(strHelp).toString()));

    // Missing: asked for; a usable choice is opened and kept.
    oFixture.lstOpenedUrls.clear();
    // A path in the same folder that was never created, which makes showHelp ask for a file;
    // strFileAnswer is what the fixture then answers.
    CSettingsManager::instance()->setValue(2, 50, oDir.filePath(QStringLiteral("gone.htm")), false);
    oFixture.strFileAnswer = strHelp;
    poWindow->showHelp();
    EXPECT_EQ(oFixture.lstAsked.filter(QStringLiteral("Open Help")).size(), 1);
    EXPECT_EQ(oFixture.lstOpenedUrls, QStringList(QUrl::fromLocalFile(strHelp).toString()));
    QVariant vStored;
    CSettingsManager::instance()->getValue(2, 50, vStored, false);
    // The chosen file has replaced the missing one in the settings, so the next call can open it
    // without asking.
    EXPECT_EQ(vStored.toString(), strHelp);

    // The controller's help: asked for when missing, nothing kept; cancelling opens nothing.
    oFixture.lstOpenedUrls.clear();
    // An empty answer stands for a cancelled file dialog.
    oFixture.strFileAnswer.clear();
    poWindow->showTavrixHelp();
    EXPECT_EQ(oFixture.lstAsked.filter(QStringLiteral("Open Tavrix Help")).size(), 1);
    EXPECT_TRUE(oFixture.lstOpenedUrls.isEmpty());
}

// The desktop's opener, started by the Help menu's "Help" with what the station starts it
// with, gets the help file as its one argument and holds none of the station's sockets, also
// one opened without close-on-exec: a browser it starts could outlive the station on its ports.
TEST(Help, TheDesktopsOpenerGetsTheFileAndNoneOfTheStationsSockets)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    // The space, the semicolon and the dollar sign are characters that a shell would split at or
    // expand. The path arrives whole only if it is passed on as a single argument.
    const QString strHelp = oDir.filePath(QStringLiteral("help dir/de fault;$x.htm"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strHelp).path()));
    QFile(strHelp).open(QIODevice::WriteOnly);
    // The stand-in opener: its arguments and the descriptors it holds, each file renamed into
    // place whole.
    const QString strBin = oDir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(strBin));
    {
        // The inner block closes the script before it is started, as Linux refuses to execute a
        // file that is still open for writing.
        QFile oOpener(strBin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(oOpener.open(QIODevice::WriteOnly));
        // The script writes the link target of each descriptor it holds, then the argument count
        // and the arguments one per line. args.txt is renamed last and only after fds.txt is in
        // place, so once args.txt exists both files are complete.
        oOpener.write("#!/bin/sh\n"
                      "d=$(dirname \"$0\")\n"
                      "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$d/fds.tmp\"\n"
                      "printf '%s\\n' \"$#\" \"$@\" > \"$d/args.tmp\"\n"
                      "mv \"$d/fds.tmp\" \"$d/fds.txt\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n");
        oOpener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                               | QFileDevice::ExeOwner);
    }
    const QByteArray oPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(strBin) + ':' + oPath);
    // Puts PATH back and closes the socket however the test ends, also when a failed ASSERT
    // returns early. It is declared before the fixture and therefore destroyed after it.
    struct SRestore {
        QByteArray oPath;
        int nSocket;
        ~SRestore()
        {
            qputenv("PATH", oPath);
            ::close(nSocket);
        }
    } oRestore{oPath, ::socket(AF_INET, SOCK_DGRAM, 0)};
    // The socket is made without SOCK_CLOEXEC, so a started program would inherit it unless the
    // launch itself closes it.
    ASSERT_GE(oRestore.nSocket, 0);
    // Read once the plain socket is open, so that it is in the set. An empty set would let the
    // comparison below pass without testing anything, hence the assertion.
    const QSet<QString> setOurs = vdsxtest::socketsOf(::getpid());
    ASSERT_FALSE(setOurs.isEmpty());

    CMainWindowFixture oFixture;
    // Puts the station's own opener in the place of the fixture's recording one, so that a real
    // process is started.
    oFixture.services().openUrl = SMainWindowServices::standard().openUrl;
    CMainWindow *poWindow = oFixture.build();
    CSettingsManager::instance()->setValue(2, 50, strHelp, false);
    QAction *poHelp = nullptr;
    // The F1 shortcut tells the wanted item from any other action in the menu bar with the same
    // text.
    for (QAction *poAction : poWindow->menuBar()->findChildren<QAction *>())
        if (poAction->text() == QLatin1String("Help") && poAction->shortcut() == Qt::Key_F1)
            poHelp = poAction;
    ASSERT_NE(poHelp, nullptr);
    poHelp->trigger();

    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return QFile::exists(strBin + QStringLiteral("/args.txt"));
    })) << "the opener was not started";
    QFile oArgs(strBin + QStringLiteral("/args.txt"));
    ASSERT_TRUE(oArgs.open(QIODevice::ReadOnly));
    // The leading 1 is the argument count: the path came as one argument, unsplit and unchanged.
    EXPECT_EQ(QString::fromUtf8(oArgs.readAll()), QStringLiteral("1\n") + strHelp + '\n');
    QFile oFds(strBin + QStringLiteral("/fds.txt"));
    ASSERT_TRUE(oFds.open(QIODevice::ReadOnly));
    const QStringList lstHeld = QString::fromUtf8(oFds.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList lstInherited;
    // Linux shows a socket descriptor as a link such as socket:[12345], and an inherited
    // descriptor keeps that number. An equal text therefore means that the opener holds one of the
    // station's own sockets.
    for (const QString &strHeld : lstHeld)
        if (setOurs.contains(strHeld))
            lstInherited << strHeld;
    EXPECT_TRUE(lstInherited.isEmpty()) << qPrintable(lstInherited.join(QLatin1Char(' ')));

    // A desktop with no opener: the operator is told, the Help does not just do nothing.
    const QString strNone = oDir.filePath(QStringLiteral("none"));
    ASSERT_TRUE(QDir().mkpath(strNone));
    // PATH now names just an empty folder, so no xdg-open can be found; oRestore brings the old
    // value back at the end.
    qputenv("PATH", QFile::encodeName(strNone));
    oFixture.lstBoxes.clear();
    poHelp->trigger();
    // Checked straight after the trigger: the failed start must be reported before the action
    // returns.
    ASSERT_EQ(oFixture.lstBoxes.size(), 1);
    EXPECT_TRUE(oFixture.lstBoxes[0].startsWith(QStringLiteral("Failed to start application|")
                                                + QDir::toNativeSeparators(strHelp)))
        << qPrintable(oFixture.lstBoxes[0]);
    EXPECT_TRUE(oFixture.lstBoxes[0].contains(QLatin1String("xdg-open")));
}

TEST(About, NamesVersionsAndTheOpenGlStrings)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QString strGl;
    QString strQt;
    // Called with the dialog while it is up. The label texts are copied here, as the dialog's
    // labels need not outlive onActionAbout.
    oFixture.fnFillDialog = [&](QDialog &oDialog) {
        for (QLabel *poLabel : oDialog.findChildren<QLabel *>()) {
            if (poLabel->text().startsWith(QLatin1String("OpenGL info: Vendor ")))
                strGl = poLabel->text();
            if (poLabel->text().startsWith(QLatin1String("Using Qt Version ")))
                strQt = poLabel->text();
        }
    };
    poWindow->onActionAbout();
    EXPECT_EQ(oFixture.lstBoxes, QStringList(QStringLiteral("About DSX")));
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // one the program was built with.
    EXPECT_EQ(strQt, QStringLiteral("Using Qt Version %1").arg(QLatin1String(qVersion())));
    // Also fails when no label with the OpenGL text was found, since strGl is then still empty.
    ASSERT_TRUE(strGl.contains(QLatin1String("\nRenderer: "))) << strGl.toStdString();
    // With a display the strings are the driver's; without one each says it is unavailable.
    if (qEnvironmentVariableIsSet("DISPLAY") && qgetenv("QT_QPA_PLATFORM") != "offscreen") {
        EXPECT_FALSE(strGl.contains(QLatin1String("unavailable"))) << strGl.toStdString();
    }
}

} // namespace
