// The four options pages against their row tables: id, kind, label, description, choices,
// limits and heading of every row, in order; the rows that depend on the application's
// gridding settings or on installed maps; the depth-type row; choices store their values and
// integer rows keep to their limits.

#include "VDSXMainApp/PropertiesApplication.h"
#include "VDSXMainApp/PropertiesLogging.h"
#include "VDSXMainApp/PropertiesMapViewer.h"
#include "VDSXMainApp/PropertiesSurvey.h"
#include "VDSXMainApp/SettingsApplication.h"

#include "PropertyBrowser/Property.h"
#include "QtAppFramework/Setting.h"
#include "QtAppFramework/SettingsManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// Compares the options pages with tables of expected rows and checks how edits on a page reach the
// settings behind it. dump() turns a built page into one text line per row, golden() turns a table
// into lines of the same form, and expectRows() sets the two side by side. The fixture registers
// an application group and a survey group with the shared settings manager before a test builds
// its pages. Gridding settings and DSXMAPS are put in place before a survey page is constructed,
// since its rows are read right after that.
struct SRow {
    // Upper and lower sixteen bits of the row id in decimal, as idText() writes them: "2,24" has 2
    // above and 24 below.
    const char *pszId;
    const char *pszKind;
    const char *pszLabel;
    const char *pszDescription;
    // Choice names joined with commas in the order offered, because an edit sets the position in
    // this list; empty for other kinds.
    const char *pszChoices;
    // Written "min..max", as in "5..3000"; also empty for an integer row that spans the whole int
    // range.
    const char *pszLimits;
    const char *pszParent;
};

// The order is that in which the page adds its rows, not that of the ids: 2,24 comes before 2,23.
// Texts are compared character by character, so line breaks and blanks at the end count, as in the
// description of 2,20. A row added, moved or reworded on the page needs the same change here.
const std::vector<SRow> kApplicationRows = {
    {"2,1", "group", "General", "General settings that apply to the application as a whole.", "",
     "", ""},
    {"2,24", "check", "Exit confirmation", "Set to ask before closing the application", "", "",
     "2,1"},
    {"2,23", "check", "Save On Close",
     "Set to save settings on close. Saves layout and ping.disp settings", "", "", "2,1"},
    {"2,21", "check", "Enable Watchdog", "Use watchdog to monitor DSX Processes", "", "", "2,1"},
    {"2,18", "check", "Vessel Remote Controlled",
     "Set to enable remote vessel control\nRestarting DSX required", "", "", "2,1"},
    {"2,19", "check", "Create XYZ files",
     "Create XYZ Point cloud files at line end for sending to shore", "", "", "2,1"},
    {"2,20", "text", "Send Objects To IP:Port",
     "Enter IP and port to send selected objects to.\nRestarting DSX required ", "", "", "2,1"},
    {"2,22", "check", "Send all objects",
     "Set to send all selected objects\nRestarting DSX required", "", "", "2,1"},
    {"2,25", "check", "Use New Watercolumn Display",
     "Use the new Watercolumn display with set opening angle support.\nRestarting DSX required", "",
     "", "2,1"},
    {"2,26", "check", "Use New Crosstrack Display",
     "Use the new web Crosstrack display (Preview).\nRestarting DSX required", "", "", "2,1"},
    {"2,28", "check", "Hide Replay Label", "Enable to hide Replay label in MapView", "", "", "2,1"},
    {"2,31", "check", "Disable Live Gridding",
     "Set to disable live gridding.\nRestarting DSX required", "", "", "2,1"},
    {"2,29", "check", "Quick Gridding",
     "Quick gridding mode. Create terrain for Z and backscatter only. Restart DSX to effectuate",
     "", "", "2,1"},
    {"2,30", "check", "Grid Zr (ellips height)",
     "Create Zr grids (ellipsoid height) in quick mode. Restart DSX to effectuate", "", "", "2,1"},
    {"2,32", "check", "Calibrate auto start", "Start Calibrate when new corridor is created", "",
     "", "2,1"},
    {"2,27", "check", "Use NWU Coordinate Format",
     "Use NWU Coordinate format.\nRestarting DSX required", "", "", "2,1"},
    {"2,33", "group", "Planning", "Various Planning settings.", "", "", ""},
    {"2,34", "check", "Auto Activate Line", "Activate planned lines automatically", "", "", "2,33"},
    {"2,35", "check", "Automatic Logging", "Start logging automatically when on an active line", "",
     "", "2,33"},
    {"2,36", "check", "Continuous logging", "Do not stop logging between lines", "", "", "2,33"},
    {"2,37", "int", "Lock-On Distance", "Activate line if within given distance in meters", "",
     "5..3000", "2,33"},
    {"2,38", "text", "Export IP:Port", "Export plan to IP:port", "", "", "2,33"},
    {"2,39", "choice", "Export Format", "Select format. DSX ASCII plan or GeoJSON ",
     "DSX ASCII,GeoJSON", "", "2,33"},
    {"2,40", "int", "APB XTE Factor", "Multiply APB XTE factor with given value", "", "1..100",
     "2,33"},
};

