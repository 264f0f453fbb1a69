#pragma once

#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QString>
#include <QVariant>

namespace pingtest {

constexpr int kWcolNewGroup = 2;
constexpr int kWcolNewSetting = 25;

// An Application group whose only meaningful setting is "WcolNew".
class CWcolNewGroup : public CSettingsGroup
{
public:
    explicit CWcolNewGroup(bool bValue)
        : CSettingsGroup(kWcolNewGroup, QStringLiteral("Application")), m_bValue(bValue)
    {
        declareSettings(this, kWcolNewSetting + 1);
    }
    void settingName(int nId, const char *&pszName) override
    {
        pszName = nId == kWcolNewSetting ? "WcolNew" : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        rValue = nId == kWcolNewSetting ? QVariant(m_bValue) : QVariant(0);
    }
    void writeValue(int, QVariant &) override {}

private:
    bool m_bValue;
};

// Gives the settings manager the group for the life of the object, and removes the manager
// (with its groups) afterwards.
class CWcolNewSetting
{
public:
    explicit CWcolNewSetting(bool bValue)
    {
        CSettingsManager::instance()->addGroup(new CWcolNewGroup(bValue));
    }
    ~CWcolNewSetting() { CSettingsManager::releaseInstance(); }
};

} // namespace pingtest
