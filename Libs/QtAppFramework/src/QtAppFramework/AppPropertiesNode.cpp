/*
 * Ties the rows of a properties page to the settings of the settings manager. Adding a row records
 * its packed id and its group; connectModel then links the two sides, so that an edit goes from
 * the row to its setting and a changed setting goes back to its row. Loading, applying and
 * cancelling walk the recorded ids and look each setting up anew. Values going to a row are
 * written with setPropertyValueQuietly, while edits arrive through propertyValueChanged.
 */
#include "QtAppFramework/AppPropertiesNode.h"

#include "QtAppFramework/Setting.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QCoreApplication>

CAppPropertiesNode::CAppPropertiesNode(const QString &strName, QObject *poParent)
    : CPropertiesNode(strName, poParent)
{}

// The connections are cut here while m_lstGroups still exists; the base destructors run only after
// this class's members are gone.
CAppPropertiesNode::~CAppPropertiesNode() { disconnectModel(); }

int CAppPropertiesNode::propertyId(int nGroupId, int nSettingId)
{
    // Group 2 and setting 5 give 2 * 65536 + 5 = 131077. The mask keeps a setting id from spilling
    // into the group's half, so only ids up to 65535 come back unchanged. The shift is done
    // unsigned because a large group id reaches the sign bit.
    return int((uint(nGroupId) << 16) | (uint(nSettingId) & 0xFFFFu));
}

CSetting *CAppPropertiesNode::settingOf(int nPropertyId) const
{
    // Undoes propertyId: 131077 gives group 2 and setting 5. The unsigned shift fills with zeros,
    // so a group id that reached the sign bit does not come back negative. An unknown group gives
    // null, and the callers skip such a row.
    CSettingsGroup *poGroup = CSettingsManager::instance()->getGroup(int(uint(nPropertyId) >> 16));
    return poGroup ? poGroup->findSetting(int(uint(nPropertyId) & 0xFFFFu)) : nullptr;
}

void CAppPropertiesNode::enterRow(CProperty *poProperty, int nGroupId, int nSettingId)
{
    // A row that could not be made leaves no id behind, so later loads and applies do not ask for
    // it.
    if (!poProperty)
        return;
    const int nId = propertyId(nGroupId, nSettingId);
    m_lstPropertyIds.append(nId);
    CSettingsGroup *poGroup = CSettingsManager::instance()->getGroup(nGroupId);
    // A group is entered and connected once however many of its settings have rows; a second
    // connection would run the handler twice for each change. Before the page is connected the
    // group is only noted, and connectModel links it later.
    if (poGroup && !m_lstGroups.contains(poGroup)) {
        m_lstGroups.append(poGroup);
        if (m_bModelConnected)
            connect(poGroup, &CSettingsGroup::settingValueChanged, this,
                    &CAppPropertiesNode::handleSettingValueChangedInModel);
    }
    // A row added to a page that is already showing starts from its setting, not from the
    // row type's default.
    if (CSetting *poSetting = settingOf(nId))
        setPropertyValueQuietly(nId, poSetting->value());
}

CProperty *CAppPropertiesNode::addProperty(int nType, int nGroupId, int nSettingId,
                                           const QString &strName, const QString &strDescription,
                                           const SEnumName *paNames, int nNames)
{
    // The row must exist before enterRow, which writes the setting's value into it.
    CProperty *poProperty = CPropertiesNode::addProperty(nType, propertyId(nGroupId, nSettingId),
                                                         strName, strDescription, paNames, nNames);
    enterRow(poProperty, nGroupId, nSettingId);
    return poProperty;
}

CProperty *CAppPropertiesNode::addSubProperty(int nParentGroupId, int nParentSettingId, int nType,
                                              int nGroupId, int nSettingId, const QString &strName,
                                              const QString &strDescription,
                                              const SEnumName *paNames, int nNames)
{
    // The parent is named by its own group and setting ids, packed in the same way as when it was
    // added.
    CProperty *poProperty = CPropertiesNode::addSubProperty(
        propertyId(nParentGroupId, nParentSettingId), nType, propertyId(nGroupId, nSettingId),
        strName, strDescription, paNames, nNames);
    enterRow(poProperty, nGroupId, nSettingId);
    return poProperty;
}

void CAppPropertiesNode::addProperties(const SPropertyRow *paRows, int nRows)
{
    if (!paRows)
        return;
    // -1 means that no heading has come yet; rows ahead of the first group row are left out.
    int nParentGroup = -1;
    int nParentSetting = -1;
    for (int i = 0; i < nRows; ++i) {
        const SPropertyRow &rRow = paRows[i];
        // The texts are looked up in the fixed context CAppPropertiesNode, whichever page the
        // table belongs to, so translations must be filed under that name.
        const QString strName = QCoreApplication::translate("CAppPropertiesNode", rRow.pszName);
        const QString strDescription
            = QCoreApplication::translate("CAppPropertiesNode", rRow.pszDescription);
        // A group row goes to the top level and becomes the parent of what follows, so headings do
        // not nest: heading, a, b, heading, c puts a and b under the first and c under the second.
        if (rRow.nType == TypeGroup) {
            addProperty(rRow.nType, rRow.nGroupId, rRow.nSettingId, strName, strDescription,
                        rRow.paNames, rRow.nNames);
            nParentGroup = rRow.nGroupId;
            nParentSetting = rRow.nSettingId;
        } else if (nParentGroup >= 0) {
            addSubProperty(nParentGroup, nParentSetting, rRow.nType, rRow.nGroupId, rRow.nSettingId,
                           strName, strDescription, rRow.paNames, rRow.nNames);
        }
    }
}

