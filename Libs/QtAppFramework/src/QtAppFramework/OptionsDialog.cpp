/*
 * Ties a tree of titles to a stack of settings pages and drives the nodes behind them. addNode()
 * builds the tree rows; a row keeps its page as a raw pointer, and m_mapPages leads from a page to
 * its node, so every lookup goes through that map. Once activate() has run, choosing a row
 * switches the stack, the stack's change asks the page's node for its information, and the answer
 * comes back by settingInfo to setInfo(). Nodes are added before activate(), whose first selection
 * needs a row to land on.
 */
#include "QtAppFramework/OptionsDialog.h"

#include "QtAppFramework/SettingsNodeComponent.h"

#include <QDialogButtonBox>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

const int g_nPageRole = Qt::UserRole + 1;

// The pointer went in as void * and is read back unchecked: the page may be gone by now, so a
// caller looks it up in m_mapPages before using it. A row that never got a page gives null.
QWidget *pageOf(const QTreeWidgetItem *poItem)
{
    return poItem ? static_cast<QWidget *>(poItem->data(0, g_nPageRole).value<void *>()) : nullptr;
}

} // namespace

COptionsDialog::COptionsDialog(QWidget *poParent) : COptionsDialog(poParent, true) {}

COptionsDialog::COptionsDialog(QWidget *poParent, bool bConnectButtons) : QDialog(poParent)
{
    // The button box does not exist until the form is built, so this has to precede
    // connectButtons().
    m_oForm.setupUi(this);
    if (bConnectButtons)
        connectButtons();
}

COptionsDialog::~COptionsDialog()
{
    // The stack is the parent of the pages and would delete them with itself, so each is made
    // parentless first. Its signals are cut before that, because the destroyed handler removes
    // entries from the very map this loop is walking.
    for (auto it = m_mapPages.begin(); it != m_mapPages.end(); ++it) {
        disconnect(it.key(), nullptr, this, nullptr);
        it.key()->setParent(nullptr);
    }
    m_mapPages.clear();
}

void COptionsDialog::connectButtons()
{
    // The unique connection makes a repeated call harmless: one click still leads to one apply or
    // cancel.
    connect(m_oForm.m_poButtonBox, &QDialogButtonBox::clicked, this,
            &COptionsDialog::handleButtonClick, Qt::UniqueConnection);
}

void COptionsDialog::disconnectButtons()
{
    disconnect(m_oForm.m_poButtonBox, &QDialogButtonBox::clicked, this,
               &COptionsDialog::handleButtonClick);
}

template <class F>
void COptionsDialog::forEachNode(F fnCall)
{
    // The walk runs over a copy, so a call that destroys a page, and thereby changes the map, does
    // not upset it; the QPointer turns null for a node deleted on the way. The map is sorted by
    // page address, so nodes are not called in the order they were added.
    const QList<QPointer<CSettingsNodeComponent>> lstNodes = m_mapPages.values();
    for (const QPointer<CSettingsNodeComponent> &poNode : lstNodes) {
        if (poNode)
            fnCall(poNode.data());
    }
}

void COptionsDialog::addPage(QTreeWidgetItem *poItem, CSettingsNodeComponent *poNode)
{
    // A node without a widget keeps its row in the tree but gets no map entry, and so takes no
    // part in init, apply, cancel or activation.
    QWidget *poPage = poNode->widget();
    if (!poPage)
        return;
    m_mapPages.insert(poPage, poNode);
    // A page deleted with its node must not stay behind in the map.
    connect(poPage, &QObject::destroyed, this, [this, poPage] { m_mapPages.remove(poPage); });
    m_oForm.m_poStackedWidget->addWidget(poPage);
    poItem->setData(0, g_nPageRole, QVariant::fromValue(static_cast<void *>(poPage)));
}

void COptionsDialog::addNode(CSettingsNodeComponent *poNode)
{
    if (!poNode)
        return;
    connect(poNode, &CSettingsNodeComponent::settingInfo, this, &COptionsDialog::setInfo);
    QTreeWidget *poTree = m_oForm.m_poTreeWidget;
    // Remembered so that adding a node does not move the selection; when nothing was selected, the
    // new top row becomes current at the end.
    QTreeWidgetItem *poPrevious = poTree->currentItem();
    QTreeWidgetItem *poTop = new QTreeWidgetItem(QStringList(poNode->name()));
    if (CSettingsNodeComposite *poComposite = poNode->composite()) {
        const QList<CSettingsNodeComponent *> lstChildren = poComposite->childNodes();
        for (int i = 0; i < lstChildren.size(); ++i) {
            CSettingsNodeComponent *poChild = lstChildren.at(i);
            // The child's own information text reaches the panel too.
            connect(poChild, &CSettingsNodeComponent::settingInfo, this, &COptionsDialog::setInfo);
            addPage(new QTreeWidgetItem(poTop, QStringList(poChild->name())), poChild);
            // The first child's page is stored in the composite's title row as well, so choosing
            // the title shows that page. If the first child has no widget, the title row stays
            // without a page, whatever the later children have.
            if (i == 0 && poChild->widget()) {
                m_oForm.m_poStackedWidget->setCurrentWidget(poChild->widget());
                poTop->setData(0, g_nPageRole,
                               QVariant::fromValue(static_cast<void *>(poChild->widget())));
            }
        }
    } else {
        addPage(poTop, poNode);
        if (poNode->widget())
            m_oForm.m_poStackedWidget->setCurrentWidget(poNode->widget());
    }
    poTree->addTopLevelItem(poTop);
    // Expanding works only for an item that already sits in a tree, hence after addTopLevelItem().
    poTop->setExpanded(true);
    poTree->clearSelection();
    poTree->setCurrentItem(poPrevious ? poPrevious : poTop);
}

