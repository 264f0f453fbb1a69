/*
 * Checks survey terrains, their legend, track lines and image overlays by the messages they send
 * to a capture and by the overlay list kept on disk. The grid tests run through SGrid, which
 * resets the state that grids share, such as the legend's id and source, before and after each
 * use; without that, one test's legend would change the messages of the next. The manager tests
 * use SManager, or a bare COrvidDataManager where only the list file matters. Several of those let
 * the manager go out of scope and then read the file, so that the end of a run is covered as well.
 * Message types are compared in the order sent, so a change of order fails too.
 */
#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include "MessageCapture.h"
#include "Platform/DataRootPath.h"
#include "Platform/SafeSave.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidviewertest::CMessageCapture;
using Types = std::vector<std::string>;

// What open() sends for the first grid, in this order. A second grid sends only the first two,
// because the legend is shared.
const Types kTerrain
    = {"CreateGridEngineTerrainMessage", "SetColorMapRangeMessage", "CreateLegendMessage"};

// QColor keeps 16 bits a channel, a step of about 0.000015, so the tolerance of 0.0001 absorbs its
// rounding. Alpha has to be exactly 1, and the alpha of b is not looked at.
bool sameColor(const Color &a, const QColor &b)
{
    return std::abs(a.R - float(b.redF())) < 1e-4f && std::abs(a.G - float(b.greenF())) < 1e-4f
           && std::abs(a.B - float(b.blueF())) < 1e-4f && a.A == 1.0f;
}

// A grid over a capture, with no viewer object, the shared legend reset and the helm source
// answering as told.
struct SGrid {
    // The shared state and the helm source are set before the grid exists, so it never sees those
    // of an earlier test. The lambdas hold copies of the mode and token, which outlive the
    // arguments.
    SGrid(int nMode = 0, const QString &strToken = QString())
    {
        COrvidGrid::resetSharedState();
        COrvidGrid::setHelmSource({[nMode] { return nMode; }, [strToken] { return strToken; }});
        ptrGrid = std::make_unique<COrvidGrid>(oCapture.dispatcher());
    }
    // The grid goes first, while the helm source and the capture are still there for anything it
    // does at its end. Only then are the shared values cleared.
    ~SGrid()
    {
        ptrGrid.reset();
        COrvidGrid::setHelmSource({});
        COrvidGrid::resetSharedState();
    }
    CMessageCapture oCapture;
    std::unique_ptr<COrvidGrid> ptrGrid;
};

// Builds a line whose points are east, north and height offsets from a fixed origin. The number 90
// and the value 512 are there to be found again by getTrackLine().
STrackLine trackLine(const char *pszName, std::vector<float> vecPoints)
{
    STrackLine o;
    o.setName(pszName);
    o.dOriginEast = 500000.0;
    o.dOriginNorth = 6000000.0;
    o.vecPoints = std::move(vecPoints);
    // One index per point, in drawing order: six floats are two points and give 0 and 1. The
    // closing -1 seen in the sent message is not part of the line itself.
    for (int k = 0; k < o.pointCount(); ++k)
        o.vecIndices.push_back(k);
    o.nNumber = 90;
    o.nValue = 512;
    return o;
}

} // namespace

