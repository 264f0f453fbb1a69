#pragma once

#include "QtAppFramework/SettingsGroup.h"

#include <QVariant>

// The application-wide settings (group "Application", id 2). Some values are pushed at once
// into "gui.ini" and "planparams.ini" of the configuration folder, two into process-wide
// flags; the rest are kept for the parts of the station that read them on demand.
class CSettingsApplication : public CSettingsGroup
{
    Q_OBJECT
public:
    enum ESetting {
        RemoteXYZ = 19,
        SaveOnClose = 23,
        ExitConfirm = 24,
        WcolNew = 25,
        CrossNew = 26,
        NWUCoords = 27,
        AutoActivateLine = 34,
        XteFactor = 40,
        UseSelectionColor = 48,
        UseCopyOfSharedMemory = 49,
        GEExportPath = 52,
        SettingCount = 53
    };

    CSettingsApplication(int nId, const QString &strName, QObject *poMainWindow = nullptr,
                         QObject *poParent = nullptr);
    ~CSettingsApplication() override;

    void settingName(int nId, const char *&pszName) override;
    void readValue(int nId, QVariant &rValue) override;
    void writeValue(int nId, QVariant &rValue) override;

    // The process-wide mirrors of ids 48 and 49.
    static bool useSelectionColor();
    static bool useCopyOfSharedMemory();
    static void resetProcessFlags();

private:
    void writePlanParam(int nId, const QVariant &vValue);

    QObject *m_poMainWindow;
    QVariant m_avValues[SettingCount];
};

// One value of the application group through the settings manager; invalid without one.
QVariant applicationSetting(int nId, bool bReload);
