/*
 * Turns one survey folder into viewer objects by sending messages: a terrain with its colour map
 * and legend, and the track and coverage lines. open() prepares the colour map slots and
 * createTerrain() sends the terrain; a change of slot or terrain name replaces the terrain under a
 * newly allocated id. Depths are held as positive values and sent as negative heights, so ranges
 * and colour ends are swapped on the way out and back. The legend and the height scale live in one
 * state shared by all grids. removeFromViewer() takes the grid's terrain and lines out again.
 */
#include "OrvidViewer/OrvidGrid.h"

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"
#include "OrvidClient/MessageDispatcher.h"
#include "Platform/DataRootPath.h"
#include "Platform/MachineSettings.h"
#include "VTUtils/GetToken.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

log4cplus::Logger gridLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("COrvidGrid"));
    return s_oLogger;
}

// A static inside the function is built at its first use, so the source can be set or read at any
// time, even during the start of other static objects.
COrvidGrid::SHelmSource &helmSource()
{
    static COrvidGrid::SHelmSource s_oSource;
    return s_oSource;
}

int machineMode()
{
    if (helmSource().fnMode)
        return helmSource().fnMode();
    return platform::getMachineValue(QStringLiteral("V-DSX_Mode"), 0).toInt();
}

QString helmGridPathToken()
{
    if (helmSource().fnGridPathToken)
        return helmSource().fnGridPathToken();
    return QString::fromStdString(CGlobalTokenStore::instance().getTokValueStr("HELM_GRID_PATH"));
}

// The colour's own alpha is dropped: a half transparent QColor is sent fully opaque.
Color opaque(const QColor &oColor)
{
    return QtClient::makeColor(float(oColor.redF()), float(oColor.greenF()), float(oColor.blueF()),
                               1.0f);
}

// The slot of a grid attribute's colour map, and the viewer's name of what it colours.
const char *propertyOfSlot(int nSlot)
{
    switch (nSlot) {
    case 0:
        return "Height";
    case 1:
        return "reflection";
    case 2:
        return "maxDepthDiff";
    case 3:
        return "pointsInCell";
    case 5:
        return "standardDeviation";
    // Slot 4 has no name. The empty text makes sendTerrain() leave the property name out of its
    // message.
    default:
        return "";
    }
}

struct SRangeReport {
    const char *pszProperty;
    int nSlot;
    const char *pszTitle;
    const char *pszUnit;
};

// The slot numbers have to agree with propertyOfSlot(). "Height" is absent because
// updatePropertyRange() handles it apart, with the sign turned round.
const SRangeReport kRangeReports[] = {{"reflection", 1, "Backscatter", "dB"},
                                      {"maxDepthDiff", 2, "Depth diff", "meters"},
                                      {"pointsInCell", 3, "Points in cell", "points"},
                                      {"standardDeviation", 5, "Std dev", "meters"}};

// copy() returns a raw pointer that the caller owns; wrapping it at once leaves no path on which
// it leaks.
std::unique_ptr<ColorMap> copyOf(const ColorMap &oMap)
{
    return std::unique_ptr<ColorMap>(oMap.copy());
}

} // namespace

// The buffer is zeroed first and at most kNameSize - 1 bytes are copied, so a longer name is cut
// and still ends in a zero byte. The readers below rely on that, as they take szName as a C
// string.
void STrackLine::setName(const QByteArray &baName)
{
    std::memset(szName, 0, sizeof(szName));
    std::memcpy(szName, baName.constData(), std::min<size_t>(size_t(baName.size()), kNameSize - 1));
}

// These greys remain the label colours whenever the viewer gives no valid ones, as sendLegend()
// falls back to them.
Quarn::LegendSettings COrvidGrid::SSharedState::initialSettings()
{
    Quarn::LegendSettings o;
    o.DisplayValueScale = 1.0f;
    o.NegateValues = false;
    o.LabelColor = QtClient::makeColor(0.5f, 0.5f, 0.5f, 1.0f);
    o.LabelBackgroundColor = QtClient::makeColor(0.5f, 0.5f, 0.5f, 1.0f);
    return o;
}

Quarn::ColorMapData COrvidGrid::initialColorMapData()
{
    Quarn::ColorMapData o;
    o.StartColor = QtClient::makeColor(0.5f, 0.5f, 0.5f, 1.0f);
    o.EndColor = QtClient::makeColor(0.5f, 0.5f, 0.5f, 1.0f);
    return o;
}

// One state for the whole process: the legend's id, the terrain it was made for, its settings and
// the last height scale. A change made through one grid is seen by all the others.
COrvidGrid::SSharedState &COrvidGrid::sharedState()
{
    static SSharedState s_oState;
    return s_oState;
}

// Only forgets the state; no message is sent, so a legend already in the viewer stays there.
void COrvidGrid::resetSharedState() { sharedState() = SSharedState(); }

void COrvidGrid::setHelmSource(SHelmSource oSource) { helmSource() = std::move(oSource); }

