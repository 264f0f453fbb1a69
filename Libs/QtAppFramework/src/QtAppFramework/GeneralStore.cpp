/*
 * Passes keyed reads, writes and groups on to one CSettingsFile, which either constructor creates:
 * one works out the file from format, scope and names, the other takes a path. Values set here
 * reach the disk through sync(), so a caller that needs them kept must call it and look at its
 * result.
 */
#include "QtAppFramework/GeneralStore.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"

#include <QCoreApplication>
#include <QSettings>

CGeneralStore::CGeneralStore(int nFormat, int nScope, const QString &strOrganisation,
                             const QString &strApplication)
    : CPersistentStore(nFormat, nScope, strOrganisation, strApplication)
{
    // With the default arguments of -1 and -1 this gives the native format and the user's scope.
    const QSettings::Format eFormat
        = m_nFormat == 1 ? QSettings::IniFormat : QSettings::NativeFormat;
    const QSettings::Scope eScope = m_nScope == 1 ? QSettings::SystemScope : QSettings::UserScope;
    const QString strOrg
        = m_strOrganisation.isEmpty() ? QCoreApplication::organizationName() : m_strOrganisation;
    const QString strApp
        = m_strApplication.isEmpty() ? QCoreApplication::applicationName() : m_strApplication;
    // Opened by its file name so that it is checked first: no FIFO, device or link out of its
    // folder is read, and none is written.
    m_poSettings = std::make_unique<CSettingsFile>(
        CSettingsFile::fileForNames(eFormat, eScope, strOrg, strApp), eFormat);
}

// Hands 1 to the base, the same number that stands for INI in the other constructor.
CGeneralStore::CGeneralStore(const QString &strIniFile) : CPersistentStore(1)
{
    m_poSettings = std::make_unique<CSettingsFile>(strIniFile);
}

CGeneralStore::~CGeneralStore() = default;

void CGeneralStore::setValue(const QString &strKey, const QVariant &vValue)
{
    if (m_poSettings)
        m_poSettings->setValue(strKey, vValue);
}

// Without a settings object rValue keeps what the caller put in it.
void CGeneralStore::value(const QString &strKey, QVariant &rValue)
{
    if (m_poSettings)
        rValue = m_poSettings->value(strKey);
}

void CGeneralStore::beginGroup(const QString &strGroup)
{
    if (m_poSettings)
        m_poSettings->beginGroup(strGroup);
}

void CGeneralStore::endGroup()
{
    if (m_poSettings)
        m_poSettings->endGroup();
}

bool CGeneralStore::sync() { return m_poSettings && CSafeSave::syncSettings(*m_poSettings); }

QString CGeneralStore::fileName() const { return m_poSettings ? m_poSettings->path() : QString(); }
