#pragma once

#include "Graphics/GfxDockWidget.h"
#include "QtPingDisplay/PingDispSettings.h"

#include <QPointer>

#include <vector>

class CPingOpt2Dlg;

// What every ping-display dock shares: its settings group in the display-settings file, the
// settings page built from its table, Apply and Cancel, the context menu with "Settings"
// first and the refresh-rate submenu last, and the palette's colour scheme. A dock supplies
// its table, applySettings and, where it has them, its own menu entries and scheme hook.
class CPingDisplayDock : public CGfxDockWidget
{
    Q_OBJECT
public:
    struct SFamily {
        int nDisplayId = 0;
        QString strGroup;
        QString strPageTitle;
        // Saved window layouts find the settings page by this name.
        QString strPageObjectName = QStringLiteral("m_Dock");
        std::vector<SPingDispSettingDef> vecTable;
    };

    CPingDisplayDock(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                     Qt::DockWidgetAreas eAreas, SFamily oFamily);
    ~CPingDisplayDock() override;

    const QString &group() const { return m_oSettings.group(); }
    CPingOpt2Dlg *settingsPage() const;
    CPingDispSettings &settings() { return m_oSettings; }

    // File to saved-settings map.
    void loadSettings();
    // After a layout load: file to map, display and editors.
    void reloadSettings();
    void createSettingsPage() override;
    void applyPalette(int nPaletteMode) override;
    // Without bWrite, Apply's step: the editors' values become the settings. With bWrite,
    // the file takes the values in force of every setting with a page row, and never
    // editors left unapplied: what is saved is what the display shows.
    bool saveSettings(const QString &strGroup, bool bWrite) override;

public Q_SLOTS:
    void onShowHide();
    void onApply();
    void onCancel();

protected:
    // How a dock with its display starts showing it: the saved settings read, the page built
    // and applied, the display active in the dock's viewport and, with bRefresh, redrawn by
    // the refresh timer.
    template <typename TDisplay>
    void startShowing(TDisplay &oDisplay, bool bRefresh)
    {
        loadSettings();
        createSettingsPage();
        applySettings();
        oDisplay.setActive();
        setViewport(&oDisplay);
        if (bRefresh)
            startRefreshTimer(false);
    }

    // Why the page's values cannot be applied together, or an empty text. A refused Apply
    // keeps the page as the operator left it and changes nothing else.
    virtual QString applyRefusal() { return QString(); }
    // The same for the values just read from the file, which are applied as they are: told
    // in the log with the file's name, so that what the display leaves out is not left out
    // silently.
    virtual QString loadRefusal() { return QString(); }
    void contextMenuEvent(QContextMenuEvent *poEvent) override;
    virtual bool hasRefreshRateMenu() const { return true; }
    virtual bool raisesPage() const { return true; }
    // The display's colour scheme for the main window's palette; nothing without a display.
    virtual void applyScheme(int nCode, float fBrightness);

private:
    CPingDispSettings m_oSettings;
    QString m_strPageTitle;
    QString m_strPageObjectName;
    QPointer<CPingOpt2Dlg> m_poPage;
};
