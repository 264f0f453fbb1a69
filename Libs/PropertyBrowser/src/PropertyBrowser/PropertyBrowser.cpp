/*
 * Shows properties as rows of a two-column QTreeWidget and keeps them in step with their managers.
 * createItem makes one CBrowserItem and one tree row per place a property appears and records both
 * in m_mapItems (property to items) and m_mapTreeItems (row to item); deleteItem takes the same
 * entries out again. Manager signals connected in watch reach handlers that find the affected
 * places through m_mapItems. Editing runs from the view through the delegate to createEditor and
 * the factory set for the property's manager, and the typed value comes back through the
 * delegate's commit. Fitting the name column is queued, so a burst of changes costs one pass.
 */
#include "PropertyBrowser/PropertyBrowser.h"

#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyEditorFactory.h"
#include "PropertyBrowser/PropertyEditors.h"
#include "PropertyBrowser/PropertyManager.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 of a tree row keeps its CBrowserItem under this role as a void pointer; createItem
// writes it and the delegate reads it, so both must use that same type.
const int g_nItemRole = Qt::UserRole + 1;
// The name column takes at most this share of the view; the values keep the rest.
constexpr double kMaxNameShare = 0.6;

// Opens the row's editor in the value column and hands what the operator typed back to the
// row when the editor closes; the tree's own item texts are never edited.
class CPropertyDelegate : public QStyledItemDelegate
{
public:
    explicit CPropertyDelegate(CPropertyBrowser *poBrowser)
        : QStyledItemDelegate(poBrowser), m_poBrowser(poBrowser)
    {}

    QWidget *createEditor(QWidget *poParent, const QStyleOptionViewItem &,
                          const QModelIndex &oIndex) const override
    {
        // The item pointer is stored in column 0, so itemOf goes there whichever column was asked
        // for.
        CBrowserItem *poItem = itemOf(oIndex);
        if (oIndex.column() != 1 || !poItem)
            return nullptr;
        // Null from here makes the view open no editor, which is how a disabled row or one without
        // a factory stays read-only.
        return m_poBrowser->createEditor(poItem->property(), poParent);
    }
    // Left empty because createPropertyEditor has already filled the editor from the property; the
    // model's display text is not the source.
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *poEditor, QAbstractItemModel *, const QModelIndex &) const override
    {
        // The value goes to the property, not to the model; the row's texts are rewritten by
        // updateItem once the manager signals a change.
        if (CPropertyEditor *poPropertyEditor = qobject_cast<CPropertyEditor *>(poEditor))
            poPropertyEditor->commit();
    }
    void updateEditorGeometry(QWidget *poEditor, const QStyleOptionViewItem &oOption,
                              const QModelIndex &) const override
    {
        poEditor->setGeometry(oOption.rect);
    }
    QSize sizeHint(const QStyleOptionViewItem &oOption, const QModelIndex &oIndex) const override
    {
        // The base class takes the wrap width from the option's rect, so the height it returns is
        // that of the name broken at the column's width.
        QStyleOptionViewItem oWrapped(oOption);
        // A name wraps at the room its column gives it rather than being cut.
        if (oIndex.column() == 0)
            oWrapped.rect = QRect(0, 0, m_poBrowser->nameWidth(oIndex), 1);
        const QSize oSize = QStyledItemDelegate::sizeHint(oWrapped, oIndex);
        // Keeps a margin around one line of text: with a font 16 pixels high no row gets lower
        // than 26.
        return QSize(oSize.width(), qMax(oSize.height(), oOption.fontMetrics.height() + 10));
    }
    // The width a name takes on one line.
    int oneLineWidth(const QModelIndex &oIndex, QWidget *poView) const
    {
        // A fresh option lacks the view's word-wrap feature, and the base sizeHint is called
        // directly, so the name is measured unwrapped and independent of the current column width.
        QStyleOptionViewItem oOption;
        oOption.initFrom(poView);
        oOption.widget = poView;
        return QStyledItemDelegate::sizeHint(oOption, oIndex).width();
    }

