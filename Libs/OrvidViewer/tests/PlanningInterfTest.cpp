// The planning bridge against a recording component: job and line requests, notifications,
// and the helm sentences received on a loopback socket of the test's own.
#include "OrvidViewer/EditObjDlg.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHostInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Takes the component's place and writes down each call it overrides. By default nothing more
// happens; with bWriteJobs set, requests also reach the real component, which then writes job
// files and reacts to line commands.
class CCallRecordingLib : public CPlanningLib
{
public:
    // The base is not called, so the component opens no sockets of its own during these tests.
    void openSockets(int nHelm) override
    {
        lstCalls << QStringLiteral("openSockets %1").arg(nHelm);
    }
    void Planning_request(const QString &strRequest) override
    {
        // Logged before the request is carried out, so the list holds what the bridge sent
        // whatever the component then does with it.
        lstCalls << QStringLiteral("request ") + strRequest;
        if (bWriteJobs)
            CPlanningLib::Planning_request(strRequest);
    }
    void newLineArrived(const QString &strText) override
    {
        lstCalls << QStringLiteral("line ") + strText;
    }
    void newPolygonArrived(const QString &strText) override
    {
        lstCalls << QStringLiteral("polygon ") + strText;
    }
    QStringList lstCalls;
    bool bWriteJobs = false;
};

// Both constants start with the "request " that the recorder puts in front. This one ends without
// an underscore and kLines with one, so the action names appended in the tests differ:
// "___saveas__" here, but "__newLine__" there, which gives "/planning___newLine__".
const QString kJobs = QStringLiteral("request PAGE_DESCRIPTOR=PLANNING_JOBS,ACTION=/planning");
const QString kLines = QStringLiteral("request PAGE_DESCRIPTOR=PLANNING_LINES,ACTION=/planning_");

// Builds a bridge whose dialogs, tokens, projection and file hand-over are answered by the
// fixture. What the bridge asks for is collected in lists, and lstAnswers and mapTokens decide the
// replies.
class PlanningInterfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings such as HelmPortAdd, SendIP and the last plan folder, and the stored jobs,
        // would otherwise carry over from one test to the next.
        QFile::remove(platform::getGuiIniPath());
        QDir(CPlanningInterf::plansDir()).removeRecursively();
    }

    // Every call makes a new component and replaces ptrLib, so ptrLib belongs to the latest
    // bridge. The lambdas hold the fixture's this, so the bridge must not outlive the fixture.
    std::unique_ptr<CPlanningInterf> make(int nMode = 0, SPlanningTimings oTimings = {})
    {
        SPlanningParts oParts;
        ptrLib = std::make_shared<CCallRecordingLib>();
        oParts.fnMakeLib = [this] { return ptrLib; };
        oParts.fnOpenFile
            = [this](const QString &strTitle, const QString &strDir, const QString &strFilter) {
                  lstDialogs << QStringLiteral("open|%1|%2|%3").arg(strTitle, strDir, strFilter);
                  // Answers are used up in order. When none is left the empty text stands for a
                  // cancelled dialog.
                  return lstAnswers.isEmpty() ? QString() : lstAnswers.takeFirst();
              };
        // Left unset when the station's own dialog is wanted. The flag is read here, so a test
        // must set it before calling make().
        if (!bStationSaveDialog)
            oParts.fnSaveFile
                = [this](const QString &strTitle, const QString &strDir, const QString &) {
                      lstDialogs << QStringLiteral("save|%1|%2").arg(strTitle, strDir);
                      return lstAnswers.isEmpty() ? QString() : lstAnswers.takeFirst();
                  };
        // Notes the title without showing the dialog; 0 equals QDialog::Rejected, so the bridge
        // sees it as cancelled.
        oParts.fnRunDialog = [this](QDialog &oDialog) {
            lstDialogs << QStringLiteral("dialog|") + oDialog.windowTitle();
            return 0;
        };
        // operator[] adds a missing name with the value 0, so a token the test did not set reads
        // as 0.
        oParts.fnTokenInt = [this](const char *pszName) { return mapTokens[pszName]; };
        oParts.fnProjection = [] { return nullptr; };
        // Only the path is kept; no file is sent anywhere.
        oParts.fnSendFileToHelm = [this](const QString &strPath) { lstHelmFiles << strPath; };
        return std::make_unique<CPlanningInterf>(nMode, oParts, oTimings);
    }

    std::shared_ptr<CCallRecordingLib> ptrLib;
    bool bStationSaveDialog = false; // the station's own file dialog, driven by the test
    QStringList lstDialogs;
    QStringList lstAnswers;
    std::map<std::string, int> mapTokens;
    QStringList lstHelmFiles;
};

TEST_F(PlanningInterfTest, ConstructionOpensTheComponentsSocketsByMode)
{
    for (int nMode : {0, 1}) {
        auto ptr = make(nMode);
        // The comparison is with the whole list, so construction may make this one call and no
        // other recorded one.
        EXPECT_EQ(ptrLib->lstCalls, QStringList{QStringLiteral("openSockets %1").arg(nMode)});
        EXPECT_EQ(ptr->getPlanningLib(), ptrLib);
    }
}

