#pragma once

#include <QString>
#include <QVariant>

// Where the settings manager loads and saves values: grouped keys with typed values.
class CPersistentStore
{
public:
    CPersistentStore(int nFormat = -1, int nScope = -1, const QString &strOrganisation = QString(),
                     const QString &strApplication = QString())
        : m_nFormat(nFormat), m_nScope(nScope), m_strOrganisation(strOrganisation),
          m_strApplication(strApplication)
    {}
    virtual ~CPersistentStore() = default;
    virtual void setValue(const QString &strKey, const QVariant &vValue) = 0;
    // An invalid value when the key is absent.
    virtual void value(const QString &strKey, QVariant &rValue) = 0;
    virtual void beginGroup(const QString &strGroup) = 0;
    virtual void endGroup() = 0;
    // Writes the values set to permanent storage, checked. False when they could not be saved
    // whole. A store that keeps nothing on disk has nothing to write.
    virtual bool sync() { return true; }
    // The file the values are kept in, for a message; empty for a store without one.
    virtual QString fileName() const { return QString(); }

    CPersistentStore(const CPersistentStore &) = delete;
    CPersistentStore &operator=(const CPersistentStore &) = delete;

protected:
    int m_nFormat;
    int m_nScope;
    QString m_strOrganisation;
    QString m_strApplication;
};
