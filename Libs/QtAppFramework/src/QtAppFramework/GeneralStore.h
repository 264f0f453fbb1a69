#pragma once

#include "QtAppFramework/PersistentStore.h"

#include <memory>

class CSettingsFile;

// The settings store over the toolkit's settings class, read through the regular-file check. Format
// 1 is INI, anything else the native format; scope 1 is system-wide, anything else the user's;
// empty names take the application object's organisation and application names.
class CGeneralStore : public CPersistentStore
{
public:
    explicit CGeneralStore(int nFormat = -1, int nScope = -1,
                           const QString &strOrganisation = QString(),
                           const QString &strApplication = QString());
    // A store on one INI file of the caller's choosing (temporary stores, exports).
    explicit CGeneralStore(const QString &strIniFile);
    ~CGeneralStore() override;

    void setValue(const QString &strKey, const QVariant &vValue) override;
    void value(const QString &strKey, QVariant &rValue) override;
    void beginGroup(const QString &strGroup) override;
    void endGroup() override;
    // Writes pending changes to permanent storage. False when the file could not be saved
    // whole; the file is then as it was, and the failure is told (see CSafeSave). Nothing else
    // writes the file: neither a turn of the event loop nor the end of the store.
    bool sync() override;
    QString fileName() const override;

private:
    std::unique_ptr<CSettingsFile> m_poSettings;
};