// "VARIABLE" stands for the choices the gridding settings give; "Show Map" only with maps.
const std::vector<SRow> kSurveyRows = {
    {"1,0", "group", "Terrain Model",
     "These settings affect the way the gridded data is displayed.", "", "", ""},
    {"1,1", "check", "Visibility", "Visibility state of the gridded data in the view.", "", "",
     "1,0"},
    {"1,10", "choice", "Variable",
     "Type of point set variable to be used to pick a point or value for a grid cell.", "VARIABLE",
     "", "1,0"},
    {"1,8", "choice", "Operation",
     "Type of point set operation to be used to pick a point or value for a grid cell.",
     "Min,Median", "", "1,0"},
    {"1,9", "choice", "Scale Factor", "Depth scale factor", "x 1,x 2,x 5,x 10", "", "1,0"},
    {"1,16", "int", "Override LOD",
     "Offsets the level of detail used for rendering terrain. E.g : If set to 3, terrain will "
     "render with 3 levels of detail higher than default.",
     "", "0..8", "1,0"},
    {"16,32", "choice", "Light Direction", "Select the direction the light shines from",
     "North West,North East,South East,South West", "", "1,0"},
    {"1,25", "group", "Ships Track",
     "These settings affect the way the ships track data is displayed.", "", "", ""},
    {"16,28", "check", "Show Realtime Positions", "Visibility of the Position History", "", "",
     "1,25"},
    {"16,29", "colour", "Realtime Position Colour", "Realtime Position Colour", "", "", "1,25"},
    {"1,29", "check", "Show Stored Track", "Visibility state of the shipstrack.", "", "", "1,25"},
    {"1,27", "colour", "Stored Track Colour", "Colour used for ships track lines.", "", "", "1,25"},
    {"1,28", "int", "Stored Line Width",
     "Displayed width of each ships track line (in pixels).  \n", "", "1..8", "1,25"},
    {"1,72", "group", "Overlay", "These settings affect the overlay in the map view.", "", "", ""},
    {"16,15", "colour", "Background Colour", "Change the Background colour in the map view.", "",
     "", "1,72"},
    {"16,4", "colour", "Graticule Colour", "Change the graticlue colour in the map view.", "", "",
     "1,72"},
    {"16,5", "check", "Show Graticule", "Visibility of the graticule in the map view.", "", "",
     "1,72"},
    {"16,6", "choice", "Graticule Label Format",
     "Label format used by the graticule in the map view.",
     "DD.DDD,DD MM.MM,DD MM SS.SS,Projection", "", "1,72"},
    {"1,76", "group", "Depth Tail", "Depth tail related settings.", "", "", ""},
    {"16,18", "check", "Show Depth Tail", "Visibility of the Depth Tail.", "", "", "1,76"},
    {"16,19", "int", "Depth Tail Point Size", "Size of depth tail points.", "", "1..8", "1,76"},
    {"16,20", "int", "Depth Tail Number of Points", "Number of points in depth tail.", "",
     "1000..1000000", "1,76"},
    {"16,21", "choice", "Depth Tail Thinning", "Set max update rate or Show all",
     "2Hz,10Hz,Show all", "", "1,76"},
    {"1,73", "group", "Miscellaneous", "Various other survey related settings.", "", "", ""},
    {"1,75", "colour", "Highlight Colour",
     "Highlight colour used in the 2D and 3D map views. \nSelected objects will be shown in this "
     "colour.",
     "", "", "1,73"},
    {"16,27", "colour", "Vessel Colour", "Vessel colour", "", "", "1,73"},
    {"16,41", "check", "Show Map", "Show or hide bacground map.", "", "", "1,73"},
    {"16,24", "check", "Show COG Vector", "Visibility of the COG Vector.", "", "", "1,73"},
    {"16,25", "int", "COG Vector Length", "Length of COG vector in minutes", "", "1..20", "1,73"},
    {"16,26", "colour", "COG Vector Colour", "COG Vector colour", "", "", "1,73"},
    {"16,30", "check", "Show Logging Label", "Show logging status label.", "", "", "1,73"},
    {"16,23", "colour", "Safety Contour Colour", "Safety Contour colour used in the 2D map view.",
     "", "", "1,73"},
    {"16,22", "check", "Safety Contours Visibility",
     "Visibility state of the Safety Contours in the view.", "", "", "1,73"},
    {"1,77", "group", "Planning and User Objects", "Planning and User objects related settings.",
     "", "", ""},
    {"16,40", "check", "Show Planning and User Objects", "Show or hide planning and user objects.",
     "", "", "1,77"},
    {"16,33", "colour", "Planned Line Colour", "Planned Line colour used in the 2D map view.", "",
     "", "1,77"},
    {"16,34", "colour", "Planned Polygon Colour", "Planned Polygon colour used in the 2D map view.",
     "", "", "1,77"},
    {"16,35", "colour", "Active Line Colour", "Active Planned Line colour used in the 2D map view.",
     "", "", "1,77"},
    {"16,36", "colour", "Line Start Colour",
     "Planned Line Start point colour used in the 2D map view.", "", "", "1,77"},
    {"16,37", "colour", "Line End Colour", "Planned Line End point colour used in the 2D map view.",
     "", "", "1,77"},
    {"16,38", "colour", "Active Line Start Colour",
     "Active Planned Line Start point colour used in the 2D map view.", "", "", "1,77"},
    {"16,39", "colour", "Active Line End Colour",
     "Active Planned Line End point colour used in the 2D map view.", "", "", "1,77"},
    {"16,42", "colour", "User Def. Points Colour",
     "User defined point colour used in the 2D map view.", "", "", "1,77"},
    {"16,43", "colour", "User Def. Line Colour",
     "User defined line colour used in the 2D map view.", "", "", "1,77"},
    {"16,44", "colour", "User Def. Poly Colour",
     "User defined polygon colour used in the 2D map view.", "", "", "1,77"},
};

