/*
 * Implements a tree of settings pages in which a composite relays each protocol call to its
 * children. A child that is itself a composite relays in turn, so calls run depth first in the
 * order the children were added. Ownership follows Qt's parent link, while m_lstChildren keeps the
 * calling order and drops a child once it is destroyed.
 */
#include "QtAppFramework/SettingsNodeComponent.h"

#include <QWidget>

CSettingsNodeComponent::CSettingsNodeComponent(const QString &strName, QObject *poParent)
    : QObject(poParent), m_strName(strName)
{}

QString CSettingsNodeComponent::name() const { return m_strName; }
void CSettingsNodeComponent::setName(const QString &strName) { m_strName = strName; }
QWidget *CSettingsNodeComponent::widget() const { return m_poWidget; }
void CSettingsNodeComponent::setWidget(QWidget *poWidget) { m_poWidget = poWidget; }
CSettingsNodeComposite *CSettingsNodeComponent::composite() { return nullptr; }

CSettingsNodeComposite::CSettingsNodeComposite(const QString &strName, QObject *poParent)
    : CSettingsNodeComponent(strName, poParent)
{}

CSettingsNodeComposite *CSettingsNodeComposite::composite() { return this; }

void CSettingsNodeComposite::addChild(CSettingsNodeComponent *poChild)
{
    if (!poChild || m_lstChildren.contains(poChild))
        return;
    poChild->setParent(this);
    m_lstChildren.append(poChild);
    // The signal comes from the QObject destructor, when the derived part is already gone, so the
    // cast pointer serves only for comparing addresses.
    connect(poChild, &QObject::destroyed, this, [this](QObject *poGone) {
        m_lstChildren.removeAll(static_cast<CSettingsNodeComponent *>(poGone));
    });
}

void CSettingsNodeComposite::showInfo(QWidget *poPage)
{
    for (CSettingsNodeComponent *poChild : m_lstChildren) {
        if (poChild->widget() == poPage)
            poChild->showInfo(poPage);
    }
}

void CSettingsNodeComposite::init()
{
    for (CSettingsNodeComponent *poChild : m_lstChildren)
        poChild->init();
}

void CSettingsNodeComposite::apply(bool bForce)
{
    // A child must not be deleted from within its apply: the destroyed handler would change the
    // list during this loop.
    for (CSettingsNodeComponent *poChild : m_lstChildren)
        poChild->apply(bForce);
}

void CSettingsNodeComposite::cancel()
{
    for (CSettingsNodeComponent *poChild : m_lstChildren)
        poChild->cancel();
}

void CSettingsNodeComposite::activate()
{
    for (CSettingsNodeComponent *poChild : m_lstChildren)
        poChild->activate();
}

void CSettingsNodeComposite::deactivate()
{
    for (CSettingsNodeComponent *poChild : m_lstChildren)
        poChild->deactivate();
}