COrvidGrid::COrvidGrid(std::shared_ptr<MessageDispatcher> ptrDispatcher)
    : m_ptrDispatcher(std::move(ptrDispatcher)),
      m_poViewer(COrvidViewer::instance(QStringLiteral("vorn")))
{}

// No dispatcher is given here, so send() drops every message of such a grid.
COrvidGrid::COrvidGrid(const QString &strSurveyPath, bool bRealTime)
    : m_strSurveyPath(strSurveyPath), m_bRealTime(bRealTime)
{}

// Takes out the terrain only. Track and coverage lines leave the viewer through
// removeFromViewer(), which has to run before the grid is destroyed if they are to go too.
COrvidGrid::~COrvidGrid() { removeTerrain(); }

template <class T>
void COrvidGrid::send(const T &oMessage)
{
    if (m_ptrDispatcher)
        m_ptrDispatcher->send(oMessage);
}

// The id is new after each rebuild, so callers should ask again rather than keep it. It is still
// reported after removeTerrain(), since only the removed flag changes there.
uint64_t COrvidGrid::getTerrainId() const { return m_bTerrainCreated ? m_nTerrainId : 0; }

// With a viewer the removal is left to it. Without one the grid does both halves itself: the
// destroy message, then the return of the id to the allocator.
void COrvidGrid::removeViewerObject(uint64_t nId)
{
    if (m_poViewer) {
        m_poViewer->removeObject(nId);
        return;
    }
    DestroyObjectMessage oDestroy;
    oDestroy.Id = nId;
    send(oDestroy);
    // An id the allocator refuses is ignored. This runs from the destructor too, where an escaping
    // exception would end the process.
    try {
        objectIdAllocator().release(nId);
    } catch (const std::invalid_argument &) {}
}

// Without a viewer both colours stay as the caller made them; sendLegend() passes default ones and
// tests them with isValid().
void COrvidGrid::gridColours(QColor &oFirst, QColor &oSecond) const
{
    if (m_poViewer)
        m_poViewer->getGridColors(oFirst, oSecond);
}

// Reads no survey data itself: it sets the names and colour maps, has the terrain sent and returns
// its id. createTerrain() does nothing for the slot that is already current, so this is meant for
// a grid whose current slot is not yet 0.
uint64_t COrvidGrid::open(const QString &strSurveyPath, const QString &strTerrainName,
                          bool bMoveCamera)
{
    m_bMoveCamera = bMoveCamera;
    QString strPath = strSurveyPath;
    // A helm station keeps the vessel's survey folders below its own data root.
    if (machineMode() == 1 && helmGridPathToken().size() == 1) {
        const QString strMoved = platform::rerootToDataRoot(strPath);
        if (!strMoved.isEmpty())
            strPath = strMoved;
    }
    m_strSurveyPath = strPath;
    m_strTerrainName = strTerrainName;
    m_strPropertyName = QStringLiteral("Height");
    // cleanPath() matters here: for "/data/S1/" fileName() alone would be empty, while the cleaned
    // path gives "S1".
    m_strSurveyName = QFileInfo(QDir::cleanPath(strPath)).fileName();

    m_ptrCurrentMap = std::make_unique<ColorMap>();
    m_ptrCurrentMap->setStartColor(QColor::fromHsvF(0.0, 1.0, 1.0, 1.0));
    m_ptrCurrentMap->setStopColor(QColor::fromHsvF(0.8, 1.0, 1.0, 1.0));
    m_ptrCurrentMap->setAutoMin(true);
    m_ptrCurrentMap->setAutoMax(true);
    m_ptrCurrentMap->setEndMode(ColorMap::CLAMP);
    // Pointers handed out earlier by getColorMap() point into these slots and are dead from here
    // on.
    m_vecSlots.clear();
    m_vecSlots.push_back(copyOf(*m_ptrCurrentMap));
    ColorMap oGrey;
    oGrey.setStartColor(Qt::black);
    oGrey.setStopColor(Qt::white);
    oGrey.setAutoMin(true);
    oGrey.setAutoMax(true);
    oGrey.setMax(0.0);
    oGrey.setMin(-50.0);
    m_vecSlots.push_back(copyOf(oGrey));
    ColorMap oBlueRed;
    oBlueRed.setStartColor(Qt::blue);
    oBlueRed.setStopColor(Qt::red);
    oBlueRed.setDirection(ColorMap::CCW);
    oBlueRed.setAutoMin(true);
    oBlueRed.setAutoMax(true);
    oBlueRed.setEndMode(ColorMap::CLAMP);
    // Fills slots 2, 3 and 4, which makes five in all. Slot 5 comes into being only when
    // getColorMap() or setColorMap() grows the list; until then updatePropertyRange() ignores
    // reports for "standardDeviation".
    for (int n = 0; n < 3; ++n)
        m_vecSlots.push_back(copyOf(oBlueRed));
    createTerrain(0);
    return m_nTerrainId;
}

