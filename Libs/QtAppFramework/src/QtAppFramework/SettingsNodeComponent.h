#pragma once

#include <QList>
#include <QObject>
#include <QString>

class CSettingsNodeComposite;
class QWidget;

// A settings page as the options dialog and the control pane see it: a name, a page widget
// and the protocol they drive it by (init, apply, cancel, activate, deactivate, and the
// information text of the selected row), without knowing what the page holds.
class CSettingsNodeComponent : public QObject
{
    Q_OBJECT
public:
    explicit CSettingsNodeComponent(const QString &strName, QObject *poParent = nullptr);

    virtual QString name() const;
    virtual void setName(const QString &strName);
    virtual QWidget *widget() const;
    virtual void setWidget(QWidget *poWidget);
    // Null for a plain node; a composite returns itself.
    virtual CSettingsNodeComposite *composite();
    // Emits the information text of the page's selected row.
    virtual void showInfo(QWidget *poPage) = 0;

Q_SIGNALS:
    void settingInfo(QString &strTitle, QString &strDescription);
    void settingValueChanged();

public Q_SLOTS:
    virtual void init() = 0;
    virtual void apply(bool bForce) = 0;
    void apply() { apply(false); }
    virtual void cancel() = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;

private:
    QString m_strName;
    QWidget *m_poWidget = nullptr;
};

// A node holding child nodes, shown as a title with its children under it in the options
// dialog. It owns its children and passes every protocol call on to them.
class CSettingsNodeComposite : public CSettingsNodeComponent
{
    Q_OBJECT
public:
    explicit CSettingsNodeComposite(const QString &strName, QObject *poParent = nullptr);

    CSettingsNodeComposite *composite() override;
    void showInfo(QWidget *poPage) override;
    // Takes ownership; a null node or one already held is ignored.
    void addChild(CSettingsNodeComponent *poChild);
    QList<CSettingsNodeComponent *> childNodes() const { return m_lstChildren; }
    using CSettingsNodeComponent::apply;

public Q_SLOTS:
    void init() override;
    void apply(bool bForce) override;
    void cancel() override;
    void activate() override;
    void deactivate() override;

private:
    QList<CSettingsNodeComponent *> m_lstChildren;
};
