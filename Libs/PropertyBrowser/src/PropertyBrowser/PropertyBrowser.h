#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QWidget>

class CProperty;
class CPropertyBrowser;
class CPropertyEditorFactory;
class CPropertyManager;
class QAbstractItemDelegate;
class QTreeWidget;
class QTreeWidgetItem;

// One appearance of a row in a browser. A row that sits under several parents, or at the top
// level and under a parent, has one item per place; items come and go with their place.
class CBrowserItem
{
public:
    CProperty *property() const { return m_poProperty; }
    CBrowserItem *parent() const { return m_poParent; }
    QList<CBrowserItem *> children() const { return m_lstChildren; }
    CPropertyBrowser *browser() const { return m_poBrowser; }

private:
    friend class CPropertyBrowser;
    CBrowserItem(CPropertyBrowser *poBrowser, CProperty *poProperty, CBrowserItem *poParent)
        : m_poBrowser(poBrowser), m_poProperty(poProperty), m_poParent(poParent)
    {}

    CPropertyBrowser *m_poBrowser;
    CProperty *m_poProperty;
    CBrowserItem *m_poParent;
    QList<CBrowserItem *> m_lstChildren;
    QTreeWidgetItem *m_poTreeItem = nullptr;
};

// A tree of rows with a name column and a value column whose cells open the editor of the
// row's type. Sub-rows follow their row: adding or removing a sub-property anywhere shows at
// once in every place the parent row appears.
class CPropertyBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit CPropertyBrowser(QWidget *poParent = nullptr);
    ~CPropertyBrowser() override;

    // The factory makes the editors of the rows of that manager; without one, rows are shown
    // but not edited. Neither is owned by the browser.
    void setFactoryForManager(CPropertyManager *poManager, CPropertyEditorFactory *poFactory);

    // Adds a row at the top level (after the last one); null when it is there already.
    CBrowserItem *addProperty(CProperty *poProperty);
    CBrowserItem *insertProperty(CProperty *poProperty, CProperty *poAfter);
    void removeProperty(CProperty *poProperty);
    QList<CProperty *> properties() const;

    QList<CBrowserItem *> topLevelItems() const { return m_lstTopLevel; }
    CBrowserItem *topLevelItem(CProperty *poProperty) const;
    QList<CBrowserItem *> items(CProperty *poProperty) const
    {
        return m_mapItems.value(poProperty);
    }

    CBrowserItem *currentItem() const;
    void setCurrentItem(CBrowserItem *poItem);
    bool isExpanded(CBrowserItem *poItem) const;
    void setExpanded(CBrowserItem *poItem, bool bExpanded);
    // Opens the item's editor (nothing for a group row or a disabled row).
    void editItem(CBrowserItem *poItem);

    // Rows without value (group rows) get a shaded background across the whole line.
    void setPropertiesWithoutValueMarked(bool bMark);
    bool propertiesWithoutValueMarked() const { return m_bMarkGroups; }
    void setRootIsDecorated(bool bDecorated);
    bool rootIsDecorated() const;
    void setAlternatingRowColors(bool bAlternate);
    bool alternatingRowColors() const;
    void setHeaderVisible(bool bVisible);
    bool isHeaderVisible() const;

    QTreeWidget *treeWidget() const { return m_poTree; }
    CBrowserItem *itemForTreeItem(const QTreeWidgetItem *poTreeItem) const
    {
        return m_mapTreeItems.value(poTreeItem);
    }
    QWidget *createEditor(CProperty *poProperty, QWidget *poParent);
    // The room the name column gives the name of a row, its indentation taken off.
    int nameWidth(const QModelIndex &oIndex) const;

Q_SIGNALS:
    void currentItemChanged(CBrowserItem *poItem);
    void expanded(CBrowserItem *poItem);
    void collapsed(CBrowserItem *poItem);

protected:
    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;

private:
    // Gives the name column the width of the longest name, within a share of the view; longer
    // names wrap onto more lines of their row.
    void fitNameColumn();
    void scheduleNameFit();
    int nameIndent(const QModelIndex &oIndex) const;
    int widestName(const QModelIndex &oParent) const;
    // Hands what the open editor holds to its row and closes it.
    void closeOpenEditor();
    void watch(CPropertyManager *poManager);
    CBrowserItem *createItem(CProperty *poProperty, CBrowserItem *poParent, CBrowserItem *poAfter);
    void deleteItem(CBrowserItem *poItem);
    void updateItem(CBrowserItem *poItem);
    void updateProperty(CProperty *poProperty);
    void onPropertyInserted(CProperty *poProperty, CProperty *poParent, CProperty *poAfter);
    void onPropertyRemoved(CProperty *poProperty, CProperty *poParent);
    void onPropertyDestroyed(CProperty *poProperty);

    QTreeWidget *m_poTree;
    QList<CBrowserItem *> m_lstTopLevel;
    QHash<CProperty *, QList<CBrowserItem *>> m_mapItems;
    QHash<const QTreeWidgetItem *, CBrowserItem *> m_mapTreeItems;
    QMap<CPropertyManager *, CPropertyEditorFactory *> m_mapFactories;
    QList<CPropertyManager *> m_lstManagers;
    QAbstractItemDelegate *m_poDelegate = nullptr;
    QPointer<QWidget> m_poOpenEditor;
    bool m_bMarkGroups = false;
    bool m_bNameFitDue = false;
    int m_nQuiet = 0;
};

Q_DECLARE_METATYPE(CBrowserItem *)
