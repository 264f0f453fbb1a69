#pragma once

#include "QtAppFramework/SettingsGroup.h"

class QMainWindow;

// The main window's dock corner areas and dock options as a settings group. The values are
// kept for the store only; they are not pushed back to the main window.
class CSettingsLayout : public CSettingsGroup
{
    Q_OBJECT
public:
    enum ESetting {
        LayoutGroup,
        LayoutTopLeftCorner,
        LayoutTopRightCorner,
        LayoutBottomRightCorner,
        LayoutBottomLeftCorner,
        LayoutDockOptions,
        SettingCount
    };

    CSettingsLayout(int nId, const QString &strName, QMainWindow *poMainWindow,
                    QObject *poParent = nullptr);

    void settingName(int nId, const char *&pszName) override;
    void readValue(int nId, QVariant &rValue) override;
    void writeValue(int nId, QVariant &rValue) override;

private:
    QMainWindow *m_poMainWindow;
    QVariant m_avValues[SettingCount];
};
