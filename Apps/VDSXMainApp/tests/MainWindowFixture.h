#pragma once

// A main window on recording fakes: web views that only record what they load, a runtime
// link that records requests, helper processes that are only recorded, a box runner with
// scripted answers, and no waits.

#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/RuntimeLinkPlaceholder.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WebView.h"

#include "TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <deque>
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

    QStringList lstLoads;
    int nReloads = 0;

private:
    QUrl m_oUrl;
};

class CRecordingRuntimeLink : public CRuntimeLinkPort
{
public:
    void sendRequestToMxexec(int nCode, QString strText) override
    {
        record(QStringLiteral("request %1 [%2]").arg(nCode).arg(strText));
    }
    void sendClosing() override { record(QStringLiteral("closing")); }
    void shutdown() override { record(QStringLiteral("shutdown")); }
    QStringList calls() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_lstCalls;
    }

private:
    void record(const QString &strCall)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_lstCalls << strCall;
    }
    mutable std::mutex m_oMutex;
    QStringList m_lstCalls;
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
        m_oServices.askFileName
            = [this](QWidget *, const QString &strTitle, const QString &, const QString &, bool) {
                  lstAsked << strTitle;
                  return strFileAnswer;
              };
        m_oServices.connectSettingsDatabase = [this] { return bDatabaseConnects; };
        m_oServices.makeWebView = [this](QWidget *poParent) -> CWebView * {
            auto *poView = new CFakeWebView(poParent);
            lstViews << poView;
            return poView;
        };
        m_oServices.prepareWebProfile = [](const QString &) {};
        m_oServices.makeRuntimeLink = [this](int) -> CRuntimeLinkPort * {
            return bWithRuntime ? poRuntime.get() : nullptr;
        };
        m_oServices.startHelper
            = [this](const QString &strHelper, const QStringList &lstArgs, const QString &) {
                  lstStarted << strHelper + QLatin1Char(' ') + lstArgs.join(QLatin1Char(' '));
                  return qint64(4242);
              };
        m_oServices.killHelper = [this](const QString &strHelper) { lstKilled << strHelper; };
        m_oServices.isHelperRunning
            = [this](const QString &strHelper) { return lstRunning.contains(strHelper); };
        m_oServices.nViewerWaitMs = 0;
        m_oServices.nFirstViewDelayMs = 0;
        m_oServices.nEventFilterRetryMs = 0;
        m_oServices.nWatchdogJoinDelayMs = 0;
        m_oServices.nRuntimeStopWaitMs = 2000;
        m_oServices.nWatchdogPort = 1; // nothing listens there
        m_oServices.nEdgeRestartFirstMs = 10;
        m_oServices.nEdgeRestartMaxMs = 40;
    }

    ~CMainWindowFixture()
    {
        delete poWindow.data();
        g_poMainWindow = nullptr;
        g_nLiteLevel = 0;
        g_bCrossNew = false;
        g_bWcolNew = false;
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
        poWindow = new CMainWindow(int(m_lstArgText.size()), m_lstArgv.data(), m_oServices);
        // The first-view initialisation and the other start-up timers run now, as they would
        // long before an operator acts.
        QCoreApplication::processEvents();
        return poWindow.data();
    }

    // Lets the deferred deletion the close sequence scheduled happen.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    std::deque<SBoxAnswer> lstAnswers;
    QStringList lstBoxes; // "title|text" of every box run
    QStringList lstAsked;
    QString strFileAnswer;
    QStringList lstStarted;
    QStringList lstKilled;
    QStringList lstRunning;
    QList<QPointer<CFakeWebView>> lstViews;
    bool bWithRuntime = true;
    bool bDatabaseConnects = true;
    std::unique_ptr<CRecordingRuntimeLink> poRuntime = std::make_unique<CRecordingRuntimeLink>();
    QPointer<CMainWindow> poWindow;

private:
    int answer(QDialog &oDialog)
    {
        auto *poBox = qobject_cast<QMessageBox *>(&oDialog);
        lstBoxes << (poBox ? poBox->windowTitle() + QLatin1Char('|') + poBox->text()
                           : oDialog.windowTitle());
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
