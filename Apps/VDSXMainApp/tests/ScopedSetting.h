#pragma once

// One value of a settings store for the life of the object; the key is put back as it was
// (removed when it was not there), so that the next suite of a whole run finds the store as
// its own fixture left it.

#include <QSettings>
#include <QString>
#include <QVariant>

namespace vdsxtest {

class CScopedSetting
{
public:
    // The store QSettings() names: the application's own.
    CScopedSetting(const QString &strKey, const QVariant &vValue) : m_strKey(strKey)
    {
        set(vValue);
    }
    // Another organisation's store, the registry key the station reads its mode from, say.
    CScopedSetting(const QString &strOrganisation, const QString &strApplication,
                   const QString &strKey, const QVariant &vValue)
        : m_oStore(strOrganisation, strApplication), m_strKey(strKey)
    {
        set(vValue);
    }
    ~CScopedSetting()
    {
        if (m_vOld.isValid())
            m_oStore.setValue(m_strKey, m_vOld);
        else
            m_oStore.remove(m_strKey);
        m_oStore.sync();
    }
    CScopedSetting(const CScopedSetting &) = delete;
    CScopedSetting &operator=(const CScopedSetting &) = delete;

private:
    void set(const QVariant &vValue)
    {
        m_vOld = m_oStore.value(m_strKey);
        m_oStore.setValue(m_strKey, vValue);
        m_oStore.sync();
    }

    QSettings m_oStore;
    QString m_strKey;
    QVariant m_vOld;
};

} // namespace vdsxtest
