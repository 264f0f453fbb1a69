#pragma once

#include "QtPingDisplay/PingOpt2Dlg.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

class QSettings;

// The style's title-bar height less 4 pixels, set by the main window before it builds the
// docks; every dock takes it off a mouse y before the position reaches its display.
extern int g_nDockTitleOffset;

// The display-settings file the dock base names, in the data folder.
QString pingDispFilePath();
// The name the station starts with: `strConfigured` when that file exists in the data
// folder, otherwise "default_ping.ini".
QString startPingDispFile(const QString &strConfigured);
// "<base>_ping.ini" for a layout file, the base being its name up to the first dot.
QString layoutPingDispFile(const QString &strLayoutPath);

// A press and a release at most 2 pixels apart in x and in y are a click, not a drag.
bool isDockClick(const QPoint &oPress, const QPoint &oRelease);
// A dock position as its display expects it: y less the title offset.
QPoint dockToDisplayPos(const QPoint &oDockPos);

// The colour scheme a display is given for a palette mode of the main window.
struct SPaletteScheme {
    int nCode = 0;
    float fBrightness = 1.0f;
};
SPaletteScheme paletteScheme(int nPaletteMode);

// Settings hold colours as 0xAARRGGBB; displays take 0xRRGGBB00.
inline std::uint32_t pingDispColour(const QVariant &vValue)
{
    return static_cast<std::uint32_t>(vValue.toUInt()) << 8;
}

// A text row as a number: text that is no number, or no finite one as a float ("nan",
// "inf", "1e300"), gives 0, so that no axis or window is left without an extent.
float pingDispFloat(const QVariant &vText);

// One row of a dock's settings table, in page order. The range is the page's and, stated once
// here, also the only values the file can give the display.
struct SPingDispSettingDef {
    int nId = 0;
    QString strKey;
    int nKind = SDisplaySetting::kBool;
    QVariant vLoadDefault;
    QVariant vPageDefault; // invalid: the load default
    QString strGroup;
    QString strSubgroup; // empty: directly under the group
    QString strLabel;
    QVariant vRange; // (minimum, maximum) or the choices separated by ";"
};

// The value a row takes from the text a settings file holds for it (vRead, invalid when the
// file lacks the key; vDefault then). A number of an integer or double row with a range is
// brought to the nearer end of it, a choice beyond the row's list and a number that is not
// finite give vDefault; the load default is always taken, as the station itself writes it.
// Anything else is taken as the file holds it. rWhy says, for a log line, why the value
// read was not taken; it stays empty when it was.
QVariant pingDispValueInRange(const SPingDispSettingDef &oDef, const QVariant &vRead,
                              const QVariant &vDefault, QString &rWhy);

// What every ping-display dock does with its settings, written once: the saved-settings map
// filled from the file, the page filled from the file, Apply moving page values to the map
// (and to the file only when asked), Cancel moving the records back to the page.
class CPingDispSettings
{
public:
    // With maps of its own.
    CPingDispSettings(int nDisplayId, const QString &strGroup,
                      std::vector<SPingDispSettingDef> vecTable);
    // On a dock's maps, which outlive this object.
    CPingDispSettings(int nDisplayId, const QString &strGroup,
                      std::vector<SPingDispSettingDef> vecTable, TSettingEditorMap &rEditors,
                      TSavedSettingsMap &rSaved);
    CPingDispSettings(const CPingDispSettings &) = delete;
    CPingDispSettings &operator=(const CPingDispSettings &) = delete;

    int displayId() const { return m_nDisplayId; }
    const QString &group() const { return m_strGroup; }
    const std::vector<SPingDispSettingDef> &table() const { return m_vecTable; }
    TSavedSettingsMap &savedSettings() { return *m_poSaved; }
    TSettingEditorMap &settingEditors() { return *m_poEditors; }

    // The value the display is given for a setting id; invalid when absent.
    QVariant saved(int nId) const;
    void setSavedSetting(int nId, const QVariant &vValue);

    void loadSettings();
    // Fills a fresh page from the file; the editor map then lists exactly its settings.
    void fillPage(CPingOpt2Dlg &oPage);
    // A page that reads nothing from the file: text rows start with the saved value, the
    // other editors wait for applyColors, and every record stays without a value until the
    // first Apply, so that Cancel before it leaves the rows alone.
    void setPageFromSaved(bool bFromSaved) { m_bPageFromSaved = bFromSaved; }
    // Forgets the editors of a page about to be deleted.
    void forgetPage() { m_poEditors->clear(); }
    // Takes the page's values into the map and, with bWrite, saves the map; false when the
    // save failed (the file is then as it was).
    bool saveSettings(bool bWrite);
    // Writes the values in force, every setting with a page row, into the dock's group;
    // false when the file could not be written whole (it is then as it was).
    bool writeSettings() const;
    void revertSettings();
    void applyColors();

private:
    // The row's value in the file as pingDispValueInRange takes it, with one log line naming
    // the file and the key for a value not taken as it stands.
    QVariant readKey(QSettings &oFile, const SPingDispSettingDef &oDef,
                     const QVariant &vDefault) const;

    int m_nDisplayId;
    QString m_strGroup;
    std::vector<SPingDispSettingDef> m_vecTable;
    TSettingEditorMap m_mapOwnEditors;
    TSavedSettingsMap m_mapOwnSaved;
    TSettingEditorMap *m_poEditors;
    TSavedSettingsMap *m_poSaved;
    bool m_bPageFromSaved = false;
};
