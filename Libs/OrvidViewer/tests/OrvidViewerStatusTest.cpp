// The viewer's survey-grid, raster and range notifications as the viewer object handles them.
#include "OrvidViewer/ObjectIds.h"
#include "ViewerRig.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include <limits>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

// NaN compares false with everything, itself included. The tests put it in a single field of a
// message whose other figures are fine.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Quarn::SurveyExtentUpdatedMessage extent(uint64_t nId, double dMinX, double dMinY, double dMaxX,
                                         double dMaxY)
{
    Quarn::SurveyExtentUpdatedMessage o;
    o.Id = nId;
    o.MinX = dMinX;
    o.MinY = dMinY;
    o.MaxX = dMaxX;
    o.MaxY = dMaxY;
    return o;
}

Quarn::SurveyStaticMetaInfoMessage gridLoaded(uint64_t nId, double dRefX, double dRefY)
{
    Quarn::SurveyStaticMetaInfoMessage o;
    o.Id = nId;
    o.RefX = dRefX;
    o.RefY = dRefY;
    return o;
}

// The extents are assigned only here, so a plain RasterCreatedMessage{} serves as the raster
// without extents in the outline test.
RasterCreatedMessage rasterCreated(uint64_t nId, double dMinX, double dMinY, double dMaxX,
                                   double dMaxY)
{
    RasterCreatedMessage o;
    o.Id = nId;
    Extents oExtents;
    oExtents.MinX = dMinX;
    oExtents.MinY = dMinY;
    oExtents.MaxX = dMaxX;
    oExtents.MaxY = dMaxY;
    o.CommonData.Extents = oExtents;
    return o;
}

QStringList cameras(const orvidtest::CStandInProcess &oStandIn)
{
    QStringList lst;
    for (const auto &o : sent<SetCameraDataMessage>(oStandIn)) {
        // A camera message without a position is still listed, with default figures, so it cannot
        // slip past a test that expects no camera.
        const PositionData oPos = o.CameraData.CameraPosition.value_or(PositionData{});
        lst << QStringLiteral("%1 %2 %3").arg(oPos.X).arg(oPos.Y).arg(oPos.Z);
    }
    return lst;
}

struct SStatusRig : SRig {
    SStatusRig()
    {
        // Connected without a receiver object, the lambda runs directly inside the emitting call,
        // so the list is complete once the handler returns.
        QObject::connect(ptrViewer.get(), &COrvidViewer::sigSetStatusText,
                         [this](QString strText, int nMs) {
                             lstStatus << QStringLiteral("%1 %2").arg(strText).arg(nMs);
                         });
        QObject::connect(ptrViewer.get(), &COrvidViewer::openSurveyCompletedSig,
                         [this](bool bDone, bool bSame) {
                             // The flags print as 1 or 0. The entry joins the list the neighbours'
                             // calls go to, which is why tests pick theirs out with filter().
                             calls() << QStringLiteral("completed %1 %2").arg(bDone).arg(bSame);
                         });
    }
    QStringList lstStatus;
};

} // namespace

TEST(OrvidViewerStatus, FirstExtentPlacesTheCameraAtTheLongerSideAndTellsTheCentre)
{
    // The longer side is 100 in both rows, once along X and once along Y, so the height must be
    // 110 both times while the centre changes from "50 20" to "20 50".
    const struct {
        double dWidth;
        double dHeight;
    } aRows[] = {{100, 40}, {40, 100}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.dWidth);
        // Each row needs a viewer of its own, because a viewer takes only one extent as its first.
        SStatusRig o;
        // An extent without usable figures is no first extent.
        o.ptrViewer->HandleExtentUpdatedMessage(extent(9, kNaN, 0, 1, 1));
        o.ptrViewer->HandleExtentUpdatedMessage(extent(7, 0, 0, oRow.dWidth, oRow.dHeight));
        // Later extents only move the centre the home view goes to.
        o.ptrViewer->HandleExtentUpdatedMessage(extent(8, 10, 10, 20, 20));
        ASSERT_TRUE(o.flush());
        EXPECT_EQ(
            cameras(o.oStandIn),
            QStringList{QStringLiteral("%1 %2 110").arg(oRow.dWidth / 2).arg(oRow.dHeight / 2)});
        EXPECT_EQ(o.calls().filter("centre"),
                  QStringList{
                      QStringLiteral("centre 7 %1 %2").arg(oRow.dWidth / 2).arg(oRow.dHeight / 2)});
        // The status text comes with all three messages, even the one with the unusable extent.
        EXPECT_EQ(o.lstStatus,
                  (QVector<QString>(3, QStringLiteral("Grid loaded successfully! 2000")).toList()));
    }
}

