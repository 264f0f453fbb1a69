/*
 * Keeps one in-memory value per demo setting and describes the same settings as rows for property
 * pages. Row tables, start values and setting names are tied together only by the ids of
 * CDemoSettings::EId, so a new setting needs an entry in each of them. CDemoSettings fills its
 * values from initialValue() before it declares itself, then serves reads and writes by index.
 * CDemoPage picks row tables by page kind, puts limits on two of the number rows and finishes with
 * init().
 */
#include "DemoSettings.h"

#include "PropertyBrowser/Property.h"

#include <QColor>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QKeySequence>
#include <QLocale>
#include <QRect>
#include <QSizePolicy>
#include <QTextStream>
#include <QTime>

#include <iterator>

namespace {

// Rows and group share this id: the pages look a row up by propertyId() of the group id and the
// setting id, so a row with another group id would not be found under these keys.
const int g_nGroupId = CSettingsGroup::Application;
// Heading rows of their own, beyond the value settings.
const int g_nDatesHeading = CDemoSettings::Count;
// Count is 23, so the extra headings get 23, 24 and 25. They must stay at Count or above: a lower
// id would collide with a real setting, while these fall outside the range checks of
// settingName(), readValue() and writeValue() and so have no stored value.
const int g_nGeometryHeading = CDemoSettings::Count + 1;
const int g_nChoicesHeading = CDemoSettings::Count + 2;

// The number beside each text is the value that gets stored, so entries can be reordered without
// changing the meaning of a stored scale. The start value 5 means "x 5", which sits at index 2.
const SEnumName g_aScales[] = {{"x 1", 1}, {"x 2", 2}, {"x 5", 5}, {"x 10", 10}};
const SEnumName g_aLayers[] = {{"Grid", 0}, {"Track", 0}, {"Objects", 0}};

// The leading heading uses id 0, which lies inside the value range, so unlike the later headings
// it has a slot in m_avValues, holding an invalid QVariant, and an empty name.
const SPropertyRow g_aBasicRows[] = {
    {CPropertiesNode::TypeGroup, g_nGroupId, CDemoSettings::Heading, "Basic values",
     "Check boxes, numbers and text.", nullptr, 0},
    {CPropertiesNode::TypeBool, g_nGroupId, CDemoSettings::ShowGrid, "Show grid",
     "Draw the grid lines.", nullptr, 0},
    {CPropertiesNode::TypeInt, g_nGroupId, CDemoSettings::LineWidth, "Line width",
     "Width of lines in pixels (1 to 8).", nullptr, 0},
    {CPropertiesNode::TypeDouble, g_nGroupId, CDemoSettings::Opacity, "Opacity",
     "From 0 (clear) to 1 (solid), in steps of 0.05.", nullptr, 0},
    {CPropertiesNode::TypeString, g_nGroupId, CDemoSettings::ExportAddress, "Export IP:Port",
     "Where exported objects go.\nEditing ends with Enter.", nullptr, 0},
    {CPropertiesNode::TypeGroup, g_nGroupId, g_nDatesHeading, "Dates and keys",
     "Dates, times, keys and locales.", nullptr, 0},
    {CPropertiesNode::TypeDate, g_nGroupId, CDemoSettings::SurveyDate, "Survey date",
     "Day the survey started.", nullptr, 0},
    {CPropertiesNode::TypeTime, g_nGroupId, CDemoSettings::WatchStart, "Watch start",
     "Time the watch begins.", nullptr, 0},
    {CPropertiesNode::TypeDateTime, g_nGroupId, CDemoSettings::LastCalibration, "Last calibration",
     "Date and time of the last calibration.", nullptr, 0},
    {CPropertiesNode::TypeKeySequence, g_nGroupId, CDemoSettings::SnapshotKey, "Snapshot shortcut",
     "Keys that take a snapshot.", nullptr, 0},
    {CPropertiesNode::TypeChar, g_nGroupId, CDemoSettings::DecimalSeparator, "Decimal separator",
     "One character.", nullptr, 0},
    {CPropertiesNode::TypeLocale, g_nGroupId, CDemoSettings::NumberFormat, "Number format",
     "Language and country of numbers.", nullptr, 0},
};

// The PointF, SizeF and RectF rows need start values of the floating-point Qt types, the others of
// the integer ones; a row type changed here has to be changed in initialValue() too.
const SPropertyRow g_aGeometryRows[] = {
    {CPropertiesNode::TypeGroup, g_nGroupId, g_nGeometryHeading, "Geometry",
     "Points, sizes and rectangles.", nullptr, 0},
    {CPropertiesNode::TypePoint, g_nGroupId, CDemoSettings::WindowPosition, "Window position",
     "Top left corner in pixels.", nullptr, 0},
    {CPropertiesNode::TypePointF, g_nGroupId, CDemoSettings::OriginOffset, "Origin offset",
     "Offset in metres.", nullptr, 0},
    {CPropertiesNode::TypeSize, g_nGroupId, CDemoSettings::IconSize, "Icon size",
     "Width and height in pixels.", nullptr, 0},
    {CPropertiesNode::TypeSizeF, g_nGroupId, CDemoSettings::MarkerSize, "Marker size",
     "Width and height in millimetres.", nullptr, 0},
    {CPropertiesNode::TypeRect, g_nGroupId, CDemoSettings::PlotArea, "Plot area",
     "Position and size in pixels.", nullptr, 0},
    {CPropertiesNode::TypeRectF, g_nGroupId, CDemoSettings::SurveyBounds, "Survey bounds",
     "Position and size in kilometres.", nullptr, 0},
    {CPropertiesNode::TypeSizePolicy, g_nGroupId, CDemoSettings::PanelPolicy, "Panel size policy",
     "How the panel grows.", nullptr, 0},
};

// The lengths 4 and 3 beside g_aScales and g_aLayers are written by hand. They must be changed
// with those arrays: too large a number describes entries past the end, too small a one leaves out
// the last entries.
const SPropertyRow g_aChoiceRows[] = {
    {CPropertiesNode::TypeGroup, g_nGroupId, g_nChoicesHeading, "Choices and looks",
     "Lists, flags, fonts, cursors and colours.", nullptr, 0},
    {CPropertiesNode::TypeEnum, g_nGroupId, CDemoSettings::DepthScale, "Depth scale",
     "Stores 1, 2, 5 or 10, not the list position.", g_aScales, 4},
    {CPropertiesNode::TypeFlags, g_nGroupId, CDemoSettings::VisibleLayers, "Visible layers",
     "Any of the layers.", g_aLayers, 3},
    {CPropertiesNode::TypeFont, g_nGroupId, CDemoSettings::LabelFont, "Label font",
     "Family, size, bold and italic.", nullptr, 0},
    {CPropertiesNode::TypeCursor, g_nGroupId, CDemoSettings::PickCursor, "Pick cursor",
     "Cursor while picking.", nullptr, 0},
    {CPropertiesNode::TypeColor, g_nGroupId, CDemoSettings::TrackColour, "Track colour",
     "Colour of the track line; #AARRGGBB for transparency.", nullptr, 0},
};

// The C++ type of each returned value decides the type inside the QVariant, so it has to suit the
// row type: 2 gives an int for a TypeInt row, 0.75 a double for a TypeDouble row. Heading has no
// case and gets an invalid QVariant, as would a new id added to the enum but forgotten here.
QVariant initialValue(int nId)
{
    switch (nId) {
    case CDemoSettings::ShowGrid:
        return true;
    case CDemoSettings::LineWidth:
        return 2;
    case CDemoSettings::Opacity:
        return 0.75;
    case CDemoSettings::ExportAddress:
        return QStringLiteral("127.0.0.1:5000");
    case CDemoSettings::SurveyDate:
        return QDate(2026, 6, 1);
    case CDemoSettings::WatchStart:
        return QTime(8, 0);
    case CDemoSettings::LastCalibration:
        return QDateTime(QDate(2026, 5, 30), QTime(14, 30));
    case CDemoSettings::SnapshotKey:
        return QKeySequence(QStringLiteral("Ctrl+Shift+S"));
    case CDemoSettings::DecimalSeparator:
        return QChar('.');
    case CDemoSettings::NumberFormat:
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    case CDemoSettings::WindowPosition:
        return QPoint(100, 80);
    case CDemoSettings::OriginOffset:
        return QPointF(0.5, -1.25);
    case CDemoSettings::IconSize:
        return QSize(24, 24);
    case CDemoSettings::MarkerSize:
        return QSizeF(2.5, 2.5);
    case CDemoSettings::PlotArea:
        return QRect(10, 10, 400, 300);
    case CDemoSettings::SurveyBounds:
        return QRectF(0.0, 0.0, 12.5, 8.0);
    case CDemoSettings::DepthScale:
        return 5;
    case CDemoSettings::VisibleLayers:
        return 3;
    case CDemoSettings::PanelPolicy:
        return QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    case CDemoSettings::LabelFont:
        return QFont(QStringLiteral("Lato"), 10);
    case CDemoSettings::PickCursor:
        return QCursor(Qt::CrossCursor);
    case CDemoSettings::TrackColour:
        return QColor(74, 144, 226);
    default:
        return QVariant();
    }
}

} // namespace