// No group stands above these rows, so the parent is empty throughout. The size row is an integer
// with empty limits, which dump() gives only when its bounds are the ends of the int range; bounds
// that came back as invalid values would read "0..0".
const std::vector<SRow> kLoggingRows = {
    {"8,0", "check", "Logging State",
     "Enable/Disable the logging service. \nDetermines if the logging service is enabled or "
     "disabled.",
     "", "", ""},
    {"8,1", "text", "Log File Name",
     "Name of log file (including). \nName and location of the application log file.", "", "", ""},
    {"8,2", "int", "Log File Size Max",
     "Maximum size of log file. When the log file reaches this size, a new log file will be "
     "started and the old file renamed with'.old'.",
     "", "", ""},
};

const std::vector<SRow> kMapViewerRows = {
    {"16,0", "group", "Overlay", "These settings affect the overlay in the map view.", "", "", ""},
};

// Splits an id into its halves: 65546 is 1 * 65536 + 10 and reads "1,10". Without the mask the
// second number would contain the upper half as well.
QString idText(int nId) { return QStringLiteral("%1,%2").arg(nId >> 16).arg(nId & 0xFFFF); }

// Derives the kind from what the property reports, in an order that matters: a group is recognised
// first because it has no value to ask about, then a choice by its names, and only then the plain
// value types.
QString kindOf(const CProperty *poRow)
{
    if (!poRow->hasValue())
        return QStringLiteral("group");
    // Asked before the type, because a choice has a value type too and would otherwise be reported
    // as that.
    if (!poRow->attributeValue(QStringLiteral("enumNames")).toStringList().isEmpty())
        return QStringLiteral("choice");
    switch (poRow->propertyType()) {
    case QMetaType::Bool:
        return QStringLiteral("check");
    case QMetaType::Int:
        return QStringLiteral("int");
    case QMetaType::QString:
        return QStringLiteral("text");
    case QMetaType::QColor:
        return QStringLiteral("colour");
    default:
        // An unexpected type turns into text with its number, so the row fails the comparison and
        // shows the cause.
        return QStringLiteral("type %1").arg(poRow->propertyType());
    }
}