private:
    static CBrowserItem *itemOf(const QModelIndex &oIndex)
    {
        return static_cast<CBrowserItem *>(
            oIndex.sibling(oIndex.row(), 0).data(g_nItemRole).value<void *>());
    }
    CPropertyBrowser *m_poBrowser;
};

} // namespace

CPropertyBrowser::CPropertyBrowser(QWidget *poParent)
    : QWidget(poParent), m_poTree(new QTreeWidget(this))
{
    qRegisterMetaType<CBrowserItem *>();
    QVBoxLayout *poLayout = new QVBoxLayout(this);
    poLayout->setContentsMargins(0, 0, 0, 0);
    poLayout->addWidget(m_poTree);
    // Focus given to the browser goes to the tree, so the keyboard works there at once.
    setFocusProxy(m_poTree);
    m_poTree->setColumnCount(2);
    m_poTree->setHeaderLabels({tr("Property"), tr("Value")});
    // Interactive lets the operator drag the border and lets fitNameColumn set the width; a
    // stretched section would ignore resizeSection.
    m_poTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_poTree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_poTree->setWordWrap(true);
    // The viewport is watched rather than this widget because its width also changes when a scroll
    // bar comes or goes.
    m_poTree->viewport()->installEventFilter(this);
    // Rows keep the height their names need at the column's new width.
    connect(m_poTree->header(), &QHeaderView::sectionResized, this, [this](int nSection) {
        // A new width of the value column alone does not alter how names wrap.
        if (nSection == 0)
            m_poTree->doItemsLayout();
    });
    m_poTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_poTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_poTree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed);
    // The view does not take ownership of a delegate; being a child of the browser is what gets it
    // deleted.
    m_poDelegate = new CPropertyDelegate(this);
    m_poTree->setItemDelegate(m_poDelegate);
    connect(m_poTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *poCurrent) {
        // The view keeps an editor of another row open; what was typed there belongs to that row.
        closeOpenEditor();
        Q_EMIT currentItemChanged(itemForTreeItem(poCurrent));
    });
    connect(m_poTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *poTreeItem) {
        // m_nQuiet is above zero while createItem unfolds new rows, so building a tree is not
        // reported as the operator expanding it.
        if (m_nQuiet == 0 && itemForTreeItem(poTreeItem))
            Q_EMIT expanded(itemForTreeItem(poTreeItem));
    });
    connect(m_poTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *poTreeItem) {
        if (m_nQuiet == 0 && itemForTreeItem(poTreeItem))
            Q_EMIT collapsed(itemForTreeItem(poTreeItem));
    });
}

// Counts the levels to the left of the name. With an indentation of 20 a top-level name starts at
// 20 and its child at 40; without root decoration they start at 0 and 20.
int CPropertyBrowser::nameIndent(const QModelIndex &oIndex) const
{
    int nLevel = m_poTree->rootIsDecorated() ? 1 : 0;
    for (QModelIndex oParent = oIndex.parent(); oParent.isValid(); oParent = oParent.parent())
        ++nLevel;
    return nLevel * m_poTree->indentation();
}

int CPropertyBrowser::nameWidth(const QModelIndex &oIndex) const
{
    const int nColumn = m_poTree->isFirstColumnSpanned(oIndex.row(), oIndex.parent())
                            ? m_poTree->viewport()->width()
                            : m_poTree->header()->sectionSize(0);
    // A column dragged narrower than the indentation, say 30 against 40, would give a negative
    // width; 1 keeps the size calculation valid.
    return qMax(1, nColumn - nameIndent(oIndex));
}

// Walks the rows below oParent depth first, folded ones included, so unfolding a row later does
// not call for a wider column. Returns 0 when there are none.
int CPropertyBrowser::widestName(const QModelIndex &oParent) const
{
    const QAbstractItemModel *poModel = m_poTree->model();
    // The cast holds because the constructor stores a CPropertyDelegate here and nothing else
    // assigns the member.
    const auto *poDelegate = static_cast<const CPropertyDelegate *>(m_poDelegate);
    int nWidest = 0;
    for (int nRow = 0; nRow < poModel->rowCount(oParent); ++nRow) {
        const QModelIndex oIndex = poModel->index(nRow, 0, oParent);
        // A row without a value spans both columns and needs none of the name column.
        if (!m_poTree->isFirstColumnSpanned(nRow, oParent))
            nWidest
                = qMax(nWidest, nameIndent(oIndex) + poDelegate->oneLineWidth(oIndex, m_poTree));
        // Done for spanned rows too: a group needs no name column itself, but its children may.
        nWidest = qMax(nWidest, widestName(oIndex));
    }
    return nWidest;
}