TEST(OrvidGrid, OpenCreatesTheTerrainInDepthColoursAndTheLegend)
{
    SGrid o;
    // The third argument asks for the camera to move, which moveCamera() reports back further
    // down.
    const uint64_t nId
        = o.ptrGrid->open(QStringLiteral("/data/V1/S1"), QStringLiteral("zMin"), true);
    EXPECT_NE(nId, 0u);
    EXPECT_EQ(o.oCapture.types(), kTerrain);

    const auto vecTerrain = o.oCapture.all<Quarn::CreateGridEngineTerrainMessage>();
    ASSERT_EQ(vecTerrain.size(), 1u);
    EXPECT_EQ(vecTerrain[0].Id, nId);
    // The survey path is extended by the terrain folder, while the terrain name is passed on as
    // given.
    EXPECT_EQ(vecTerrain[0].Path, "/data/V1/S1/Terrain");
    EXPECT_EQ(vecTerrain[0].Layer.value_or(""), "Grids");
    EXPECT_EQ(vecTerrain[0].TerrainName.value_or(""), "zMin");
    EXPECT_EQ(vecTerrain[0].PropertyName.value_or(""), "Height");

    // Depths are negative heights: the first map runs from the stop colour to red.
    const auto vecRange = o.oCapture.all<Quarn::SetColorMapRangeMessage>();
    ASSERT_EQ(vecRange.size(), 1u);
    EXPECT_TRUE(sameColor(vecRange[0].ColorMap.StartColor, QColor::fromHsvF(0.8, 1, 1)));
    EXPECT_TRUE(sameColor(vecRange[0].ColorMap.EndColor, QColor(Qt::red)));
    EXPECT_FALSE(vecRange[0].ColorMap.ClockWise);

    const auto vecLegend = o.oCapture.all<Quarn::CreateLegendMessage>();
    ASSERT_EQ(vecLegend.size(), 1u);
    EXPECT_EQ(vecLegend[0].SourceId, nId);
    EXPECT_EQ(vecLegend[0].Settings.Title.value_or(""), "zMin");
    EXPECT_EQ(vecLegend[0].Settings.UnitName.value_or(""), "meters");
    // The heights are negative, so the legend is asked to turn the sign: a height of -20 stands
    // for a depth of 20.
    EXPECT_TRUE(vecLegend[0].Settings.NegateValues);
    EXPECT_EQ(o.ptrGrid->getTerrainId(), nId);
    EXPECT_TRUE(o.ptrGrid->moveCamera());

    o.oCapture.clear();
    // Slot 0 is the one open() has just used, so asking for it again must send nothing.
    o.ptrGrid->createTerrain(0);
    EXPECT_TRUE(o.oCapture.types().empty()) << "the slot in use is not made again";
}

// A path is moved below the data root only when two conditions hold together: mode 1 and a token
// of one letter. The second and third cases each break one of them and keep the path as it was.
TEST(OrvidGrid, HelmStationsFindTheVesselsFoldersBelowTheirDataRoot)
{
    const QString strPath = QStringLiteral("D:/dsxdata/Vessel1/Survey7");
    // The expected path of the first case comes from the platform function itself, so the test
    // checks that it is applied and not what it yields.
    const struct {
        const char *pszCase;
        int nMode;
        const char *pszToken;
        QString strExpected;
    } aCases[] = {
        {"helm, one-letter token", 1, "E", platform::rerootToDataRoot(strPath)},
        {"helm, two-letter token", 1, "EF", strPath},
        {"vessel station", 0, "E", strPath},
    };
    for (const auto &c : aCases) {
        SGrid o(c.nMode, QString::fromLatin1(c.pszToken));
        o.ptrGrid->open(strPath, QStringLiteral("zMin"), false);
        EXPECT_EQ(o.ptrGrid->surveyPath(), c.strExpected) << c.pszCase;
        const auto vecTerrain = o.oCapture.all<Quarn::CreateGridEngineTerrainMessage>();
        ASSERT_EQ(vecTerrain.size(), 1u) << c.pszCase;
        // The message is checked besides surveyPath(), as the viewer loads from the path in the
        // message.
        EXPECT_EQ(QString::fromStdString(vecTerrain[0].Path), c.strExpected + "/Terrain")
            << c.pszCase;
    }
}

// One grid runs through all steps, so their order matters. Type 0 changes only the level and sends
// the stored height scale: 0 before one is stored, then 5 after the type 2 step. Types 1, 2 and 3
// send 2, 5 and 10, and the unlisted type 7 sends 1.
TEST(OrvidGrid, ScaleSendsTheRememberedHeightScaleForLevels)
{
    SGrid o;
    o.ptrGrid->open(QStringLiteral("/s"), QStringLiteral("zMin"), false);
    const struct {
        int nType;
        int nLevel;
        float fHeight;
        float fLod;
    } aSteps[] = {{0, 3, 0.0f, 3.0f}, // nothing remembered yet
                  {2, 0, 5.0f, 0.0f}, // remembered
                  {0, 4, 5.0f, 4.0f}, // a level keeps the remembered scale
                  {3, -1, 10.0f, -1.0f}, {1, 0, 2.0f, 0.0f}, {7, 0, 1.0f, 0.0f}};
    for (const auto &s : aSteps) {
        // Cleared in each step, so that exactly one update message has to come from this call.
        o.oCapture.clear();
        o.ptrGrid->setScale(s.nType, s.nLevel);
        const auto vec = o.oCapture.all<Quarn::UpdateGridEngineTerrainMessage>();
        ASSERT_EQ(vec.size(), 1u);
        EXPECT_EQ(vec[0].Id, o.ptrGrid->getTerrainId());
        EXPECT_FLOAT_EQ(vec[0].HeightScale, s.fHeight) << s.nType << "," << s.nLevel;
        EXPECT_FLOAT_EQ(vec[0].LodBias, s.fLod) << s.nType << "," << s.nLevel;
    }
}

