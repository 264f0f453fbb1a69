#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// One operator setting: the value being edited and the value last applied, so that an
// edit can be applied or reverted as a whole.
class CSetting : public QObject
{
    Q_OBJECT
public:
    CSetting(int nId, const QString &strName, QObject *poParent = nullptr);
    ~CSetting() override;

    virtual void load() = 0;
    virtual void apply(bool bForce) = 0;
    virtual void revert() = 0;

    int getId() const { return m_nId; }
    const QString &getName() const { return m_strName; }

    QVariant value() const { return m_vValue; }
    void setValue(const QVariant &vValue);
    QVariant appliedValue() const { return m_vAppliedValue; }
    void setAppliedValue(const QVariant &vValue);

    bool isModified() const { return m_bModified; }
    void setModified(bool bModified) { m_bModified = bModified; }
    bool isAppliedModified() const { return m_bAppliedModified; }
    void setAppliedModified(bool bModified) { m_bAppliedModified = bModified; }

Q_SIGNALS:
    void valueChanged(CSetting *poSetting);

protected:
    // Subclasses assign both values without touching the flags' meaning for callers.
    void assignValues(const QVariant &vValue, const QVariant &vApplied);

private:
    int m_nId;
    QString m_strName;
    QVariant m_vValue;
    QVariant m_vAppliedValue;
    bool m_bModified = false;
    bool m_bAppliedModified = false;
};
