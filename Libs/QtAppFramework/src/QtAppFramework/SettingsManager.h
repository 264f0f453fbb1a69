#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

class CPersistentStore;
class CSettingsGroup;

// The process-wide holder of every settings group; values are addressed by
// (group id, setting id). Used from the GUI thread only.
class CSettingsManager : public QObject
{
    Q_OBJECT
public:
    static CSettingsManager *instance();
    static void releaseInstance();

    // Takes ownership of the group.
    void addGroup(CSettingsGroup *poGroup);
    CSettingsGroup *getGroup(int nGroupId) const;
    void getValue(int nGroupId, int nSettingId, QVariant &rValue, bool bReload = false);
    void setValue(int nGroupId, int nSettingId, const QVariant &vValue, bool bApply = false);
    void applyAll(bool bForce);
    void load(CPersistentStore *poStore);
    // Sets every setting on the store and syncs it, checked. False when it was not saved (no
    // store, or a file that could not be written whole).
    bool save(CPersistentStore *poStore);
    const QList<CSettingsGroup *> &groups() const { return m_oGroups; }

private:
    CSettingsManager();
    ~CSettingsManager() override;

    static CSettingsManager *s_poInstance;
    QList<CSettingsGroup *> m_oGroups;
};

// A colour from a packed 0xRRGGBBTT value; the low byte is ignored and the colour is opaque.
QVariant colorVariantFromRgbt(uint nRgbt);