// A slot that is empty or out of range falls back to the current map. With the five slots made by
// open(), that includes 10, the number used to force a rebuild. Null comes back only when there is
// no current map either.
ColorMap *COrvidGrid::slotMap(int nSlot) const
{
    if (nSlot >= 0 && nSlot < int(m_vecSlots.size()) && m_vecSlots[size_t(nSlot)])
        return m_vecSlots[size_t(nSlot)].get();
    return m_ptrCurrentMap.get();
}

// Builds the message form of a map. For heights the range is negated and its ends swapped: a map
// from 10 to 50 is sent as -50 to -10. The end colours are swapped too, and so is the direction,
// so that each depth keeps its colour. bAutoRange counts only for the other properties; heights
// follow the map's own setting.
Quarn::ColorMapData COrvidGrid::colorMapData(const ColorMap &oMap, bool bHeight,
                                             bool bAutoRange) const
{
    Quarn::ColorMapData o;
    const ColorMap &oCurrent = m_ptrCurrentMap ? *m_ptrCurrentMap : oMap;
    if (bHeight) {
        // Depths are shown as negative heights: the map runs the other way round.
        o.StartColor = opaque(oCurrent.stopColor());
        o.EndColor = opaque(oCurrent.startColor());
        o.ClockWise = oMap.direction() != ColorMap::CW;
        o.AutoRange = oMap.autoMax();
        o.Range.Min = float(-oMap.getMax());
        o.Range.Max = float(-oMap.getMin());
    } else {
        o.StartColor = opaque(oMap.startColor());
        o.EndColor = opaque(oMap.stopColor());
        o.ClockWise = oMap.direction() == ColorMap::CW;
        o.AutoRange = bAutoRange && oMap.autoMax();
        o.Range.Min = float(oMap.getMin());
        o.Range.Max = float(oMap.getMax());
    }
    o.Wrap = int32_t(oMap.endMode());
    const QVariantList lstStart = oCurrent.startList();
    const QVariantList lstStop = oCurrent.stopList();
    const QVariantList lstColor = oCurrent.colorList();
    // A fixed band from 10 to 20 is sent as -20 to -10. value(i) returns an empty variant past the
    // end of a list, so a shorter stop or colour list gives 0 or an invalid colour instead of a
    // read out of range.
    for (int i = 0; i < lstStart.size(); ++i) {
        Quarn::StaticColorRange oRange;
        oRange.Color = opaque(lstColor.value(i).value<QColor>());
        oRange.Range.Min = float(-lstStop.value(i).toDouble());
        oRange.Range.Max = float(-lstStart.value(i).toDouble());
        o.StaticColorRanges.push_back(oRange);
    }
    return o;
}

// Replaces the terrain when the slot changes. Slot 10 is stored as 0, so a repeated 10 differs
// from the stored slot and rebuilds again, while a 0 after it returns at once. Terrain and
// property names are read from the members, so callers set them first.
void COrvidGrid::createTerrain(int nSlot)
{
    if (nSlot == m_nCurrentSlot)
        return;
    if (m_bTerrainCreated && !m_bTerrainRemoved) {
        removeViewerObject(m_nTerrainId);
        // Set at once, because the return for an empty survey path below would otherwise leave the
        // old terrain to be removed a second time.
        m_bTerrainRemoved = true;
    }
    m_nCurrentSlot = nSlot == 10 ? 0 : nSlot;
    if (m_strSurveyPath.isEmpty())
        return;
    m_nTerrainId = objectIdAllocator().allocate();
    m_bTerrainCreated = true;
    sendTerrain();

    // The colour map names the terrain by its id, so it follows the message that creates the
    // terrain.
    Quarn::SetColorMapRangeMessage oRange;
    oRange.Id = m_nTerrainId;
    if (const ColorMap *poMap = slotMap(nSlot))
        oRange.ColorMap = colorMapData(*poMap, m_strPropertyName == QLatin1String("Height"), false);
    send(oRange);
    m_oLastColorMapData = oRange.ColorMap;

    if (m_poViewer)
        m_poViewer->addObject(m_nTerrainId, {1, m_strSurveyName, false});
    sendLegend(nSlot);
    m_bTerrainRemoved = false;

    // Tests the stored slot and not nSlot, so a rebuild asked for with 10 counts as depth as well.
    const bool bDepth = m_nCurrentSlot == 0;
    if (CShipModel *poShip = m_poViewer ? m_poViewer->getShipModel() : nullptr) {
        poShip->setTailInRangeCalculation(bDepth);
        poShip->setTailColorByGrid(bDepth);
    }
    LOG4CPLUS_DEBUG(gridLogger(), QTime::currentTime().toString().toStdString()
                                      << " endCreateTerrain");
}