void CAppPropertiesNode::connectModel()
{
    // Both activate and loadProperties end up here; the flag keeps the signals from being
    // connected twice.
    if (m_bModelConnected)
        return;
    m_bModelConnected = true;
    connect(this, &CPropertiesNode::propertyValueChanged, this,
            &CAppPropertiesNode::handlePropertyValueChangedInView);
    for (const QPointer<CSettingsGroup> &poGroup : m_lstGroups) {
        // The list holds QPointers, which turn null when a group is deleted, so a group that is
        // gone is passed over.
        if (poGroup)
            connect(poGroup, &CSettingsGroup::settingValueChanged, this,
                    &CAppPropertiesNode::handleSettingValueChangedInModel);
    }
}

void CAppPropertiesNode::disconnectModel()
{
    if (!m_bModelConnected)
        return;
    m_bModelConnected = false;
    for (const QPointer<CSettingsGroup> &poGroup : m_lstGroups) {
        if (poGroup)
            disconnect(poGroup, &CSettingsGroup::settingValueChanged, this,
                       &CAppPropertiesNode::handleSettingValueChangedInModel);
    }
    disconnect(this, &CPropertiesNode::propertyValueChanged, this,
               &CAppPropertiesNode::handlePropertyValueChangedInView);
}

void CAppPropertiesNode::activate()
{
    CPropertiesNode::activate();
    connectModel();
    m_bAppActive = true;
}

void CAppPropertiesNode::deactivate()
{
    // Cut before the base class steps down, so that a row change made during that step is not
    // taken for an edit of the setting.
    disconnectModel();
    CPropertiesNode::deactivate();
    m_bAppActive = false;
}

void CAppPropertiesNode::loadProperties()
{
    // With the signals cut, filling the rows cannot come back as edits that mark settings
    // modified. The page is connected at the end even if it was not before.
    disconnectModel();
    for (int nId : qAsConst(m_lstPropertyIds)) {
        CSetting *poSetting = settingOf(nId);
        if (poSetting && poSetting->value() != propertyValue(nId))
            setPropertyValueQuietly(nId, poSetting->value());
    }
    connectModel();
}

void CAppPropertiesNode::applyProperties(bool bForce)
{
    // Groups are collected so that afterApply runs once for each, and only after all the page's
    // settings were applied. Two rows of group 2 and one of group 3 give three apply calls but two
    // afterApply calls.
    QList<CSettingsGroup *> lstApplied;
    for (int nId : qAsConst(m_lstPropertyIds)) {
        CSetting *poSetting = settingOf(nId);
        if (!poSetting)
            continue;
        poSetting->apply(bForce);
        CSettingsGroup *poGroup = CSettingsManager::instance()->getGroup(int(uint(nId) >> 16));
        if (!lstApplied.contains(poGroup))
            lstApplied.append(poGroup);
    }
    for (CSettingsGroup *poGroup : lstApplied)
        poGroup->afterApply();
}

void CAppPropertiesNode::cancelProperties()
{
    for (int nId : qAsConst(m_lstPropertyIds)) {
        CSetting *poSetting = settingOf(nId);
        if (!poSetting || !poSetting->isModified())
            continue;
        // The revert comes first, since the row is then filled from the setting's value. Writing
        // the row here does not depend on the signals being connected.
        poSetting->revert();
        setPropertyValueQuietly(nId, poSetting->value());
    }
}

void CAppPropertiesNode::handlePropertyValueChangedInView(int nPropertyId, QVariant &rValue)
{
    if (!m_lstPropertyIds.contains(nPropertyId))
        return;
    // If the setting announces the change, it comes back through handleSettingValueChangedInModel,
    // which leaves the row alone when both values agree and corrects it when the setting kept
    // another one.
    if (CSetting *poSetting = settingOf(nPropertyId))
        poSetting->setValue(rValue);
}

void CAppPropertiesNode::handleSettingValueChangedInModel(int nGroupId, CSetting *poSetting)
{
    if (!poSetting)
        return;
    const int nId = propertyId(nGroupId, poSetting->getId());
    // A group also reports settings that have no row on this page, which the id check drops.
    // Comparing the values first ends the round trip of an edit made in the row itself.
    if (m_lstPropertyIds.contains(nId) && poSetting->value() != propertyValue(nId))
        setPropertyValueQuietly(nId, poSetting->value());
}
