#pragma once

// A main window on recording fakes: web views that only record what they load, a runtime
// link that records requests, helper processes that are only recorded, a box runner with
// scripted answers, and no waits.

#include "VDSXMainApp/MainWindow.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WebView.h"
#include "OrvidViewer/OrvidViewer.h"

#include "Platform/GuiIni.h"

#include "TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMap>
#include <QMenu>
#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFakeWebView : public CWebView
{
public:
    using CWebView::CWebView;
    void load(const QUrl &oUrl) override
    {
        m_oUrl = oUrl;
        lstLoads << oUrl.toString();
    }
    void reload() override { ++nReloads; }
    QUrl url() const override { return m_oUrl; }
    QString title() const override { return QStringLiteral("fake"); }
    QMenu *createStandardContextMenu() override { return new QMenu; }
    void setSubmissionsRefused(bool bRefused) override { bRefusing = bRefused; }
    // The page submits: sent, or refused and told queued as the engine's view tells it.
    void submit(const QString &strWhat)
    {
        if (!bRefusing) {
            lstSubmitted << strWhat;
            return;
        }
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT submissionRefused(); }, Qt::QueuedConnection);
    }

    QStringList lstLoads;
    int nReloads = 0;
    bool bRefusing = false;
    QStringList lstSubmitted;

private:
    QUrl m_oUrl;
};

// The calls a recording link received; outlives the link, which its thread deletes. The
// requests, closing calls and shutdown are kept apart from the selection and display calls.
class CRuntimeCallLog
{
public:
    void add(const QString &strCall) { append(m_lstCalls, strCall); }
    void note(const QString &strCall) { append(m_lstNotes, strCall); }
    QStringList calls() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_lstCalls;
    }
    QStringList notes() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_lstNotes;
    }

private:
    void append(QStringList &lst, const QString &strCall)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        lst << strCall;
    }
    mutable std::mutex m_oMutex;
    QStringList m_lstCalls;
    QStringList m_lstNotes;
};

// Records the requests and closing calls; the selection and display calls are recorded
// under their own names, and the accessors answer what a test set.
class CRecordingRuntimeLink : public CRuntimeLink
{
public:
    explicit CRecordingRuntimeLink(std::shared_ptr<CRuntimeCallLog> pLog) : m_pLog(std::move(pLog))
    {}
    void sendRequestToMxexec(int nCode, const QString &strText, bool) override
    {
        record(QStringLiteral("request %1 [%2]").arg(nCode).arg(strText));
    }
    void sendClosing() override { record(QStringLiteral("closing")); }
    void shutdown() override { record(QStringLiteral("shutdown")); }
    void setActiveSounder(const QString &strName) override
    {
        note(QStringLiteral("setActiveSounder %1").arg(strName));
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_strActive = strName;
    }
    void setCurrentVessel(const QString &strVessel) override
    {
        note(QStringLiteral("setCurrentVessel %1").arg(strVessel));
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_strVessel = strVessel;
    }
    QString activeSounder() const override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_strActive;
    }
    QString currentVessel() const override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_strVessel;
    }
    bool esMapFlag(const QString &strSounder) const override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return lstMapped.contains(strSounder);
    }
    QString vesselFolder(const QString &strVessel) const override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return mapFolders.value(strVessel);
    }
    void onDropSounder() override { note(QStringLiteral("onDropSounder")); }
    void takeDepthTail(const QByteArray &baRecord) override
    {
        note(QStringLiteral("takeDepthTail %1").arg(baRecord.size()));
    }
    void wcolVisible(int nVisible) override
    {
        note(QStringLiteral("wcolVisible %1").arg(nVisible));
    }
    void staveVisible(bool bVisible) override
    {
        note(QStringLiteral("staveVisible %1").arg(bVisible));
    }
    void scopeVisible(bool bVisible) override
    {
        note(QStringLiteral("scopeVisible %1").arg(bVisible));
    }
    void onStaveLogging(bool bOn) override { note(QStringLiteral("onStaveLogging %1").arg(bOn)); }
    void onWcolDepthPicked(double dDepth) override
    {
        note(QStringLiteral("onWcolDepthPicked %1").arg(dDepth));
    }
    void onWcolBeamPicked(int nBeam) override
    {
        note(QStringLiteral("onWcolBeamPicked %1").arg(nBeam));
    }
    void userSetCoverage(int nPort, int nStarboard) override
    {
        note(QStringLiteral("userSetCoverage %1 %2").arg(nPort).arg(nStarboard));
    }
    void requestDefaultCoverage() override { note(QStringLiteral("requestDefaultCoverage")); }
    bool sendCombinedSounders() override
    {
        record(QStringLiteral("sendCombinedSounders"));
        return true;
    }
    void getSounderModelSerial(uint &nModel, uint &nSerial) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        const QStringList lstParts = m_strActive.split(QLatin1Char('_'));
        if (lstParts.size() == 2) {
            nModel = lstParts.at(0).toUInt();
            nSerial = lstParts.at(1).toUInt();
        }
    }
    void measureDistance(const QPoint &oFirst, const QPoint &oSecond) override
    {
        note(QStringLiteral("measureDistance %1,%2 %3,%4")
                 .arg(oFirst.x())
                 .arg(oFirst.y())
                 .arg(oSecond.x())
                 .arg(oSecond.y()));
    }
    void setProjFile(std::string strPath) override
    {
        note(QStringLiteral("setProjFile %1").arg(QString::fromStdString(strPath)));
    }

    QStringList calls() const { return m_pLog->calls(); }

    // Set by tests before the link moves to its thread.
    QStringList lstMapped;
    QMap<QString, QString> mapFolders;