TEST(OrvidViewerStatus, GridLoadedMovesTheCameraOnceToTheFirstRealTimeGrid)
{
    SStatusRig o;
    // Only grid 2 has the path being opened, so only its messages may report the same survey
    // (second flag 1).
    o.oWorld.poDataManager->strOpening = QStringLiteral("/surveys/b");
    o.oWorld.poDataManager->addGrid(1, QStringLiteral("/surveys/a"), false);
    o.oWorld.poDataManager->addGrid(2, QStringLiteral("/surveys/b"), true);
    o.oWorld.poDataManager->addGrid(3, QStringLiteral("/surveys/c"), true);
    // All rows go to one viewer, so their order matters: the NaN row for grid 2 comes before its
    // good one to show that a rejected reference does not use up the single camera move.
    const struct {
        uint64_t nId;
        double dRefX;
        double dRefY;
        const char *pszCompleted;
    } aRows[] = {
        {1, 5, 6, "completed 1 0"},    // not real time: no camera
        {99, 5, 6, "completed 1 0"},   // no such grid: no camera, another survey
        {2, kNaN, 6, "completed 1 1"}, // no usable reference: no camera
        {2, 5, 6, "completed 1 1"},    // the first real-time grid: camera
        {3, 8, 9, "completed 1 0"},    // only once a run
    };
    for (const auto &oRow : aRows)
        o.ptrViewer->HandleStaticMethoInfoMessage(gridLoaded(oRow.nId, oRow.dRefX, oRow.dRefY));
    ASSERT_TRUE(o.flush());
    EXPECT_EQ(cameras(o.oStandIn), QStringList{"5 6 1000"});
    QStringList lstCompleted;
    for (const auto &oRow : aRows)
        lstCompleted << oRow.pszCompleted;
    EXPECT_EQ(o.calls().filter("completed"), lstCompleted);
    EXPECT_EQ(o.lstStatus,
              (QVector<QString>(5, QStringLiteral("Loading grid. Please wait.... 2000")).toList()));
}

// Every grid message used to start one more repeating timer.
TEST(OrvidViewerStatus, OneGridColourTimerAfterFiveGrids)
{
    SStatusRig o;
    for (int i = 0; i < 5; ++i)
        o.ptrViewer->HandleStaticMethoInfoMessage(gridLoaded(1, 0, 0));
    // findChildren searches the whole tree below the viewer, so this counts every QTimer there,
    // not just the colour timer. Another child timer started on this path would change the figure.
    EXPECT_EQ(o.ptrViewer->findChildren<QTimer *>().size(), 1);
}

TEST(OrvidViewerStatus, RangesGoToTheDataManagerAndTheHalfDepthRange)
{
    SStatusRig o;
    auto ptrZ = std::make_shared<QtClient::Message<Quarn::SurveyZRangeUpdatedMessage>>();
    ptrZ->Range.Min = 10;
    ptrZ->Range.Max = 50;
    o.ptrViewer->onMessageReceived(ptrZ);
    // Half the span, with a negative sign: (10 - 50) / 2 = -20.
    EXPECT_EQ(o.ptrViewer->surveyHalfDepthRange(), -20.0);
    auto ptrRange = std::make_shared<QtClient::Message<Quarn::SurveyPropertyRangeUpdatedMessage>>();
    ptrRange->Id = 12;
    ptrRange->Range.Min = 1;
    ptrRange->Range.Max = 2;
    ptrRange->PropertyName = "Depth";
    o.ptrViewer->onMessageReceived(ptrRange);
    // The list must hold this one entry, so the Z range above may not reach the data manager as a
    // "range" call.
    EXPECT_EQ(o.calls().filter("range"), QStringList{"range 12 1 2 Depth"});
}

