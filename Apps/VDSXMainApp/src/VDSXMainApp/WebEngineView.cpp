#include "VDSXMainApp/WebEngineView.h"

#include "VDSXMainApp/SubmissionGuard.h"
#include "Platform/PrintableText.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A page's console message in the log: enough to tell what the page said.
constexpr int kConsoleChars = 300;
constexpr int kConsoleSourceChars = 200;

// The pages come from the processing unit's, the helm's and the local servers, and what they
// write to their console is theirs: like every line a peer causes, one line of each kind from
// a page in a minute, then its count. Written on the window's thread; made to last as long as
// the process like the other network logs, whose counts are told at close.
CNetworkLog &consoleLog()
{
    static CNetworkLog &s_oLog = *new CNetworkLog("Dsx5Main", 1);
    return s_oLog;
}

// A station page: its console goes to the log, and what it submits passes its guard. A form
// is stopped before it navigates, so the page keeps what the operator typed; the guard stops
// the script requests on the way out.
class CStationPage : public QWebEnginePage
{
public:
    CStationPage(CSubmissionGuard *poGuard, QObject *poParent)
        : QWebEnginePage(poParent), m_poGuard(poGuard)
    {
        setUrlRequestInterceptor(m_poGuard);
    }

    // The engine ends a refused form's navigation of the page as a failed load, the next one
    // it tells; the page is still there, with what the operator typed, and must not be loaded
    // again as a failed one is.
    bool failedByRefusal(bool bOk)
    {
        const bool bRefused = m_bNavigationRefused;
        m_bNavigationRefused = false;
        return !bOk && bRefused;
    }

protected:
    bool acceptNavigationRequest(const QUrl &oUrl, NavigationType eType, bool bMainFrame) override
    {
        if (eType == NavigationTypeFormSubmitted && m_poGuard->refusing()) {
            m_bNavigationRefused = bMainFrame;
            m_poGuard->noteRefusal();
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(oUrl, eType, bMainFrame);
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel eLevel, const QString &strMessage,
                                  int nLine, const QString &strSource) override
    {
        const QUrl oUrl = url();
        const QString strPage = oUrl.scheme() + QStringLiteral("://") + oUrl.authority();
        const char *pszLevel = eLevel == ErrorMessageLevel     ? "error"
                               : eLevel == WarningMessageLevel ? "warning"
                                                               : "info";
        const CNetworkLog::ELevel eLogLevel = eLevel == ErrorMessageLevel     ? CNetworkLog::Error
                                              : eLevel == WarningMessageLevel ? CNetworkLog::Warn
                                                                              : CNetworkLog::Debug;
        const QString strKind = QStringLiteral("console ") + QLatin1String(pszLevel);
        consoleLog().write(eLogLevel, strPage, strKind,
                           QStringLiteral("Page %1 %2: %3 (%4:%5)")
                               .arg(platform::cutText(strPage, kConsoleSourceChars), strKind,
                                    platform::cutText(strMessage, kConsoleChars),
                                    platform::cutText(strSource, kConsoleSourceChars))
                               .arg(nLine));
    }

private:
    CSubmissionGuard *m_poGuard;
    bool m_bNavigationRefused = false;
};

} // namespace

CWebEngineView::CWebEngineView(QWidget *poParent)
    : CWebView(poParent), m_poView(new QWebEngineView(this)), m_poGuard(new CSubmissionGuard(this))
{
    // The page is the view's child and goes first: the guard outlives every call of it.
    auto *poPage = new CStationPage(m_poGuard, m_poView);
    m_poView->setPage(poPage);
    connect(m_poGuard, &CSubmissionGuard::refused, this, &CWebView::submissionRefused);
    auto *poLayout = new QVBoxLayout(this);
    poLayout->setContentsMargins(0, 0, 0, 0);
    poLayout->addWidget(m_poView);
    connect(m_poView, &QWebEngineView::loadFinished, this, [this, poPage](bool bOk) {
        if (!poPage->failedByRefusal(bOk))
            Q_EMIT loadFinished(bOk);
    });
    connect(m_poView, &QWebEngineView::titleChanged, this, &CWebView::titleChanged);
    // The engine's menu is shown here unless the owner asked for its own menu on this view.
    m_poView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_poView, &QWidget::customContextMenuRequested, this, [this](const QPoint &oPos) {
        if (contextMenuPolicy() == Qt::CustomContextMenu) {
            Q_EMIT customContextMenuRequested(m_poView->mapTo(this, oPos));
            return;
        }
        QMenu *poMenu = createStandardContextMenu();
        poMenu->exec(m_poView->mapToGlobal(oPos));
        delete poMenu;
    });
}

void CWebEngineView::load(const QUrl &oUrl) { m_poView->load(oUrl); }
void CWebEngineView::reload() { m_poView->reload(); }
QUrl CWebEngineView::url() const { return m_poView->url(); }
QString CWebEngineView::title() const { return m_poView->title(); }
QMenu *CWebEngineView::createStandardContextMenu()
{
    return m_poView->page()->createStandardContextMenu();
}

void CWebEngineView::setSubmissionsRefused(bool bRefused) { m_poGuard->setRefusing(bRefused); }

void CWebEngineView::prepareDefaultProfile(const QString &strDownloadFolder)
{
    QWebEngineProfile *poProfile = QWebEngineProfile::defaultProfile();
    poProfile->clearHttpCache();
    poProfile->setDownloadPath(strDownloadFolder);
}