// Empty names are not written into the message and keep its defaults. The data are expected one
// level down: "/data/S1" becomes "/data/S1/Terrain".
void COrvidGrid::sendTerrain()
{
    Quarn::CreateGridEngineTerrainMessage oTerrain;
    oTerrain.Id = m_nTerrainId;
    oTerrain.Layer = std::string("Grids");
    oTerrain.Visible = true;
    oTerrain.Pickable = true;
    oTerrain.Path = (m_strSurveyPath + QStringLiteral("/Terrain")).toStdString();
    if (!m_strTerrainName.isEmpty())
        oTerrain.TerrainName = m_strTerrainName.toStdString();
    if (!m_strPropertyName.isEmpty())
        oTerrain.PropertyName = m_strPropertyName.toStdString();
    oTerrain.HeightScale = 1.0f;
    oTerrain.LodBias = 0.0f;
    send(oTerrain);
}

// There is one legend for all grids. The first terrain to find none creates it, with the viewer's
// colours where they are valid; a legend made for another terrain id is left alone. The settings
// sent are kept in the shared state, since later updates start from them.
void COrvidGrid::sendLegend(int nSlot)
{
    SSharedState &oShared = sharedState();
    std::string strTitle;
    std::string strUnit;
    bool bNegate = false;
    if (nSlot == 0) {
        strTitle = m_strTerrainName.toStdString();
        strUnit = "meters";
        bNegate = true;
    } else {
        strTitle = m_strPropertyName.toStdString();
        strUnit = nSlot == 1 ? "dB" : "";
    }
    if (oShared.nLegendId != 0 && oShared.nLegendSource != m_nTerrainId)
        return;
    Quarn::LegendSettings oSettings;
    if (oShared.nLegendId == 0) {
        QColor oFirst;
        QColor oSecond;
        gridColours(oFirst, oSecond);
        oSettings.DisplayValueScale = 1.0f;
        oSettings.LabelColor
            = oFirst.isValid() ? orvidviewer::toColor(oFirst) : oShared.oSettings.LabelColor;
        oSettings.LabelBackgroundColor = oSecond.isValid() ? orvidviewer::toColor(oSecond)
                                                           : oShared.oSettings.LabelBackgroundColor;
    } else {
        // The old legend goes first and its settings are carried over, so that its colours survive
        // while title, unit and sign are set anew.
        removeViewerObject(oShared.nLegendId);
        oSettings = oShared.oSettings;
    }
    oSettings.Title = strTitle;
    oSettings.UnitName = strUnit;
    oSettings.NegateValues = bNegate;
    oShared.nLegendId = objectIdAllocator().allocate();
    oShared.nLegendSource = m_nTerrainId;
    Quarn::CreateLegendMessage oLegend;
    oLegend.Id = oShared.nLegendId;
    oLegend.SourceId = m_nTerrainId;
    oLegend.Settings = oSettings;
    send(oLegend);
    oShared.oSettings = oSettings;
}

// createTerrain() may return without doing anything, but for depth the legend is still updated.
// For 10 that update is needed: sendLegend() treats 10 like an attribute slot, with no unit and no
// negation, and this puts back the terrain name, meters and the sign.
void COrvidGrid::refreshTerrain(int nSlot)
{
    createTerrain(nSlot);
    if (nSlot != 0 && nSlot != 10)
        return;
    SSharedState &oShared = sharedState();
    Quarn::UpdateLegendMessage oUpdate;
    oUpdate.Id = oShared.nLegendId;
    oUpdate.Settings = oShared.oSettings;
    oUpdate.Settings.Title = m_strTerrainName.toStdString();
    oUpdate.Settings.UnitName = std::string("meters");
    oUpdate.Settings.NegateValues = true;
    send(oUpdate);
    oShared.oSettings = oUpdate.Settings;
}

// Returns a map the grid goes on owning, for the caller to edit and usually hand back to
// setColorMap(). Category 1 uses slot nIndex + 1, others slot 0; index 1 thus needs three entries
// and gives slot 2. Growing the list moves only the owning pointers, so maps handed out before
// stay valid. An empty slot starts as a copy of the current map.
ColorMap *COrvidGrid::getColorMap(int nTarget, int nCategory, int nIndex)
{
    if (nTarget != 0 || !m_ptrCurrentMap || nIndex < -1)
        return nullptr;
    const size_t nNeeded = size_t(nIndex + 2);
    if (m_vecSlots.size() < nNeeded)
        m_vecSlots.resize(nNeeded);
    const size_t nSlot = nCategory == 1 ? size_t(nIndex + 1) : 0;
    if (!m_vecSlots[nSlot])
        m_vecSlots[nSlot] = copyOf(*m_ptrCurrentMap);
    return m_vecSlots[nSlot].get();
}