private:
    void record(const QString &strCall) { m_pLog->add(strCall); }
    void note(const QString &strCall) { m_pLog->note(strCall); }
    std::shared_ptr<CRuntimeCallLog> m_pLog;
    mutable std::mutex m_oMutex;
    QString m_strActive;
    QString m_strVessel = QStringLiteral("default");
};

struct SBoxAnswer {
    int nResult;
    bool bTick = false;
};

class CMainWindowFixture
{
public:
    CMainWindowFixture()
    {
        m_oServices.runDialog = [this](QDialog &oDialog) { return answer(oDialog); };
        m_oServices.askFileName = [this](QWidget *, const QString &strTitle, const QString &strDir,
                                         const QString &, bool) {
            lstAsked << strTitle;
            lstAskedFileDirs << strDir;
            return strFileAnswer;
        };
        m_oServices.connectSettingsDatabase = [this](QString *) { return bDatabaseConnects; };
        m_oServices.makeWebView = [this](QWidget *poParent) -> CWebView * {
            auto *poView = new CFakeWebView(poParent);
            lstViews << poView;
            return poView;
        };
        m_oServices.prepareWebProfile = [](const QString &) {};
        m_oServices.makeRuntimeLink
            = [this](int) -> CRuntimeLink * { return bWithRuntime ? poRuntime.data() : nullptr; };
        m_oServices.startHelper
            = [this](const QString &strHelper, const QStringList &lstArgs, const QString &) {
                  lstStarted << strHelper + QLatin1Char(' ') + lstArgs.join(QLatin1Char(' '));
                  return qint64(4242);
              };
        m_oServices.killHelper = [this](const QString &strHelper) { lstKilled << strHelper; };
        m_oServices.isHelperRunning
            = [this](const QString &strHelper) { return lstRunning.contains(strHelper); };
        m_oServices.startProgram
            = [this](const QString &strProgram, const QStringList &lstArgs, const QString &strDir) {
                  lstPrograms << QStringList{strProgram, lstArgs.join(QLatin1Char(' ')), strDir};
                  return nProgramPid;
              };
        m_oServices.askServiceRunning = [this](const QString &strService, int, QObject *,
                                               std::function<void(bool)> fnAnswer) {
            lstServiceAsked << strService;
            fnAnswer(bServiceRunning);
        };
        m_oServices.screenSize = [this](QWidget *) { return oScreenSize; };
        m_oServices.screenArea = [this](const QRect &) { return QRect(QPoint(0, 0), oScreenSize); };
        m_oServices.openUrl = [this](const QUrl &oUrl) {
            lstOpenedUrls << oUrl.toString();
            return true;
        };
        m_oServices.askFolder = [this](QWidget *, const QString &strTitle, const QString &strDir) {
            lstAsked << strTitle + QLatin1Char('|') + strDir;
            return strFolderAnswer;
        };
        m_oServices.activateWindow = [this](const QString &strTitle) {
            lstActivated << strTitle;
            return false;
        };
        m_oServices.nCalibrationRetryMs = 10;
        m_oServices.nPageRetryMs = 20;
        m_oServices.nCalibrationLinesDelayMs = 20;
        m_oServices.nLoggerPort = 1; // nothing listens there
        m_oServices.nFirstViewDelayMs = 0;
        m_oServices.nEventFilterRetryMs = 0;
        m_oServices.nWatchdogJoinDelayMs = 0;
        m_oServices.nRuntimeStopWaitMs = 2000;
        m_oServices.nWatchdogPort = 1; // nothing listens there
        m_oServices.nEdgeRestartFirstMs = 10;
        m_oServices.nEdgeRestartMaxMs = 40;
        m_oServices.nEdgeSettingsPauseMs = 1;
        m_oServices.nRemoteServiceCheckMs = 10000;
        m_oServices.nRemoteGridLoadDelayMs = 0;
        m_oServices.nDiskDialogPauseMs = 0;
    }