// The rows run in order on one bridge, and each starts from the current job and PlanDir left by
// those before it, so rows can't be moved or removed on their own.
TEST_F(PlanningInterfTest, JobRequestsSendTheirTextsAndKeepTheCurrentJob)
{
    const QString strPlans = CPlanningInterf::plansDir();
    const QString strOther = QDir::tempPath() + QStringLiteral("/otherplans/b.asciiplan");
    // A folder outside the plans folder, so that a dialog starting in PlanDir can be told from one
    // starting in the plans folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(strOther).absolutePath()));
    struct SRow {
        const char *pszName;
        int nCode;
        QString strName;
        QStringList lstAnswers;
        QString strSent; // empty: nothing sent
        QString strDialog;
        QString strCurrentAfter;
    };
    // The filter is expected in the open dialogs only; the fixture's save entry records just title
    // and folder.
    const QString strFilter = QStringLiteral("Jobs (*.asciiplan)");
    // Codes 20 and 23 ask for a file and move both the current job and PlanDir, which is stored
    // without its last slash, hence chopped(1). Codes 21, 24 and 25 leave the current job alone.
    // Code 22 asks only when there is no current job; its dialog starts in the plans folder and
    // does not move PlanDir, as the cancelled save after it shows by still starting in the other
    // folder.
    const SRow aRows[] = {
        {"open, no PlanDir",
         20,
         {},
         {strPlans + "a.asciiplan"},
         kJobs + "__openjob__,JOBNAME=" + strPlans + "a.asciiplan",
         "open|Open Job|" + strPlans + "|" + strFilter,
         strPlans + "a.asciiplan"},
        {"save as, PlanDir now the plans folder",
         23,
         {},
         {strOther},
         kJobs + "___saveas__,JOBNAME=" + strOther,
         "save|Save Job|" + strPlans.chopped(1),
         strOther},
        {"open starts in PlanDir",
         20,
         {},
         {},
         {},
         "open|Open Job|" + QFileInfo(strOther).absolutePath() + "|" + strFilter,
         strOther},
        {"save with a current job asks nothing",
         22,
         {},
         {},
         kJobs + "___saveas__,JOBNAME=" + strOther,
         {},
         strOther},
        {"open named, trimmed",
         21,
         QStringLiteral("  survey1 \t"),
         {},
         kJobs + "__openjob__,JOBNAME=survey1",
         {},
         strOther},
        {"save default",
         24,
         {},
         {},
         kJobs + "___saveas__,JOBNAME=" + strPlans + "_default.asciiplan",
         {},
         strOther},
        {"save current",
         25,
         {},
         {},
         kJobs + "___saveas__,JOBNAME=" + strPlans + "_current.asciiplan",
         {},
         strOther},
        {"clear", 26, {}, {}, kJobs + "___clearJob__", {}, QString()},
        {"save after clear asks in the plans folder",
         22,
         {},
         {strPlans + "c.asciiplan"},
         kJobs + "___saveas__,JOBNAME=" + strPlans + "c.asciiplan",
         "save|Save Job|" + strPlans,
         strPlans + "c.asciiplan"},
        {"cancelled save as sends nothing",
         23,
         {},
         {},
         {},
         "save|Save Job|" + QFileInfo(strOther).absolutePath(),
         strPlans + "c.asciiplan"},
        {"unknown code sends the base", 99, {}, {}, kJobs, {}, strPlans + "c.asciiplan"},
    };
    auto ptr = make();
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Also removes the openSockets entry from construction before the first row; after that
        // each row sees only its own calls.
        ptrLib->lstCalls.clear();
        lstDialogs.clear();
        lstAnswers = oRow.lstAnswers;
        ptr->requestJobAction(oRow.nCode, oRow.strName);
        // Exact equality rules out a second request as well as a wrong one.
        EXPECT_EQ(ptrLib->lstCalls,
                  oRow.strSent.isEmpty() ? QStringList() : QStringList{oRow.strSent});
        EXPECT_EQ(lstDialogs,
                  oRow.strDialog.isEmpty() ? QStringList() : QStringList{oRow.strDialog});
        EXPECT_EQ(ptr->currentJob(), oRow.strCurrentAfter);
    }
}