// One line per row of the page, in the order the rows were added.
QStringList dump(const CAppPropertiesNode &oPage)
{
    // Seven fields in the order of SRow, joined with '|', for example "2,37|int|Lock-On
    // Distance|Activate line if within given distance in meters||5..3000|2,33". An empty field
    // keeps its separator, so values cannot slip into a neighbour's place.
    QStringList lst;
    const QList<int> lstIds = oPage.propertyIds();
    for (int nId : lstIds) {
        const CProperty *poRow = oPage.findProperty(nId);
        if (!poRow)
            continue;
        QString strLimits;
        if (kindOf(poRow) == QLatin1String("int")) {
            const int nMin = poRow->attributeValue(QStringLiteral("minimum")).toInt();
            const int nMax = poRow->attributeValue(QStringLiteral("maximum")).toInt();
            // One bound narrower than the int range is enough to print both; with the full range
            // the field stays empty.
            if (nMin != std::numeric_limits<int>::min() || nMax != std::numeric_limits<int>::max())
                strLimits = QStringLiteral("%1..%2").arg(nMin).arg(nMax);
        }
        QString strParent;
        // The parent is known as an object, not by id, so the page's ids are searched for the one
        // that leads to the same object. Only the first parent counts, and a parent that is not on
        // this page leaves the field empty.
        if (!poRow->parentProperties().isEmpty())
            for (int nOther : lstIds)
                if (oPage.findProperty(nOther) == poRow->parentProperties().first())
                    strParent = idText(nOther);
        lst << QStringList{idText(nId),
                           kindOf(poRow),
                           poRow->propertyName(),
                           poRow->statusTip(),
                           poRow->attributeValue(QStringLiteral("enumNames"))
                               .toStringList()
                               .join(QLatin1Char(',')),
                           strLimits,
                           strParent}
                   .join(QLatin1Char('|'));
    }
    return lst;
}

// Builds the expected lines in the form dump() writes. The defaults suit the tables without
// conditional rows; the survey test passes both arguments.
QStringList golden(const std::vector<SRow> &vecRows, const QString &strVariable = QString(),
                   bool bMaps = false)
{
    QStringList lst;
    for (const SRow &r : vecRows) {
        QString strChoices = QLatin1String(r.pszChoices);
        if (strChoices == QLatin1String("VARIABLE")) {
            // Null means that the page has no such row, so the entry is dropped. Otherwise the
            // placeholder is replaced, for instance by "Z,Zr" for quick gridding with Zr.
            if (strVariable.isNull())
                continue;
            strChoices = strVariable;
        }
        if (!bMaps && QLatin1String(r.pszLabel) == QLatin1String("Show Map"))
            continue;
        lst << QStringList{QLatin1String(r.pszId),
                           QLatin1String(r.pszKind),
                           QString::fromUtf8(r.pszLabel),
                           QString::fromUtf8(r.pszDescription),
                           strChoices,
                           QLatin1String(r.pszLimits),
                           QLatin1String(r.pszParent)}
                   .join(QLatin1Char('|'));
    }
    return lst;
}

void expectRows(const QStringList &lstGot, const QStringList &lstWanted)
{
    EXPECT_EQ(lstGot.size(), lstWanted.size());
    // Runs to the end of the longer list. value(i) gives an empty string beyond the shorter one,
    // so surplus rows are reported against nothing instead of being read out of range. A row
    // missing in the middle shifts all later ones, so the first index reported is the one to look
    // at.
    for (int i = 0; i < qMax(lstGot.size(), lstWanted.size()); ++i)
        EXPECT_EQ(lstGot.value(i).toStdString(), lstWanted.value(i).toStdString()) << "row " << i;
}

