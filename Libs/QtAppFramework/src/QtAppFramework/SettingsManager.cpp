/*
 * Routes setting values by group id and setting id to the groups that hold them, and moves them
 * between those groups and a persistent store. The load and save walks visit the groups in the
 * order they were added and bracket each one's keys with beginGroup and endGroup. Values read by
 * load pass through the limits registered with setLimits, so limits have to be in place before it
 * runs. One instance, created on first use, owns the groups until releaseInstance deletes it.
 */
#include "QtAppFramework/SettingsManager.h"

#include "QtAppFramework/FrameworkLogger.h"
#include "QtAppFramework/PersistentStore.h"
#include "QtAppFramework/SettingsGroup.h"

#include "Platform/PrintableText.h"

#include <QColor>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

CSettingsManager *CSettingsManager::s_poInstance = nullptr;

CSettingsManager *CSettingsManager::instance()
{
    // A call after releaseInstance builds a fresh manager without groups or limits, so a pointer
    // kept from before the release must not be used again.
    if (!s_poInstance)
        s_poInstance = new CSettingsManager();
    return s_poInstance;
}

void CSettingsManager::releaseInstance()
{
    delete s_poInstance;
    s_poInstance = nullptr;
}

CSettingsManager::CSettingsManager() = default;

CSettingsManager::~CSettingsManager()
{
    // Deleting a group fires the destroyed handler from addGroup, which edits m_oGroups. Iterating
    // over a copy keeps that edit away from the list qDeleteAll is walking.
    const auto oGroups = m_oGroups;
    m_oGroups.clear();
    qDeleteAll(oGroups);
}

void CSettingsManager::addGroup(CSettingsGroup *poGroup)
{
    // A pointer held twice would be deleted twice by the destructor. Only the pointer is compared,
    // so two groups with the same id are both accepted.
    if (!poGroup || m_oGroups.contains(poGroup))
        return;
    m_oGroups.append(poGroup);
    // A group deleted by a Qt parent of its own must not stay behind as a dangling entry.
    // The group is half destroyed when this runs, so it is matched by its address alone,
    // never cast or called.
    connect(poGroup, &QObject::destroyed, this, [this, poGroup] { m_oGroups.removeAll(poGroup); });
}

CSettingsGroup *CSettingsManager::getGroup(int nGroupId) const
{
    // With duplicate ids the group added first is found and the later one cannot be reached by id.
    for (CSettingsGroup *poGroup : m_oGroups) {
        if (poGroup->getId() == nGroupId)
            return poGroup;
    }
    return nullptr;
}

void CSettingsManager::getValue(int nGroupId, int nSettingId, QVariant &rValue, bool bReload)
{
    // An unknown group leaves rValue untouched, so a caller can put its default there beforehand.
    if (CSettingsGroup *poGroup = getGroup(nGroupId))
        poGroup->getValue(nSettingId, rValue, bReload);
}

void CSettingsManager::setValue(int nGroupId, int nSettingId, const QVariant &vValue, bool bApply)
{
    if (CSettingsGroup *poGroup = getGroup(nGroupId))
        poGroup->setValue(nSettingId, vValue, bApply);
}

void CSettingsManager::applyAll(bool bForce)
{
    for (CSettingsGroup *poGroup : m_oGroups)
        poGroup->applyAll(bForce);
}

namespace {
// The grid keys follow the survey that is open, never the stored state.
bool isLoadedFromStore(const QString &strKey)
{
    // Only load passes over these two keys; save still writes them.
    return !strKey.isEmpty() && strKey != QLatin1String("GridVisibility")
           && strKey != QLatin1String("GridVariable");
}
} // namespace

void CSettingsManager::load(CPersistentStore *poStore)
{
    if (!poStore)
        return;
    for (CSettingsGroup *poGroup : m_oGroups) {
        poStore->beginGroup(poGroup->getName());
        for (const auto &oEntry : poGroup->settings()) {
            CSetting *poSetting = oEntry.second;
            if (!isLoadedFromStore(poSetting->getName()))
                continue;
            // Starts out invalid for each setting. If it is still invalid after the read, the
            // setting keeps its current value.
            QVariant vStored;
            poStore->value(poSetting->getName(), vStored);
            if (vStored.isValid())
                poSetting->setValue(withinLimits(*poStore, *poGroup, poSetting->getId(),
                                                 poSetting->getName(), vStored));
        }
        poStore->endGroup();
    }
}

void CSettingsManager::setLimits(int nGroupId, int nSettingId, int nMinimum, int nMaximum)
{
    // A second call for the same pair of ids replaces the first. nMinimum must not exceed
    // nMaximum, because std::clamp is undefined for reversed bounds.
    m_mapLimits.insert({nGroupId, nSettingId}, {nMinimum, nMaximum});
}

QVariant CSettingsManager::withinLimits(const CPersistentStore &oStore,
                                        const CSettingsGroup &oGroup, int nSettingId,
                                        const QString &strKey, const QVariant &vStored) const
{
    const auto it = m_mapLimits.constFind({oGroup.getId(), nSettingId});
    if (it == m_mapLimits.constEnd())
        return vStored;
    const int nMinimum = it.value().first, nMaximum = it.value().second;
    bool bOk = false;
    const int nStored = vStored.toInt(&bOk);
    // A value in range is returned as it was stored, type included: with limits 1 to 10 the text
    // "5" stays text, while "50" goes on and becomes the int 10.
    if (bOk && nStored >= nMinimum && nStored <= nMaximum)
        return vStored;
    // A number too large for an int still has a nearer end; text that is no number reads 0.
    double dStored = vStored.toDouble(&bOk);
    // Only NaN differs from itself. It would pass through std::clamp unchanged, and converting it
    // to int is undefined.
    if (!bOk || !(dStored == dStored))
        dStored = 0.0;
    // The cast drops any fraction: with limits 1 to 10 the text "7.5" fails toInt, reads as 7.5
    // and is taken as 7. Text that is no number becomes 0 and then 1.
    const int nTaken = int(std::clamp(dStored, double(nMinimum), double(nMaximum)));
    LOG4CPLUS_WARN(qtappframework::frameworkLogger(),
                   platform::printableText(
                       QStringLiteral("%1: [%2] %3=\"%4\" is outside %5 to "
                                      "%6; %7 is used")
                           .arg(oStore.fileName(), oGroup.getName(), strKey, vStored.toString())
                           .arg(nMinimum)
                           .arg(nMaximum)
                           .arg(nTaken))
                       .toStdString());
    return nTaken;
}

bool CSettingsManager::save(CPersistentStore *poStore)
{
    if (!poStore)
        return false;
    for (CSettingsGroup *poGroup : m_oGroups) {
        poStore->beginGroup(poGroup->getName());
        for (const auto &oEntry : poGroup->settings()) {
            CSetting *poSetting = oEntry.second;
            if (!poSetting->getName().isEmpty())
                poStore->setValue(poSetting->getName(), poSetting->value());
        }
        poStore->endGroup();
    }
    // Written and checked here, where the values change: left to the store, they would be
    // written unchecked.
    return poStore->sync();
}

QVariant colorVariantFromRgbt(uint nRgbt)
{
    // For example 0x4A90E2FF gives red 74, green 144 and blue 226, and the final FF is dropped.
    return QVariant(
        QColor(int((nRgbt >> 24) & 0xFF), int((nRgbt >> 16) & 0xFF), int((nRgbt >> 8) & 0xFF)));
}