// The statistic replaces the part of the name after the leading "z", so "zMin" becomes "zMedian".
// The terrain is then destroyed and made again under the new name.
TEST(OrvidGrid, MedianRecreatesTheTerrainAndRetitlesTheLegend)
{
    SGrid o;
    o.ptrGrid->open(QStringLiteral("/s"), QStringLiteral("zMin"), false);
    // Taken before the change, because the first destroy message is checked against the old
    // terrain's id.
    const uint64_t nFirst = o.ptrGrid->getTerrainId();
    o.oCapture.clear();
    o.ptrGrid->setTerrainStatistic(QStringLiteral("Median"));
    EXPECT_EQ(o.ptrGrid->terrainName(), "zMedian");
    // The first destroy is for the terrain and the second for the legend. The legend is bound to
    // its terrain's id, so it has to be made again once the new terrain exists, and the update
    // then sets its texts.
    EXPECT_EQ(o.oCapture.types(), (Types{"DestroyObjectMessage", "CreateGridEngineTerrainMessage",
                                         "SetColorMapRangeMessage", "DestroyObjectMessage",
                                         "CreateLegendMessage", "UpdateLegendMessage"}));
    const auto vecTerrain = o.oCapture.all<Quarn::CreateGridEngineTerrainMessage>();
    ASSERT_EQ(vecTerrain.size(), 1u);
    EXPECT_EQ(vecTerrain[0].TerrainName.value_or(""), "zMedian");
    EXPECT_EQ(o.oCapture.all<DestroyObjectMessage>().at(0).Id, nFirst);
    const auto vecUpdate = o.oCapture.all<Quarn::UpdateLegendMessage>();
    EXPECT_EQ(vecUpdate.at(0).Settings.Title.value_or(""), "zMedian");
    EXPECT_EQ(vecUpdate.at(0).Settings.UnitName.value_or(""), "meters");

    o.oCapture.clear();
    // The kind is already "z" and the statistic stays Median, so the name comes out as "zMedian"
    // again.
    o.ptrGrid->setTerrainKind(QStringLiteral("z"));
    EXPECT_TRUE(o.oCapture.types().empty()) << "same name, nothing made again";
}

// A reported range is stored in the slot of the property it names. A name without a slot is
// dropped, with no message and no new slot.
TEST(OrvidGrid, RangeReportsFillTheirSlotsAndIgnoreWhatHasNone)
{
    SGrid o;
    o.ptrGrid->open(QStringLiteral("/s"), QStringLiteral("zMin"), false);
    o.oCapture.clear();
    // Heights are stored as depths: the signs turn and the ends swap, so -120 to -20 becomes 20 to
    // 120. Nothing is sent for this report.
    o.ptrGrid->updatePropertyRange(-120.0f, -20.0f, QStringLiteral("Height"));
    EXPECT_TRUE(o.oCapture.types().empty());
    float fMin = 0;
    float fMax = 0;
    o.ptrGrid->getValueRange(fMin, fMax);
    EXPECT_FLOAT_EQ(fMin, 20.0f);
    EXPECT_FLOAT_EQ(fMax, 120.0f);

    // Unlike Height, reflection keeps its sign, so the range minimum sent is still -40. The legend
    // takes the title and unit of this property.
    o.ptrGrid->updatePropertyRange(-40.0f, -2.0f, QStringLiteral("reflection"));
    EXPECT_EQ(o.oCapture.types(), (Types{"SetColorMapRangeMessage", "UpdateLegendMessage"}));
    const auto vecLegend = o.oCapture.all<Quarn::UpdateLegendMessage>();
    EXPECT_EQ(vecLegend.at(0).Settings.Title.value_or(""), "Backscatter");
    EXPECT_EQ(vecLegend.at(0).Settings.UnitName.value_or(""), "dB");
    EXPECT_FLOAT_EQ(o.oCapture.all<Quarn::SetColorMapRangeMessage>().at(0).ColorMap.Range.Min,
                    -40.0f);

    // Slot 5 does not exist until the pane asks for it, and "quality" has no slot at all.
    o.oCapture.clear();
    o.ptrGrid->updatePropertyRange(0.0f, 1.0f, QStringLiteral("standardDeviation"));
    o.ptrGrid->updatePropertyRange(0.0f, 1.0f, QStringLiteral("quality"));
    EXPECT_TRUE(o.oCapture.types().empty());
}