// In a view 500 wide the limit is 300: a widest name of 180 gives a column of 180, one of 420
// gives 300 and wraps. An empty tree gives 1.
void CPropertyBrowser::fitNameColumn()
{
    // Cleared first, so that a viewport resize caused by the new layout can queue another pass.
    m_bNameFitDue = false;
    const int nShare = int(m_poTree->viewport()->width() * kMaxNameShare);
    m_poTree->header()->resizeSection(0, qMax(1, qMin(widestName(QModelIndex()), nShare)));
    // Needed even when the width stays the same: sectionResized is not emitted then, yet a renamed
    // row may need another height.
    m_poTree->doItemsLayout();
}

// Requests made before the event loop runs again collapse into one, so adding fifty rows measures
// the tree once, after they are all in place.
void CPropertyBrowser::scheduleNameFit()
{
    if (m_bNameFitDue)
        return;
    m_bNameFitDue = true;
    QMetaObject::invokeMethod(this, &CPropertyBrowser::fitNameColumn, Qt::QueuedConnection);
}

bool CPropertyBrowser::eventFilter(QObject *poWatched, QEvent *poEvent)
{
    if (poWatched == m_poTree->viewport() && poEvent->type() == QEvent::Resize)
        scheduleNameFit();
    // The event is only observed; the base result lets the viewport handle its resize as usual.
    return QWidget::eventFilter(poWatched, poEvent);
}

CPropertyBrowser::~CPropertyBrowser()
{
    // The managers are not owned and may outlive the browser; their signals must not reach the
    // handlers while the items are being taken down.
    for (CPropertyManager *poManager : m_lstManagers)
        disconnect(poManager, nullptr, this, nullptr);
    // Deleting rows moves the tree's current item, which would otherwise run the lambdas of the
    // constructor and emit signals from a browser in destruction.
    m_poTree->blockSignals(true);
    // Iterates over a copy because deleteItem removes the item from m_lstTopLevel.
    const QList<CBrowserItem *> lstTop = m_lstTopLevel;
    for (CBrowserItem *poItem : lstTop)
        deleteItem(poItem);
}

// A null factory takes the mapping away, after which createEditor returns null for that manager's
// rows; they still follow its changes because the manager stays watched.
void CPropertyBrowser::setFactoryForManager(CPropertyManager *poManager,
                                            CPropertyEditorFactory *poFactory)
{
    if (!poManager)
        return;
    // Watching also drops the mapping when the manager is destroyed, so no dead pointer stays
    // behind as a key.
    watch(poManager);
    if (poFactory)
        m_mapFactories.insert(poManager, poFactory);
    else
        m_mapFactories.remove(poManager);
}

// Expects a non-null property. Gives null when its manager has no factory, when it is disabled, or
// when the factory makes no editor.
QWidget *CPropertyBrowser::createEditor(CProperty *poProperty, QWidget *poParent)
{
    CPropertyEditorFactory *poFactory = m_mapFactories.value(poProperty->manager());
    QWidget *poEditor = poFactory && poProperty->isEnabled()
                            ? poFactory->createEditor(poProperty, poParent)
                            : nullptr;
    // Held in a QPointer, so it turns null by itself when the view deletes the editor.
    if (poEditor)
        m_poOpenEditor = poEditor;
    return poEditor;
}

// Emits the delegate's own signals so that the view follows its normal route: commitData leads to
// setModelData and commit(), then closeEditor releases the widget. The order matters, since a
// closed editor has nothing left to hand over.
void CPropertyBrowser::closeOpenEditor()
{
    QWidget *poEditor = m_poOpenEditor.data();
    // Forgotten before the signals go out, so a nested call during the commit finds nothing to
    // close.
    m_poOpenEditor.clear();
    if (!poEditor)
        return;
    Q_EMIT m_poDelegate->commitData(poEditor);
    Q_EMIT m_poDelegate->closeEditor(poEditor, QAbstractItemDelegate::NoHint);
}

