/*
 * Owns a set of settings by id and runs load, apply and revert over them or on a single one.
 * Values pass through the setting objects, and their change signals are relayed with the group's
 * id added.
 */
#include "QtAppFramework/SettingsGroup.h"

#include <QtGlobal>

CSettingsGroup::CSettingsGroup(int nId, const QString &strName, QObject *poParent)
    : QObject(poParent), m_nId(nId), m_strName(strName)
{}

CSettingsGroup::~CSettingsGroup() { deleteSettings(); }

// The group-wide operations visit ids 0..count-1 only: a setting declared with an id at
// or beyond the count is reached through the manager's load and save alone.
template <class F>
void CSettingsGroup::forEachCounted(F fn)
{
    // With ids 0, 1 and 5 the count is 3: ids 0 and 1 are visited, 2 is skipped as missing and 5
    // is not reached.
    const int nCount = static_cast<int>(m_oSettings.size());
    for (int nId = 0; nId < nCount; ++nId) {
        if (CSetting *poSetting = findSetting(nId))
            fn(poSetting);
    }
}

void CSettingsGroup::loadAll()
{
    forEachCounted([](CSetting *poSetting) { poSetting->load(); });
}

void CSettingsGroup::applyAll(bool bForce)
{
    forEachCounted([bForce](CSetting *poSetting) { poSetting->apply(bForce); });
    afterApply();
}

void CSettingsGroup::revertAll()
{
    forEachCounted([](CSetting *poSetting) { poSetting->revert(); });
}

void CSettingsGroup::afterApply() {}

void CSettingsGroup::getValue(int nId, QVariant &rValue, bool bReload)
{
    CSetting *poSetting = findSetting(nId);
    // An unknown id leaves rValue as the caller set it.
    if (!poSetting)
        return;
    if (bReload)
        poSetting->load();
    rValue = poSetting->value();
}

void CSettingsGroup::setValue(int nId, const QVariant &rValue, bool bApply)
{
    CSetting *poSetting = findSetting(nId);
    if (!poSetting)
        return;
    poSetting->setValue(rValue);
    if (bApply)
        poSetting->apply(false);
}

void CSettingsGroup::addSetting(CSetting *poSetting)
{
    if (!poSetting)
        return;
    // The reference creates a null entry for a new id. Adding the same object again must not
    // delete it, hence the pointer comparison.
    CSetting *&rpoEntry = m_oSettings[poSetting->getId()];
    if (rpoEntry && rpoEntry != poSetting)
        delete rpoEntry;
    rpoEntry = poSetting;
}

CSetting *CSettingsGroup::findSetting(int nId) const
{
    const auto it = m_oSettings.find(nId);
    return it == m_oSettings.end() ? nullptr : it->second;
}

void CSettingsGroup::deleteSettings()
{
    // The map is emptied before the deletions, so code run by a setting's destructor finds no
    // dangling entries here.
    auto oSettings = std::move(m_oSettings);
    m_oSettings.clear();
    for (auto &oEntry : oSettings)
        delete oEntry.second;
}

void CSettingsGroup::warnNotImplemented(int nId)
{
    // Stays null when the id has no name; the warning then prints an empty string, as %s must not
    // get null.
    const char *pszName = nullptr;
    settingName(nId, pszName);
    qWarning("Not Implemented: %d=%s %d=%s", m_nId, m_strName.toLocal8Bit().constData(), nId,
             pszName ? pszName : "");
}

void CSettingsGroup::handleSettingValueChanged(CSetting *poSetting)
{
    Q_EMIT settingValueChanged(m_nId, poSetting);
}
