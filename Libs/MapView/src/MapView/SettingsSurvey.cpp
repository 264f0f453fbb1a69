/*
 * Keeps the survey display settings in an array indexed by setting id and links them to the open
 * grids, the viewer and the survey manager. A write needs a survey manager; it is stored and then
 * applied to each survey grid that the data manager lists, except for the highlight colour, which
 * goes straight to the viewer. A read first refreshes the position flag and sensor entries from
 * the survey manager, so for those the manager's state counts and the array is only a copy. The
 * key table, the default table and the numeric ids in the switches all rely on the same order.
 */
#include "MapView/SettingsSurvey.h"

#include "MapView/QaSurveyManager.h"

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QColor>

namespace {

// The index is the setting id, and the numbers used further down depend on it:
// "PositionSystemSensorId0" stands at 43 and "PositionLineColorFlag1" at 38. A new name in the
// middle would shift all later ids, so the defaults, the switches and sensorIdSettingOf() would
// have to move with it. With fewer names than SettingCount, the remaining entries would be null.
const char *const kNames[CSettingsSurvey::SettingCount] = {"GridGroup",
                                                           "GridVisibility",
                                                           "GridColor",
                                                           "GridColorMap",
                                                           "GridDrawStyle",
                                                           "GridLineWidth",
                                                           "GridPointSize",
                                                           "GridLod",
                                                           "GridOperation",
                                                           "DepthFactor",
                                                           "GridVariable",
                                                           "GridMaxCells",
                                                           "GridCacheSize",
                                                           "LightDirection",
                                                           "AutoReloadGrids",
                                                           "AutoReloadInterval",
                                                           "LodOverride",
                                                           "PointsGroup",
                                                           "PointsVisibility",
                                                           "PointsColor",
                                                           "PointsColorMapColor",
                                                           "PointsColorMap",
                                                           "PointsPointSize",
                                                           "PointsPointType",
                                                           "PointsMaxPoints",
                                                           "TrackLineGroup",
                                                           "TrackLineVisibility",
                                                           "TrackLineColor",
                                                           "TrackLineWidth",
                                                           "TrackLineTrackVisibility",
                                                           "TrackLineCoverageVisibility",
                                                           "PositionLineGroup",
                                                           "PositionLineVisibility",
                                                           "PositionLineWidth",
                                                           "PositionLinePointSize",
                                                           "PositionLineColorSetup",
                                                           "PositionLineSetup",
                                                           "PositionFlagGroup",
                                                           "PositionLineColorFlag1",
                                                           "PositionLineColorFlag2",
                                                           "PositionLineColorFlag3",
                                                           "PositionSystemGroup",
                                                           "PositionSystemGroupSensor0",
                                                           "PositionSystemSensorId0",
                                                           "PositionSystemLineColor0",
                                                           "PositionSystemShowFlags0",
                                                           "PositionSystemGroupSensor1",
                                                           "PositionSystemSensorId1",
                                                           "PositionSystemLineColor1",
                                                           "PositionSystemShowFlags1",
                                                           "PositionSystemGroupSensor2",
                                                           "PositionSystemSensorId2",
                                                           "PositionSystemLineColor2",
                                                           "PositionSystemShowFlags2",
                                                           "PositionSystemGroupSensor3",
                                                           "PositionSystemSensorId3",
                                                           "PositionSystemLineColor3",
                                                           "PositionSystemShowFlags3",
                                                           "PositionSystemGroupSensor4",
                                                           "PositionSystemSensorId4",
                                                           "PositionSystemLineColor4",
                                                           "PositionSystemShowFlags4",
                                                           "DepthLabelsGroup",
                                                           "DepthLabelsVisibility",
                                                           "DepthLabelsColor",
                                                           "DepthLabelsColorMap",
                                                           "DepthLabelsFont",
                                                           "DepthLabelsFontSize",
                                                           "ContourLineGroup",
                                                           "ContourLineVisibility",
                                                           "ContourLineColor",
                                                           "ContourLineWidth",
                                                           "OverlayGroup",
                                                           "MiscGroup",
                                                           "FloatingImagesVisibility",
                                                           "HightlightColor",
                                                           "TailGroup",
                                                           "PlanningGroup"};
// The ids whose write has no effect of its own in this station.
bool warnsOnWrite(int nId)
{
    // Such a write is still stored by writeValue(). The warning itself comes from the grid loop in
    // pushToGrids(), so it appears once for each grid and not at all when none is open.
    switch (nId) {
    case 0:
    case 2:
    case 3:
    case 14:
    case 15:
    case 25:
    case 26:
    case 73:
    case 74:
        return true;
    default:
        return false;
    }
}

// Indexed directly by the GridVariable value, 0 to 4. The range test in pushToGrids() repeats this
// length as a number, so both must change together.
const char *const kKinds[] = {"z", "zT", "zV", "zG", "zR"};

// The sensor-id setting each position-system colour and show flag reads its sensor from.
int sensorIdSettingOf(int nId)
{
    // Five sensors take four ids each: group, sensor id, colour and show flag, with the sensor ids
    // at 43, 47, 51, 55 and 59. For example, 52 and 53 both give 51. The group and sensor id
    // settings themselves match nothing and give -1, so refreshFromManager() leaves them alone.
    for (int nBase = 43; nBase <= 59; nBase += 4)
        if (nId == nBase + 1 || nId == nBase + 2)
            return nBase;
    return -1;
}

} // namespace

