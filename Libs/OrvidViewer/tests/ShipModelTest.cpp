#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ShipModel.h"

#include "MessageCapture.h"
#include "RtdDgmBuilder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidviewertest::CMessageCapture;
using Types = std::vector<std::string>;

const Types kMove = {"PositionUpdateMessage", "PositionUpdateMessage", "RotationUpdateMessage"};
// A slot is made hidden: its cube and its symbol show with its first fix.
const Types kNewSlot
    = {"CreateCubeMessage",       "UpdateVisibilityMessage", "CreateMeshMessage",
       "UpdateVisibilityMessage", "CreateLineMessage",       "UpdatePositionHistoryMessage",
       "UpdatePropertiesMessage"};
const Types kFirstFix
    = {"PositionUpdateMessage",   "PositionUpdateMessage",   "UpdatePositionHistoryMessage",
       "UpdateVisibilityMessage", "UpdateVisibilityMessage", "RotationUpdateMessage"};

CShipModel::SBoatView boatView()
{
    CShipModel::SBoatView o;
    o.fMarkerBody = 2.0f;
    o.fMarkerSpear = 4.0f;
    return o;
}

// A ship model writing into a capture, with fixed boat-view figures and no survey.
struct SModel {
    SModel() : oModel(oCapture.dispatcher())
    {
        oModel.setBoatViewSource(boatView);
        oModel.setActiveSurveySource([this] { return nActiveSurvey; });
    }
    CMessageCapture oCapture;
    CShipModel oModel;
    uint64_t nActiveSurvey = 0;
};

