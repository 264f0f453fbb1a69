/*
 * Builds the survey display page from rows of two settings groups and fits it to the installation.
 * The constructor first adds the terrain heading with its visibility row and, depending on two
 * application settings, a "Variable" row; then it walks the table, opening a new parent at each
 * heading. Rows are left out when their heading could not be made, and the map row also when no
 * background maps are installed. initDepthType can later add one more row under the terrain
 * heading, and m_nDepthType remembers that this was done. limitStoredValues works on the table
 * alone, without a page.
 */
#include "VDSXMainApp/PropertiesSurvey.h"

#include "VDSXMainApp/PropertyRows.h"
#include "VDSXMainApp/SettingsApplication.h"

namespace {
// A setting is identified by group and id together, since ids repeat between the groups: (1, 28)
// is the stored line width and (16, 28) the realtime positions switch. The headings all belong to
// group 1, even where the rows below them edit group 16.
const int S = 1;  // the survey group
const int M = 16; // the map-viewer group
const char *const kContext = "CPropertiesSurvey";
// These ids must match the "Quick Gridding" and "Grid Zr" rows of the application page, which edit
// the same two settings.
const int kGridOnlyZ = 29; // application settings
const int kGridZr = 30;

const SEnumName s_aAllVariables[] = {{"Z", 0}, {"Zt", 1}, {"Zv", 2}, {"Zg", 3}, {"Zr", 4}};
// Zr keeps the number 4 it has in the full list instead of becoming 1, so a number means the same
// variable whichever list is offered.
const SEnumName s_aZandZr[] = {{"Z", 0}, {"Zr", 4}};
const SEnumName s_aOperations[] = {{"Min", 0}, {"Median", 1}};
const SEnumName s_aScales[] = {{"x 1", 0}, {"x 2", 1}, {"x 5", 2}, {"x 10", 3}};
const SEnumName s_aLights[]
    = {{"North West", 0}, {"North East", 1}, {"South East", 2}, {"South West", 3}};
const SEnumName s_aLabelFormats[]
    = {{"DD.DDD", 0}, {"DD MM.MM", 1}, {"DD MM SS.SS", 2}, {"Projection", 3}};
const SEnumName s_aThinning[] = {{"2Hz", 0}, {"10Hz", 1}, {"Show all", 2}};
const SEnumName s_aDepthTypes[] = {{"Z", 0},
                                   {"Zt Tide file corr.", 1},
                                   {"Zv V-ref frm geoid mod", 2},
                                   {"Zg Dist geoid", 3},
                                   {"Zr Dist ellips.", 4}};
// The numbers again follow the full list: 0 is Z and 4 is Zr in both.
const SEnumName s_aDepthTypesZr[] = {{"Z", 0}, {"Zr - Dist ellips.", 4}};

// Label and description are shared by the two forms of the row, which differ only in the names
// they offer.
const char *const kVariableLabel = "Variable";
const char *const kVariableDescription
    = "Type of point set variable to be used to pick a point or value for a grid cell.";

// The rows after "Variable"; the map-visibility row is marked by its id and added only when
// background maps are installed.
const SPageRow s_aSurveyRows[] = {
    {kEnum, S, 8, "Operation",
     "Type of point set operation to be used to pick a point or value for a grid cell.",
     s_aOperations, 2},
    {kEnum, S, 9, "Scale Factor", "Depth scale factor", s_aScales, 4},
    {kInt, S, 16, "Override LOD",
     "Offsets the level of detail used for rendering terrain. E.g : If set to 3, terrain will "
     "render with 3 levels of detail higher than default.",
     nullptr, 0, true, 0, 8},
    {kEnum, M, 32, "Light Direction", "Select the direction the light shines from", s_aLights, 4},
    {kHeading, S, 25, "Ships Track",
     "These settings affect the way the ships track data is displayed."},
    {kBool, M, 28, "Show Realtime Positions", "Visibility of the Position History"},
    {kColour, M, 29, "Realtime Position Colour", "Realtime Position Colour"},
    {kBool, S, 29, "Show Stored Track", "Visibility state of the shipstrack."},
    {kColour, S, 27, "Stored Track Colour", "Colour used for ships track lines."},
    {kInt, S, 28, "Stored Line Width", "Displayed width of each ships track line (in pixels).  \n",
     nullptr, 0, true, 1, 8},
    {kHeading, S, 72, "Overlay", "These settings affect the overlay in the map view."},
    {kColour, M, 15, "Background Colour", "Change the Background colour in the map view."},
    {kColour, M, 4, "Graticule Colour", "Change the graticlue colour in the map view."},
    {kBool, M, 5, "Show Graticule", "Visibility of the graticule in the map view."},
    {kEnum, M, 6, "Graticule Label Format", "Label format used by the graticule in the map view.",
     s_aLabelFormats, 4},
    {kHeading, S, 76, "Depth Tail", "Depth tail related settings."},
    {kBool, M, 18, "Show Depth Tail", "Visibility of the Depth Tail."},
    {kInt, M, 19, "Depth Tail Point Size", "Size of depth tail points.", nullptr, 0, true, 1, 8},
    {kInt, M, 20, "Depth Tail Number of Points", "Number of points in depth tail.", nullptr, 0,
     true, 1000, 1000000},
    {kEnum, M, 21, "Depth Tail Thinning", "Set max update rate or Show all", s_aThinning, 3},
    {kHeading, S, 73, "Miscellaneous", "Various other survey related settings."},
    {kColour, S, 75, "Highlight Colour",
     "Highlight colour used in the 2D and 3D map views. \nSelected objects will be shown in this "
     "colour."},
    {kColour, M, 27, "Vessel Colour", "Vessel colour"},
    {kBool, M, 41, "Show Map", "Show or hide bacground map."},
    {kBool, M, 24, "Show COG Vector", "Visibility of the COG Vector."},
    {kInt, M, 25, "COG Vector Length", "Length of COG vector in minutes", nullptr, 0, true, 1, 20},
    {kColour, M, 26, "COG Vector Colour", "COG Vector colour"},
    {kBool, M, 30, "Show Logging Label", "Show logging status label."},
    {kColour, M, 23, "Safety Contour Colour", "Safety Contour colour used in the 2D map view."},
    {kBool, M, 22, "Safety Contours Visibility",
     "Visibility state of the Safety Contours in the view."},
    {kHeading, S, 77, "Planning and User Objects", "Planning and User objects related settings."},
    {kBool, M, 40, "Show Planning and User Objects", "Show or hide planning and user objects."},
    {kColour, M, 33, "Planned Line Colour", "Planned Line colour used in the 2D map view."},
    {kColour, M, 34, "Planned Polygon Colour", "Planned Polygon colour used in the 2D map view."},
    {kColour, M, 35, "Active Line Colour", "Active Planned Line colour used in the 2D map view."},
    {kColour, M, 36, "Line Start Colour",
     "Planned Line Start point colour used in the 2D map view."},
    {kColour, M, 37, "Line End Colour", "Planned Line End point colour used in the 2D map view."},
    {kColour, M, 38, "Active Line Start Colour",
     "Active Planned Line Start point colour used in the 2D map view."},
    {kColour, M, 39, "Active Line End Colour",
     "Active Planned Line End point colour used in the 2D map view."},
    {kColour, M, 42, "User Def. Points Colour",
     "User defined point colour used in the 2D map view."},
    {kColour, M, 43, "User Def. Line Colour", "User defined line colour used in the 2D map view."},
    {kColour, M, 44, "User Def. Poly Colour",
     "User defined polygon colour used in the 2D map view."},
};

// An unset variable and one set to an empty text both count as not installed, because qgetenv
// returns an empty array for either.
bool backgroundMapsInstalled() { return !qgetenv("DSXMAPS").isEmpty(); }
} // namespace

