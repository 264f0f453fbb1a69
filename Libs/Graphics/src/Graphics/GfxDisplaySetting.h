#pragma once

#include <QString>
#include <QVariant>

class CProperty;

// The key of a display setting: the display's type id and the setting's id.
struct SDisplaySettingKey {
    int nDisplayId = 0;
    int nSettingId = 0;

    bool operator<(const SDisplaySettingKey &oOther) const
    {
        return nDisplayId != oOther.nDisplayId ? nDisplayId < oOther.nDisplayId
                                               : nSettingId < oOther.nSettingId;
    }
    bool operator==(const SDisplaySettingKey &oOther) const
    {
        return nDisplayId == oOther.nDisplayId && nSettingId == oOther.nSettingId;
    }
};

// One editable display setting, made by a dock's settings page: the key text it is saved
// under, its kind (see EKind; colours travel as packed QRgb unsigned integers), the current
// value and the page's editor (not owned).
struct SDisplaySetting {
    enum EKind { kBool = 0, kInt = 1, kDouble = 2, kEnum = 3, kColor = 4, kText = 5 };

    QString strKey;
    int nKind = kBool;
    QVariant vValue;
    CProperty *poProperty = nullptr;
    // Set by the page when the editor changed since the last apply.
    bool bChanged = false;
};