// Category 1 with index 1 selects slot 2, "maxDepthDiff"; any other category selects slot 0.
// Target 2 is only stored, while 0 and 1 go on to send the colours and refresh the terrain. The
// caller keeps poMap, as the grid stores copies.
void COrvidGrid::setColorMap(ColorMap *poMap, int nCategory, int nTarget, int nIndex)
{
    if (!poMap || nIndex < -1)
        return;
    const int nSlot = nCategory == 1 ? nIndex + 1 : 0;
    switch (nTarget) {
    case 0: {
        if (m_vecSlots.size() <= size_t(nSlot))
            m_vecSlots.resize(size_t(nSlot) + 1);
        // The caller may pass back the very map that getColorMap() returned. Replacing the slot
        // then would delete *poMap before the next line copies it.
        if (m_vecSlots[size_t(nSlot)].get() != poMap)
            m_vecSlots[size_t(nSlot)] = copyOf(*poMap);
        m_ptrCurrentMap = copyOf(*poMap);
        break;
    }
    case 1:
        m_ptrTarget1Map = copyOf(*poMap);
        break;
    case 2:
        m_ptrTarget2Map = copyOf(*poMap);
        m_anCategory[2] = nCategory;
        m_anIndex[2] = nIndex;
        return;
    default:
        // A caller's mistake must not end the station.
        LOG4CPLUS_WARN(gridLogger(), "Unknown color target " << nTarget);
        return;
    }
    // Only targets 0 and 1 get here; an unknown one has already returned, so it cannot index past
    // these arrays.
    m_anCategory[nTarget] = nCategory;
    m_anIndex[nTarget] = nIndex;
    // Needed even though the terrain is refreshed next: when the slot has not changed,
    // createTerrain() returns at once and this message alone brings the new colours.
    applyColorMap(nSlot);
    // Set before refreshTerrain(), because createTerrain() reads the name to choose the property
    // and to decide whether the values are heights.
    m_strPropertyName = QString::fromLatin1(propertyOfSlot(nSlot));
    refreshTerrain(nSlot);
}

void COrvidGrid::applyColorMap(int nSlot)
{
    if (!m_ptrCurrentMap)
        return;
    Quarn::SetColorMapRangeMessage oRange;
    oRange.Id = m_nTerrainId;
    oRange.ColorMap = colorMapData(*m_ptrCurrentMap, nSlot == 0 || nSlot == 10, true);
    send(oRange);
}

// Unknown, missing or empty slots are ignored, so a caller need not check whether the slot was
// ever made.
void COrvidGrid::applyRangeToSlot(int nSlot, float fMin, float fMax)
{
    if (nSlot < 0 || nSlot >= int(m_vecSlots.size()) || !m_vecSlots[size_t(nSlot)])
        return;
    m_vecSlots[size_t(nSlot)]->setMin(double(fMin));
    m_vecSlots[size_t(nSlot)]->setMax(double(fMax));
}

void COrvidGrid::updatePropertyRange(float fMin, float fMax, const QString &strProperty)
{
    if (!m_ptrCurrentMap)
        return;
    if (strProperty == QLatin1String("Height")) {
        m_ptrCurrentMap->setMin(double(fMin));
        m_ptrCurrentMap->setMax(double(fMax));
        if (m_vecSlots.empty() || !m_vecSlots[0])
            return;
        // Heights come in negative: a report of -50 to -10 is kept as depths 10 to 50, for
        // getValueRange() and for slot 0. colorMapData() turns them back when the map is next
        // sent; nothing is sent here.
        m_fValueMin = -fMax;
        m_fValueMax = -fMin;
        applyRangeToSlot(0, -fMax, -fMin);
        return;
    }
    const SRangeReport *poReport = nullptr;
    for (const SRangeReport &o : kRangeReports)
        if (strProperty == QLatin1String(o.pszProperty))
            poReport = &o;
    // A property the grid has no slot for: nothing of it is shown.
    if (!poReport || poReport->nSlot >= int(m_vecSlots.size())
        || !m_vecSlots[size_t(poReport->nSlot)])
        return;
    m_ptrCurrentMap->setMin(double(fMin));
    m_ptrCurrentMap->setMax(double(fMax));
    // The slot takes the range as reported, without a change of sign, so the next terrain built
    // for it starts with these limits. The message below shows them at once, with the automatic
    // range off so that they are the ones used.
    applyRangeToSlot(poReport->nSlot, fMin, fMax);
    const ColorMap &oMap = *m_vecSlots[size_t(poReport->nSlot)];
    Quarn::SetColorMapRangeMessage oRange;
    oRange.Id = m_nTerrainId;
    oRange.ColorMap.StartColor = opaque(oMap.startColor());
    oRange.ColorMap.EndColor = opaque(oMap.stopColor());
    oRange.ColorMap.ClockWise = false;
    oRange.ColorMap.AutoRange = false;
    oRange.ColorMap.Range.Min = fMin;
    oRange.ColorMap.Range.Max = fMax;
    oRange.ColorMap.Wrap = 0;
    send(oRange);
    Quarn::UpdateLegendMessage oLegend;
    oLegend.Id = sharedState().nLegendId;
    oLegend.Settings = sharedState().oSettings;
    oLegend.Settings.Title = std::string(poReport->pszTitle);
    oLegend.Settings.UnitName = std::string(poReport->pszUnit);
    oLegend.Settings.NegateValues = false;
    send(oLegend);
}

void COrvidGrid::getValueRange(float &fMin, float &fMax) const
{
    fMin = m_fValueMin;
    fMax = m_fValueMax;
}