// Save Job As with a name typed without its ending: the job lands where Open Job lists it
// (its filter is the only one the dialogs offer).
TEST_F(PlanningInterfTest, SavedJobsAreTheOnesOpenJobLists)
{
    const QString strPlans = CPlanningInterf::plansDir();
    auto ptr = make();
    // The real component has to carry out the requests here, because the test looks for the files
    // on disk.
    ptrLib->bWriteJobs = true;
    // The ending is added, never swapped: "hn4.json" becomes "hn4.json.asciiplan", while a name
    // that already ends in ".asciiplan" stays as it is.
    struct SRow {
        const char *pszName;
        int nCode;
        QString strAnswer;
        QString strWritten;
    } const aRows[] = {
        {"save as, no ending", 23, strPlans + "hn2", strPlans + "hn2.asciiplan"},
        {"save as, ending kept", 23, strPlans + "hn3.asciiplan", strPlans + "hn3.asciiplan"},
        {"save as, another ending", 23, strPlans + "hn4.json", strPlans + "hn4.json.asciiplan"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        lstDialogs.clear();
        lstAnswers = QStringList{oRow.strAnswer};
        ptr->requestJobAction(oRow.nCode, QString());
        // The current job must carry the completed name too, or the next plain save would use a
        // different file from the one just written.
        EXPECT_EQ(ptr->currentJob(), oRow.strWritten);
        EXPECT_TRUE(QFileInfo(oRow.strWritten).isFile());
        ASSERT_EQ(lstDialogs.size(), 1);
        EXPECT_FALSE(lstDialogs[0].contains(QStringLiteral("json"), Qt::CaseInsensitive))
            << "no other format on offer: " << lstDialogs[0].toStdString();
    }
    // Plain save after a clear asks in the plans folder; the answer gets its ending too.
    ptr->requestJobAction(26, QString());
    lstAnswers = QStringList{strPlans + "hn5"};
    // Code 26 above dropped the current job; with one still set, code 22 would save there without
    // asking and leave the prepared answer unused.
    ptr->requestJobAction(22, QString());
    EXPECT_TRUE(QFileInfo(strPlans + "hn5.asciiplan").isFile());

    const QStringList lstListed
        = QDir(strPlans).entryList(QStringList{QStringLiteral("*.asciiplan")}, QDir::Files);
    // QDir lists by name unless told otherwise, so the order can be compared as well.
    EXPECT_EQ(lstListed, (QStringList{"hn2.asciiplan", "hn3.asciiplan", "hn4.json.asciiplan",
                                      "hn5.asciiplan"}));
    // The unfiltered listing has to be the same, which shows that no job was also left under the
    // name as it was typed.
    EXPECT_EQ(QDir(strPlans).entryList(QDir::Files), lstListed) << "nothing Open Job misses";
}

// The station's own save dialog, driven as an operator would: the name typed, Save pressed,
// the replace question (if any) answered, and a dialog still open after a No cancelled.
TEST_F(PlanningInterfTest, SavingNeverReplacesAStoredJobWithoutTheDialogsQuestion)
{
    const QString strPlans = CPlanningInterf::plansDir();
    // Differs from the "VDSXPLAN 1" start of a written job, so the bytes tell whether a file was
    // kept or replaced.
    const QByteArray baStored("stored job\n");
    struct SRow {
        const char *pszName;
        int nCode;
        QString strTyped;
        QString strAnswer;   // the button pressed in a question: "Yes" or "No"
        QString strQuestion; // part of the question expected; empty: none
        QString strWritten;  // the job file sent; empty: nothing sent
    } const aRows[] = {
        {"first save of a fresh configuration", 22, "hn1", {}, {}, strPlans + "hn1.asciiplan"},
        {"stored job typed without its ending, kept",
         23,
         "hn2",
         "No",
         "hn2.asciiplan already exists",
         {}},
        {"stored job typed without its ending, replaced", 23, "hn2", "Yes",
         "hn2.asciiplan already exists", strPlans + "hn2.asciiplan"},
        {"stored job behind another ending, kept",
         23,
         "hn4.json",
         "No",
         "hn4.json.asciiplan already exists",
         {}},
        {"new name", 23, "hn5", {}, {}, strPlans + "hn5.asciiplan"},
    };
    // Must come before make(), which then leaves fnSaveFile out and so lets the bridge open its
    // own dialog.
    bStationSaveDialog = true;
    auto ptr = make();
    ptrLib->bWriteJobs = true;
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Both stored jobs are written afresh for each of these rows, since an earlier row may
        // have replaced one. The code 22 row runs without them, in a configuration whose plans
        // folder SetUp removed.
        if (oRow.nCode == 23) {
            ASSERT_TRUE(QDir().mkpath(strPlans));
            for (const char *pszJob : {"hn2.asciiplan", "hn4.json.asciiplan"}) {
                QFile oJob(strPlans + pszJob);
                ASSERT_TRUE(oJob.open(QIODevice::WriteOnly));
                oJob.write(baStored);
            }
        }
        ptrLib->lstCalls.clear();
        QStringList lstFolders;
        QStringList lstQuestions;
        // The timer fires many times while the dialog is up; this makes sure the name is entered
        // once.
        bool bTyped = false;
        bool bRefused = false; // a question answered No: a dialog still open is cancelled
        QTimer oOperator;
        // requestJobAction() does not return while the dialog is open, so the operator's part has
        // to run from the dialog's own event loop. Each tick looks at the top modal window and
        // takes at most one step there.
        QObject::connect(&oOperator, &QTimer::timeout, [&] {
            QWidget *poModal = QApplication::activeModalWidget();
            if (auto *poDialog = qobject_cast<QFileDialog *>(poModal)) {
                // After a No the file dialog is on top again. It is rejected once, and bTyped then
                // ends the tick, so the name isn't entered a second time.
                if (bRefused) {
                    bRefused = false;
                    QMetaObject::invokeMethod(poDialog, "reject", Qt::QueuedConnection);
                }
                if (bTyped)
                    return;
                bTyped = true;
                lstFolders << poDialog->directory().absolutePath() + QLatin1Char('/');
                // The object name of the input field in Qt's own file dialog; a native dialog
                // would have no such child.
                auto *poName = poDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(poName);
                poName->setText(oRow.strTyped);
                // Queued so that this tick can return first. A direct accept() would not come back
                // until the replace question is answered, and that answer has to come from this
                // same timer.
                QMetaObject::invokeMethod(poDialog, "accept", Qt::QueuedConnection);
            } else if (auto *poBox = qobject_cast<QMessageBox *>(poModal)) {
                // The queued click may not have been handled by the next tick. The property keeps
                // one question from being counted and answered twice.
                if (poBox->property("answered").toBool())
                    return;
                poBox->setProperty("answered", true);
                lstQuestions << poBox->text();
                bRefused = oRow.strAnswer == QLatin1String("No");
                // Button texts may contain a shortcut sign: "&Yes" has to match "Yes".
                for (QAbstractButton *poButton : poBox->buttons())
                    if (poButton->text().remove(QLatin1Char('&')) == oRow.strAnswer)
                        QMetaObject::invokeMethod(poButton, "click", Qt::QueuedConnection);
            }
        });
        // An interval of 0 fires on each pass of the event loop, so every window is met soon after
        // it opens.
        oOperator.start(0);
        ptr->requestJobAction(oRow.nCode, QString());
        oOperator.stop();
        // One entry means that the dialog was opened once, also in the rows where the operator
        // said No.
        EXPECT_EQ(lstFolders, QStringList{strPlans}) << "the configuration's plans folder";
        if (oRow.strQuestion.isEmpty()) {
            EXPECT_TRUE(lstQuestions.isEmpty()) << lstQuestions.join(',').toStdString();
        } else {
            EXPECT_TRUE(lstQuestions.size() == 1 && lstQuestions[0].contains(oRow.strQuestion))
                << lstQuestions.join(',').toStdString();
        }
        if (oRow.strWritten.isEmpty()) {
            EXPECT_TRUE(ptrLib->lstCalls.isEmpty()) << ptrLib->lstCalls.join(',').toStdString();
            // A refused save must leave both stored jobs byte for byte as they were, not only the
            // one asked about.
            EXPECT_EQ(vdsxtest::readBytes(strPlans + "hn2.asciiplan"), baStored);
            EXPECT_EQ(vdsxtest::readBytes(strPlans + "hn4.json.asciiplan"), baStored);
        } else {
            EXPECT_EQ(ptrLib->lstCalls,
                      QStringList{kJobs + "___saveas__,JOBNAME=" + oRow.strWritten});
            // The start of the file shows that the component wrote it, and so that a stored job
            // under this name was really replaced.
            EXPECT_TRUE(vdsxtest::readBytes(oRow.strWritten).startsWith("VDSXPLAN 1"))
                << vdsxtest::readBytes(oRow.strWritten).toStdString();
            // Open Job starts in the same folder and lists the job there.
            EXPECT_TRUE(QDir(strPlans)
                            .entryList(QStringList{QStringLiteral("*.asciiplan")}, QDir::Files)
                            .contains(QFileInfo(oRow.strWritten).fileName()));
        }
    }
    // A dialog left open would be picked up by the next test that looks for a modal window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PlanningInterfTest, LineRequestsSendTheirTextsAndTellTheCallerToClearTheSelection)
{
    struct SRow {
        const char *pszName;
        int nCode;
        std::map<std::string, int> mapTokens;
        QString strSent;
        // True tells the caller to clear its selection. The new, delete and crossings actions give
        // false, and so does a code that sends nothing.
        bool bResult;
    };
    const std::map<std::string, int> mapCorridor{
        {"CORRIDOR_ENABLE", 1}, {"CORRIDOR_WIDTH_PORT", 50}, {"CORRIDOR_WIDTH_STARB", 60}};
    // The widths are the same as above, so the switch alone decides whether they are sent.
    const std::map<std::string, int> mapNoCorridor{
        {"CORRIDOR_ENABLE", 0}, {"CORRIDOR_WIDTH_PORT", 50}, {"CORRIDOR_WIDTH_STARB", 60}};
    // With the corridor on, port comes before starboard: 50 and 60 give ",CORR,50,60". Codes 13,
    // 17 and 18 share one deletion text, and code 8 sends nothing at all.
    const SRow aRows[] = {
        {"new line", 1, {}, kLines + "__newLine__", false},
        {"new polygon", 2, {}, kLines + "__newPolygon__", false},
        {"extend", 4, {}, kLines + "__extendLine__", true},
        {"reverse", 5, {}, kLines + "__reverseLine__", true},
        {"activate with corridor", 6, mapCorridor, kLines + "__activateLine__,CORR,50,60", true},
        {"activate without corridor", 6, mapNoCorridor, kLines + "__activateLine__", true},
        {"deactivate", 7, {}, kLines + "__deactivateLine__", true},
        {"code 8", 8, {}, {}, false},
        {"keep inside", 10, {}, kLines + "__keepInside__", true},
        {"keep outside", 11, {}, kLines + "__keepOutside__", true},
        {"delete 13", 13, {}, kLines + "__deleteSelection__", false},
        {"delete 17", 17, {}, kLines + "__deleteSelection__", false},
        {"delete 18", 18, {}, kLines + "__deleteSelection__", false},
        {"reset", 14, {}, kLines + "__resetSelection__", true},
        {"crossings", 19, {}, kLines + "__selectCrossings__", false},
    };
    auto ptr = make();
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        ptrLib->lstCalls.clear();
        // Read by the fixture's fnTokenInt at the time of the request, so it has to be set before
        // the action.
        mapTokens = oRow.mapTokens;
        EXPECT_EQ(ptr->requestLineAction(oRow.nCode), oRow.bResult);
        EXPECT_EQ(ptrLib->lstCalls,
                  oRow.strSent.isEmpty() ? QStringList() : QStringList{oRow.strSent});
    }
    ptrLib->lstCalls.clear();
    // Code 3 opens the edit dialog, which the fixture answers as cancelled, so no request may
    // follow.
    EXPECT_FALSE(ptr->requestLineAction(3));
    // lstDialogs is not cleared in this test, so the single entry also shows that none of the rows
    // above opened a dialog.
    EXPECT_EQ(lstDialogs, QStringList{QStringLiteral("dialog|Edit object")});
    EXPECT_TRUE(ptrLib->lstCalls.isEmpty());
}

