/*
 * Keeps the links between property rows and passes value and attribute changes to the manager. A
 * row may sit under several parents, so each link is stored twice, in the parent's child list and
 * the child's parent list, and both are updated before the manager's signal goes out. Rows are not
 * QObjects, so changes are announced through signals of the manager, which must outlive them.
 */
#include "PropertyBrowser/Property.h"

#include "PropertyBrowser/PropertyManager.h"

CProperty::CProperty(CPropertyManager *poManager, int nType)
    : m_poManager(poManager), m_nType(nType)
{}

CProperty::~CProperty()
{
    // Parents first, so that every browser drops the rows of this property while its
    // sub-rows still exist, then the children, then the manager's own bookkeeping.
    const QList<CProperty *> lstParents = m_lstParents;
    // Loops over a copy, because each call removes an entry from this row's own parent list.
    for (CProperty *poParent : lstParents)
        poParent->removeSubProperty(this);
    const QList<CProperty *> lstChildren = m_lstChildren;
    // Only detaches the sub-rows; they are not deleted and may still hang under other parents.
    for (CProperty *poChild : lstChildren)
        removeSubProperty(poChild);
    m_poManager->forget(this);
}

bool CProperty::hasValue() const { return m_nType != CPropertyManager::groupTypeId(); }

void CProperty::setPropertyName(const QString &strName)
{
    // Setting the same text again sends no signal; the other label setters follow the same rule.
    if (strName == m_strName)
        return;
    m_strName = strName;
    Q_EMIT m_poManager->propertyLabelChanged(this);
}

void CProperty::setStatusTip(const QString &strTip)
{
    if (strTip == m_strStatusTip)
        return;
    m_strStatusTip = strTip;
    Q_EMIT m_poManager->propertyLabelChanged(this);
}

void CProperty::setToolTip(const QString &strTip)
{
    if (strTip == m_strToolTip)
        return;
    m_strToolTip = strTip;
    Q_EMIT m_poManager->propertyLabelChanged(this);
}

void CProperty::setEnabled(bool bEnabled)
{
    if (bEnabled == m_bEnabled)
        return;
    m_bEnabled = bEnabled;
    Q_EMIT m_poManager->propertyLabelChanged(this);
}

void CProperty::setValue(const QVariant &vValue) { m_poManager->setValue(this, vValue); }

QVariant CProperty::attributeValue(const QString &strAttribute) const
{
    // An attribute that was never set yields an invalid QVariant.
    return m_mapAttributes.value(strAttribute);
}

void CProperty::setAttribute(const QString &strAttribute, const QVariant &vValue)
{
    m_poManager->setAttribute(this, strAttribute, vValue);
}

QString CProperty::valueText() const { return m_poManager->valueText(this); }

// Searches depth-first through the sub-rows. It ends only because insertSubProperty keeps cycles
// out.
bool CProperty::isAncestorOrSelf(const CProperty *poOther) const
{
    if (poOther == this)
        return true;
    for (const CProperty *poChild : m_lstChildren) {
        if (poChild->isAncestorOrSelf(poOther))
            return true;
    }
    return false;
}

bool CProperty::addSubProperty(CProperty *poChild)
{
    // Appends by inserting after the last child; null stands for the front, which is the same
    // place in an empty list.
    return insertSubProperty(poChild, m_lstChildren.isEmpty() ? nullptr : m_lstChildren.last());
}

bool CProperty::insertSubProperty(CProperty *poChild, CProperty *poAfter)
{
    // The last test asks whether this row already lies beneath the new child, or is that child, as
    // either would close a cycle.
    if (!poChild || poChild->m_poManager != m_poManager || m_lstChildren.contains(poChild)
        || poChild->isAncestorOrSelf(this))
        return false;
    const int nAfter = poAfter ? m_lstChildren.indexOf(poAfter) : -1;
    if (poAfter && nAfter < 0)
        return false;
    // Without poAfter the index is -1, so the child goes to the front. With children a, b and
    // poAfter a, it lands at 1, between them.
    m_lstChildren.insert(nAfter + 1, poChild);
    poChild->m_lstParents.append(this);
    Q_EMIT m_poManager->propertyInserted(poChild, this, nAfter < 0 ? nullptr : poAfter);
    return true;
}

void CProperty::removeSubProperty(CProperty *poChild)
{
    // A row that is not a child here is ignored without a signal.
    if (!m_lstChildren.removeOne(poChild))
        return;
    poChild->m_lstParents.removeOne(this);
    Q_EMIT m_poManager->propertyRemoved(poChild, this);
}