CDemoSettings::CDemoSettings(QObject *poParent)
    : CSettingsGroup(g_nGroupId, QStringLiteral("Demo"), poParent)
{
    // The vector keeps exactly Count entries from here on. readValue() and writeValue() check an
    // id against Count and not against the vector's size, so shrinking it would break both.
    m_avValues.resize(Count);
    for (int nId = 0; nId < Count; ++nId)
        m_avValues[size_t(nId)] = initialValue(nId);
    // Comes last so that a read made during the declaration would already find the start values.
    // The base constructor could not do this itself, because virtual calls made there do not reach
    // the overrides of this class.
    declareSettings(this, Count);
}

// Returns a pointer into a static table, so the text outlives the call and the caller must not
// free it. An id outside 0 to Count - 1 gives a null pointer, which differs from the empty name of
// Heading.
void CDemoSettings::settingName(int nId, const char *&pszName)
{
    // Entries are matched to EId by position: LineWidth is 2 and finds the third text. An id
    // inserted in the middle of the enum without its name here would shift the names of all later
    // settings, and the compiler would accept it.
    static const char *const s_apszNames[Count] = {"",
                                                   "ShowGrid",
                                                   "LineWidth",
                                                   "Opacity",
                                                   "ExportAddress",
                                                   "SurveyDate",
                                                   "WatchStart",
                                                   "LastCalibration",
                                                   "SnapshotKey",
                                                   "DecimalSeparator",
                                                   "NumberFormat",
                                                   "WindowPosition",
                                                   "OriginOffset",
                                                   "IconSize",
                                                   "MarkerSize",
                                                   "PlotArea",
                                                   "SurveyBounds",
                                                   "DepthScale",
                                                   "VisibleLayers",
                                                   "PanelPolicy",
                                                   "LabelFont",
                                                   "PickCursor",
                                                   "TrackColour"};
    pszName = nId >= 0 && nId < Count ? s_apszNames[nId] : nullptr;
}

