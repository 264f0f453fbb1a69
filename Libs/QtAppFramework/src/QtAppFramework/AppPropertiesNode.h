#pragma once

#include "QtAppFramework/PropertiesNode.h"

#include <QList>
#include <QPointer>

class CSetting;
class CSettingsGroup;

// One row of a page's row table: a group row (type 0) starts a heading under which the
// following rows go.
struct SPropertyRow {
    int nType;
    int nGroupId;
    int nSettingId;
    const char *pszName;
    const char *pszDescription;
    const SEnumName *paNames;
    int nNames;
};

// A page whose rows show settings of the settings manager: row id (group id << 16) | setting
// id. Rows and settings are kept in step both ways: an edit marks its setting modified, a
// setting changed elsewhere updates its row without that coming back as an edit; apply and
// cancel apply or revert the page's modified settings. Concrete pages only declare rows.
class CAppPropertiesNode : public CPropertiesNode
{
    Q_OBJECT
public:
    explicit CAppPropertiesNode(const QString &strName, QObject *poParent = nullptr);
    ~CAppPropertiesNode() override;

    static int propertyId(int nGroupId, int nSettingId);

    CProperty *addProperty(int nType, int nGroupId, int nSettingId, const QString &strName,
                           const QString &strDescription, const SEnumName *paNames = nullptr,
                           int nNames = 0);
    CProperty *addSubProperty(int nParentGroupId, int nParentSettingId, int nType, int nGroupId,
                              int nSettingId, const QString &strName, const QString &strDescription,
                              const SEnumName *paNames = nullptr, int nNames = 0);
    void addProperties(const SPropertyRow *paRows, int nRows);
    QList<int> propertyIds() const { return m_lstPropertyIds; }

public Q_SLOTS:
    void activate() override;
    void deactivate() override;
    virtual void handleSettingValueChangedInModel(int nGroupId, CSetting *poSetting);
    virtual void handlePropertyValueChangedInView(int nPropertyId, QVariant &rValue);

protected:
    void loadProperties() override;
    void applyProperties(bool bForce) override;
    void cancelProperties() override;

private:
    CSetting *settingOf(int nPropertyId) const;
    void enterRow(CProperty *poProperty, int nGroupId, int nSettingId);
    void connectModel();
    void disconnectModel();

    QList<int> m_lstPropertyIds;
    QList<QPointer<CSettingsGroup>> m_lstGroups;
    bool m_bAppActive = false;
    bool m_bModelConnected = false;
};
