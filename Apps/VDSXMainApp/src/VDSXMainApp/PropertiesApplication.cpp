/*
 * Builds one options page from a constant table, adding the rows in table order and putting each
 * setting row under the last heading above it. The constructor makes the first heading by itself
 * and hands the remaining rows to addPageRows, which moves on to "Planning" when it reaches that
 * heading. limitStoredValues reads the same table, so a range edited in a row changes both the
 * row's own limits and those given to the settings manager. It is static and needs no page object.
 */
#include "VDSXMainApp/PropertiesApplication.h"

#include "VDSXMainApp/PropertyRows.h"

namespace {
const int G = 2; // the application group

// The row of setting 39 states this array's length as 2, so a format added here needs that number
// raised too.
const SEnumName s_aExportFormats[] = {{"DSX ASCII", 0}, {"GeoJSON", 1}};

// The first entry must stay the heading with id 1, because the constructor names (G, 1) as parent
// of the rows after it. Fields are positional: a row with limits fills the name fields with
// nullptr and 0 first, as setting 37 does before its range 5 to 3000.
const SPageRow s_aRows[] = {
    {CPropertiesNode::TypeGroup, G, 1, "General",
     "General settings that apply to the application as a whole."},
    {kBool, G, 24, "Exit confirmation", "Set to ask before closing the application"},
    {kBool, G, 23, "Save On Close",
     "Set to save settings on close. Saves layout and ping.disp settings"},
    {kBool, G, 21, "Enable Watchdog", "Use watchdog to monitor DSX Processes"},
    {kBool, G, 18, "Vessel Remote Controlled",
     "Set to enable remote vessel control\nRestarting DSX required"},
    {kBool, G, 19, "Create XYZ files",
     "Create XYZ Point cloud files at line end for sending to shore"},
    {kText, G, 20, "Send Objects To IP:Port",
     "Enter IP and port to send selected objects to.\nRestarting DSX required "},
    {kBool, G, 22, "Send all objects", "Set to send all selected objects\nRestarting DSX required"},
    {kBool, G, 25, "Use New Watercolumn Display",
     "Use the new Watercolumn display with set opening angle support.\nRestarting DSX required"},
    {kBool, G, 26, "Use New Crosstrack Display",
     "Use the new web Crosstrack display (Preview).\nRestarting DSX required"},
    {kBool, G, 28, "Hide Replay Label", "Enable to hide Replay label in MapView"},
    {kBool, G, 31, "Disable Live Gridding",
     "Set to disable live gridding.\nRestarting DSX required"},
    {kBool, G, 29, "Quick Gridding",
     "Quick gridding mode. Create terrain for Z and backscatter only. Restart DSX to effectuate"},
    {kBool, G, 30, "Grid Zr (ellips height)",
     "Create Zr grids (ellipsoid height) in quick mode. Restart DSX to effectuate"},
    {kBool, G, 32, "Calibrate auto start", "Start Calibrate when new corridor is created"},
    {kBool, G, 27, "Use NWU Coordinate Format",
     "Use NWU Coordinate format.\nRestarting DSX required"},
    {CPropertiesNode::TypeGroup, G, 33, "Planning", "Various Planning settings."},
    {kBool, G, 34, "Auto Activate Line", "Activate planned lines automatically"},
    {kBool, G, 35, "Automatic Logging", "Start logging automatically when on an active line"},
    {kBool, G, 36, "Continuous logging", "Do not stop logging between lines"},
    {kInt, G, 37, "Lock-On Distance", "Activate line if within given distance in meters", nullptr,
     0, true, 5, 3000},
    {kText, G, 38, "Export IP:Port", "Export plan to IP:port"},
    {CPropertiesNode::TypeEnum, G, 39, "Export Format", "Select format. DSX ASCII plan or GeoJSON ",
     s_aExportFormats, 2},
    {kInt, G, 40, "APB XTE Factor", "Multiply APB XTE factor with given value", nullptr, 0, true, 1,
     100},
};
} // namespace

// If the second heading cannot be made, rows 34 to 40 are left out while the general rows stay.
CPropertiesApplication::CPropertiesApplication(const QString &strName, QObject *poParent)
    : CAppPropertiesNode(strName, poParent)
{
    // Without the first heading the page stays empty.
    if (addPageRow(this, "CPropertiesApplication", -1, -1, s_aRows[0]))
        addPageRows(this, "CPropertiesApplication", s_aRows + 1,
                    int(sizeof(s_aRows) / sizeof(s_aRows[0])) - 1, G, 1);
    collapseAll();
    init();
}

// The leading "::" selects the free function; without it the name would find this member, which
// takes no arguments.
void CPropertiesApplication::limitStoredValues()
{
    ::limitStoredValues(s_aRows, int(sizeof(s_aRows) / sizeof(s_aRows[0])));
}
