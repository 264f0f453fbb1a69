#pragma once

#include <QString>

#include <atomic>
#include <string>

class CMainWindow;

// Process-wide values of the station's program.

// Value of "-dsxlite": 0 full station, 1 without the 3D viewer, 2 also without the ping
// displays.
extern int g_nLiteLevel;
// The one main window; set by the entry after construction, cleared first by the
// destructor. Read from any thread by the message handler.
extern std::atomic<CMainWindow *> g_poMainWindow;
// Path of "gui.ini" as UTF-8 text.
extern std::string g_strGuiIniPath;
// The flags the dock builder reads ("CrossNew" and "WcolNew" of the application settings).
extern bool g_bCrossNew;
extern bool g_bWcolNew;

// The projection file of a survey grid's or a vessel's folder.
const QString kProjFile = QStringLiteral("dsx_projv6.txt");
// The map viewer's setting of the safety contour's colour.
constexpr int kSafetyColorSetting = 23;

// Registers the program's own resources (images, style sheets, fonts).
void initMainAppResources();

// Version texts of the station.
constexpr const char *kStationVersion = "5.11.1";
constexpr const char *kStationBuildDate = "2022-11-11";