// Targets 0 and 1 give the same result: the terrain is made again and shows the property of the
// chosen slot. Targets 2 and 7 send nothing and leave Height in place.
TEST(OrvidGrid, ColourTargetsZeroOneTwoAndAnUnknownOne)
{
    const struct {
        int nTarget;
        Types types;
    } aCases[] = {
        {0,
         {"SetColorMapRangeMessage", "DestroyObjectMessage", "CreateGridEngineTerrainMessage",
          "SetColorMapRangeMessage"}},
        {1,
         {"SetColorMapRangeMessage", "DestroyObjectMessage", "CreateGridEngineTerrainMessage",
          "SetColorMapRangeMessage"}},
        {2, {}},
        {7, {}},
    };
    for (const auto &c : aCases) {
        SGrid o;
        o.ptrGrid->open(QStringLiteral("/s"), QStringLiteral("zMin"), false);
        // The pointer belongs to the grid and is handed back to it in setColorMap() below.
        ColorMap *poMap = o.ptrGrid->getColorMap(0, 1, 1);
        ASSERT_NE(poMap, nullptr);
        // The same slot asked for with a first argument of 1 has no map, so callers have to expect
        // null.
        EXPECT_EQ(o.ptrGrid->getColorMap(1, 1, 1), nullptr);
        o.oCapture.clear();
        o.ptrGrid->setColorMap(poMap, 1, c.nTarget, 1);
        // The legend of slot 2 belongs to this terrain and is made again after it.
        Types types = c.types;
        // Added only where a terrain is made again; for targets 2 and 7 the expected list has to
        // stay empty.
        if (!types.empty())
            types.insert(types.end(), {"DestroyObjectMessage", "CreateLegendMessage"});
        EXPECT_EQ(o.oCapture.types(), types) << c.nTarget;
        if (c.nTarget == 0 || c.nTarget == 1)
            EXPECT_EQ(o.ptrGrid->propertyName(), "maxDepthDiff") << c.nTarget;
        else
            EXPECT_EQ(o.ptrGrid->propertyName(), "Height") << c.nTarget;
    }
}

// Asking for a high slot makes the list longer and can leave entries without a map. Making a
// terrain from such an entry must still send usable colours.
TEST(OrvidGrid, SlotsGrownEmptyFallBackToTheCurrentMap)
{
    SGrid o;
    o.ptrGrid->open(QStringLiteral("/s"), QStringLiteral("zMin"), false);
    // Slot 9 exists only as an empty entry once slot 10's neighbour was asked for.
    ASSERT_NE(o.ptrGrid->getColorMap(0, 0, 8), nullptr);
    o.oCapture.clear();
    o.ptrGrid->createTerrain(9);
    const auto vecRange = o.oCapture.all<Quarn::SetColorMapRangeMessage>();
    ASSERT_EQ(vecRange.size(), 1u);
    // These are the colours that open() sends for depths, so the empty entry has taken over the
    // current map.
    EXPECT_TRUE(sameColor(vecRange[0].ColorMap.StartColor, QColor::fromHsvF(0.8, 1, 1)));
    EXPECT_TRUE(sameColor(vecRange[0].ColorMap.EndColor, QColor(Qt::red)));
}

// Both grids share one legend. The second finds it already made, sends only its terrain and colour
// range, and must not change the legend's id or source, since the legend would then describe the
// wrong terrain.
TEST(OrvidGrid, TheLegendFollowsOnlyTheTerrainThatMadeIt)
{
    SGrid o;
    o.ptrGrid->open(QStringLiteral("/a"), QStringLiteral("zMin"), false);
    const uint64_t nLegend = COrvidGrid::sharedState().nLegendId;
    // Declared after o, so it is destroyed before the capture it sends to and before the shared
    // state is reset.
    COrvidGrid oSecond(o.oCapture.dispatcher());
    o.oCapture.clear();
    oSecond.open(QStringLiteral("/b"), QStringLiteral("zMin"), false);
    EXPECT_EQ(o.oCapture.types(),
              (Types{"CreateGridEngineTerrainMessage", "SetColorMapRangeMessage"}));
    EXPECT_EQ(COrvidGrid::sharedState().nLegendId, nLegend);
    EXPECT_EQ(COrvidGrid::sharedState().nLegendSource, o.ptrGrid->getTerrainId());
}