    ~CMainWindowFixture()
    {
        delete poWindow.data();
        // A link the window never took, or whose thread never ran, is still ours.
        if (poRuntime
            && (poRuntime->thread() == QThread::currentThread()
                || poRuntime->thread()->isFinished()))
            delete poRuntime.data();
        g_poMainWindow = nullptr;
        g_nLiteLevel = 0;
        g_bCrossNew = false;
        g_bWcolNew = false;
        // The window's close ends the process-wide viewer for good, as the station's does;
        // the next window of this process starts from none again.
        COrvidViewer::setInstance(nullptr);
    }

    SMainWindowServices &services() { return m_oServices; }

    CMainWindow *build(const QStringList &lstArgs = QStringList())
    {
        m_lstArgText.clear();
        m_lstArgText.emplace_back("VDSXMainApp");
        for (const QString &str : lstArgs)
            m_lstArgText.push_back(str.toStdString());
        m_lstArgv.clear();
        for (std::string &str : m_lstArgText)
            m_lstArgv.push_back(&str[0]);
        m_lstArgv.push_back(nullptr);
        // The first run's storage dialog only where a test asks for it.
        if (!bKeepFirstRun)
            platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("FirstRun"), false);
        poWindow = new CMainWindow(int(m_lstArgText.size()), m_lstArgv.data(), m_oServices);
        // Start-up messages time out; a slow run must still see what the operator saw.
        QObject::connect(poWindow->statusBar(), &QStatusBar::messageChanged, poWindow.data(),
                         [this](const QString &strMessage) {
                             if (!strMessage.isEmpty())
                                 strLastStatusMessage = strMessage;
                         });
        // The first-view initialisation and the other start-up timers run now, as they would
        // long before an operator acts.
        QCoreApplication::processEvents();
        // The first view's request for the sounder list reaches the link before anything a
        // test does.
        if (bWithRuntime && g_nLiteLevel == 0 && poWindow && poWindow->runtimeLink())
            vdsxtest::waitFor(
                [this] { return pRuntimeLog->calls().contains(QStringLiteral("request 450 []")); },
                2000);
        return poWindow.data();
    }

    // Lets the deferred deletion the close sequence scheduled happen.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::deque<SBoxAnswer> lstAnswers;
    // Runs while a box is open, as a relay delivered inside the box's event loop would.
    std::function<void()> fnInsideBox;
    // Fills a dialog that is no message box (an input or item dialog) before it is answered.
    std::function<void(QDialog &)> fnFillDialog;
    QStringList lstBoxes;         // "title|text" of every box run
    QString strLastStatusMessage; // the last message the status bar showed after construction
    QStringList lstAsked;
    QString strFileAnswer;
    QStringList lstAskedFileDirs; // the folder each file dialog started in
    QStringList lstStarted;
    QStringList lstKilled;
    QStringList lstRunning;
    // Programs started directly: program, arguments joined by blanks, working folder.
    QList<QStringList> lstPrograms;
    qint64 nProgramPid = 4243;
    QStringList lstServiceAsked;
    QStringList lstOpenedUrls; // what the desktop was asked to open
    QString strFolderAnswer;   // the folder dialog's answer
    QStringList lstActivated;  // titles of the windows brought to the front
    bool bServiceRunning = true;
    bool bKeepFirstRun = false; // gui.ini's FirstRun as the test left it
    QSize oScreenSize{1280, 1024};
    QList<QPointer<CFakeWebView>> lstViews;
    bool bWithRuntime = true;
    bool bDatabaseConnects = true;
    std::shared_ptr<CRuntimeCallLog> pRuntimeLog = std::make_shared<CRuntimeCallLog>();
    // Deleted by the window's runtime thread once that ends.
    QPointer<CRecordingRuntimeLink> poRuntime = new CRecordingRuntimeLink(pRuntimeLog);
    QStringList runtimeCalls() const { return pRuntimeLog->calls(); }
    // The calls after the first view's request for the sounder list.
    QStringList requestsAfterFirstView() const
    {
        QStringList lstCalls = pRuntimeLog->calls();
        lstCalls.removeOne(QStringLiteral("request 450 []"));
        return lstCalls;
    }
    QStringList runtimeNotes() const { return pRuntimeLog->notes(); }
    QPointer<CMainWindow> poWindow;