// Connects a manager once, however many of its rows are added; a second set of connections would
// create two rows for one inserted sub-property.
void CPropertyBrowser::watch(CPropertyManager *poManager)
{
    if (m_lstManagers.contains(poManager))
        return;
    m_lstManagers.append(poManager);
    connect(poManager, &CPropertyManager::propertyChanged, this, &CPropertyBrowser::updateProperty);
    connect(poManager, &CPropertyManager::propertyLabelChanged, this,
            &CPropertyBrowser::updateProperty);
    connect(poManager, &CPropertyManager::attributeChanged, this,
            [this](CProperty *poProperty, const QString &, const QVariant &) {
                updateProperty(poProperty);
            });
    connect(poManager, &CPropertyManager::propertyInserted, this,
            &CPropertyBrowser::onPropertyInserted);
    connect(poManager, &CPropertyManager::propertyRemoved, this,
            &CPropertyBrowser::onPropertyRemoved);
    connect(poManager, &CPropertyManager::propertyDestroyed, this,
            &CPropertyBrowser::onPropertyDestroyed);
    // The manager is already being torn down when this signal arrives, so its pointer serves as a
    // lookup key and is not dereferenced.
    connect(poManager, &QObject::destroyed, this, [this, poManager](QObject *) {
        m_lstManagers.removeOne(poManager);
        m_mapFactories.remove(poManager);
    });
}

CBrowserItem *CPropertyBrowser::addProperty(CProperty *poProperty)
{
    return insertProperty(poProperty,
                          m_lstTopLevel.isEmpty() ? nullptr : m_lstTopLevel.last()->property());
}

// A null poAfter, or one that is not at the top level, puts the row first. The duplicate check
// covers the top level alone, so a property nested elsewhere can be added here as well.
CBrowserItem *CPropertyBrowser::insertProperty(CProperty *poProperty, CProperty *poAfter)
{
    if (!poProperty || topLevelItem(poProperty))
        return nullptr;
    watch(poProperty->manager());
    return createItem(poProperty, nullptr, topLevelItem(poAfter));
}

void CPropertyBrowser::removeProperty(CProperty *poProperty)
{
    // Places of the same property below other rows stay.
    if (CBrowserItem *poItem = topLevelItem(poProperty))
        deleteItem(poItem);
}

QList<CProperty *> CPropertyBrowser::properties() const
{
    QList<CProperty *> lstProperties;
    for (CBrowserItem *poItem : m_lstTopLevel)
        lstProperties << poItem->property();
    return lstProperties;
}

CBrowserItem *CPropertyBrowser::topLevelItem(CProperty *poProperty) const
{
    for (CBrowserItem *poItem : m_lstTopLevel) {
        if (poItem->property() == poProperty)
            return poItem;
    }
    return nullptr;
}

