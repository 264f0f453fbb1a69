// Depth and position under the cursor, and the map scale of the camera-state replies.
#include "ViewRig.h"

#include "Projection/Projection.h"

#include <gtest/gtest.h>

using namespace Vantrel::Vorn::Orvid;

namespace {

// Drives a viewer with cursor messages and camera replies, and checks the texts, configuration
// messages, signals and vessel calls that come out. Two switches decide what a mouse message puts
// in the tooltip, and the graticule format how a position is written: 3 gives plain east and
// north, 0 to 2 latitude and longitude through the projection. A camera reply updates the camera
// state and can give a new map scale, which is signalled. The table tests run their rows on one
// viewer, so a row starts from the state the row before left.
MouseMovedMessage moved(std::optional<uint64_t> optObject, std::optional<PositionData> optAt)
{
    MouseMovedMessage o;
    o.ObjectId = optObject;
    o.Position = optAt;
    return o;
}

} // namespace

TEST(OrvidViewerReadout, TooltipTextByTheTwoSwitches)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setGraticuleFormat(3);
    // The decimal is chosen before rounding: 9.96 is below ten and prints as 10.0, while 10.04
    // prints as 10. With both switches on, the depth needs no object, keeps its decimal above ten
    // and has no unit.
    const struct {
        const char *pszName;
        int nDepth, nPosition;
        std::optional<uint64_t> optObject;
        std::optional<PositionData> optAt;
        const char *pszText; // empty: no tooltip
    } aRows[] = {
        {"neither: nothing at all", 0, 0, 7, at(123.7, 567.9, -12.5), ""},
        {"depth below ten keeps a decimal", 1, 0, 7, at(1, 2, -9.96), "Depth: 10.0m"},
        {"depth above ten has none", 1, 0, 7, at(1, 2, -10.04), "Depth: 10m"},
        {"no object, no depth", 1, 0, std::nullopt, at(1, 2, -10.04), ""},
        {"object id 0 is none", 1, 0, 0, at(1, 2, -10.04), ""},
        {"both, truncated east/north", 1, 1, std::nullopt, at(123.7, 567.9, -12.5),
         "East/North: 123, 567\nDepth: 12.5"},
        {"position only", 0, 1, 7, at(123.7, 567.9, -12.5), "East/North: 123, 567"},
        {"no position in the message", 1, 1, 7, std::nullopt, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        o.ptrViewer->setDepthUnderCursor(oRow.nDepth);
        o.ptrViewer->setPositionUnderCursor(oRow.nPosition);
        const MouseMovedMessage oMoved = moved(oRow.optObject, oRow.optAt);
        o.ptrViewer->onMouseMovedMessageReceived(&oMoved);
        // An empty row must also clear the text of the row before, so a stale readout fails here.
        EXPECT_EQ(o.ptrViewer->lastReadout(), QString::fromUtf8(oRow.pszText));
    }
}

TEST(OrvidViewerReadout, NotifyMouseMoveWhileEitherSwitchIsOn)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    o.ptrViewer->setDepthUnderCursor(1);
    o.ptrViewer->setPositionUnderCursor(1);
    // Depth is still on, so this third update must still say true; only switching off the last one
    // gives false.
    o.ptrViewer->setPositionUnderCursor(0);
    o.ptrViewer->setDepthUnderCursor(0);
    ASSERT_TRUE(o.flush());
    QStringList lst;
    // One update is expected for each setter call, and the interval goes along even when the
    // notification is switched off.
    for (const auto &oUpdate : o.fresh<UpdateConfigurationMessage>()) {
        lst << QString::fromStdString(oUpdate.Configuration.at("NotifyMouseMove"));
        EXPECT_EQ(oUpdate.ViewerId, o.viewerId());
        EXPECT_EQ(oUpdate.Configuration.at("NotifyMouseMoveMinIntervalMs"), "100");
    }
    EXPECT_EQ(lst.join(' '), "true true true false");
}

TEST(OrvidViewerReadout, LatitudeAndLongitudeInTheThreeFormats)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    double dNorthing = 0.0;
    double dEasting = 0.0;
    ASSERT_EQ(o.oWorld.parts().fnProjection()->forward(0.0, 100.31, dNorthing, dEasting), 0);
    // The projection's easting is a hundred times finer than the viewer's position. Adding one
    // after the truncation lands just east of 100.31 degrees, so the digits cannot come out as
    // 100.30999.
    const int nX = int(dEasting / 100.0) + 1;
    // The 0.31 degrees are 18.6 minutes, or 18 minutes 36 seconds, hence E10018.6 and E1001836.
    // Latitude zero counts as south.
    const struct {
        int nFormat;
        const char *pszStart;
    } aRows[] = {{0, "Lat/Lon: S0.000000, E100.31"},
                 {1, "Lat/Lon: S0.0000, E10018.6"},
                 // Seven digits of degrees, minutes and seconds stay digits.
                 {2, "Lat/Lon: S0, E1001836"},
                 {4, ""}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.nFormat);
        o.ptrViewer->setGraticuleFormat(oRow.nFormat);
        const QString strText = o.ptrViewer->formatPositionText(nX, 0);
        // Needs its own check, since any text starts with an empty string.
        if (*oRow.pszStart == 0) {
            EXPECT_TRUE(strText.isEmpty()) << strText.toStdString();
            continue;
        }
        EXPECT_TRUE(strText.startsWith(QLatin1String(oRow.pszStart))) << strText.toStdString();
        // Catches exponent notation: six significant digits would turn 1001836 into 1.00184e+06.
        // The check is case-sensitive, so the E for east does not trip it.
        EXPECT_FALSE(strText.contains('e')) << strText.toStdString();
        if (oRow.nFormat == 2) {
            EXPECT_EQ(strText, QLatin1String(oRow.pszStart));
        }
    }
    o.ptrViewer->setGraticuleFormat(0);
    // The other two hemispheres: a negative east gives W, and 1000 to the north is about 0.009
    // degrees N.
    EXPECT_TRUE(o.ptrViewer->formatPositionText(-nX, 1000).startsWith("Lat/Lon: N0.00"));
    EXPECT_TRUE(o.ptrViewer->formatPositionText(-nX, 1000).contains(", W100.31"));
}