// The survey group's settings the tests edit: "Variable" (10) among them.
class CSurveyStandIn : public CSettingsGroup
{
public:
    CSurveyStandIn() : CSettingsGroup(CSettingsGroup::Survey, QStringLiteral("Survey"))
    {
        // Declares ids 0 to 77, which covers the highest survey id in the table, 1,77. In the
        // constructor body m_mapValues already exists and virtual calls reach the overrides below.
        declareSettings(this, 78);
    }
    void settingName(int nId, const char *&pszName) override
    {
        // Static, because the caller receives only a pointer and the bytes must outlive the call.
        // The settings all share one name; ids outside 0 to 77 get null.
        static const QByteArray s_baName = "S";
        pszName = nId >= 0 && nId < 78 ? s_baName.constData() : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override { rValue = m_mapValues.value(nId, 0); }
    // The only place that fills m_mapValues, so an entry there proves that a value was written and
    // not merely held by the setting.
    void writeValue(int nId, QVariant &rValue) override { m_mapValues[nId] = rValue; }

    QMap<int, QVariant> m_mapValues;
};

class CPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_poApplication
            = new CSettingsApplication(CSettingsGroup::Application, QStringLiteral("Application"));
        CSettingsManager::instance()->addGroup(m_poApplication);
        m_poSurvey = new CSurveyStandIn();
        CSettingsManager::instance()->addGroup(m_poSurvey);
        // A value inherited from the environment would add the "Show Map" row to pages whose test
        // does not expect it.
        qunsetenv("DSXMAPS");
    }
    void TearDown() override
    {
        // The manager is shared by the whole process, so it is released here and the next SetUp()
        // registers new groups. Pages are locals of the test bodies and are already gone.
        CSettingsManager::releaseInstance();
        qunsetenv("DSXMAPS");
    }
    // Sets the application settings shown as "Quick Gridding" (29) and "Grid Zr" (30). Call it
    // before constructing a survey page whose rows are to follow them.
    void gridding(bool bOnlyZ, bool bZr)
    {
        QVariant v = bOnlyZ;
        m_poApplication->setValue(29, v, true);
        v = bZr;
        m_poApplication->setValue(30, v, true);
    }

    CSettingsApplication *m_poApplication = nullptr;
    CSurveyStandIn *m_poSurvey = nullptr;
};

// Positions matter: Zr has index 4 here but index 1 in kZandZr, and the last test uses this to
// tell a stored value from an index.
const QString kAllVariables = QStringLiteral("Z,Zt,Zv,Zg,Zr");
const QString kZandZr = QStringLiteral("Z,Zr");

} // namespace

TEST_F(CPagesTest, ApplicationLoggingAndMapViewerPagesHoldTheirRows)
{
    expectRows(dump(CPropertiesApplication(QStringLiteral("Application"))),
               golden(kApplicationRows));
    expectRows(dump(CPropertiesLogging(QStringLiteral("Logging"))), golden(kLoggingRows));
    CPropertiesMapViewer oMapViewer(QStringLiteral("Map Viewer"));
    expectRows(dump(oMapViewer), golden(kMapViewerRows));
    // Its parent row (16, 31) does not exist: nothing is added.
    oMapViewer.addValtyObjectType(QStringLiteral("Buoy"), 44);
    EXPECT_EQ(oMapViewer.propertyIds().size(), 1);
}

TEST_F(CPagesTest, SurveyPageFollowsTheGriddingSettingsAndInstalledMaps)
{
    struct SCase {
        const char *pszName;
        bool bOnlyZ;
        bool bZr;
        const char *pszMaps; // null: unset
        QString strVariable; // null: no "Variable" row
        bool bMapRow;
    };
    // Zr alone changes nothing. It matters once quick gridding is on, where it decides between the
    // choices "Z,Zr" and no "Variable" row at all. An empty DSXMAPS counts as no maps, just like
    // an unset one.
    const SCase aCases[] = {
        {"all variables", false, false, nullptr, kAllVariables, false},
        {"all variables, Zr set too", false, true, nullptr, kAllVariables, false},
        {"quick gridding with Zr", true, true, nullptr, kZandZr, false},
        {"quick gridding without Zr", true, false, nullptr, QString(), false},
        {"maps installed", false, false, "/maps", kAllVariables, true},
        {"maps variable empty", false, false, "", kAllVariables, false},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        // Settings and environment come first, then a new page, so the rows belong to this case.
        // DSXMAPS is also unset explicitly, or the value of the case before would remain.
        gridding(c.bOnlyZ, c.bZr);
        if (c.pszMaps)
            qputenv("DSXMAPS", c.pszMaps);
        else
            qunsetenv("DSXMAPS");
        expectRows(dump(CPropertiesSurvey(QStringLiteral("Geo View"))),
                   golden(kSurveyRows, c.strVariable, c.bMapRow));
    }
}

