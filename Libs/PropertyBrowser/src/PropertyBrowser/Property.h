#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

class CPropertyManager;

// One typed row of a property tree. Its value and attributes live here, but every change goes
// through the owning manager, which checks it against the row's type and announces it, so
// browsers and editors showing the row never need to poll. Rows are created by a manager
// (`CPropertyManager::addProperty`) and owned by it; deleting a row detaches it from every
// parent and child first.
class CProperty
{
public:
    ~CProperty();
    CProperty(const CProperty &) = delete;
    CProperty &operator=(const CProperty &) = delete;

    CPropertyManager *manager() const { return m_poManager; }
    int propertyType() const { return m_nType; }
    // Group rows carry no value; they only fold and unfold their sub-rows.
    bool hasValue() const;

    QString propertyName() const { return m_strName; }
    void setPropertyName(const QString &strName);
    QString statusTip() const { return m_strStatusTip; }
    void setStatusTip(const QString &strTip);
    QString toolTip() const { return m_strToolTip; }
    void setToolTip(const QString &strTip);
    bool isEnabled() const { return m_bEnabled; }
    void setEnabled(bool bEnabled);

    QVariant value() const { return m_vValue; }
    void setValue(const QVariant &vValue);
    QVariant attributeValue(const QString &strAttribute) const;
    void setAttribute(const QString &strAttribute, const QVariant &vValue);
    QString valueText() const;

    QList<CProperty *> subProperties() const { return m_lstChildren; }
    QList<CProperty *> parentProperties() const { return m_lstParents; }
    // Refused (false) for a null row, a row of another manager, a row already under this one,
    // and a row that would make the tree a cycle.
    bool addSubProperty(CProperty *poChild);
    bool insertSubProperty(CProperty *poChild, CProperty *poAfter);
    void removeSubProperty(CProperty *poChild);

private:
    friend class CPropertyManager;
    CProperty(CPropertyManager *poManager, int nType);
    bool isAncestorOrSelf(const CProperty *poOther) const;

    CPropertyManager *m_poManager;
    int m_nType;
    QString m_strName;
    QString m_strStatusTip;
    QString m_strToolTip;
    bool m_bEnabled = true;
    QVariant m_vValue;
    QMap<QString, QVariant> m_mapAttributes;
    QList<CProperty *> m_lstChildren;
    QList<CProperty *> m_lstParents;
};

Q_DECLARE_METATYPE(CProperty *)