private:
    int answer(QDialog &oDialog)
    {
        auto *poBox = qobject_cast<QMessageBox *>(&oDialog);
        lstBoxes << (poBox ? poBox->windowTitle() + QLatin1Char('|') + poBox->text()
                           : oDialog.windowTitle());
        if (!poBox && fnFillDialog)
            fnFillDialog(oDialog);
        if (fnInsideBox) {
            const std::function<void()> fnOnce = std::move(fnInsideBox);
            fnInsideBox = nullptr;
            fnOnce();
        }
        if (lstAnswers.empty())
            return poBox ? (poBox->standardButtons() & QMessageBox::Yes ? int(QMessageBox::Yes)
                                                                        : int(QMessageBox::Ok))
                         : int(QDialog::Rejected);
        const SBoxAnswer oAnswer = lstAnswers.front();
        lstAnswers.pop_front();
        if (poBox && poBox->checkBox())
            poBox->checkBox()->setChecked(oAnswer.bTick);
        return oAnswer.nResult;
    }

    SMainWindowServices m_oServices;
    std::vector<std::string> m_lstArgText;
    std::vector<char *> m_lstArgv;
};

namespace vdsxtest {

// The status buttons are the tool-bar buttons that carry a zero-rate count, in tool-bar
// order: the processing unit's first, the remote link's second.
inline QList<QToolButton *> statusButtons(CMainWindow *poWindow)
{
    QList<QToolButton *> lstButtons;
    for (QAction *poAction : poWindow->mainToolBar()->actions())
        if (auto *poButton
            = qobject_cast<QToolButton *>(poWindow->mainToolBar()->widgetForAction(poAction)))
            if (poButton->property("zerotimer").isValid())
                lstButtons << poButton;
    return lstButtons;
}

} // namespace vdsxtest
