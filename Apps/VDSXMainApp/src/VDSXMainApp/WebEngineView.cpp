#include "VDSXMainApp/WebEngineView.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

CWebEngineView::CWebEngineView(QWidget *poParent)
    : CWebView(poParent), m_poView(new QWebEngineView(this))
{
    auto *poLayout = new QVBoxLayout(this);
    poLayout->setContentsMargins(0, 0, 0, 0);
    poLayout->addWidget(m_poView);
    connect(m_poView, &QWebEngineView::loadFinished, this, &CWebView::loadFinished);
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

void CWebEngineView::prepareDefaultProfile(const QString &strDownloadFolder)
{
    QWebEngineProfile *poProfile = QWebEngineProfile::defaultProfile();
    poProfile->clearHttpCache();
    poProfile->setDownloadPath(strDownloadFolder);
}