// The label used to name whichever file was added last, not the raster the viewer reports.
TEST(OrvidViewerStatus, RasterOutlineAndLabelNameTheirOwnFile)
{
    SStatusRig o;
    // Both files are registered before either raster is reported, so 200 finds its name only by
    // id. The last argument decides whether the operator is asked about moving the camera.
    o.ptrViewer->registerTiffOverlay(200, "/maps/first.tif", false);
    o.ptrViewer->registerTiffOverlay(300, "/maps/second.tif", true);
    // One answer is enough, as only raster 300 may ask. The Yes sends the camera to its centre, 1
    // 1.
    o.oWorld.ptrRecord->lstAnswers = {QMessageBox::Yes};
    o.ptrViewer->HandleRasterCreatedMessage(rasterCreated(200, 10, 20, 110, 60));
    EXPECT_TRUE(o.boxes().isEmpty());
    o.ptrViewer->HandleRasterCreatedMessage(rasterCreated(300, 0, 0, 2, 2));
    EXPECT_EQ(o.boxes(), QStringList{"Move to TIFF|Move camera to TIFF location?"});
    o.ptrViewer->HandleRasterCreatedMessage(rasterCreated(400, kNaN, 0, 2, 2));
    o.ptrViewer->HandleRasterCreatedMessage(RasterCreatedMessage{}); // no extents
    ASSERT_TRUE(o.flush());

    const auto vecLabels = sent<CreateLabelMessage>(o.oStandIn);
    ASSERT_EQ(vecLabels.size(), 2u);
    EXPECT_EQ(vecLabels[0].LabelData.Text, "first.tif");
    EXPECT_EQ(vecLabels[1].LabelData.Text, "second.tif");
    // The label sits at the middle of the raster: (10 + 110) / 2 = 60 and (20 + 60) / 2 = 40.
    EXPECT_EQ(vecLabels[0].PositionData.X, 60.0);
    EXPECT_EQ(vecLabels[0].PositionData.Y, 40.0);
    EXPECT_EQ(vecLabels[0].PositionData.Z, -12101.0);
    EXPECT_EQ(vecLabels[0].ParentId, std::optional<uint64_t>(200));
    const auto vecLines = sent<CreateLineMessage>(o.oStandIn);
    ASSERT_EQ(vecLines.size(), 2u);
    // Corners are relative to the raster's minimum corner, not survey coordinates: 110 - 10 = 100
    // wide and 60 - 20 = 40 high.
    EXPECT_EQ(vecLines[0].LineData.Positions,
              (std::vector<float>{0, 0, 0, 100, 0, 0, 100, 40, 0, 0, 40, 0}));
    // The indices visit the four corners and return to 0 to close the outline; the final -1 refers
    // to no corner.
    EXPECT_EQ(vecLines[0].LineData.Indices, (std::vector<int32_t>{0, 1, 2, 3, 0, -1}));
    // The ids are allocated while the viewer runs, so the expected calls are built from the
    // messages sent: raster, then line, then label.
    EXPECT_EQ(
        o.calls().filter("tiff"),
        (QStringList{QStringLiteral("tiff 200 %1 %2").arg(vecLines[0].Id).arg(vecLabels[0].Id),
                     QStringLiteral("tiff 300 %1 %2").arg(vecLines[1].Id).arg(vecLabels[1].Id)}));
    // Before any survey extent the overview height is the start one.
    EXPECT_EQ(cameras(o.oStandIn), QStringList{"1 1 10000"});
    // The allocator outlives this rig and the rasters are never removed here, so the test hands
    // the four ids back itself. Otherwise they would stay taken for later tests in the same
    // process.
    for (uint64_t nId : {vecLines[0].Id, vecLabels[0].Id, vecLines[1].Id, vecLabels[1].Id})
        objectIdAllocator().release(nId);
}