// Types 1, 2 and 3 mean factors 2, 5 and 10, anything else 1. Level 0 sets the factor and
// remembers it for all grids; a positive level changes the detail and repeats the remembered
// factor. After (2, 0), a call with (0, 3) sends bias 3 and still height factor 5.
void COrvidGrid::setScale(int nScaleType, int nLevel)
{
    LOG4CPLUS_DEBUG(gridLogger(), "Set scale");
    float fScale = 1.0f;
    switch (nScaleType) {
    case 1:
        fScale = 2.0f;
        break;
    case 2:
        fScale = 5.0f;
        break;
    case 3:
        fScale = 10.0f;
        break;
    default:
        break;
    }
    SSharedState &oShared = sharedState();
    Quarn::UpdateGridEngineTerrainMessage oUpdate;
    oUpdate.Id = m_nTerrainId;
    oUpdate.LodBias = float(nLevel);
    if (nLevel == 0) {
        oUpdate.HeightScale = fScale;
        oShared.fHeightScale = fScale;
    } else if (nLevel > 0) {
        oUpdate.HeightScale = oShared.fHeightScale;
    } else {
        oUpdate.HeightScale = fScale;
    }
    send(oUpdate);
}

// The terrain name is the kind followed by the statistic: "z" and "Min" give "zMin". An unchanged
// name sends nothing; a changed one is refreshed with 10, because 0 would be taken for the current
// slot and skipped.
void COrvidGrid::setTerrainKind(const QString &strKind)
{
    m_strTerrainKind = strKind;
    const QString strName = m_strTerrainKind + m_strTerrainStatistic;
    if (strName == m_strTerrainName)
        return;
    m_strTerrainName = strName;
    refreshTerrain(10);
}

void COrvidGrid::setTerrainStatistic(const QString &strStatistic)
{
    m_strTerrainStatistic = strStatistic;
    const QString strName = m_strTerrainKind + m_strTerrainStatistic;
    if (strName == m_strTerrainName)
        return;
    m_strTerrainName = strName;
    refreshTerrain(10);
}

// bGrid decides which of the two lists a row joins. Rows are appended to what is already there, so
// this is to run once per grid; the manager calls it when the survey has opened.
void COrvidGrid::buildAttributeLists()
{
    struct SRow {
        bool bGrid;
        const char *pszAggregation;
        const char *pszName;
        const char *pszUnit;
        int nScale;
        int nSize;
    };
    static const SRow kRows[] = {
        {true, "AreaAverage", "Reflect", "db", 1, 4},
        {true, "Max", "Depth Diff", "m", 100, 4},
        {true, "Sum", "CellPoints", "1", 1, 4},
        {true, "Max", "Distance plane", "m", 100, 4},
        {true, "StdDeviation", "StdDeviation.Zt", "m", 100, 4},
        {false, "Op", "Time", "ms", 1, 8},
        {false, "Op", "Depth Flag", "1", 1, 4},
        {false, "Op", "Residual", "m", 100, 4},
        {false, "Op", "Reflect", "db", 1, 4},
        {false, "Op", "Range", "ms", 1, 4},
        {false, "Op", "Beam No", "1", 1, 4},
        {false, "Op", "Angle", "degrees", 100, 4},
        {false, "Op", "Graze Angle", "degrees", 100, 4},
        {false, "Op", "Phase / Amplitude", "1", 1, 4},
        {false, "Op", "Quality factor", "1", 1, 4},
        {false, "Op", "Horizontal error", "1", 1, 4},
        {false, "Op", "Vertical Error", "1", 1, 4},
    };
    for (const SRow &o : kRows) {
        const SAttribute oAttribute{QString::fromLatin1(o.pszAggregation),
                                    QString::fromLatin1(o.pszName), QString::fromLatin1(o.pszUnit),
                                    o.nScale, o.nSize};
        (o.bGrid ? m_lstGridAttributes : m_lstPointAttributes).append(oAttribute);
    }
}

// Losing the active state also cancels a camera move still wanted; becoming active again does not
// bring it back.
void COrvidGrid::setActive(bool bActive)
{
    m_bActive = bActive;
    if (!bActive)
        m_bMoveCamera = false;
}

void COrvidGrid::setCenter(double dX, double dY)
{
    m_dCenterX = dX;
    m_dCenterY = dY;
    m_bCenterKnown = true;
}

bool COrvidGrid::getCenter(double &dX, double &dY) const
{
    dX = m_dCenterX;
    dY = m_dCenterY;
    return m_bCenterKnown;
}