Types operator+(Types a, const Types &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QByteArray fix(uint32_t nTimeMs, double dNorth)
{
    rtdtest::SPosition o;
    o.h.nType = 0x51;
    o.h.nDate = 20240315;
    o.h.nTime = nTimeMs;
    o.nLatitude = int32_t(std::lround((60.0 + dNorth / 111412.0) * 20000000.0));
    o.nLongitude = int32_t(std::lround(5.0 * 10000000.0));
    const rtdtest::Bytes b = rtdtest::buildPosition(o);
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

// The trail a viewer draws behind an object, as the viewer stand-in keeps it: the positions
// of the object's last history message, then every position it was moved to after that.
std::vector<std::pair<double, double>> trailOf(const CMessageCapture &oCapture, uint64_t nId)
{
    const auto vecMoves = oCapture.all<PositionUpdateMessage>();
    const auto vecHistories = oCapture.all<UpdatePositionHistoryMessage>();
    size_t nMove = 0, nHistory = 0;
    std::vector<std::pair<double, double>> vecTrail;
    for (const std::string &strType : oCapture.types()) {
        if (strType == "PositionUpdateMessage") {
            const PositionUpdateMessage &oMove = vecMoves.at(nMove++);
            for (size_t i = 0; i < oMove.ObjectIds.size() && i < oMove.Positions.size(); ++i)
                if (oMove.ObjectIds[i] == nId)
                    vecTrail.emplace_back(oMove.Positions[i].X, oMove.Positions[i].Y);
        } else if (strType == "UpdatePositionHistoryMessage") {
            const UpdatePositionHistoryMessage &oHistory = vecHistories.at(nHistory++);
            if (oHistory.Id != nId)
                continue;
            vecTrail.clear();
            for (const PositionData &oAt : oHistory.Positions)
                vecTrail.emplace_back(oAt.X, oAt.Y);
        }
    }
    return vecTrail;
}

// Whether the object was last made visible (true) or hidden.
bool shown(const CMessageCapture &oCapture, uint64_t nId)
{
    bool bShown = true;
    for (const auto &oShow : oCapture.all<UpdateVisibilityMessage>())
        if (oShow.Id == nId)
            bShown = oShow.Visible;
    return bShown;
}

} // namespace

// The start-up placement at the map's origin is no fix: the own vessel is made there hidden,
// nothing moves it, and no camera goes there. Its first fix moves it, begins its trail, shows
// it and sets the camera; the trail holds only fixes.
TEST(ShipModel, OwnVesselIsMadeHiddenAndItsFirstFixBeginsTheTrail)
{
    SModel o;
    o.oModel.updatePosition(100000, 200000, 9000, QStringLiteral("#INIT#"));
    EXPECT_EQ(o.oCapture.types(), kNewSlot);
    EXPECT_TRUE(o.oModel.m_bInitialised);
    EXPECT_FALSE(shown(o.oCapture, 40000));
    EXPECT_FALSE(shown(o.oCapture, 40001));
    EXPECT_TRUE(trailOf(o.oCapture, 40001).empty());
    EXPECT_TRUE(o.oCapture.all<SetCameraDataMessage>().empty());

    const auto vecCubes = o.oCapture.all<CreateCubeMessage>();
    ASSERT_EQ(vecCubes.size(), 1u);
    EXPECT_EQ(vecCubes[0].Id, 40001u);
    EXPECT_EQ(vecCubes[0].Layer.value_or(""), "Vessel");
    EXPECT_FLOAT_EQ(vecCubes[0].Size, 0.1f);
    EXPECT_DOUBLE_EQ(vecCubes[0].PositionData.X, 1000.0);
    EXPECT_DOUBLE_EQ(vecCubes[0].PositionData.Y, 2000.0);

    const auto vecMarker = o.oCapture.all<CreateMeshMessage>();
    ASSERT_EQ(vecMarker.size(), 1u);
    EXPECT_EQ(vecMarker[0].Id, 40000u);
    EXPECT_EQ(vecMarker[0].MeshData.Positions,
              (std::vector<float>{0, 0, 0, -1.5f, -2, 0, 1.5f, -2, 0}));
    EXPECT_EQ(vecMarker[0].MeshData.Indices, (std::vector<int32_t>{0, 1, 2, -1}));
    EXPECT_EQ(vecMarker[0].MaterialData.Material.DiffuseColor.R, 0.0f); // cyan
    EXPECT_EQ(vecMarker[0].MaterialData.Material.DiffuseColor.G, 1.0f);
    const auto vecSpear = o.oCapture.all<CreateLineMessage>();
    ASSERT_EQ(vecSpear.size(), 1u);
    EXPECT_EQ(vecSpear[0].Id, 40003u);
    EXPECT_EQ(vecSpear[0].ParentId.value_or(0), 40000u);
    EXPECT_EQ(vecSpear[0].LineData.Positions, (std::vector<float>{0, 0, 0, 0, 4, 0}));

    const auto vecProperties = o.oCapture.all<UpdatePropertiesMessage>();
    ASSERT_EQ(vecProperties.size(), 1u);
    EXPECT_EQ(vecProperties[0].Properties.at("PositionHistoryColor"),
              "0.752941,0.752941,0.752941,0.8");
    EXPECT_EQ(vecProperties[0].Properties.at("PositionHistoryLimit"), "1000");
    EXPECT_EQ(vecProperties[0].Properties.size(), 7u);

    // Rebuilt before any fix (the map zoomed), the symbol stays hidden.
    o.oModel.rebuild(0, false, 0, 0);
    o.oModel.rebuild(0, true, 0, 0);
    EXPECT_FALSE(shown(o.oCapture, 40000));

    // The first real source takes over slot 0 and places it.
    const size_t nMessagesBefore = o.oCapture.types().size();
    o.oModel.updatePosition(100500, 200500, 9000, QStringLiteral("GPS:1"));
    const Types vecTypes = o.oCapture.types();
    EXPECT_EQ(Types(vecTypes.begin() + long(nMessagesBefore), vecTypes.end()),
              kFirstFix + Types{"SetCameraDataMessage"});
    EXPECT_TRUE(shown(o.oCapture, 40000));
    EXPECT_TRUE(shown(o.oCapture, 40001));
    using Trail = std::vector<std::pair<double, double>>;
    EXPECT_EQ(trailOf(o.oCapture, 40001), (Trail{{1005.0, 2005.0}}));

    const auto vecTurns = o.oCapture.all<RotationUpdateMessage>();
    ASSERT_EQ(vecTurns.size(), 1u);
    EXPECT_EQ(vecTurns[0].ObjectIds, std::vector<uint64_t>{40000});
    EXPECT_NEAR(vecTurns[0].Rotations[0].Z, -std::sin(M_PI / 4), 1e-6);
    EXPECT_NEAR(vecTurns[0].Rotations[0].W, std::cos(M_PI / 4), 1e-6);

    const auto vecCamera = o.oCapture.all<SetCameraDataMessage>();
    ASSERT_EQ(vecCamera.size(), 1u);
    EXPECT_DOUBLE_EQ(vecCamera[0].CameraData.CameraPosition->Z, 100.0);
    EXPECT_DOUBLE_EQ(vecCamera[0].CameraData.TargetPosition->X, 1005.0);
    EXPECT_DOUBLE_EQ(vecCamera[0].CameraData.TargetPosition->Y, 2005.0);
    EXPECT_FALSE(vecCamera[0].CameraData.Orientation.has_value());

    // Later fixes only move it, and the trail grows by each.
    o.oModel.updatePosition(100600, 200700, 0, QStringLiteral("GPS:1"));
    EXPECT_EQ(trailOf(o.oCapture, 40001), (Trail{{1005.0, 2005.0}, {1006.0, 2007.0}}));
    o.oCapture.clear();
    o.oModel.updatePosition(100700, 200800, 0, QStringLiteral("GPS:1"));
    EXPECT_EQ(o.oCapture.types(), kMove);
    int nX = 0, nY = 0;
    o.oModel.getPosition(nX, nY);
    EXPECT_EQ(nX, 100700);
    EXPECT_EQ(nY, 200800);

    // A new viewer gets the vessel made again, hidden until the next fix begins a new trail.
    auto ptrOther = std::make_unique<CMessageCapture>();
    o.oModel.reconnect(ptrOther->dispatcher());
    o.oModel.updatePosition(100000, 200000, 0, QStringLiteral("#INIT#"));
    EXPECT_FALSE(shown(*ptrOther, 40000));
    o.oModel.updatePosition(100900, 200900, 0, QStringLiteral("GPS:1"));
    EXPECT_TRUE(shown(*ptrOther, 40000));
    EXPECT_EQ(trailOf(*ptrOther, 40001), (Trail{{1009.0, 2009.0}}));
    o.oModel.reconnect(o.oCapture.dispatcher());
}

// The first fixes came in the projection the station starts with; the survey's comes later,
// and places the same vessel far from there. The viewer is left with no point of the old
// projection: each trail holds only fixes of the new one, each vessel shows again with its
// first fix in it, the camera goes to the own vessel there, and the depth tails start anew.
TEST(ShipModel, ANewProjectionLeavesNoTrailTailOrCameraInTheOldOne)
{
    using Trail = std::vector<std::pair<double, double>>;
    SModel o;
    o.oModel.updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    for (int i = 0; i < 3; ++i) {
        o.oModel.updatePosition(59200000 + 100 * i, 836500000 + 100 * i, 4500,
                                QStringLiteral("GPS:1"));
        o.oModel.updatePosition(59300000 + 100 * i, 836600000 + 100 * i, 4500,
                                QStringLiteral("AIS:2"));
    }
    for (int i = 0; i < 2; ++i)
        o.oModel.pushDepthTail({592000.0, 8365000.0, -20.0}, QStringLiteral("S1"));
    const uint64_t nOldTail = o.oModel.getTailBufferId(QStringLiteral("S1"));
    ASSERT_NE(nOldTail, 0u);
    ASSERT_EQ(trailOf(o.oCapture, 40001).size(), 3u);
    ASSERT_EQ(o.oCapture.all<SetCameraDataMessage>().size(), 1u);

    o.oModel.restartInNewProjection();
    for (const uint64_t nId : {40000u, 40001u, 41000u, 41001u}) {
        SCOPED_TRACE(nId);
        EXPECT_FALSE(shown(o.oCapture, nId));
    }
    EXPECT_TRUE(trailOf(o.oCapture, 40001).empty());
    EXPECT_TRUE(trailOf(o.oCapture, 41001).empty());
    const auto vecGone = o.oCapture.all<DestroyObjectMessage>();
    EXPECT_TRUE(std::any_of(vecGone.begin(), vecGone.end(), [&](const DestroyObjectMessage &oGone) {
        return oGone.Id == nOldTail;
    }));
    EXPECT_EQ(o.oModel.getTailBufferId(QStringLiteral("S1")), 0u);

    for (int i = 0; i < 2; ++i) {
        o.oModel.updatePosition(29700000 + 100 * i, 670000000 + 100 * i, 4500,
                                QStringLiteral("GPS:1"));
        o.oModel.updatePosition(29800000 + 100 * i, 670100000 + 100 * i, 4500,
                                QStringLiteral("AIS:2"));
    }
    EXPECT_EQ(trailOf(o.oCapture, 40001), (Trail{{297000.0, 6700000.0}, {297001.0, 6700001.0}}));
    EXPECT_EQ(trailOf(o.oCapture, 41001), (Trail{{298000.0, 6701000.0}, {298001.0, 6701001.0}}));
    for (const uint64_t nId : {40000u, 40001u, 41000u, 41001u}) {
        SCOPED_TRACE(nId);
        EXPECT_TRUE(shown(o.oCapture, nId));
    }
    const auto vecCamera = o.oCapture.all<SetCameraDataMessage>();
    ASSERT_EQ(vecCamera.size(), 2u);
    EXPECT_DOUBLE_EQ(vecCamera[1].CameraData.TargetPosition->X, 297000.0);
    EXPECT_DOUBLE_EQ(vecCamera[1].CameraData.TargetPosition->Y, 6700000.0);

    // The tail's next points make a buffer of their own, which every later ping fills.
    o.oCapture.clear();
    for (int i = 0; i < 2; ++i)
        o.oModel.pushDepthTail({297000.0, 6700000.0, -20.0}, QStringLiteral("S1"));
    const auto vecCreate = o.oCapture.all<Quarn::CreatePointBufferMessage>();
    ASSERT_EQ(vecCreate.size(), 1u);
    const auto vecAdd = o.oCapture.all<Quarn::AddToPointBufferMessage>();
    ASSERT_EQ(vecAdd.size(), 1u);
    EXPECT_EQ(vecAdd[0].Id, vecCreate[0].Id);
    EXPECT_EQ(o.oModel.getTailBufferId(QStringLiteral("S1")), vecCreate[0].Id);
}

TEST(ShipModel, FurtherSourcesTakeSlotsUpToFiveAndTheSixthIsIgnored)
{
    SModel o;
    o.oModel.updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    o.oModel.updateCogVector(0);
    for (const char *psz : {"A:1", "B:1", "C:1", "D:1", "E:1"})
        o.oModel.updatePosition(100, 100, 0, QString::fromLatin1(psz));
    // A (slot 0) only moves; B to E are made, each rebuilding every built slot's marker.
    const auto vecCubes = o.oCapture.all<CreateCubeMessage>();
    ASSERT_EQ(vecCubes.size(), 5u);
    for (size_t i = 0; i < vecCubes.size(); ++i)
        EXPECT_EQ(vecCubes[i].Id, 40001u + 1000u * i) << "slot " << i;
    // A second source's updates address its own course vector while the own one exists.
    o.oCapture.clear();
    o.oModel.updatePosition(300, 400, 0, QStringLiteral("B:1"));
    const auto vecLines = o.oCapture.all<UpdateLineMessage>();
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_EQ(vecLines[0].Id, 41002u);

    // No sixth slot exists: the id creates and moves nothing, now or later.
    for (int i = 0; i < 2; ++i) {
        o.oCapture.clear();
        o.oModel.updatePosition(500, 600, 0, QStringLiteral("F:1"));
        EXPECT_TRUE(o.oCapture.types().empty()) << "call " << i;
    }
    int nX = -1, nY = -1;
    o.oModel.getVesselPosition(QStringLiteral("F"), nX, nY);
    EXPECT_EQ(nX, 0);
    o.oModel.getVesselPosition(QStringLiteral("B"), nX, nY);
    EXPECT_EQ(nX, 300);
    EXPECT_EQ(nY, 400);
}

TEST(ShipModel, PositionsBeforeTheOwnShipAndIdsOfThreeParts)
{
    SModel o;
    o.oModel.updatePosition(100, 100, 0, QStringLiteral("A:1"));
    EXPECT_EQ(o.oCapture.types(), kNewSlot); // made, not applied
    o.oModel.updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    o.oModel.updatePosition(700, 800, 0, QStringLiteral("X:Y:Z"));
    int nX = -1, nY = -1;
    o.oModel.getVesselPosition(QStringLiteral("X"), nX, nY);
    EXPECT_EQ(nX, 0);
    EXPECT_EQ(nY, 0);
    EXPECT_EQ(o.oCapture.all<SetCameraDataMessage>().size(), 1u);
}

TEST(ShipModel, RebuildAndNavigationState)
{
    SModel o;
    o.oModel.updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    o.oModel.updatePosition(100, 100, 0, QStringLiteral("GPS:1"));
    struct {
        const char *pszName;
        bool bMarker;
        Types vecTypes;
    } kRebuilds[] = {
        {"same mode", true, {}},
        {"to near view",
         false,
         {"DestroyObjectMessage", "DestroyObjectMessage", "CreateLineMessage",
          "CreateLineMessage"}},
        {"near again", false, {}},
        {"back to markers",
         true,
         {"DestroyObjectMessage", "DestroyObjectMessage", "CreateMeshMessage",
          "CreateLineMessage"}},
    };
    for (const auto &c : kRebuilds) {
        o.oCapture.clear();
        o.oModel.rebuild(0, c.bMarker, 0, 0);
        EXPECT_EQ(o.oCapture.types(), c.vecTypes) << c.pszName;
    }
    o.oCapture.clear();
    o.oModel.rebuild(0, false, 0, 0);
    const auto vecHull = o.oCapture.all<CreateLineMessage>();
    ASSERT_EQ(vecHull.size(), 2u);
    EXPECT_EQ(vecHull[0].Id, 40000u);
    ASSERT_EQ(vecHull[0].LineData.Positions.size(), 126u);
    EXPECT_NEAR(vecHull[0].LineData.Positions[1], 5.0f, 1e-5);   // bow: fore distance ahead
    EXPECT_NEAR(vecHull[0].LineData.Positions[61], -3.5f, 1e-5); // stern: aft distance behind
    EXPECT_EQ(vecHull[0].MaterialData.Material.LineWidth.value_or(0), 3.0f);
    EXPECT_EQ(vecHull[1].Id, 40003u);
    EXPECT_EQ(vecHull[1].LineData.Positions,
              (std::vector<float>{0, 5.0f, 0, 0, 13.5f, 0})); // the spear from the bow

    struct {
        const char *pszName;
        int nScale;
        bool bMarker;
        size_t nMessages;
        float fLength;
    } kScales[] = {{"a scale below 100 keeps the marker", 99, true, 2, 2.0f},
                   {"scale 250 keeps it", 250, true, 2, 2.0f},
                   {"not in marker mode", 250, false, 0, 0.0f}};
    for (const auto &c : kScales) {
        o.oCapture.clear();
        o.oModel.onNavigationState(c.nScale, c.bMarker, 0.0);
        ASSERT_EQ(o.oCapture.types().size(), c.nMessages) << c.pszName;
        if (c.nMessages == 0)
            continue;
        const auto vecMesh = o.oCapture.all<UpdateMeshMessage>();
        EXPECT_FLOAT_EQ(vecMesh.at(0).MeshData->Positions.at(4), -c.fLength) << c.pszName;
    }
}

// The far-view marker of the demo installation's tokens (marker 10, heading line 20; hull 5 m
// ahead of the reference point and 3.5 m behind it) is of the vessel's size on the map where
// that size is a few pixels or more, its heading line as long as the token says. Where the map
// is so small that the vessel is under a pixel (1:60 000 on a laptop screen, about 16 m a
// pixel), it keeps a few pixels, with a heading line well beyond its tip, also when the
// marker is made anew at that scale.
TEST(ShipModel, MarkerIsOfTheVesselsSizeOrAFewPixelsWithItsHeading)
{
    SModel o;
    o.oModel.setBoatViewSource([] {
        CShipModel::SBoatView oView;
        oView.fMarkerBody = 10.0f;
        oView.fMarkerSpear = 20.0f;
        return oView;
    });
    o.oModel.updatePosition(100000, 200000, 0, QStringLiteral("#INIT#"));
    const float fHull = 5.0f + 3.5f;
    const auto extent = [](const std::vector<float> &vec) {
        float fMinX = 0, fMaxX = 0, fMinY = 0, fMaxY = 0;
        for (size_t i = 0; i + 1 < vec.size(); i += 3) {
            fMinX = std::min(fMinX, vec[i]);
            fMaxX = std::max(fMaxX, vec[i]);
            fMinY = std::min(fMinY, vec[i + 1]);
            fMaxY = std::max(fMaxY, vec[i + 1]);
        }
        return std::max(fMaxX - fMinX, fMaxY - fMinY);
    };
    const auto vecCreated = o.oCapture.all<CreateMeshMessage>();
    ASSERT_EQ(vecCreated.size(), 1u);
    EXPECT_LE(extent(vecCreated[0].MeshData.Positions), 2.0f * fHull);
    EXPECT_GE(extent(vecCreated[0].MeshData.Positions), 0.5f * fHull);
    const struct {
        const char *pszName;
        int nScale;
        double dMetresPerPixel;
        bool bRealSize;
    } aRows[] = {
        {"harbour chart, 1:5 000", 5000, 0.05, true},
        {"coastal chart, 1:50 000", 50000, 0.5, true},
        {"1:60 000 on a laptop screen", 60000, 15.9, false},
        {"1:93 000", 93000, 24.6, false},
        {"1:5 000 000", 5000000, 1300.0, false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        o.oCapture.clear();
        o.oModel.onNavigationState(oRow.nScale, true, oRow.dMetresPerPixel);
        const auto vecMesh = o.oCapture.all<UpdateMeshMessage>();
        const auto vecSpear = o.oCapture.all<UpdateLineMessage>();
        ASSERT_EQ(vecMesh.size(), 1u);
        ASSERT_EQ(vecSpear.size(), 1u);
        const float fMarker = extent(vecMesh[0].MeshData->Positions);
        const float fSpear = extent(vecSpear[0].LineData.Positions);
        if (oRow.bRealSize) {
            EXPECT_LE(fMarker, 2.0f * fHull);
            EXPECT_GE(fMarker, 0.5f * fHull);
            EXPECT_FLOAT_EQ(fSpear, 20.0f);
        } else {
            // In pixels: a few, never a blot over the map; the heading line past the tip.
            EXPECT_GE(fMarker / oRow.dMetresPerPixel, 8.0);
            EXPECT_LE(fMarker / oRow.dMetresPerPixel, 40.0);
            EXPECT_GE(fSpear, 2.0f * -vecMesh[0].MeshData->Positions.at(4));
        }
        // Made anew at this scale (near view and back), the marker is of the same size.
        o.oCapture.clear();
        o.oModel.rebuild(0, false, 0, 0);
        o.oModel.rebuild(0, true, 0, 0);
        const auto vecMade = o.oCapture.all<CreateMeshMessage>();
        ASSERT_EQ(vecMade.size(), 1u);
        EXPECT_FLOAT_EQ(extent(vecMade[0].MeshData.Positions), fMarker);
    }
}

TEST(ShipModel, CourseVectorFollowsTheMotionEstimate)
{
    SModel o;
    o.oModel.updatePosition(0, 0, 0, QStringLiteral("#INIT#"));
    o.oModel.setCogVectorColor(QColor(Qt::red)); // no vector yet: ignored
    EXPECT_TRUE(o.oCapture.all<UpdateMaterialMessage>().empty());
    o.oModel.updateCogVector(0);
    o.oModel.updateCogVector(0);
    ASSERT_EQ(o.oCapture.all<CreateLineMessage>().size(), 2u); // the spear and one vector

    // Short datagrams hold no time field and are dropped before anything reads them.
    for (int n = 0; n < CShipModel::kMinDatagram; ++n)
        o.oModel.onShipPosition(QByteArray(n, '\x03'));
    o.oModel.onShipPosition(fix(43200000, 0));
    o.oModel.onShipPosition(fix(43201000, 10));
    o.oModel.updatePosition(50, 50, 0, QStringLiteral("GPS:1"));
    o.oCapture.clear();
    o.oModel.updatePosition(100, 100, 0, QStringLiteral("GPS:1"));
    EXPECT_EQ(o.oCapture.types(), (kMove + Types{"UpdateLineMessage", "RotationUpdateMessage"}));
    const auto vecLine = o.oCapture.all<UpdateLineMessage>();
    ASSERT_EQ(vecLine.size(), 1u);
    EXPECT_EQ(vecLine[0].Id, 40002u);
    EXPECT_NEAR(vecLine[0].LineData.Positions.at(4), 600.0f, 15.0f); // 10 m/s for 60 s

    o.oCapture.clear();
    o.oModel.setCogVectorColor(QColor(Qt::red));
    const auto vecMaterial = o.oCapture.all<UpdateMaterialMessage>();
    ASSERT_EQ(vecMaterial.size(), 1u);
    EXPECT_EQ(vecMaterial[0].Id, 40002u);
    EXPECT_FALSE(vecMaterial[0].Material.Material.LineWidth.has_value());
}

TEST(DepthTails, FirstPingMakesTheTailAndTheSecondIsTheFirstShown)
{
    SModel o;
    const std::vector<double> vecPing = {1, 2, -3, 4, 5, -6};
    o.oModel.pushDepthTail(vecPing, QStringLiteral("S1"));
    o.oModel.pushDepthTail(vecPing, QStringLiteral("S1"));
    EXPECT_EQ(o.oCapture.types(), (Types{"CreatePointBufferMessage", "AddToPointBufferMessage"}));
    const auto vecCreate = o.oCapture.all<Quarn::CreatePointBufferMessage>();
    ASSERT_EQ(vecCreate.size(), 1u);
    const auto &oSettings = vecCreate[0].Settings;
    EXPECT_EQ(vecCreate[0].Layer.value_or(""), "Tail");
    EXPECT_EQ(oSettings.Capacity, 1000000);
    EXPECT_EQ(oSettings.PointsPerSubBuffer, 100000);
    EXPECT_FLOAT_EQ(oSettings.PointSize, 2.0f);
    EXPECT_EQ(oSettings.ColorMap.StartColor.R, 1.0f);
    EXPECT_EQ(oSettings.ColorMap.StartColor.G, 0.0f);
    EXPECT_TRUE(oSettings.ColorMap.AutoRange);
    EXPECT_TRUE(oSettings.IncludeInRangeCalculation);
    EXPECT_FALSE(oSettings.ColorMapAutoRangeSource.has_value());
    const auto vecAdd = o.oCapture.all<Quarn::AddToPointBufferMessage>();
    ASSERT_EQ(vecAdd.size(), 1u);
    EXPECT_EQ(vecAdd[0].Id, vecCreate[0].Id);
    EXPECT_EQ(vecAdd[0].Positions, vecPing);
    EXPECT_EQ(o.oModel.getTailBufferId(QStringLiteral("S1")), vecCreate[0].Id);
    EXPECT_EQ(o.oModel.getTailBufferId(QStringLiteral("other")), 0u);
    EXPECT_EQ(o.oModel.tailMode(), 1);
}

// A cleared tail's name stayed seen while another tail remained: its pings went to id 0.
TEST(DepthTails, ClearingRemovesTheFirstTailAndItsNextPingMakesItAnew)
{
    SModel o;
    for (const char *psz : {"B", "A"})
        o.oModel.pushDepthTail({1, 2, 3}, QString::fromLatin1(psz));
    const uint64_t nA = o.oModel.getTailBufferId(QStringLiteral("A"));
    const uint64_t nB = o.oModel.getTailBufferId(QStringLiteral("B"));
    EXPECT_EQ(o.oModel.getTailBufferId(QString()), nA); // the name sorting first
    o.oCapture.clear();
    o.oModel.setTailVisible(2, false);
    EXPECT_TRUE(o.oCapture.types().empty());
    o.oModel.setTailVisible(3, true);
    EXPECT_EQ(o.oModel.tailMode(), 2);
    EXPECT_EQ(o.oCapture.types(), (Types{"UpdatePointBufferMessage", "DestroyObjectMessage"}));
    EXPECT_EQ(o.oCapture.all<DestroyObjectMessage>().at(0).Id, nA);
    EXPECT_FALSE(
        o.oCapture.all<Quarn::UpdatePointBufferMessage>().at(0).Settings.IncludeInRangeCalculation);
    EXPECT_EQ(o.oModel.getTailBufferId(QString()), nB);

    o.oCapture.clear();
    o.oModel.pushDepthTail({1, 2, 3}, QStringLiteral("A"));
    const auto vecCreate = o.oCapture.all<Quarn::CreatePointBufferMessage>();
    ASSERT_EQ(vecCreate.size(), 1u);
    EXPECT_TRUE(o.oCapture.all<Quarn::AddToPointBufferMessage>().empty());
    EXPECT_EQ(o.oModel.getTailBufferId(QStringLiteral("A")), vecCreate[0].Id);
}

TEST(DepthTails, SettingsReachEveryTail)
{
    SModel o;
    o.oModel.setDepthTailCount(500); // no tail: stored only
    EXPECT_TRUE(o.oCapture.types().empty());
    o.oModel.pushDepthTail({1, 2, 3}, QStringLiteral("A"));
    o.oModel.pushDepthTail({1, 2, 3}, QStringLiteral("B"));
    for (const auto &oCreate : o.oCapture.all<Quarn::CreatePointBufferMessage>()) {
        EXPECT_EQ(oCreate.Settings.Capacity, 500);
        EXPECT_EQ(oCreate.Settings.PointsPerSubBuffer, 50);
    }
    ColorMap oMap;
    oMap.setStartColor(QColor(Qt::blue));
    oMap.setStopColor(QColor(Qt::green));
    oMap.setDirection(ColorMap::CCW);
    oMap.setEndMode(ColorMap::WRAP);
    struct {
        const char *pszName;
        std::function<void()> fnCall;
        size_t nUpdates;
        std::function<void(const Quarn::PointBufferSettings &)> fnCheck;
    } kCases[] = {
        {"count 500", [&] { o.oModel.setDepthTailCount(500); }, 2,
         [](const Quarn::PointBufferSettings &s) {
             EXPECT_EQ(s.Capacity, 500);
             EXPECT_EQ(s.PointsPerSubBuffer, 50);
         }},
        {"point size", [&] { o.oModel.setDepthTailPointSize(5); }, 2,
         [](const Quarn::PointBufferSettings &s) { EXPECT_EQ(s.PointSize, 5.0f); }},
        {"colour map of target 1", [&] { o.oModel.setTailColorMap(&oMap, 1); }, 0, nullptr},
        {"colour map without a survey", [&] { o.oModel.setTailColorMap(&oMap, 0); }, 0, nullptr},
        {"by grid without a survey keeps the source", [&] { o.oModel.setTailColorByGrid(true); }, 2,
         [](const Quarn::PointBufferSettings &s) {
             EXPECT_FALSE(s.ColorMapAutoRangeSource.has_value());
         }},
        {"colour map with a survey",
         [&] {
             o.nActiveSurvey = 77;
             o.oModel.setTailColorMap(&oMap, 0);
         },
         2,
         [](const Quarn::PointBufferSettings &s) {
             EXPECT_EQ(s.ColorMapAutoRangeSource.value_or(0), 77u);
             EXPECT_EQ(s.ColorMap.StartColor.G, 1.0f); // stop colour first
             EXPECT_EQ(s.ColorMap.EndColor.B, 1.0f);
             EXPECT_TRUE(s.ColorMap.ClockWise);
             EXPECT_EQ(s.ColorMap.Wrap, 1);
         }},
        {"not by grid", [&] { o.oModel.setTailColorByGrid(false); }, 2,
         [](const Quarn::PointBufferSettings &s) {
             EXPECT_FALSE(s.ColorMapAutoRangeSource.has_value());
         }},
        {"in range calculation", [&] { o.oModel.setTailInRangeCalculation(false); }, 1,
         [](const Quarn::PointBufferSettings &s) { EXPECT_FALSE(s.IncludeInRangeCalculation); }},
    };
    for (const auto &c : kCases) {
        o.oCapture.clear();
        c.fnCall();
        const auto vecUpdates = o.oCapture.all<Quarn::UpdatePointBufferMessage>();
        ASSERT_EQ(vecUpdates.size(), c.nUpdates) << c.pszName;
        EXPECT_EQ(o.oCapture.types().size(), c.nUpdates) << c.pszName;
        for (const auto &oUpdate : vecUpdates) {
            SCOPED_TRACE(c.pszName);
            c.fnCheck(oUpdate.Settings);
        }
    }
}

TEST(DepthTails, PingsOnAThreadWhileTheSettingsChange)
{
    SModel o;
    constexpr int kPings = 2000;
    std::thread oPinger([&] {
        for (int i = 0; i < kPings; ++i)
            o.oModel.pushDepthTail({double(i), 0, 0}, QStringLiteral("S"));
    });
    for (int i = 0; i < 200; ++i) {
        o.oModel.setDepthTailCount(100 + i);
        o.oModel.setDepthTailPointSize(i % 7);
        o.oModel.setTailColorByGrid(i % 2 == 0);
    }
    oPinger.join();
    // One ping made the tail; every later one that got the lock went to that tail.
    const auto vecCreate = o.oCapture.all<Quarn::CreatePointBufferMessage>();
    ASSERT_EQ(vecCreate.size(), 1u);
    const auto vecAdd = o.oCapture.all<Quarn::AddToPointBufferMessage>();
    EXPECT_LE(vecAdd.size(), size_t(kPings - 1));
    for (const auto &oAdd : vecAdd)
        ASSERT_EQ(oAdd.Id, vecCreate[0].Id);
}