// Builds the row and, by calling itself, the rows of its sub-properties. A null poParent means the
// top level.
CBrowserItem *CPropertyBrowser::createItem(CProperty *poProperty, CBrowserItem *poParent,
                                           CBrowserItem *poAfter)
{
    CBrowserItem *poItem = new CBrowserItem(this, poProperty, poParent);
    QList<CBrowserItem *> &rSiblings = poParent ? poParent->m_lstChildren : m_lstTopLevel;
    // With poAfter at position 2 the new row gets 3; a null poAfter, or one missing from the
    // siblings (indexOf gives -1), yields 0. The same index serves the item list and the tree,
    // which keeps their orders equal.
    const int nIndex = poAfter ? rSiblings.indexOf(poAfter) + 1 : 0;
    rSiblings.insert(nIndex, poItem);
    poItem->m_poTreeItem = new QTreeWidgetItem;
    poItem->m_poTreeItem->setData(0, g_nItemRole, QVariant::fromValue(static_cast<void *>(poItem)));
    m_mapTreeItems.insert(poItem->m_poTreeItem, poItem);
    m_mapItems[poProperty].append(poItem);
    // A counter rather than a flag because of the recursion: signals resume when the outermost
    // call ends.
    ++m_nQuiet;
    if (poParent)
        poParent->m_poTreeItem->insertChild(nIndex, poItem->m_poTreeItem);
    else
        m_poTree->insertTopLevelItem(nIndex, poItem->m_poTreeItem);
    // Spanning and unfolding are settings of the view, so they take effect only once the row is in
    // the tree.
    poItem->m_poTreeItem->setFirstColumnSpanned(!poProperty->hasValue());
    updateItem(poItem);
    // Rows open unfolded; a page that wants them folded folds them after building.
    poItem->m_poTreeItem->setExpanded(true);
    // Passing the last child as predecessor of the next keeps the order of subProperties(): A
    // lands at 0, B at 1, C at 2.
    CBrowserItem *poChildAfter = nullptr;
    for (CProperty *poChild : poProperty->subProperties())
        poChildAfter = createItem(poChild, poItem, poChildAfter);
    --m_nQuiet;
    return poItem;
}

// Works from the leaves up, so each child still finds its parent alive when it takes itself off
// the parent's list.
void CPropertyBrowser::deleteItem(CBrowserItem *poItem)
{
    const QList<CBrowserItem *> lstChildren = poItem->m_lstChildren;
    for (CBrowserItem *poChild : lstChildren)
        deleteItem(poChild);
    if (poItem->m_poParent)
        poItem->m_poParent->m_lstChildren.removeOne(poItem);
    else
        m_lstTopLevel.removeOne(poItem);
    QList<CBrowserItem *> &rItems = m_mapItems[poItem->m_poProperty];
    rItems.removeOne(poItem);
    // Empty lists are dropped, so m_mapItems holds just the properties that are shown somewhere.
    if (rItems.isEmpty())
        m_mapItems.remove(poItem->m_poProperty);
    // Unmapped before the row is deleted, so tree signals set off by the deletion cannot look up
    // an item that is about to go.
    m_mapTreeItems.remove(poItem->m_poTreeItem);
    delete poItem->m_poTreeItem;
    delete poItem;
}