// Lines are kept by name, but each call draws a new object. The grid therefore has to remember
// both object ids under one entry, or the first drawing would stay in the viewer after the grid is
// gone.
TEST(OrvidGrid, TheSameTrackTwiceIsDrawnTwiceWithOneEntryAndBothGoWithTheGrid)
{
    SGrid o;
    o.ptrGrid->open(QStringLiteral("/s"), QStringLiteral("zMin"), false);
    STrackLineSet oSet;
    oSet.vecLines.push_back(trackLine("line1", {0, 0, 0, 0, 100, 0}));
    o.oCapture.clear();
    o.ptrGrid->setTrackLines(oSet);
    o.ptrGrid->setTrackLines(oSet);
    const auto vecLines = o.oCapture.all<CreateLineMessage>();
    ASSERT_EQ(vecLines.size(), 2u);
    EXPECT_EQ(vecLines[0].Layer.value_or(""), "Tracks");
    // The origin is added to each point: north 6000000 + 100 gives 6000100, which a float still
    // holds exactly.
    EXPECT_EQ(vecLines[0].LineData.Positions,
              (std::vector<float>{500000.0f, 6000000.0f, 0, 500000.0f, 6000100.0f, 0}));
    // The -1 added after the last index ends the line.
    EXPECT_EQ(vecLines[0].LineData.Indices, (std::vector<int32_t>{0, 1, -1}));
    ASSERT_EQ(o.ptrGrid->trackLines().size(), 1u);

    int nNumber = -1;
    int nValue = -1;
    // The answer is the survey path, a slash and the line's name, and the two references receive
    // the number and value.
    EXPECT_EQ(o.ptrGrid->getTrackLine(vecLines[0].Id, nNumber, nValue), "/s/line1");
    EXPECT_EQ(nNumber, 90);
    EXPECT_EQ(nValue, 512);
    // An unknown id gives an empty name and sets both outputs to 0, so values from an earlier call
    // cannot be taken for this one.
    EXPECT_EQ(o.ptrGrid->getTrackLine(99999, nNumber, nValue), "");
    EXPECT_EQ(nNumber, 0);
    EXPECT_EQ(nValue, 0);
    // Two objects carry this name; the search gives the one drawn first.
    EXPECT_EQ(o.ptrGrid->findTrackLine(QStringLiteral("line1")), vecLines[0].Id);

    o.oCapture.clear();
    o.ptrGrid->removeFromViewer();
    std::vector<uint64_t> vecDestroyed;
    for (const auto &m : o.oCapture.all<DestroyObjectMessage>())
        vecDestroyed.push_back(m.Id);
    // The terrain goes first, then the lines in the order they were drawn. getTerrainId() still
    // gives the old id after the removal.
    EXPECT_EQ(vecDestroyed,
              (std::vector<uint64_t>{o.ptrGrid->getTerrainId(), vecLines[0].Id, vecLines[1].Id}));
}

// A name longer than the field is cut, not refused: kNameSize - 1 characters stay and the last
// place holds the closing zero.
TEST(OrvidGrid, TrackNamesAreCutToTheField)
{
    STrackLine o;
    o.setName(QByteArray(600, 'n'));
    EXPECT_EQ(std::strlen(o.szName), size_t(STrackLine::kNameSize - 1));
}

// -- The data manager ------------------------------------------------------------------

namespace {

// A manager that sends to the capture, has no viewer object and keeps its overlay list in a
// temporary folder, so the user's own list is not touched. Its log lines are gathered in lstLog.
struct SManager {
    SManager()
    {
        COrvidGrid::resetSharedState();
        oManager.setDispatcherSource([this] { return oCapture.dispatcher(); });
        oManager.setViewerSource([] { return nullptr; });
        oManager.setLastTiffsPath(oDir.filePath(QStringLiteral("lastTiffs.txt")));
        QObject::connect(&oManager, &COrvidDataManager::msgToFile,
                         [this](const QString &s) { lstLog << s; });
    }
    CMessageCapture oCapture;
    QTemporaryDir oDir;
    COrvidDataManager oManager;
    QStringList lstLog;
};

} // namespace