// A projection that cannot answer leaves its outputs undefined: no position text.
TEST(OrvidViewerReadout, NoTextWhenTheProjectionFails)
{
    SRig o(QString(), false);
    o.ptrViewer->setGraticuleFormat(0);
    EXPECT_EQ(o.ptrViewer->formatPositionText(1000, 1000), QString());
    // East and north need no projection, so the same viewer still gives a text.
    o.ptrViewer->setGraticuleFormat(3);
    EXPECT_EQ(o.ptrViewer->formatPositionText(1000, 1000),
              QStringLiteral("East/North: 1000, 1000"));
}

TEST(OrvidViewerReadout, CameraRepliesAnnounceChangedScalesAndRebuildTheVessel)
{
    SViewRig o;
    ASSERT_TRUE(o.bReady);
    QSignalSpy oScale(o.ptrViewer.get(), &COrvidViewer::scaleUpdated);
    // 800 pixels at 32 a centimetre are 0.25 m of screen, so a viewport of 512 gives 512 / 0.25 =
    // 2048, and 512 / 800 = 0.64 metres a pixel. It is far, as 800 / 512 * 8.5 is about 13.3; at
    // 256 it is about 26.6, which is near.
    const struct {
        const char *pszName;
        double dViewport;
        int nHost;
        bool bSkip;     // a setScale(5000) before the reply
        int nAnnounced; // 0: nothing
        const char *pszShip;
    } aRows[] = {
        // A view of 0.25 m; 32 pixels a centimetre: far when 16 > 800 / viewport * 8.5. The
        // vessel's markers are told how many metres a pixel of the map is across.
        {"far", 512.0, 800, false, 2048, "rebuild 0 1 0 0|navigation 2048 1 0.64"},
        {"same scale", 512.0, 800, false, 0, ""},
        {"near", 256.0, 800, false, 1024, "rebuild 0 0 0 0|navigation 1024 0 0.32"},
        {"skipped after a zoom", 1024.0, 800, true, 0, ""},
        {"next after the skip", 1024.0, 800, false, 4096, "rebuild 0 1 0 0|navigation 4096 1 1.28"},
        {"no viewport", 0.0, 800, false, 0, ""},
        {"no host", 2048.0, 0, false, 0, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        o.nHostHeight = oRow.nHost;
        if (oRow.bSkip)
            o.ptrViewer->setScale(5000);
        // Cleared after setScale, so that only what the reply itself causes is counted.
        oScale.clear();
        o.calls().clear();
        const double dViewportBefore = o.ptrViewer->viewportHeight();
        o.reply(5.0, 6.0, 7.0, oRow.dViewport);
        // The camera state takes over each reply's viewport, even zero or a skipped one;
        // viewportHeight() keeps its old value in those two cases.
        EXPECT_EQ(o.ptrViewer->cameraState().ViewportHeight, oRow.dViewport);
        EXPECT_EQ(oScale.count(), oRow.nAnnounced ? 1 : 0);
        if (oRow.nAnnounced) {
            EXPECT_EQ(oScale.at(0).at(0).toInt(), oRow.nAnnounced);
            EXPECT_EQ(o.ptrViewer->viewportHeight(), oRow.dViewport);
        }
        if (oRow.dViewport == 0.0 || oRow.bSkip) {
            EXPECT_EQ(o.ptrViewer->viewportHeight(), dViewportBefore);
        }
        EXPECT_EQ(o.calls().filter(QRegularExpression("^(rebuild|navigation)")).join('|'),
                  QString::fromLatin1(oRow.pszShip));
    }
    // The scale field set the scale before the viewer showed it: the reply that shows it
    // announces nothing new, and the vessel's symbols are made for it all the same.
    o.nHostHeight = 800;
    o.ptrViewer->setScale(8192);
    o.reply(5.0, 6.0, 7.0, 1024.0); // the camera's move, skipped
    oScale.clear();
    o.calls().clear();
    // 2048 / 0.25 is 8192, the scale already set, hence no signal.
    o.reply(5.0, 6.0, 7.0, 2048.0);
    EXPECT_EQ(oScale.count(), 0);
    EXPECT_EQ(o.calls().filter(QRegularExpression("^(rebuild|navigation)")).join('|'),
              QStringLiteral("rebuild 0 1 0 0|navigation 8192 1 2.56"));
    // A screen of unknown size gives no scale either.
    o.nHostHeight = 800;
    o.ptrViewer->setScreenSize(0, 0.0f);
    oScale.clear();
    // With a known screen size, 900 would give the new scale 3600, so the missing signal comes
    // from the size alone.
    o.reply(5.0, 6.0, 7.0, 900.0);
    EXPECT_EQ(oScale.count(), 0);
}