void COptionsDialog::init()
{
    forEachNode([](CSettingsNodeComponent *p) { p->init(); });
}
void COptionsDialog::apply(bool bForce)
{
    forEachNode([bForce](CSettingsNodeComponent *p) { p->apply(bForce); });
}
void COptionsDialog::cancel()
{
    forEachNode([](CSettingsNodeComponent *p) { p->cancel(); });
}

void COptionsDialog::activate()
{
    // Nodes go first: a properties page with no current row reports its information through
    // browser signals, which are connected by its own activate().
    forEachNode([](CSettingsNodeComponent *p) { p->activate(); });
    connect(m_oForm.m_poTreeWidget, &QTreeWidget::currentItemChanged, this,
            &COptionsDialog::handleTreeItemChanged, Qt::UniqueConnection);
    connect(m_oForm.m_poStackedWidget, &QStackedWidget::currentChanged, this,
            &COptionsDialog::handleStackedWidgetChanged, Qt::UniqueConnection);
    // Clearing the selection makes the step to row 0 a real change. Were row 0 current already, no
    // signal would come and the information panel would keep its old text.
    m_oForm.m_poTreeWidget->setCurrentItem(nullptr);
    m_oForm.m_poTreeWidget->setCurrentItem(m_oForm.m_poTreeWidget->topLevelItem(0));
}

void COptionsDialog::deactivate()
{
    forEachNode([](CSettingsNodeComponent *p) { p->deactivate(); });
    disconnect(m_oForm.m_poTreeWidget, &QTreeWidget::currentItemChanged, this,
               &COptionsDialog::handleTreeItemChanged);
    disconnect(m_oForm.m_poStackedWidget, &QStackedWidget::currentChanged, this,
               &COptionsDialog::handleStackedWidgetChanged);
}

void COptionsDialog::handleTreeItemChanged(QTreeWidgetItem *poItemCurr, QTreeWidgetItem *)
{
    // A row without a page, or whose page has since been destroyed, leaves the stack as it is.
    QWidget *poPage = pageOf(poItemCurr);
    if (!poPage || !m_mapPages.contains(poPage))
        return;
    QStackedWidget *poStack = m_oForm.m_poStackedWidget;
    // A page that is already showing changes nothing in the stack, yet its information is due.
    if (poStack->currentWidget() == poPage)
        handleStackedWidgetChanged(poStack->currentIndex());
    else
        poStack->setCurrentWidget(poPage);
}

void COptionsDialog::handleStackedWidgetChanged(int nIndex)
{
    // An emptied stack reports index -1, for which widget() gives null. Neither null nor the
    // form's own two blank pages are in the map, so no node is asked for them.
    QWidget *poPage = m_oForm.m_poStackedWidget->widget(nIndex);
    CSettingsNodeComponent *poNode = m_mapPages.value(poPage);
    if (poNode)
        poNode->showInfo(poPage);
}

void COptionsDialog::handleButtonClick(QAbstractButton *poButton)
{
    // Roles are tested rather than buttons, so another button with one of these roles would work
    // without a change here. Closing the dialog is wired apart from this, in the form.
    switch (m_oForm.m_poButtonBox->buttonRole(poButton)) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::ApplyRole:
        apply(false);
        break;
    case QDialogButtonBox::RejectRole:
        cancel();
        break;
    default:
        break;
    }
}

void COptionsDialog::setInfo(QString &strTitle, QString &strDescription)
{
    m_oForm.setInfo(strTitle, strDescription);
}

// Passing false leaves the buttons without effect on the settings until activate(); OK and Cancel
// still close the dialog through the form's own connections.
CPreferencesDialog::CPreferencesDialog(QWidget *poParent) : COptionsDialog(poParent, false) {}

void CPreferencesDialog::activate()
{
    COptionsDialog::activate();
    connectButtons();
}

void CPreferencesDialog::deactivate()
{
    COptionsDialog::deactivate();
    disconnectButtons();
}