// Points are stored relative to the line's origin: (10, 20, -30) with origin (500000, 5900000)
// becomes (500010, 5900020, -30). The sum is made in double and rounded to float only once.
// vecPoints has to hold three values for each counted point.
uint64_t COrvidGrid::sendTrackLine(const STrackLine &oLine)
{
    CreateLineMessage oMessage;
    oMessage.Id = objectIdAllocator().allocate();
    oMessage.Layer = std::string("Tracks");
    oMessage.MaterialData.Material.DiffuseColor = opaque(m_oTrackLineColor);
    oMessage.MaterialData.Material.LineWidth = float(m_nTrackLineWidth);
    const int nCount = oLine.pointCount();
    oMessage.LineData.Positions.reserve(size_t(nCount) * 3);
    for (int k = 0; k < nCount; ++k) {
        const size_t n = size_t(k) * 3;
        oMessage.LineData.Positions.push_back(
            float(double(oLine.vecPoints[n]) + oLine.dOriginEast));
        oMessage.LineData.Positions.push_back(
            float(double(oLine.vecPoints[n + 1]) + oLine.dOriginNorth));
        oMessage.LineData.Positions.push_back(oLine.vecPoints[n + 2]);
    }
    // The indices run through the points in order and end with -1: three points give 0, 1, 2, -1.
    for (int k = 0; k < nCount; ++k)
        oMessage.LineData.Indices.push_back(k);
    oMessage.LineData.Indices.push_back(-1);
    send(oMessage);
    return oMessage.Id;
}

// Coverage lies flat: the third value of each point is replaced by 0. The division by 3 drops an
// incomplete last point, so seven values give two points. The width is fixed and does not follow
// the track line width.
void COrvidGrid::sendCoverageLine(const STrackLine &oLine)
{
    CreateLineMessage oMessage;
    oMessage.Id = objectIdAllocator().allocate();
    oMessage.Layer = std::string("Coverage");
    oMessage.MaterialData.Material.DiffuseColor = opaque(m_oTrackLineColor);
    oMessage.MaterialData.Material.LineWidth = 2.0f;
    const size_t nCount = oLine.vecCoveragePoints.size() / 3;
    for (size_t k = 0; k < nCount; ++k) {
        oMessage.LineData.Positions.push_back(
            float(double(oLine.vecCoveragePoints[k * 3]) + oLine.dOriginEast));
        oMessage.LineData.Positions.push_back(
            float(double(oLine.vecCoveragePoints[k * 3 + 1]) + oLine.dOriginNorth));
        oMessage.LineData.Positions.push_back(0.0f);
    }
    for (size_t k = 0; k < nCount; ++k) {
        oMessage.LineData.Indices.push_back(int32_t(k));
        if (k > 0 && k % 2 == 0)
            oMessage.LineData.Indices.push_back(-1);
    }
    oMessage.LineData.Indices.push_back(-1);
    send(oMessage);
    if (m_poViewer)
        m_poViewer->addObject(oMessage.Id, {3, m_strSurveyPath, false});
    m_vecCoverageLines.push_back({1, oMessage.Id, QString::fromLatin1(oLine.szName), 0, 0});
}

void COrvidGrid::setTrackLines(const STrackLineSet &oSet)
{
    LOG4CPLUS_DEBUG(gridLogger(), "Start COrvidGrid::setTrackLines");
    for (const STrackLine &oLine : oSet.vecLines) {
        const uint64_t nId = sendTrackLine(oLine);
        const QString strKey
            = QStringLiteral("%1/%2").arg(m_strSurveyPath, QString::fromLatin1(oLine.szName));
        // A line already listed is sent again under a new id but not listed twice. That id is kept
        // in m_vecUnlistedLines, without which removeFromViewer() could not find the object.
        const bool bKnown
            = std::any_of(m_vecTrackLines.begin(), m_vecTrackLines.end(),
                          [&](const SLineEntry &o) { return o.strKey.contains(strKey); });
        if (!bKnown)
            m_vecTrackLines.push_back({0, nId, strKey, oLine.nNumber, oLine.nValue});
        else
            m_vecUnlistedLines.push_back(nId);
        if (m_poViewer)
            m_poViewer->addObject(nId, {2, m_strSurveyPath, false});
        if (!oLine.vecCoveragePoints.empty())
            sendCoverageLine(oLine);
    }
    LOG4CPLUS_DEBUG(gridLogger(), "Done COrvidGrid::setTrackLines");
}

int COrvidGrid::setTrackLineColor(const QColor &oColor)
{
    // Stored as well as sent, so that lines added later get the same colour. The track lines'
    // material message carries colour and width together, so the width is repeated from its
    // member.
    m_oTrackLineColor = oColor;
    for (const SLineEntry &o : m_vecTrackLines) {
        UpdateMaterialMessage oUpdate;
        oUpdate.Id = o.nId;
        oUpdate.Material.Material.DiffuseColor = opaque(oColor);
        oUpdate.Material.Material.LineWidth = float(m_nTrackLineWidth);
        send(oUpdate);
    }
    for (const SLineEntry &o : m_vecCoverageLines) {
        UpdateMaterialMessage oUpdate;
        oUpdate.Id = o.nId;
        oUpdate.Material.Material.DiffuseColor = opaque(oColor);
        send(oUpdate);
    }
    return int(m_vecCoverageLines.size());
}