// An id out of range leaves rValue as the caller passed it, so a caller that needs to notice this
// must clear it first.
void CDemoSettings::readValue(int nId, QVariant &rValue)
{
    if (nId >= 0 && nId < Count)
        rValue = m_avValues[size_t(nId)];
}

// Stores the value as it comes, without checking its type or limits. The range of the line width,
// for instance, exists only as attributes on a page's row. Storing happens before printing, and
// Qt::endl flushes, so the line shows up at once even when the output is piped.
void CDemoSettings::writeValue(int nId, QVariant &rValue)
{
    if (nId < 0 || nId >= Count)
        return;
    m_avValues[size_t(nId)] = rValue;
    const char *pszName = nullptr;
    settingName(nId, pszName);
    QTextStream(stdout) << "applied " << pszName << " = " << rValue.toString() << Qt::endl;
}

// The three tests select tables by exclusion. All passes each of them, Geometry only the second
// and Choices only the third. A new kind of page would pass the second and third tests unless they
// are changed.
CDemoPage::CDemoPage(const QString &strTitle, EDemoRows eRows, QObject *poParent)
    : CAppPropertiesNode(strTitle, poParent)
{
    if (eRows == EDemoRows::All)
        addProperties(g_aBasicRows, int(std::size(g_aBasicRows)));
    if (eRows != EDemoRows::Choices)
        addProperties(g_aGeometryRows, int(std::size(g_aGeometryRows)));
    if (eRows != EDemoRows::Geometry)
        addProperties(g_aChoiceRows, int(std::size(g_aChoiceRows)));
    // Only the basic table has this row and the opacity row, so on Geometry and Choices pages both
    // lookups find nothing and the limits are skipped. The lookups have to follow addProperties(),
    // which brings in the rows.
    if (CProperty *poWidth = findProperty(propertyId(g_nGroupId, CDemoSettings::LineWidth))) {
        poWidth->setAttribute(QStringLiteral("minimum"), 1);
        poWidth->setAttribute(QStringLiteral("maximum"), 8);
    }
    if (CProperty *poOpacity = findProperty(propertyId(g_nGroupId, CDemoSettings::Opacity))) {
        poOpacity->setAttribute(QStringLiteral("minimum"), 0.0);
        poOpacity->setAttribute(QStringLiteral("maximum"), 1.0);
        // With this step the start value 0.75 is reached in 15 steps from 0.
        poOpacity->setAttribute(QStringLiteral("singleStep"), 0.05);
    }
    collapseAll();
    init();
}
