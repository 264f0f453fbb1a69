#pragma once

#include "QtAppFramework/OptionsDialogForm.h"

#include <QFrame>
#include <QMap>
#include <QPointer>

class CSettingsNodeComponent;

// Settings pages as tabs above the information panel; every edit in a page is applied at once.
class CControlPane : public QFrame
{
    Q_OBJECT
public:
    explicit CControlPane(QWidget *poParent = nullptr);
    // Pages belong to their nodes: they are handed back, not deleted with the pane.
    ~CControlPane() override;

    // Adds a page in front of the earlier ones; composites are not shown here.
    void addNode(CSettingsNodeComponent *poNode);
    const SControlPaneForm &form() const { return m_oForm; }
    // As wide as its pages need to show their names and tabs whole: a dock restored from a
    // layout at a narrower width, or dragged narrower, keeps the pane readable.
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    virtual void init();
    virtual void apply(bool bForce);
    void apply() { apply(false); }
    virtual void cancel();
    void activate();
    void deactivate();
    // For actions and buttons: shows the page whose name is the sender's object name.
    void setCurrentPane();
    void handleTabPageChanged(int iNewPage);
    void setInfo(QString &strTitle, QString &strDescription);

private:
    template <class F>
    void forEachNode(F fnCall);

    SControlPaneForm m_oForm;
    QMap<QWidget *, QPointer<CSettingsNodeComponent>> m_mapPages;
};