// The function decides where grids are looked up; an empty one means the data manager of the
// viewer. It is moved into the member before the body runs, so dataManager() can already use it
// there. The defaults are set before declareSettings() so that no setting is declared without its
// starting value.
CSettingsSurvey::CSettingsSurvey(int nId, const QString &strName, QObject *poParent,
                                 std::function<COrvidDataManager *()> fnDataManager)
    : CSettingsGroup(nId, strName, poParent), m_fnDataManager(std::move(fnDataManager))
{
    initDefaults();
    declareSettings(this, SettingCount);
}

// Has to happen in this destructor, while the values and the overridden methods still exist.
CSettingsSurvey::~CSettingsSurvey() { deleteSettings(); }

// Gives every setting its starting value, by position as in kNames. Ids 31 to 61, the position
// line, flag and sensor settings, start as empty variants; several of them are filled from the
// survey manager when they are read. The types matter as well, since a reader gets the variant as
// it stands: GridMaxCells is a double, while PointsMaxPoints is an int.
void CSettingsSurvey::initDefaults()
{
    const QVariant avDefaults[SettingCount] = {QVariant(true),
                                               QVariant(true),
                                               QVariant(QColor(Qt::white)),
                                               QVariant(int(0)),
                                               QVariant(int(0)),
                                               QVariant(int(1)),
                                               QVariant(int(3)),
                                               QVariant(int(0)),
                                               QVariant(int(1)),
                                               QVariant(int(0)),
                                               QVariant(int(0)),
                                               QVariant(1000000.0),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(false),
                                               QVariant(int(10)),
                                               QVariant(int(0)),
                                               QVariant(false),
                                               QVariant(true),
                                               QVariant(QColor(Qt::magenta)),
                                               QVariant(QColor(Qt::red)),
                                               QVariant(int(0)),
                                               QVariant(int(1)),
                                               QVariant(int(0)),
                                               QVariant(int(10000000)),
                                               QVariant(false),
                                               QVariant(true),
                                               QVariant(QColor(Qt::gray)),
                                               QVariant(int(2)),
                                               QVariant(true),
                                               QVariant(false),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(false),
                                               QVariant(false),
                                               QVariant(QColor(Qt::white)),
                                               QVariant(int(0)),
                                               QVariant(),
                                               QVariant(),
                                               QVariant(false),
                                               QVariant(false),
                                               QVariant(QColor(Qt::black)),
                                               QVariant(int(2)),
                                               QVariant(),
                                               QVariant(false),
                                               QVariant(false),
                                               QVariant(QColor(Qt::yellow)),
                                               QVariant(),
                                               QVariant(false)};
    for (int n = 0; n < SettingCount; ++n)
        m_avValues[n] = avDefaults[n];
}

// Finds the source of the grids for pushToGrids(). A function given to the constructor has the
// last word: if it returns null, the viewer is not tried as a substitute. The result can be null
// either way, and callers must test it.
COrvidDataManager *CSettingsSurvey::dataManager() const
{
    if (m_fnDataManager)
        return m_fnDataManager();
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    return poViewer ? poViewer->getDataManager() : nullptr;
}

void CSettingsSurvey::settingName(int nId, const char *&pszName)
{
    // Ids outside the table give null, so the array is never read past its ends.
    pszName = nId >= 0 && nId < SettingCount ? kNames[nId] : nullptr;
}

// Overwrites the stored entry with what the survey manager holds now, for the ids that it knows
// about. Whatever an earlier write left in these entries is replaced at the next read. Without a
// manager the stored value stands. The id must already be in range, as it indexes the array
// directly; readValue() checks it first.
void CSettingsSurvey::refreshFromManager(int nId)
{
    const CQaSurveyManager *poManager = CQaSurveyManager::existing();
    if (!poManager)
        return;
    QVariant &rValue = m_avValues[nId];
    switch (nId) {
    // Settings 35 and 36 always read as 0 and 1 while a manager exists, whatever was written to
    // them.
    case 35:
        rValue = 0;
        return;
    case 36:
        rValue = 1;
        return;
    // The first flag colour is the manager's colour for flag 0; the second and third both show the
    // one for flag 255.
    case 38:
        rValue = CQaSurveyManager::colorOfCode(poManager->getFlagColor(0));
        return;
    case 39:
    case 40:
        rValue = CQaSurveyManager::colorOfCode(poManager->getFlagColor(255));
        return;
    default:
        break;
    }
    const int nSensorSetting = sensorIdSettingOf(nId);
    if (nSensorSetting < 0)
        return;
    // The sensor is taken from the neighbouring id setting, not from the position in the list:
    // setting 48 looks up the sensor number stored in 47. An id setting that is still empty
    // converts to 0 and so means sensor 0.
    const int nSensor = m_avValues[nSensorSetting].toInt();
    // The helper only matches the two ids after the sensor id, so whatever is not the colour must
    // be the show flag.
    if (nId == nSensorSetting + 1)
        rValue = CQaSurveyManager::colorOfCode(poManager->getSensorColor(nSensor));
    else
        rValue = poManager->getSensorShowFlag(nSensor);
}