// Follows two surveys through opening, activating and closing. The survey opened last is the
// active one, and opening a path a second time adds only a log line.
TEST(OrvidDataManager, OpeningActivatingAndClosing)
{
    SManager o;
    o.oManager.openSurvey(QStringLiteral("/A"));
    COrvidGrid *poA = o.oManager.getSurvey(QStringLiteral("/A"));
    ASSERT_NE(poA, nullptr);
    EXPECT_TRUE(poA->moveCamera()) << "the short form moves the camera";
    o.oManager.openSurvey(QStringLiteral("/B"), false, true, true, QStringLiteral("zT"));
    COrvidGrid *poB = o.oManager.getActiveSurvey();
    ASSERT_NE(poB, nullptr);
    EXPECT_EQ(poB->surveyPath(), "/B");
    EXPECT_EQ(poB->terrainName(), "zT");
    EXPECT_TRUE(poB->isRealTime());
    EXPECT_EQ(o.oManager.realTimeSurveyPath(), "/B");
    EXPECT_EQ(o.oManager.getSurveys(), (QStringList{"/A", "/B"}));
    // A survey can also be found by its terrain's object id; an id that no survey has gives null.
    EXPECT_EQ(o.oManager.getSurvey(int(poA->getTerrainId())), poA);
    EXPECT_EQ(o.oManager.getSurvey(424242), nullptr);
    EXPECT_EQ(o.oManager.getActiveSurveyObjectId(), poB->getTerrainId());

    o.oManager.openSurvey(QStringLiteral("/A"));
    EXPECT_TRUE(o.lstLog.last().contains("was already loaded, ignoring"));

    o.oManager.setActiveSurvey(QStringLiteral("/A"));
    EXPECT_TRUE(poA->isActive());
    EXPECT_FALSE(poB->isActive());
    // An unknown path takes the active mark from /A, but the stored id stays "/A". Being marked
    // active and being named by activeSurveyId() are thus two separate things.
    o.oManager.setActiveSurvey(QStringLiteral("/C"));
    EXPECT_FALSE(poA->isActive());
    EXPECT_EQ(o.oManager.activeSurveyId(), "/A");

    // The count shows that the message about /A is a new line and not one from before the close.
    const int nLogged = o.lstLog.size();
    o.oManager.closeSurvey(QStringLiteral("/A"));
    // The stored id still names the closed survey, so the lookup fails, logs that and returns
    // null.
    EXPECT_EQ(o.oManager.getActiveSurvey(), nullptr);
    EXPECT_TRUE(o.lstLog.last().contains("Survey /A NOT found, returning NULL"));
    EXPECT_GT(o.lstLog.size(), nLogged);
    o.oManager.closeAllSurveys();
    EXPECT_TRUE(o.oManager.getSurveys().isEmpty());
}

// A completion applies to the survey opened last. Success fills its attribute lists and is
// signalled; failure is signalled too, but takes the survey out and clears the active id.
TEST(OrvidDataManager, Completions)
{
    SManager o;
    QSignalSpy oSpy(&o.oManager, &COrvidDataManager::openSurveyCompletedSig);
    o.oManager.openSurvey(QStringLiteral("/A"), false);
    o.oManager.openSurveyCompleted(true, true);
    ASSERT_EQ(oSpy.size(), 1);
    EXPECT_EQ(oSpy.at(0).at(1).toBool(), true);
    EXPECT_EQ(o.oManager.getSurvey(QStringLiteral("/A"))->gridAttributes().size(), 5);
    EXPECT_EQ(o.oManager.getSurvey(QStringLiteral("/A"))->pointAttributes().size(), 12);

    o.oManager.openSurvey(QStringLiteral("/B"), false);
    o.oManager.openSurveyCompleted(false, false);
    ASSERT_EQ(oSpy.size(), 2);
    EXPECT_EQ(oSpy.at(1).at(0).toBool(), false);
    // Only the failed /B is gone; /A, completed before it, stays, yet does not become active in
    // its place.
    EXPECT_EQ(o.oManager.getSurveys(), QStringList{"/A"});
    EXPECT_TRUE(o.oManager.activeSurveyId().isEmpty());

    // A success for a survey no longer held says nothing.
    o.oManager.openSurveyCompleted(true, false);
    EXPECT_EQ(oSpy.size(), 2);
}

// The survey was opened with a camera move, but no extent has been reported when it completes. The
// completion must still be signalled, and the move is left out with a log line.
TEST(OrvidDataManager, ACompletionThatShouldMoveTheCameraWithoutAnExtentOnlyLogs)
{
    SManager o;
    QSignalSpy oSpy(&o.oManager, &COrvidDataManager::openSurveyCompletedSig);
    o.oManager.openSurvey(QStringLiteral("/A"), true);
    EXPECT_NO_THROW(o.oManager.openSurveyCompleted(true, false));
    EXPECT_EQ(oSpy.size(), 1);
    EXPECT_TRUE(o.lstLog.last().contains("has no extent yet"));
}

