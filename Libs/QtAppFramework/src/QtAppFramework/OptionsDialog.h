#pragma once

#include "QtAppFramework/OptionsDialogForm.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class CSettingsNodeComponent;
#include <QAbstractButton>
class QTreeWidgetItem;

// Settings pages in a dialog: a tree of page titles, the selected page with the information
// panel of its selected row, and OK (apply every page's edits) and Cancel (revert them).
// Pages are driven only through the node protocol.
class COptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit COptionsDialog(QWidget *poParent = nullptr);
    // Pages belong to their nodes: they are handed back, not deleted with the dialog.
    ~COptionsDialog() override;

    // Adds a page, or a composite with its children's pages under its title.
    void addNode(CSettingsNodeComponent *poNode);
    const SOptionsDialogForm &form() const { return m_oForm; }

public Q_SLOTS:
    virtual void init();
    virtual void apply(bool bForce);
    void apply() { apply(false); }
    virtual void cancel();
    virtual void activate();
    virtual void deactivate();
    void handleTreeItemChanged(QTreeWidgetItem *poItemCurr, QTreeWidgetItem *poItemPrev);
    void handleStackedWidgetChanged(int nIndex);
    void handleButtonClick(QAbstractButton *poButton);
    void setInfo(QString &strTitle, QString &strDescription);

protected:
    // bConnectButtons: the buttons' clicks reach handleButtonClick from construction on;
    // otherwise only while the dialog is active.
    COptionsDialog(QWidget *poParent, bool bConnectButtons);
    void connectButtons();
    void disconnectButtons();

private:
    void addPage(QTreeWidgetItem *poItem, CSettingsNodeComponent *poNode);
    template <class F>
    void forEachNode(F fnCall);

    SOptionsDialogForm m_oForm;
    QMap<QWidget *, QPointer<CSettingsNodeComponent>> m_mapPages;
};

// The same dialog whose buttons act only while it is active.
class CPreferencesDialog : public COptionsDialog
{
    Q_OBJECT
public:
    explicit CPreferencesDialog(QWidget *poParent = nullptr);

public Q_SLOTS:
    void activate() override;
    void deactivate() override;
};