void CSettingsSurvey::readValue(int nId, QVariant &rValue)
{
    // The caller's variant is left untouched for a bad id, unlike in CSettingsMapViewer, which
    // clears it.
    if (nId < 0 || nId >= SettingCount)
        return;
    refreshFromManager(nId);
    rValue = m_avValues[nId];
}

// Drops the value altogether when there is no survey manager: it is not even stored, so a later
// read still gives the old one. Otherwise it is stored first, which means that it can be read back
// even if no grid or viewer takes it.
void CSettingsSurvey::writeValue(int nId, QVariant &rValue)
{
    if (nId < 0 || nId >= SettingCount || !CQaSurveyManager::existing())
        return;
    m_avValues[nId] = rValue;
    // The colour of a selected track line is the viewer's, whether grids are open or not.
    if (nId == HightlightColor) {
        // With no viewer the colour is only kept in the array.
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            poViewer->setHighlightColor(rValue.value<QColor>());
        return;
    }
    pushToGrids(nId, rValue);
}

// Applies one value to all open grids. Without a data manager, or with an empty survey list,
// nothing happens beyond the storing done by writeValue(). The settings for the viewer and the
// manager sit in the same loop, so they too take effect only when there is at least one grid, and
// are repeated for each.
void CSettingsSurvey::pushToGrids(int nId, const QVariant &vValue)
{
    COrvidDataManager *poData = dataManager();
    if (!poData)
        return;
    for (const QString &strId : poData->getSurveys()) {
        COrvidGrid *poGrid = poData->getSurvey(strId);
        // A listed survey may have no grid behind it; it is skipped and the others still get the
        // value.
        if (!poGrid)
            continue;
        if (warnsOnWrite(nId)) {
            warnNotImplemented(nId);
            continue;
        }
        switch (nId) {
        // Shows or hides the viewer's whole "Grids" layer, not the single grid of this turn of the
        // loop.
        case GridVisibility:
            if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
                vValue.toBool() ? poViewer->showLayer(QStringLiteral("Grids"))
                                : poViewer->hideLayer(QStringLiteral("Grids"));
            break;
        // Only 0 and 1 have a statistic; any other number leaves the grid's current one in place.
        // The default of 1 stands for the median.
        case GridOperation:
            if (vValue.toInt() == 0)
                poGrid->setTerrainStatistic(QStringLiteral("Min"));
            else if (vValue.toInt() == 1)
                poGrid->setTerrainStatistic(QStringLiteral("Median"));
            break;
        // Shares setScale() with LodOverride below: this one passes its value first and 0 second,
        // the other the reverse.
        case DepthFactor:
            poGrid->setScale(vValue.toInt(), 0);
            break;
        case GridVariable:
            // Guards the index into kKinds: 2 selects "zV", while 5 or -1 leaves the grid as it
            // is. A value that is not a number converts to 0 and selects "z".
            if (vValue.toInt() >= 0 && vValue.toInt() <= 4)
                poGrid->setTerrainKind(QString::fromLatin1(kKinds[vValue.toInt()]));
            break;
        case LodOverride:
            poGrid->setScale(0, vValue.toInt());
            break;
        // The colour belongs to the survey manager and not to the grid, so it is set there and the
        // update called afterwards; in the other order the update would run with the old colour.
        // rgba() packs it with alpha in the top byte, so opaque red is 0xffff0000.
        case TrackLineColor:
            if (CQaSurveyManager *poManager = CQaSurveyManager::existing()) {
                poManager->setTrackLineColor(vValue.value<QColor>().rgba());
                poManager->updateTrackLineColor();
            }
            break;
        case TrackLineWidth:
            poGrid->setTrackLineWidth(vValue.toInt());
            break;
        // Tracks and coverage are separate switches on the grid, so either can be shown without
        // the other.
        case TrackLineTrackVisibility:
            poGrid->setTracksVisible(vValue.toBool());
            break;
        case TrackLineCoverageVisibility:
            poGrid->setCoverageVisible(vValue.toBool());
            break;
        // The remaining ids have no effect on a grid; their value is only kept for reading back.
        default:
            break;
        }
    }
}