TEST(OrvidDataManager, UnloadingTheMiddleOverlayKeepsTheOthersInOrder)
{
    SManager o;
    // Image n gets the ids n * 10 and n * 10 + 1, so the middle one has 20 and 21.
    for (int n = 1; n <= 3; ++n)
        o.oManager.addTiff(
            {uint64_t(n * 10), uint64_t(n * 10 + 1), QStringLiteral("/maps/%1.tif").arg(n), 0, 0});
    // The image is named by its second id, 21, and receives two more object ids.
    o.oManager.setTiffObjectIds(21, 200, 201);
    o.oCapture.clear();
    o.oManager.unloadTiff(QStringLiteral("/maps/2.tif"));
    std::vector<uint64_t> vecDestroyed;
    for (const auto &m : o.oCapture.all<DestroyObjectMessage>())
        vecDestroyed.push_back(m.Id);
    // All four objects of the image go: the second id before the first, then the two set later. No
    // id of the other images may appear here.
    EXPECT_EQ(vecDestroyed, (std::vector<uint64_t>{21, 20, 200, 201}));
    QFile oFile(o.oManager.lastTiffsPath());
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    // Unloading writes the list again at once, without waiting for the manager's end.
    EXPECT_EQ(oFile.readAll(), QByteArray("/maps/1.tif\n/maps/3.tif\n"));
}

namespace {

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray fileBytes(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

// True only if every byte was taken. The file is closed on return, so a manager made afterwards
// reads the full content.
bool writeBytes(const QString &strPath, const QByteArray &ba)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly) && oFile.write(ba) == ba.size();
}

} // namespace

// The last run's list outlives a run that changes the overlays before restoring them: an
// image added, or one unloaded, before the restore leaves the restorable ones listed.
TEST(OrvidDataManager, ChangesBeforeTheRestoreKeepTheLastRunsList)
{
    QTemporaryDir oDir;
    const QString strList = oDir.filePath(QStringLiteral("lastTiffs.txt"));
    ASSERT_TRUE(writeBytes(strList, "/maps/a.tif\n/maps/b.tif\n"));
    {
        COrvidDataManager oManager;
        oManager.setViewerSource([] { return nullptr; });
        oManager.setLastTiffsPath(strList);
        oManager.addTiff({10, 11, QStringLiteral("/maps/c.tif"), 0, 0});
        oManager.addTiff({20, 21, QStringLiteral("/maps/d.tif"), 0, 0});
        // Nothing has asked for the restore yet, so a and b are still waiting and keep their
        // places at the front. c follows them, and d leaves no trace.
        oManager.unloadTiff(QStringLiteral("/maps/d.tif"));
        EXPECT_EQ(fileBytes(strList), QByteArray("/maps/a.tif\n/maps/b.tif\n/maps/c.tif\n"));
    }
    // Read again after the manager's end, which must not shorten the list to the images it has
    // shown.
    EXPECT_EQ(fileBytes(strList), QByteArray("/maps/a.tif\n/maps/b.tif\n/maps/c.tif\n"));
}

// An image whose drive is not mounted at the restore stays listed, in its place, and is
// restored by the first start that finds it.
TEST(OrvidDataManager, AnImageMissingAtTheRestoreStaysListedUntilItIsThere)
{
    QTemporaryDir oDir;
    const QString strList = oDir.filePath(QStringLiteral("lastTiffs.txt"));
    const QString strA = oDir.filePath(QStringLiteral("a.tif"));
    const QString strLate = oDir.filePath(QStringLiteral("late/b.tif"));
    const QString strC = oDir.filePath(QStringLiteral("c.tif"));
    ASSERT_TRUE(writeBytes(strA, "a"));
    // The spaces around the first path and the empty last line test the reading: paths are trimmed
    // and empty lines skipped. The folder of the second path does not exist yet.
    ASSERT_TRUE(writeBytes(strList, (" " + strA + " \n" + strLate + "\n\n").toLocal8Bit()));
    {
        COrvidDataManager oManager;
        oManager.setViewerSource([] { return nullptr; });
        oManager.setLastTiffsPath(strList);
        // Only images that exist are handed out; the missing one is held back and stays in the
        // list.
        EXPECT_EQ(oManager.takeTiffsToRestore(), QStringList{strA});
        EXPECT_EQ(oManager.takeTiffsToRestore(), QStringList()) << "restored once";
        oManager.addTiff({10, 11, strA, 0, 0});
        oManager.addTiff({20, 21, strC, 0, 0});
    }
    // The late image keeps its place between the other two, although it was never loaded in this
    // run.
    EXPECT_EQ(fileBytes(strList),
              (QStringList{strA, strLate, strC}.join('\n') + '\n').toLocal8Bit());

    ASSERT_TRUE(QDir(oDir.path()).mkdir(QStringLiteral("late")));
    ASSERT_TRUE(writeBytes(strLate, "b"));
    ASSERT_TRUE(writeBytes(strC, "c"));
    // A second manager on the same file plays the next start. All three images exist by now, so
    // all are handed out in list order.
    COrvidDataManager oManager;
    oManager.setViewerSource([] { return nullptr; });
    oManager.setLastTiffsPath(strList);
    EXPECT_EQ(oManager.takeTiffsToRestore(), (QStringList{strA, strLate, strC}));
}