TEST_F(CPagesTest, DepthTypeRowIsAddedOnceForTheFirstKnownType)
{
    struct SCase {
        const char *pszName;
        std::vector<int> vecCalls;
        QString strChoices; // empty: no row
        int nKept;
    };
    // A type sticks once it is taken: after 2, a later 1 changes neither the kept type nor the
    // choices, whereas 0 leaves room for the 1 that follows. 3 is kept and blocks the 1 as well,
    // but brings no row.
    const SCase aCases[] = {
        {"2 then 1", {2, 1}, QStringLiteral("Z,Zr - Dist ellips."), 2},
        {"1",
         {1},
         QStringLiteral(
             "Z,Zt Tide file corr.,Zv V-ref frm geoid mod,Zg Dist geoid,Zr Dist ellips."),
         1},
        {"0 then 1",
         {0, 1},
         QStringLiteral(
             "Z,Zt Tide file corr.,Zv V-ref frm geoid mod,Zg Dist geoid,Zr Dist ellips."),
         1},
        {"3 then 1", {3, 1}, QString(), 3},
    };
    gridding(true, false); // no "Variable" row: the depth-type row is the only one for (1, 10)
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        CPropertiesSurvey oPage(QStringLiteral("Geo View"));
        const int nBefore = oPage.propertyIds().size();
        for (int nType : c.vecCalls)
            oPage.initDepthType(nType);
        EXPECT_EQ(oPage.depthType(), c.nKept);
        const QStringList lstRows = dump(oPage);
        if (c.strChoices.isEmpty()) {
            EXPECT_EQ(oPage.propertyIds().size(), nBefore);
            continue;
        }
        // One row more even after two calls; last() below relies on it being the added one.
        ASSERT_EQ(oPage.propertyIds().size(), nBefore + 1);
        // The row is added at the end, under the id 1,10 that "Variable" has on other pages, with
        // the Terrain Model heading 1,0 as parent. The two bars after the choices enclose the
        // empty limits.
        EXPECT_EQ(lstRows.last(),
                  QStringLiteral("1,10|choice|Depth type|Type of depth variable display. Se "
                                 "operator manual for details|%1||1,0")
                      .arg(c.strChoices));
    }
}

TEST_F(CPagesTest, ChoicesStoreTheirValuesAndIntegersKeepToTheirLimits)
{
    gridding(true, true);
    CPropertiesSurvey oSurvey(QStringLiteral("Geo View"));
    oSurvey.activate();
    CProperty *poVariable = oSurvey.findProperty(CAppPropertiesNode::propertyId(1, 10));
    ASSERT_NE(poVariable, nullptr);
    poVariable->setValue(1); // "Zr"
    // The edit passes index 1 of "Z,Zr", but the setting receives 4, the place of Zr in the full
    // list Z, Zt, Zv, Zg, Zr. Storing the index would be wrong, as 1 is the place of Zt in that
    // list.
    EXPECT_EQ(m_poSurvey->findSetting(10)->value().toInt(), 4);
    oSurvey.apply(false);
    // A missing entry would read as 0, so 4 shows that writeValue() has run for this setting.
    EXPECT_EQ(m_poSurvey->m_mapValues.value(10).toInt(), 4);
    CProperty *poLod = oSurvey.findProperty(CAppPropertiesNode::propertyId(1, 16));
    ASSERT_NE(poLod, nullptr);
    // With limits of 0..8, a value outside is moved to the nearest bound and not refused: 9
    // becomes 8 and -1 becomes 0.
    poLod->setValue(9);
    EXPECT_EQ(poLod->value().toInt(), 8);
    poLod->setValue(-1);
    EXPECT_EQ(poLod->value().toInt(), 0);

    CPropertiesApplication oApplication(QStringLiteral("Application"));
    oApplication.activate();
    CProperty *poFormat = oApplication.findProperty(CAppPropertiesNode::propertyId(2, 39));
    ASSERT_NE(poFormat, nullptr);
    poFormat->setValue(0); // "DSX ASCII"
    EXPECT_EQ(m_poApplication->findSetting(39)->value().toInt(), 0);
    poFormat->setValue(1); // "GeoJSON"
    EXPECT_EQ(m_poApplication->findSetting(39)->value().toInt(), 1);
    CProperty *poLock = oApplication.findProperty(CAppPropertiesNode::propertyId(2, 37));
    ASSERT_NE(poLock, nullptr);
    EXPECT_EQ(poLock->value().toInt(), 30);
    // Pairs of value given and value kept. One step outside moves to the limit, 4 to 5 and 3001 to
    // 3000, while the limits themselves are accepted unchanged.
    for (const auto &oCase : {std::make_pair(4, 5), std::make_pair(3001, 3000),
                              std::make_pair(5, 5), std::make_pair(3000, 3000)}) {
        poLock->setValue(oCase.first);
        EXPECT_EQ(poLock->value().toInt(), oCase.second) << oCase.first;
    }
}