// The two known prefixes go to the component's own calls. They are matched by case: the lower-case
// text is not recognised as a line and goes out as an ordinary line request instead.
TEST_F(PlanningInterfTest, NewObjectTextsGoToTheirCalls)
{
    auto ptr = make();
    ptrLib->lstCalls.clear();
    EXPECT_TRUE(ptr->requestNewObject(QStringLiteral("$VALTY_NEW_POLYGON,1,2,3,4,5,6")));
    EXPECT_TRUE(ptr->requestNewObject(QStringLiteral("$VALTY_NEW_LINE,1,2,3,4")));
    EXPECT_TRUE(ptr->requestNewObject(QStringLiteral("$valty_new_line,1,2")));
    EXPECT_EQ(ptrLib->lstCalls,
              (QStringList{QStringLiteral("polygon $VALTY_NEW_POLYGON,1,2,3,4,5,6"),
                           QStringLiteral("line $VALTY_NEW_LINE,1,2,3,4"),
                           kLines + "$valty_new_line,1,2"}));
}

// A listener on the helm port of this test: HelmPortAdd moves the bridge's port onto it.
class CHelmListener
{
public:
    CHelmListener()
    {
        // Port 0 lets the system pick a free port, so parallel runs don't get in each other's way.
        m_oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // The bridge adds this offset to 25135, so the difference leads it here: for port 40000
        // the offset is 14865. A lower port gives a negative offset. The tests create the listener
        // before the bridge, so that the settings are in place when the bridge reads them.
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd"),
                                 int(m_oSocket.localPort()) - 25135);
        // Keeps the bridge on the loopback address even when a test gives it a multicast one.
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmNoMCAST"), true);
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"),
                                 QStringLiteral("127.0.0.1"));
    }
    quint16 port() const { return m_oSocket.localPort(); }
    // The next datagram within the wait, empty when none came.
    QByteArray next(int nMs = 3000)
    {
        if (!vdsxtest::waitFor([this] { return m_oSocket.hasPendingDatagrams(); }, nMs))
            return QByteArray();
        return m_oSocket.receiveDatagram().data();
    }
    // True when nothing has arrived by the end of the wait. A datagram ends the wait early but is
    // not taken, so next() can still read it.
    bool quiet(int nMs)
    {
        QTimer oTimer;
        bool bDone = false;
        QTimer::singleShot(nMs, [&] { bDone = true; });
        // The limit is a second longer than the wait itself, so normally the single shot ends it
        // and not the limit.
        vdsxtest::waitFor([&] { return bDone || m_oSocket.hasPendingDatagrams(); }, nMs + 1000);
        return !m_oSocket.hasPendingDatagrams();
    }