CPropertiesSurvey::CPropertiesSurvey(const QString &strName, QObject *poParent)
    : CAppPropertiesNode(strName, poParent)
{
    // The terrain heading and its first rows stay out of the table because one of them depends on
    // settings and must come before "Operation", the table's first row.
    const SPageRow oTerrain{kHeading, S, 0, "Terrain Model",
                            "These settings affect the way the gridded data is displayed."};
    const bool bTerrain = addPageRow(this, kContext, -1, -1, oTerrain);
    if (bTerrain) {
        addPageRow(
            this, kContext, S, 0,
            {kBool, S, 1, "Visibility", "Visibility state of the gridded data in the view."});
        // Three cases follow. Without quick gridding all five variables are offered; with it and
        // Zr grids, Z and Zr; with it alone there is no choice to make, so the row is left out. A
        // setting that is missing reads as false, which leads to the full list.
        const bool bOnlyZ = applicationSetting(kGridOnlyZ, false).toBool();
        const bool bZr = applicationSetting(kGridZr, false).toBool();
        if (!bOnlyZ)
            addPageRow(this, kContext, S, 0,
                       {kEnum, S, 10, kVariableLabel, kVariableDescription, s_aAllVariables, 5});
        else if (bZr)
            addPageRow(this, kContext, S, 0,
                       {kEnum, S, 10, kVariableLabel, kVariableDescription, s_aZandZr, 2});
    }
    // The rows up to the next heading belong to "Terrain Model".
    int nParentGroup = bTerrain ? S : -2;
    // The value -2 marks a heading that could not be made. It has to differ from a real group and
    // must not reach addPageRow, which takes any negative parent group as top level and would put
    // the orphaned rows there.
    int nParentSetting = 0;
    const bool bMaps = backgroundMapsInstalled();
    // This follows the same scheme as addPageRows but is written out here because one row depends
    // on the installed maps. For example, the heading (1, 25) sets the parent to (1, 25), and the
    // next row, (16, 28), is added under it although its own group is 16.
    for (const SPageRow &rRow : s_aSurveyRows) {
        if (rRow.nType == kHeading) {
            const bool bMade = addPageRow(this, kContext, -1, -1, rRow);
            nParentGroup = bMade ? rRow.nGroupId : -2;
            nParentSetting = rRow.nSettingId;
            continue;
        }
        // Both group and id are compared, so a row numbered 41 in another group would not be
        // dropped along with the map switch.
        if (nParentGroup == -2 || (rRow.nGroupId == M && rRow.nSettingId == 41 && !bMaps))
            continue;
        addPageRow(this, kContext, nParentGroup, nParentSetting, rRow);
    }
    collapseAll();
    init();
}

