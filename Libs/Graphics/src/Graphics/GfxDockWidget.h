#pragma once

#include "Graphics/GfxDisplaySetting.h"

#include "QtAppFramework/AppDockWidget.h"

#include <QMap>
#include <QString>
#include <QVariant>

class CGfxVpViewport;
class CGfxWidget;
class QAction;
class QMenu;

// The dock of every real-time display: it hosts one CGfxWidget and gives all displays the
// same refresh-rate menu ("1 Hz" to "10 Hz"), settings bookkeeping (editors of the settings
// page, saved values keyed by display and setting, one group per dock in the display-settings
// file) and hooks. A subclass sets m_nDisplayId, hands its viewport to setViewport, makes its
// settings page and declares the slot onShowHide() that shows it.
class CGfxDockWidget : public CAppDockWidget
{
    Q_OBJECT
public:
    CGfxDockWidget(const QString &strTitle, QWidget *poParent = nullptr,
                   Qt::WindowFlags eFlags = {},
                   Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CGfxDockWidget() override;

    // The display-settings file: its name ("pingdisp.ini" at start) in the program-data folder.
    static QString getDisplaySettingsFileName();
    static void setDisplaySettingsFileName(const QString &strName);
    // "<layout>_ping.ini", the file that goes with a window layout.
    static void setDisplaySettingsLayout(const QString &strLayoutBaseName);
    static QString getDisplaySettingsPath();

    virtual void refreshRateChanged(int nIntervalMs);
    // Takes every editor's value as the setting's value and saved setting; bWrite also
    // writes it into the dock's group of the display-settings file. False when that file
    // could not be written whole; it then holds what it held before.
    virtual bool saveSettings(const QString &strGroup, bool bWrite);
    // Shows the saved settings in the editors.
    virtual void applySavedSettings();
    // Gives every editor the setting's own value again (cancel).
    virtual void revertEditors(const QString &strGroup);
    virtual void applySettings() = 0;
    virtual void addContextMenuEntries(QMenu *poMenu);
    virtual void createSettingsPage() = 0;
    virtual void applyPalette(int nMode);

    void setViewport(CGfxVpViewport *poViewport);
    void startRefreshTimer(bool bClearTimer = false);
    void stopRefreshTimer();
    void requestRepaint();
    void setRefreshEnabled(bool bEnabled);
    void setSavedSetting(int nSettingId, const QVariant &vValue);
    QVariant getSavedSetting(int nSettingId) const;
    void addRefreshRateMenu(QMenu *poMenu);

    CGfxWidget *getGfxWidget() const { return m_poGfxWidget; }
    int getDisplayId() const { return m_nDisplayId; }
    QMap<SDisplaySettingKey, SDisplaySetting> &settingEntries() { return m_mapSettings; }
    const QMap<SDisplaySettingKey, QVariant> &savedSettings() const { return m_mapSaved; }
    QAction *getRateAction(int nIndex) const;

public Q_SLOTS:
    void onActionRefreshRate();

protected:
    void contextMenuEvent(QContextMenuEvent *poEvent) override;

    int m_nDisplayId = 0;
    QMap<SDisplaySettingKey, SDisplaySetting> m_mapSettings;
    QMap<SDisplaySettingKey, QVariant> m_mapSaved;
    QWidget *m_poSettingsPage = nullptr;
    QWidget *m_poParentWidget;

private:
    CGfxWidget *m_poGfxWidget;
    QAction *m_apoRateActions[4] = {};
};
