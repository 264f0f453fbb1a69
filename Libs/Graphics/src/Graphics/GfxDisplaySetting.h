#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

class CProperty;

// Key of one display setting: (display id, setting id), compared display id first.
using TDisplaySettingKey = std::pair<int, int>;

// One setting of a dock's settings page. The page shows `vValue` when it is built and every
// Apply replaces it; Cancel returns the editor to it.
struct SDisplaySetting {
    enum Kind { Bool = 0, Integer = 1, Double = 2, Choice = 3, Colour = 4, Text = 5, Subgroup = 6 };

    QString strKey;
    int nKind = Bool;
    QVariant vValue;
    CProperty *poProperty = nullptr;
    int nFlag = 0;
};

// The values a dock gives its display, and the settings its page shows.
using TSavedSettingsMap = QMap<TDisplaySettingKey, QVariant>;
using TSettingEditorMap = QMap<TDisplaySettingKey, SDisplaySetting *>;