private:
    QUdpSocket m_oSocket;
};

TEST_F(PlanningInterfTest, HelmPortAddsTheRuntimeGroupsOffset)
{
    // SetUp removed the settings file, so the first bridge shows the port without an offset; an
    // offset of 10 then gives 25145.
    EXPECT_EQ(make()->helmPort(), 25135);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd"), 10);
    EXPECT_EQ(make()->helmPort(), 25145);
    // Only the runtime link's spelling of the group counts here.
    QFile::remove(platform::getGuiIniPath());
    // The file was deleted just before, so the earlier "RUNTIME" value cannot answer. "Runtime" is
    // a different group here, and the port stays at its base.
    platform::setGuiIniValue(QStringLiteral("Runtime"), QStringLiteral("HelmPortAdd"), 10);
    EXPECT_EQ(make()->helmPort(), 25135);
}

TEST_F(PlanningInterfTest, LineSentencesRepeatUntilDeactivatedAndNothingGoesBeforeTheSocket)
{
    CHelmListener oHelm;
    SPlanningTimings oTimings;
    // Short enough for two repeats to come well within the listener's wait.
    oTimings.nLineRepeatMs = 50;
    auto ptr = make(0, oTimings);
    ptr->slotMsgFromPlanning(QStringLiteral("ACTIVATE:3"));
    ptr->slotMsgFromPlanning(QStringLiteral("ACTIVATE:-1"));
    EXPECT_TRUE(oHelm.quiet(100)) << "sent before any socket";
    // sendToHelm() opens the socket when there is none, whereas the notifications above were
    // dropped for want of one.
    ptr->sendToHelm(QStringLiteral("$PQDSX,HLM_LOGSTATE,1"));
    EXPECT_EQ(oHelm.next(), QByteArray("$PQDSX,HLM_LOGSTATE,1"));
    EXPECT_EQ(ptr->helmAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
    ptrLib->lstCalls.clear();
    // One call sends the sentence, asks the component to activate the line and starts the repeats.
    ptr->handleLineMessage(7, true);
    EXPECT_EQ(oHelm.next(), QByteArray("$PQDSX,HLM_ACT_LINE,7,"));
    EXPECT_EQ(oHelm.next(), QByteArray("$PQDSX,HLM_ACT_LINE,7,")) << "repeat";
    EXPECT_EQ(oHelm.next(), QByteArray("$PQDSX,HLM_ACT_LINE,7,")) << "repeat";
    // Three sentences have gone out but only one request: the repeats concern the helm and not the
    // component.
    EXPECT_EQ(ptrLib->lstCalls, QStringList{kLines + "__activateLine__"});
    EXPECT_EQ(ptr->activeLine(), 7);
    ptr->slotMsgFromPlanning(QStringLiteral("ACTIVATE:-1"));
    ptr->resendTimer()->stop(); // nothing queued after the deactivation can be a repeat
    // Repeats sent before the deactivation may still be waiting in the socket, so they are
    // skipped. An empty answer also ends the loop, and the comparison then fails instead of
    // hanging.
    QByteArray ba;
    do
        ba = oHelm.next();
    while (ba == "$PQDSX,HLM_ACT_LINE,7,");
    EXPECT_EQ(ba, QByteArray("$PQDSX,HLM_DEACT_LINE"));
    EXPECT_FALSE(ptr->resendTimer()->isActive());
    // 0 stands for no active line, although the message that leads to it carries -1.
    EXPECT_EQ(ptr->activeLine(), 0);
    EXPECT_TRUE(oHelm.quiet(200));
}

// The operator's activate and deactivate commands tell the helm once: the component's
// notification of the activation it was just asked for does not tell it again. A marker sent
// behind each command shows what the helm got for it; the repeat period is far off.
TEST_F(PlanningInterfTest, EachActivationReachesTheHelmOnce)
{
    CHelmListener oHelm;
    SPlanningTimings oTimings;
    // Ten minutes, so no repeat can fall among the sentences counted here.
    oTimings.nLineRepeatMs = 600000;
    auto ptr = make(0, oTimings);
    ptrLib->bWriteJobs = true; // the component itself answers the line requests
    // The component has to know both lines, because a request can only activate a line that exists
    // there. The return value confirms the id asked for.
    ASSERT_EQ(ptrLib->newVornLine({0, 0, 0, 100, 100, 0}, 5), 5);
    ASSERT_EQ(ptrLib->newVornLine({0, 0, 0, -100, 100, 0}, 6), 6);
    const QByteArray baMarker("$PQDSX,HLM_LOGSTATE,1");
    // Opens the socket, so the first row already finds the connection in use.
    ptr->sendToHelm(QString::fromLatin1(baMarker));
    ASSERT_EQ(oHelm.next(), baMarker);
    struct SRow {
        const char *szName;
        int nLine;          // selected and activated; -1 deactivates
        const char *szHelm; // what the helm got for it, '|' between sentences
    };
    // The rows build on each other. Changing from 5 to 6 must give just the new activation, with
    // no deactivation in between, and activating 6 again gives exactly one more sentence.
    const SRow aRows[] = {
        {"activate 5", 5, "$PQDSX,HLM_ACT_LINE,5,"},
        {"activate 6 while 5 is active", 6, "$PQDSX,HLM_ACT_LINE,6,"},
        {"activate 6 again", 6, "$PQDSX,HLM_ACT_LINE,6,"},
        {"deactivate", -1, "$PQDSX,HLM_DEACT_LINE"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.szName);
        // The activation request names no line and works on the component's selection, so exactly
        // the wanted line is selected first.
        ptrLib->resetSelections();
        if (oRow.nLine > 0)
            ptrLib->selectPlanObject(oRow.nLine);
        ptr->handleLineMessage(oRow.nLine, true);
        ptr->sendToHelm(QString::fromLatin1(baMarker));
        QByteArrayList lstGot;
        // Everything ahead of the marker belongs to this command. An empty read means that the
        // wait ran out and ends the loop as well.
        for (QByteArray ba = oHelm.next(); !ba.isEmpty() && ba != baMarker; ba = oHelm.next())
            lstGot << ba;
        // Joined into one text, a missing, doubled or extra sentence shows up in a single
        // comparison.
        EXPECT_EQ(lstGot.join('|').toStdString(), oRow.szHelm);
        // The -1 of the deactivating row becomes 0, the value activeLine() has without a line.
        EXPECT_EQ(ptr->activeLine(), std::max(0, oRow.nLine));
        EXPECT_EQ(ptr->resendTimer()->isActive(), oRow.nLine > 0);
    }
}

TEST_F(PlanningInterfTest, NotificationsActivateTheHelmOrReachTheWindow)
{
    CHelmListener oHelm;
    auto ptr = make();
    // Also makes the socket ready: the first row expects its sentence at the helm although
    // sendToHelm() was never called.
    ptr->updateHelmAddr(QStringLiteral("239.1.2.3")); // HelmNoMCAST: loopback all the same
    QStringList lstToMain;
    QObject::connect(ptr.get(), &CPlanningInterf::sigPlanToMain,
                     [&](const QString &str) { lstToMain << str; });
    struct SRow {
        const char *pszMessage;
        QByteArray baHelm; // empty: nothing
        int nActive;
        QStringList lstMain;
    };
    const SRow aRows[] = {
        {"ACTIVATE:12", "$PQDSX,HLM_ACT_LINE,12,", 12, {}},
        {"ACTIVATE:x", {}, 12, {}},
        {"ACTIVATE", {}, 12, {}},
        {"ACTIVATE:-1", "$PQDSX,HLM_DEACT_LINE", 0, {}},
        {"LOG_ON", {}, 0, {"LOG_ON"}},
        {"LOG_OFF:a:b", {}, 0, {"LOG_OFF:a:b"}},
        {"RUNTIME:x", {}, 0, {"RUNTIME:x"}},
        {"log_on", {}, 0, {}},
        {"activate:3", {}, 0, {}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszMessage);
        ptrLib->lstCalls.clear();
        lstToMain.clear();
        ptr->slotMsgFromPlanning(QString::fromLatin1(oRow.pszMessage));
        // Silence can only be shown by waiting, so each row that expects nothing costs a tenth of
        // a second.
        if (oRow.baHelm.isEmpty())
            EXPECT_TRUE(oHelm.quiet(100));
        else
            EXPECT_EQ(oHelm.next(), oRow.baHelm);
        EXPECT_EQ(ptr->activeLine(), oRow.nActive);
        EXPECT_EQ(lstToMain, oRow.lstMain);
        EXPECT_TRUE(ptrLib->lstCalls.isEmpty()) << "nothing goes back to the component";
    }
}

TEST_F(PlanningInterfTest, SentencesAreLatin1DatagramsAndTooLongOnesAreNotSent)
{
    CHelmListener oHelm;
    auto ptr = make();
    const QString strProjection
        = QStringLiteral("$PQDSX,HLM_PROJECTION,+proj=utm\n+zone=32 \u00e6\n\r");
    ptr->sendToHelm(strProjection);
    EXPECT_EQ(oHelm.next(), strProjection.toLatin1());
    // Longer than the limit by exactly the length of its prefix.
    ptr->sendToHelm(QStringLiteral("$PQDSX,HLM_PROJECTION,")
                    + QString(CPlanningInterf::kMaxDatagram, 'x'));
    ptr->sendToHelm(QStringLiteral("$PQDSX,HLM_HIDE_PLAN"));
    // The short sentence was sent second. Had the long one gone out, it would have been first in
    // the queue.
    EXPECT_EQ(oHelm.next(), QByteArray("$PQDSX,HLM_HIDE_PLAN")) << "the long one went out";
}

TEST_F(PlanningInterfTest, FirstSocketStoresTheHostsAddress)
{
    CHelmListener oHelm;
    // The listener has just stored a loopback address, which would count as already configured.
    // The key is emptied and then removed from the file, so that the bridge finds none.
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"), QString());
    QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
    oIni.remove(QStringLiteral("RUNTIME/SendIP"));
    oIni.sync();
    QString strExpected;
    // The first IPv4 address found for the host's own name is expected. Without one the text stays
    // empty, and so must the stored value.
    for (const QHostAddress &o : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
        if (o.protocol() == QAbstractSocket::IPv4Protocol) {
            strExpected = o.toString();
            break;
        }
    auto ptr = make();
    // Any sentence will do: the first one opens the socket, and that is when the address is
    // stored. Its arrival isn't checked, since it no longer goes to the loopback address.
    ptr->sendToHelm(QStringLiteral("$PQDSX,HLM_CLOSE_GRID"));
    EXPECT_EQ(
        platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP")).toString(),
        strExpected);
}

TEST_F(PlanningInterfTest, HelmPlanUpdateCopiesShowsHandsOverAndSignals)
{
    CHelmListener oHelm;
    QTemporaryDir oHelmDir;
    SPlanningTimings oTimings;
    // Both waits are cut to 20 ms so that the delayed steps finish quickly.
    oTimings.nPlanWriteWaitMs = 20;
    oTimings.nHelmUpdateDelayMs = 20;
    auto ptr = make(0, oTimings);
    ptr->sendToHelm(QStringLiteral("$PQDSX,HLM_HIDE_PLAN"));
    ASSERT_EQ(oHelm.next(), QByteArray("$PQDSX,HLM_HIDE_PLAN"));
    ptr->setHelmFolder(oHelmDir.path());
    QStringList lstToVessel;
    QList<bool> lstUpdates;
    QObject::connect(ptr.get(), &CPlanningInterf::sigPlanToVessel,
                     [&](const QString &str) { lstToVessel << str; });
    QObject::connect(ptr.get(), &CPlanningInterf::helmPlanUpdated,
                     [&](bool b) { lstUpdates << b; });

    // No default job: nothing at all.
    ptr->saveAndShowPlan(false);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstUpdates.size() == 1; }));
    // The component wrote no file, so the update ends with false, and neither helm, hand-over nor
    // vessel hears of it.
    EXPECT_FALSE(lstUpdates.first());
    EXPECT_TRUE(oHelm.quiet(50));
    EXPECT_TRUE(lstHelmFiles.isEmpty());
    EXPECT_TRUE(lstToVessel.isEmpty());

    // The component writes the default job: copy, sentence, hand-over, signal.
    ptrLib->bWriteJobs = true;
    ptrLib->newVornLine({0, 0, 0, 100, 100, 0}, 0);
    const QString strCopy = oHelmDir.filePath(QStringLiteral("helm.asciiplan"));
    // An older copy is already in the helm's folder. QFile::copy() does not overwrite, so the
    // update has to deal with the old file for the contents to match below.
    QFile oOld(strCopy);
    ASSERT_TRUE(oOld.open(QIODevice::WriteOnly));
    oOld.write("old");
    oOld.close();
    ptr->scheduleHelmPlanUpdate(); // helm not opened: nothing
    ptr->setHelmOpened(true);
    ptr->scheduleHelmPlanUpdate();
    // The call made before setHelmOpened() must not count, so this is the second update and not
    // the third.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstUpdates.size() == 2; }));
    EXPECT_TRUE(lstUpdates.last());
    const QString strDefault = CPlanningInterf::plansDir() + QStringLiteral("_default.asciiplan");
    EXPECT_EQ(oHelm.next(), (QStringLiteral("$PQDSX,HLM_SHOW_PLAN,") + strCopy).toLatin1());
    // The hand-over gets the path of the default job itself, while the sentence and the vessel
    // signal carry that of the copy.
    EXPECT_EQ(lstHelmFiles, QStringList{strDefault});
    EXPECT_EQ(lstToVessel, QStringList{strCopy});
    QFile oDefault(strDefault);
    QFile oCopy(strCopy);
    ASSERT_TRUE(oDefault.open(QIODevice::ReadOnly));
    ASSERT_TRUE(oCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(oCopy.readAll(), oDefault.readAll());

    // Two requests while one waits: the second runs after the first, one at a time.
    ptr->saveAndShowPlan(false);
    ptr->saveAndShowPlan(false);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstUpdates.size() == 4; }));
    // One from the update before and two from these; the first update of the test failed and gave
    // none.
    EXPECT_EQ(lstToVessel.size(), 3);
    // Only the current job is saved for "current".
    ptrLib->lstCalls.clear();
    ptr->saveAndShowPlan(true);
    // Checked without waiting: the save request goes out during the call itself, and only the
    // later steps are delayed.
    EXPECT_EQ(ptrLib->lstCalls, QStringList{kJobs + "___saveas__,JOBNAME="
                                            + CPlanningInterf::plansDir() + "_current.asciiplan"});
}

TEST_F(PlanningInterfTest, LineHeadingComesFromTheComponent)
{
    auto ptr = make();
    // Set directly on the component. The bridge has to return the number unchanged, without
    // converting it.
    ptrLib->m_nActiveLineHeading = 9000;
    EXPECT_EQ(ptr->getLineHeading(), 9000);
}

} // namespace
