#pragma once

#include <QList>
#include <QMap>
#include <QPair>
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
    // Every setting with a key takes the store's value as an edit; an integer setting with
    // limits takes a value beyond them at the nearer end, with one warning naming the store's
    // file and the key.
    void load(CPersistentStore *poStore);
    // The values the page of an integer setting offers, stated once with the page's rows and
    // set before the first load.
    void setLimits(int nGroupId, int nSettingId, int nMinimum, int nMaximum);
    // Sets every setting on the store and syncs it, checked. False when it was not saved (no
    // store, or a file that could not be written whole).
    bool save(CPersistentStore *poStore);
    const QList<CSettingsGroup *> &groups() const { return m_oGroups; }

private:
    CSettingsManager();
    ~CSettingsManager() override;

    // A stored value within the setting's limits; vStored itself when it has none.
    QVariant withinLimits(const CPersistentStore &oStore, const CSettingsGroup &oGroup,
                          int nSettingId, const QString &strKey, const QVariant &vStored) const;

    static CSettingsManager *s_poInstance;
    QList<CSettingsGroup *> m_oGroups;
    QMap<QPair<int, int>, QPair<int, int>> m_mapLimits;
};

// A colour from a packed 0xRRGGBBTT value; the low byte is ignored and the colour is opaque.
QVariant colorVariantFromRgbt(uint nRgbt);
