#pragma once

#include <QIcon>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

class CProperty;

// Creates and owns typed rows and is the one place where their values and attributes change.
// Value types are the QMetaType ids of the types it supports (bool, int, double, string, date,
// time, date and time, key sequence, character, locale, point, point with floating coordinates,
// size, size with floating coordinates, rectangle, rectangle with floating coordinates, size
// policy, font, cursor, colour) plus three ids of its own: group rows, enumerations (an int
// index into the "enumNames" attribute) and flags (an int of bits named by "flagNames").
//
// A value that does not fit its row is refused rather than stored: an enumeration index or
// flag bits outside the names, or a value that does not convert to the row's type. Numbers are
// brought into their "minimum"/"maximum" range. Signals fire only when something changed.
class CPropertyManager : public QObject
{
    Q_OBJECT
public:
    explicit CPropertyManager(QObject *poParent = nullptr);
    ~CPropertyManager() override;

    static int groupTypeId();
    static int enumTypeId();
    static int flagTypeId();
    static bool isPropertyTypeSupported(int nType);

    // A new row of the type, or null for a type this manager does not know.
    CProperty *addProperty(int nType, const QString &strName = QString());
    QSet<CProperty *> properties() const { return m_setProperties; }
    // Deletes every row of this manager.
    void clear();

    QVariant value(const CProperty *poProperty) const;
    void setValue(CProperty *poProperty, const QVariant &vValue);
    QVariant attributeValue(const CProperty *poProperty, const QString &strAttribute) const;
    void setAttribute(CProperty *poProperty, const QString &strAttribute, const QVariant &vValue);
    QString valueText(const CProperty *poProperty) const;
    QIcon valueIcon(const CProperty *poProperty) const;

Q_SIGNALS:
    // The value of a row changed (also when a new range or a new names list moved it).
    void valueChanged(CProperty *poProperty, const QVariant &vValue);
    void propertyChanged(CProperty *poProperty);
    void attributeChanged(CProperty *poProperty, const QString &strAttribute,
                          const QVariant &vValue);
    // Name, tips or enabled state changed; never a value.
    void propertyLabelChanged(CProperty *poProperty);
    void propertyInserted(CProperty *poProperty, CProperty *poParent, CProperty *poAfter);
    void propertyRemoved(CProperty *poProperty, CProperty *poParent);
    void propertyDestroyed(CProperty *poProperty);

private:
    friend class CProperty;
    void initialiseAttributes(CProperty *poProperty);
    bool coerce(const CProperty *poProperty, const QVariant &vIn, QVariant &rOut) const;
    QVariant fitAfterAttributeChange(const CProperty *poProperty) const;
    void storeValue(CProperty *poProperty, const QVariant &vValue);
    void forget(CProperty *poProperty);

    QSet<CProperty *> m_setProperties;
};
