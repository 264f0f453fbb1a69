#pragma once

#include "QtAppFramework/AppSetting.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <map>

// The settings of one area of the station, addressed by small integer ids. The group owns
// its settings and knows how to read each value from, and apply it to, the running program.
class CSettingsGroup : public QObject
{
    Q_OBJECT
public:
    // Group ids in use; one bit each.
    enum EGroupId { Survey = 1, Application = 2, Layout = 4, Logging = 8, MapViewer = 16 };

    CSettingsGroup(int nId, const QString &strName, QObject *poParent = nullptr);
    ~CSettingsGroup() override;

    virtual void settingName(int nId, const char *&pszName) = 0;
    virtual void loadAll();
    virtual void applyAll(bool bForce);
    virtual void revertAll();
    virtual void afterApply();
    virtual void getValue(int nId, QVariant &rValue, bool bReload);
    virtual void setValue(int nId, const QVariant &rValue, bool bApply);
    virtual void readValue(int nId, QVariant &rValue) = 0;
    virtual void writeValue(int nId, QVariant &rValue) = 0;

    int getId() const { return m_nId; }
    const QString &getName() const { return m_strName; }
    // Takes ownership; a setting already held under the same id is deleted.
    void addSetting(CSetting *poSetting);
    CSetting *findSetting(int nId) const;
    void deleteSettings();
    void warnNotImplemented(int nId);
    const std::map<int, CSetting *> &settings() const { return m_oSettings; }

Q_SIGNALS:
    void settingValueChanged(int nGroupId, CSetting *poSetting);

public Q_SLOTS:
    void handleSettingValueChanged(CSetting *poSetting);

protected:
    // The steps every group constructor takes once its values hold their defaults: one
    // bound setting per id 0..nCount-1, loaded from the group and connected to it.
    template <class T>
    void declareSettings(T *poThis, int nCount);

private:
    template <class F>
    void forEachCounted(F fn);

    int m_nId;
    QString m_strName;
    std::map<int, CSetting *> m_oSettings;
};

template <class T>
void CSettingsGroup::declareSettings(T *poThis, int nCount)
{
    for (int nId = 0; nId < nCount; ++nId) {
        const char *pszName = nullptr;
        settingName(nId, pszName);
        auto *poSetting
            = new CAppSetting<T>(nId, pszName ? QString::fromLatin1(pszName) : QString(), poThis);
        poSetting->load();
        addSetting(poSetting);
        connect(poSetting, &CSetting::valueChanged, this,
                &CSettingsGroup::handleSettingValueChanged);
    }
}