// The row goes under the terrain heading and edits survey setting 10, the same one as the
// "Variable" row. It is added after the constructor has finished, so it follows the rows already
// placed there.
void CPropertiesSurvey::initDepthType(int nDisplayType)
{
    // Zero means that no type has been chosen yet. A call with 0 therefore changes nothing and
    // leaves a later call free to choose.
    if (m_nDepthType != 0)
        return;
    const char *const pszLabel = "Depth type";
    const char *const pszDescription
        = "Type of depth variable display. Se operator manual for details";
    if (nDisplayType == 1)
        addPageRow(this, kContext, S, 0,
                   {kEnum, S, 10, pszLabel, pszDescription, s_aDepthTypes, 5});
    else if (nDisplayType == 2)
        addPageRow(this, kContext, S, 0,
                   {kEnum, S, 10, pszLabel, pszDescription, s_aDepthTypesZr, 2});
    // The type is stored even when it adds no row: after a call with 3, a later call with 1
    // returns at once.
    m_nDepthType = nDisplayType;
}

// The table alone is enough, since the terrain rows added by hand are a heading, a check box and a
// name list. Limits are passed on even for integer rows whose heading could not be made.
void CPropertiesSurvey::limitStoredValues()
{
    ::limitStoredValues(s_aSurveyRows, int(sizeof(s_aSurveyRows) / sizeof(s_aSurveyRows[0])));
}