// An image of the last run's list that the operator loads before the restore runs is shown
// once: the restore leaves it out (it loaded it a second time), and it stays listed.
TEST(OrvidDataManager, AnImageLoadedBeforeTheRestoreIsNotRestoredAgain)
{
    QTemporaryDir oDir;
    const QString strList = oDir.filePath(QStringLiteral("lastTiffs.txt"));
    const QString strA = oDir.filePath(QStringLiteral("a.tif"));
    const QString strB = oDir.filePath(QStringLiteral("b.tif"));
    ASSERT_TRUE(writeBytes(strA, "a"));
    ASSERT_TRUE(writeBytes(strB, "b"));
    ASSERT_TRUE(writeBytes(strList, (strA + '\n' + strB + '\n').toLocal8Bit()));
    COrvidDataManager oManager;
    oManager.setViewerSource([] { return nullptr; });
    oManager.setLastTiffsPath(strList);
    // b is both on the old list and loaded by hand, so the restore below has to hand out a alone.
    oManager.addTiff({10, 11, strB, 0, 0});
    EXPECT_EQ(oManager.takeTiffsToRestore(), QStringList{strA});
    oManager.addTiff({20, 21, strA, 0, 0});
    EXPECT_EQ(oManager.takeTiffsToRestore(), QStringList());
    QStringList lstShown;
    oManager.getTiffPaths(lstShown);
    // Shown images are in the order they were loaded, b before a, while the file checked next
    // keeps the order of the old list.
    EXPECT_EQ(lstShown, (QStringList{strB, strA}));
    EXPECT_EQ(fileBytes(strList), (strA + '\n' + strB + '\n').toLocal8Bit());
}

// The list of overlays on a full disk, when an image is imported and when one is added and the
// run ends: the new list whole, or the old one kept and the failure told. The end of the run
// writes nothing: a save there could tell no one.
TEST(OrvidDataManager, TheListOfOverlaysOnAFullDiskKeepsTheOldFileAndTellsTheFailure)
{
    vdsxtest::CSmallDisk oDisk;
    // Without the small disk the full-disk case cannot be made, so the test is skipped with the
    // reason and does not fail.
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strList = oDisk.path() + QStringLiteral("/lastTiffs.txt");
    // Long names, so that the list takes two pages: under the size written unbuffered.
    const auto image = [](bool bNew, int n) {
        // One path has 6 + 3000 + 6 = 3012 characters; two of them with their line ends make 6026,
        // more than one page of 4096.
        return QStringLiteral("/maps/%1/%2.tif")
            .arg(QString(3000, QLatin1Char(bNew ? 'n' : 'o')))
            .arg(n);
    };
    // Looks only for the new name, because the old one may rightly stand beside it in the new
    // list.
    const auto isNew
        = [&](const QByteArray &oBytes) { return oBytes.contains(image(true, 1).toLocal8Bit()); };
    // True while the list is not among the files CSafeSave holds as unsaved, so a result of false
    // is how the failure gets told.
    const auto told = [&] { return !CSafeSave::unsavedFiles().contains(strList); };
    vdsxtest::expectWholeOrOldOnFullDisk(oDisk,
                                         {{"image imported", strList,
                                           [&](bool bNew) {
                                               COrvidDataManager oManager;
                                               oManager.setViewerSource([] { return nullptr; });
                                               oManager.setLastTiffsPath(strList);
                                               // Writes the list directly for an imported image,
                                               // without adding an overlay to the manager first.
                                               oManager.writeLastTiffs(image(bNew, 1));
                                               return told();
                                           },
                                           isNew},
                                          {"image added, the run ends", strList,
                                           [&](bool bNew) {
                                               {
                                                   COrvidDataManager oManager;
                                                   oManager.setViewerSource([] { return nullptr; });
                                                   oManager.setLastTiffsPath(strList);
                                                   // The inner block ends the manager before told() is
                                                   // asked, so the answer covers the save made by
                                                   // addTiff() and the end of the run together.
                                                   oManager.addTiff({10, 11, image(bNew, 1), 0, 0});
                                               }
                                               return told();
                                           },
                                           isNew}});
}
