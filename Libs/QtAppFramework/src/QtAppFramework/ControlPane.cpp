/*
 * Shows the pages of settings nodes as tabs and passes init, apply, cancel, activate and
 * deactivate on to the nodes behind them. m_mapPages ties a page widget to its node and is what
 * these calls walk. An edit reported by a node comes back through apply(), which runs apply(false)
 * on the nodes of all pages, not just the edited one. Information text follows the current tab
 * while the pane is active.
 */
#include "QtAppFramework/ControlPane.h"

#include "QtAppFramework/SettingsNodeComponent.h"

#include <QTabWidget>

CControlPane::CControlPane(QWidget *poParent) : QFrame(poParent)
{
    m_oForm.setupUi(this);
    // removeTab() takes a page out without deleting it, so the pages made by setupUi() are deleted
    // by hand.
    while (m_oForm.m_poTabWidget->count() > 0) {
        QWidget *poTab = m_oForm.m_poTabWidget->widget(0);
        m_oForm.m_poTabWidget->removeTab(0);
        delete poTab;
    }
}

CControlPane::~CControlPane()
{
    // The destroyed handler edits m_mapPages, so it is cut off first. Clearing the parent keeps
    // the QWidget destructor from deleting pages that belong to their nodes.
    for (auto it = m_mapPages.begin(); it != m_mapPages.end(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
        it.key()->setParent(nullptr);
    }
    m_mapPages.clear();
}

QSize CControlPane::minimumSizeHint() const
{
    return QSize(sizeHint().width(), QFrame::minimumSizeHint().height());
}

template <class F>
void CControlPane::forEachNode(F fnCall)
{
    // Works on a copy, so a callback may change m_mapPages during the walk; the QPointer turns
    // null if a node dies meanwhile. The order follows the page addresses, not the tabs.
    const QList<QPointer<CSettingsNodeComponent>> lstNodes = m_mapPages.values();
    for (const QPointer<CSettingsNodeComponent> &poNode : lstNodes) {
        if (poNode)
            fnCall(poNode.data());
    }
}

void CControlPane::addNode(CSettingsNodeComponent *poNode)
{
    if (!poNode)
        return;
    connect(poNode, &CSettingsNodeComponent::settingInfo, this, &CControlPane::setInfo);
    connect(poNode, &CSettingsNodeComponent::settingValueChanged, this,
            QOverload<>::of(&CControlPane::apply));
    if (poNode->composite())
        return;
    QTabWidget *poTabs = m_oForm.m_poTabWidget;
    const int nPrevious = poTabs->currentIndex();
    bool bInserted = false;
    if (QWidget *poPage = poNode->widget()) {
        m_mapPages.insert(poPage, poNode);
        // The page is already being destroyed when this runs, so the pointer serves purely as a
        // key.
        connect(poPage, &QObject::destroyed, this, [this, poPage] { m_mapPages.remove(poPage); });
        poTabs->insertTab(0, poPage, poNode->name());
        bInserted = true;
    }
    // The index is kept, not the page: with A current at 0, inserting B moves A to 1, and setting
    // 0 selects B. The handler is called directly because currentChanged is connected only by
    // activate().
    if (nPrevious >= 0) {
        poTabs->setCurrentIndex(nPrevious);
        handleTabPageChanged(nPrevious);
    } else if (bInserted) {
        poTabs->setCurrentIndex(0);
        handleTabPageChanged(0);
    }
}

void CControlPane::init()
{
    forEachNode([](CSettingsNodeComponent *p) { p->init(); });
}
void CControlPane::apply(bool bForce)
{
    forEachNode([bForce](CSettingsNodeComponent *p) { p->apply(bForce); });
}
void CControlPane::cancel()
{
    forEachNode([](CSettingsNodeComponent *p) { p->cancel(); });
}

void CControlPane::activate()
{
    forEachNode([](CSettingsNodeComponent *p) { p->activate(); });
    // UniqueConnection keeps a repeated activate() from running the handler twice per tab change.
    connect(m_oForm.m_poTabWidget, &QTabWidget::currentChanged, this,
            &CControlPane::handleTabPageChanged, Qt::UniqueConnection);
}

void CControlPane::deactivate()
{
    forEachNode([](CSettingsNodeComponent *p) { p->deactivate(); });
    disconnect(m_oForm.m_poTabWidget, &QTabWidget::currentChanged, this,
               &CControlPane::handleTabPageChanged);
}

void CControlPane::handleTabPageChanged(int iNewPage)
{
    QWidget *poPage = m_oForm.m_poTabWidget->widget(iNewPage);
    if (CSettingsNodeComponent *poNode = m_mapPages.value(poPage))
        poNode->showInfo(poPage);
}

void CControlPane::setCurrentPane()
{
    // sender() is null on a direct call, which then does nothing. A name that matches no page
    // leaves the current tab alone.
    const QObject *poSender = sender();
    if (!poSender)
        return;
    const QString strName = poSender->objectName();
    QWidget *poFound = nullptr;
    for (auto it = m_mapPages.constBegin(); it != m_mapPages.constEnd(); ++it) {
        if (it.value() && it.value()->name() == strName)
            poFound = it.key();
    }
    if (poFound)
        m_oForm.m_poTabWidget->setCurrentWidget(poFound);
}

void CControlPane::setInfo(QString &strTitle, QString &strDescription)
{
    m_oForm.setInfo(strTitle, strDescription);
}