// Copies the property's current state into the row, and is safe to repeat at any change because it
// sets every text, flag and brush anew.
void CPropertyBrowser::updateItem(CBrowserItem *poItem)
{
    const CProperty *poProperty = poItem->property();
    QTreeWidgetItem *poTreeItem = poItem->m_poTreeItem;
    const QString strToolTip
        = poProperty->toolTip().isEmpty() ? poProperty->propertyName() : poProperty->toolTip();
    // Compared before the text is overwritten; value changes alone do not measure the whole tree
    // again.
    if (poTreeItem->text(0) != poProperty->propertyName())
        scheduleNameFit();
    poTreeItem->setText(0, poProperty->propertyName());
    poTreeItem->setToolTip(0, strToolTip);
    poTreeItem->setStatusTip(0, poProperty->statusTip());
    poTreeItem->setText(1, poProperty->valueText());
    poTreeItem->setToolTip(1, poProperty->valueText());
    poTreeItem->setIcon(1, poProperty->manager()->valueIcon(poProperty));
    // A disabled property keeps an enabled, selectable row and merely loses the editable flag,
    // which editItem tests; its grey text comes from the palette below.
    Qt::ItemFlags eFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (poProperty->hasValue() && poProperty->isEnabled())
        eFlags |= Qt::ItemIsEditable;
    poTreeItem->setFlags(eFlags);
    const QPalette &rPalette = palette();
    const QBrush oForeground = rPalette.brush(
        poProperty->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    const bool bMark = m_bMarkGroups && !poProperty->hasValue();
    for (int nColumn = 0; nColumn < 2; ++nColumn) {
        poTreeItem->setForeground(nColumn, oForeground);
        // The empty brush takes an earlier shade away when marking is switched off.
        poTreeItem->setBackground(
            nColumn, bMark ? QBrush(rPalette.color(QPalette::Dark).lighter(150)) : QBrush());
    }
}

void CPropertyBrowser::updateProperty(CProperty *poProperty)
{
    for (CBrowserItem *poItem : m_mapItems.value(poProperty))
        updateItem(poItem);
}

void CPropertyBrowser::onPropertyInserted(CProperty *poProperty, CProperty *poParent,
                                          CProperty *poAfter)
{
    // createItem changes m_mapItems, so the parent's places are taken as a copy first. The new row
    // appears under each of them.
    const QList<CBrowserItem *> lstParentItems = m_mapItems.value(poParent);
    for (CBrowserItem *poParentItem : lstParentItems) {
        CBrowserItem *poAfterItem = nullptr;
        for (CBrowserItem *poChild : poParentItem->m_lstChildren) {
            // If poAfter is null or not found, poAfterItem stays null and the row becomes the
            // first child.
            if (poAfter && poChild->property() == poAfter)
                poAfterItem = poChild;
        }
        createItem(poProperty, poParentItem, poAfterItem);
    }
}

void CPropertyBrowser::onPropertyRemoved(CProperty *poProperty, CProperty *poParent)
{
    const QList<CBrowserItem *> lstParentItems = m_mapItems.value(poParent);
    for (CBrowserItem *poParentItem : lstParentItems) {
        const QList<CBrowserItem *> lstChildren = poParentItem->m_lstChildren;
        for (CBrowserItem *poChild : lstChildren) {
            if (poChild->property() == poProperty) {
                deleteItem(poChild);
                break;
            }
        }
    }
}

// The property is going away, so its pointer is used as a key; deleteItem does not call into it
// either.
void CPropertyBrowser::onPropertyDestroyed(CProperty *poProperty)
{
    const QList<CBrowserItem *> lstItems = m_mapItems.value(poProperty);
    for (CBrowserItem *poItem : lstItems) {
        // A nested item may already have gone with an ancestor removed just before.
        if (m_mapItems.value(poProperty).contains(poItem))
            deleteItem(poItem);
    }
}

CBrowserItem *CPropertyBrowser::currentItem() const
{
    return itemForTreeItem(m_poTree->currentItem());
}

void CPropertyBrowser::setCurrentItem(CBrowserItem *poItem)
{
    m_poTree->setCurrentItem(poItem ? poItem->m_poTreeItem : nullptr);
}

bool CPropertyBrowser::isExpanded(CBrowserItem *poItem) const
{
    return poItem && poItem->m_poTreeItem->isExpanded();
}

void CPropertyBrowser::setExpanded(CBrowserItem *poItem, bool bExpanded)
{
    if (poItem)
        poItem->m_poTreeItem->setExpanded(bExpanded);
}

void CPropertyBrowser::editItem(CBrowserItem *poItem)
{
    // The flag set by updateItem already combines having a value with being enabled.
    if (!poItem || !(poItem->m_poTreeItem->flags() & Qt::ItemIsEditable))
        return;
    // Commits what another row's editor holds before this one takes its place.
    closeOpenEditor();
    m_poTree->editItem(poItem->m_poTreeItem, 1);
}

void CPropertyBrowser::setPropertiesWithoutValueMarked(bool bMark)
{
    if (bMark == m_bMarkGroups)
        return;
    m_bMarkGroups = bMark;
    // m_mapTreeItems covers nested items too, so groups at any depth are repainted.
    for (CBrowserItem *poItem : m_mapTreeItems)
        updateItem(poItem);
}

void CPropertyBrowser::setRootIsDecorated(bool bDecorated)
{
    m_poTree->setRootIsDecorated(bDecorated);
}
bool CPropertyBrowser::rootIsDecorated() const { return m_poTree->rootIsDecorated(); }
void CPropertyBrowser::setAlternatingRowColors(bool bAlternate)
{
    m_poTree->setAlternatingRowColors(bAlternate);
}
bool CPropertyBrowser::alternatingRowColors() const { return m_poTree->alternatingRowColors(); }
void CPropertyBrowser::setHeaderVisible(bool bVisible) { m_poTree->setHeaderHidden(!bVisible); }
bool CPropertyBrowser::isHeaderVisible() const { return !m_poTree->isHeaderHidden(); }