int COrvidGrid::setTrackLineWidth(int nWidth)
{
    m_nTrackLineWidth = nWidth;
    for (const SLineEntry &o : m_vecTrackLines) {
        UpdateMaterialMessage oUpdate;
        oUpdate.Id = o.nId;
        oUpdate.Material.Material.DiffuseColor = opaque(m_oTrackLineColor);
        oUpdate.Material.Material.LineWidth = float(nWidth);
        send(oUpdate);
    }
    return int(m_vecTrackLines.size());
}

// The layer is shared by the track lines of every grid, so this shows or hides those of the other
// surveys too.
void COrvidGrid::setTracksVisible(bool bVisible)
{
    if (m_poViewer)
        bVisible ? m_poViewer->showLayer(QStringLiteral("Tracks"))
                 : m_poViewer->hideLayer(QStringLiteral("Tracks"));
}

void COrvidGrid::setCoverageVisible(bool bVisible)
{
    if (m_poViewer)
        bVisible ? m_poViewer->showLayer(QStringLiteral("Coverage"))
                 : m_poViewer->hideLayer(QStringLiteral("Coverage"));
}

// An unknown id gives an empty key and sets both numbers to 0, so the caller never goes on with
// old values.
QString COrvidGrid::getTrackLine(uint64_t nId, int &nNumber, int &nValue) const
{
    for (const SLineEntry &o : m_vecTrackLines)
        if (o.nId == nId) {
            nNumber = o.nNumber;
            nValue = o.nValue;
            return o.strKey;
        }
    nNumber = 0;
    nValue = 0;
    return QString();
}

// Returns the first listed line whose key contains the text, or 0. The key begins with the survey
// path, so a text found in the folder name matches as well, and an empty text matches the first
// line.
uint64_t COrvidGrid::findTrackLine(const QString &strText) const
{
    for (const SLineEntry &o : m_vecTrackLines)
        if (o.strKey.contains(strText))
            return o.nId;
    return 0;
}

// Changes the stored settings only; the legend on screen follows with the next legend message
// built from them.
void COrvidGrid::setLegendColor(const QColor &oColor)
{
    sharedState().oSettings.LabelBackgroundColor = orvidviewer::toColor(oColor);
}

void COrvidGrid::updateLegendColors()
{
    SSharedState &oShared = sharedState();
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (!poViewer)
        return;
    QColor oFirst;
    QColor oSecond;
    poViewer->getGridColors(oFirst, oSecond);
    Quarn::UpdateLegendMessage oUpdate;
    oUpdate.Id = oShared.nLegendId;
    // Starts from the stored settings because the message holds all of them: title, unit and sign
    // would otherwise be lost with a change of colour. A colour that is not valid leaves the
    // stored one in place.
    oUpdate.Settings = oShared.oSettings;
    if (oFirst.isValid())
        oUpdate.Settings.LabelColor = orvidviewer::toColor(oFirst);
    if (oSecond.isValid())
        oUpdate.Settings.LabelBackgroundColor = orvidviewer::toColor(oSecond);
    if (const auto ptrDispatcher = poViewer->getDispatcher())
        ptrDispatcher->send(oUpdate);
    oShared.oSettings = oUpdate.Settings;
}

void COrvidGrid::refreshLegendColors() { updateLegendColors(); }

// The legend is the process's one; it belongs to this grid only when this grid made it.
uint64_t COrvidGrid::legendId() const
{
    const SSharedState &oShared = sharedState();
    // The test for 0 keeps a grid without a terrain from matching a legend source that is still 0.
    return m_nTerrainId != 0 && oShared.nLegendSource == m_nTerrainId ? oShared.nLegendId : 0;
}

namespace {

QStringList attributeNames(const QList<COrvidGrid::SAttribute> &lstAttributes)
{
    QStringList lstNames;
    for (const COrvidGrid::SAttribute &o : lstAttributes)
        lstNames << o.strName;
    return lstNames;
}

} // namespace

// Empty until buildAttributeLists() has run, and so is the list of point properties below.
QStringList COrvidGrid::scalarPropertyNames() const { return attributeNames(m_lstGridAttributes); }

QStringList COrvidGrid::processPointPropertyNames() const
{
    return attributeNames(m_lstPointAttributes);
}

// The flag makes repeated calls harmless: removeFromViewer() and the destructor both come here,
// and a second removal could hit an id given out again. createTerrain() clears it for the next
// terrain.
void COrvidGrid::removeTerrain()
{
    if (m_bTerrainRemoved)
        return;
    if (m_bTerrainCreated)
        removeViewerObject(m_nTerrainId);
    m_bTerrainRemoved = true;
}

void COrvidGrid::removeFromViewer()
{
    removeTerrain();
    for (const SLineEntry &o : m_vecTrackLines)
        removeViewerObject(o.nId);
    for (const SLineEntry &o : m_vecCoverageLines)
        removeViewerObject(o.nId);
    for (uint64_t nId : m_vecUnlistedLines)
        removeViewerObject(nId);
    // Cleared so that a second call removes nothing: the ids have been given back and may by then
    // belong to other objects.
    m_vecTrackLines.clear();
    m_vecCoverageLines.clear();
    m_vecUnlistedLines.clear();
}
