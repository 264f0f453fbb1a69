// The interaction modes of the 3D view, what picks, measurements, pointer moves and mouse
// events do under them, and the picking of calibration lines.
#include "PickRig.h"
#include "ViewRig.h"

#include "OrvidViewer/CalLinesDlg.h"

#include "Platform/GuiIni.h"
#include "Projection/Projection.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace Vantrel::Vorn::Orvid;

namespace {

// The application settings with only "CalibAutoStart" (setting 32).
class CAutoStartGroup : public CSettingsGroup
{
public:
    // Settings are found by their number, so the group declares 33 of them, one more than id 32,
    // and answers for that last one alone. The value is fixed for the group's lifetime by the
    // constructor argument.
    explicit CAutoStartGroup(bool bAutoStart)
        : CSettingsGroup(CSettingsGroup::Application, QStringLiteral("Application")),
          m_bAutoStart(bAutoStart)
    {
        declareSettings(this, 33);
    }
    void settingName(int nId, const char *&pszName) override
    {
        // Ids below 32 get a null name, so "CalibAutoStart" is the only setting that can be found
        // in this group by name.
        pszName = nId == 32 ? "CalibAutoStart" : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        // For another id rValue is left exactly as the caller passed it in.
        if (nId == 32)
            rValue = m_bAutoStart;
    }
    // Writes are dropped, so a test reads back the value it constructed the group with, whatever
    // the code under test stores.
    void writeValue(int, QVariant &) override {}

private:
    bool m_bAutoStart;
};

// The text of the interaction-mode label the last message gave it; empty when none did.
QString modeLabelText(SPickRig &o)
{
    // An update wins over a create, since a label has to be created before it can be updated.
    // Within one kind the last message counts. Both are read relative to the rig's last mark(), so
    // a label set before the mark does not show up here.
    const auto vecCreate = o.fresh<CreateOverlayLabelMessage>();
    const auto vecUpdate = o.fresh<UpdateOverlayLabelMessage>();
    if (!vecUpdate.empty())
        return QString::fromStdString(vecUpdate.back().LabelData.Text);
    if (!vecCreate.empty())
        return QString::fromStdString(vecCreate.back().LabelData.Text);
    return QString();
}

// Searches the application's top-level widgets instead of asking the viewer, so it also sees a
// dialog that a test made itself. With several such dialogs the last one in Qt's list is returned,
// with none a null pointer.
CCalLinesDlg *ownCalLinesDialog()
{
    CCalLinesDlg *poFound = nullptr;
    for (QWidget *po : QApplication::topLevelWidgets())
        if (auto *poDialog = qobject_cast<CCalLinesDlg *>(po))
            poFound = poDialog;
    return poFound;
}

} // namespace

// All rows run on one rig, so each switch is thrown in the state the rows before it left behind.
// The order of the table is therefore part of the test: the "off" rows undo the "on" rows above
// them, and the checks after the loop look at what is left over.
TEST(ViewerModes, EachSwitchSendsItsInteractionModeAndLabel)
{
    SPickRig o;
    using F = std::function<void(COrvidViewer &)>;
    const struct {
        const char *pszName;
        F fn;
        std::vector<std::string> vecBodies; // SetInteractionMode bodies
        const char *pszLabel;               // the mode label's text; "": not shown
    } aRows[] = {
        {"measuring on",
         [](COrvidViewer &v) { v.toggleMeasDist(true); },
         {"0101100400"},
         "Measuring"},
        {"measuring off", [](COrvidViewer &v) { v.toggleMeasDist(false); }, {"010100"}, ""},
        {"planning, nothing to draw",
         [](COrvidViewer &v) { v.togglePlanMode(true, -1); },
         {"010100"},
         "Planning"},
        {"planning a line",
         [](COrvidViewer &v) { v.togglePlanMode(true, 0); },
         {"0101100600"},
         "Planning"},
        {"planning off", [](COrvidViewer &v) { v.togglePlanMode(false, 0); }, {"010100"}, ""},
        {"objects of a kind",
         [](COrvidViewer &v) { v.setUserMode(true, 1); },
         {"0101100600"},
         "Objects"},
        {"objects of no kind",
         [](COrvidViewer &v) { v.setUserMode(true, -1); },
         {"010100"},
         "Objects"},
        {"split on", [](COrvidViewer &v) { v.toggleSplitLineMode(true); }, {"010100"}, ""},
        {"split off", [](COrvidViewer &v) { v.toggleSplitLineMode(false); }, {"0101100000"}, ""},
        {"calibration on",
         [](COrvidViewer &v) { v.toggleCalibMode(true); },
         {"010100"},
         "Calibrate"},
        {"calibration off", [](COrvidViewer &v) { v.toggleCalibMode(false); }, {"010100"}, ""},
        {"calibration triggered", [](COrvidViewer &v) { v.calibTriggered(true); }, {"010100"}, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Marking per row limits the message comparison to what this one switch sent. The bodies
        // are compared as a whole list, so a switch that sends its mode twice fails as well.
        o.mark();
        oRow.fn(*o.ptrViewer);
        EXPECT_EQ(o.freshBodies(SetInteractionModeMessage::s_oMetadata), oRow.vecBodies);
        // The label is compared only in rows that name one.
        if (*oRow.pszLabel) {
            EXPECT_EQ(modeLabelText(o), QLatin1String(oRow.pszLabel));
        }
    }
    // Calibration and planning were each switched off by a later row. The user mode was switched
    // on twice and not off again, so its flag must have survived the split and calibration rows
    // that followed.
    EXPECT_TRUE(o.modes().bCalib == false && o.modes().bPlan == false);
    EXPECT_TRUE(o.modes().bUserObject);
}

// Planning is entered with object type 1 first, to show that the type given to the switch is the
// one kept. Switching off must then call the selection reset exactly once and leave no line
// counted as selected.
TEST(ViewerModes, PlanningOffResetsTheSelection)
{
    SPickRig o;
    o.ptrViewer->togglePlanMode(true, 1);
    EXPECT_EQ(o.modes().nPlanObjectType, 1);
    o.mark();
    o.ptrViewer->togglePlanMode(false, -1);
    EXPECT_EQ(o.calls().filter("resetSelections").size(), 1);
    EXPECT_EQ(o.modes().nSelectedLines, 0);
}

// The grid point selection takes a rectangle in 2D, where it sets the cross cursor.
TEST(ViewerModes, PointSelectionCrossCursorIn2DOnly)
{
    // The rig starts in 2D, which the first part relies on. The second part switches to 3D and
    // repeats the same call, so the only difference between the two is the view.
    SPickRig o;
    o.ptrViewer->togglePointSelection(true);
    EXPECT_EQ(o.cursors(), QStringList{"Cross"});
    EXPECT_EQ(o.freshBodies(SetCursorMessage::s_oMetadata).at(0), "0101090543726f737300");
    const auto vecShown = o.fresh<UpdateLayersVisibilityMessage>();
    ASSERT_EQ(vecShown.size(), 1u);
    EXPECT_EQ(vecShown[0].Layers.at(0).Name, "SelectedPoints");
    EXPECT_TRUE(o.modes().bRegionSelect);

    // An object id is set by hand so that switching off has something to forget. The id must be 0
    // afterwards, or a later selection would refer to points that are no longer shown.
    o.ptrViewer->setSelectedPointsObjectId(55);
    o.mark();
    o.ptrViewer->togglePointSelection(false);
    EXPECT_EQ(o.cursors(), QStringList{"Default"});
    // Each update is reduced to its first layer's name plus "+" for shown or "-" for hidden, which
    // checks the order too: the selected points go first, then the grids come back.
    QStringList lstLayers;
    for (const auto &oUpdate : o.fresh<UpdateLayersVisibilityMessage>())
        lstLayers << QString::fromStdString(oUpdate.Layers.at(0).Name)
                         + (oUpdate.Layers.at(0).Visible ? "+" : "-");
    EXPECT_EQ(lstLayers, (QStringList{"SelectedPoints-", "Grids+"}));
    EXPECT_EQ(o.ptrViewer->selectedPointsObjectId(), 0u);

    o.ptrViewer->toggle3D(true);
    o.mark();
    o.ptrViewer->togglePointSelection(true);
    // In 3D neither the cursor nor the rectangle mode may change, because the rectangle is tied to
    // the 2D view.
    EXPECT_TRUE(o.cursors().isEmpty());
    EXPECT_FALSE(o.modes().bRegionSelect);
}

TEST(ViewerModes, MeasuringOffRemovesLineAndLabels)
{
    SPickRig o;
    o.ptrViewer->toggleMeasDist(true);
    o.measurement(900, {at(0, 0)}, true);
    o.move(at(1, 1));
    o.measurement(900, {at(0, 0), at(3, 4)}, false);
    const auto vecLabels = o.fresh<CreateLabelMessage>();
    ASSERT_EQ(vecLabels.size(), 2u);
    o.mark();
    o.ptrViewer->toggleMeasDist(false);
    EXPECT_EQ(o.destroyed(), (std::vector<uint64_t>{900, vecLabels.back().Id}));
    // A second switch-off must find nothing to remove. If the ids were kept after the first one,
    // the same objects would be destroyed twice.
    o.mark();
    o.ptrViewer->toggleMeasDist(false);
    EXPECT_TRUE(o.destroyed().empty());
}

// A pick has one position only, so it goes out as the first point, with 0,0 for the second. Metres
// become whole centimetres: 10.5 gives 1050 and 20.25 gives 2025. Measuring and the position
// readout each suffice to send it; with both off the pick is silent.
TEST(ViewerPicks, PickGivesItsPositionInCentimetres)
{
    const struct {
        const char *pszName;
        bool bMeasure;
        bool bPositionReadout;
        const char *pszCall; // "": none
    } aRows[] = {
        {"measuring", true, false, "measure 1050,2025 0,0"},
        {"position readout", false, true, "measure 1050,2025 0,0"},
        {"neither", false, false, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SPickRig o;
        o.ptrViewer->toggleMeasDist(oRow.bMeasure);
        o.ptrViewer->setPositionUnderCursor(oRow.bPositionReadout);
        o.mark();
        o.pick(std::nullopt, at(10.5, 20.25));
        EXPECT_EQ(o.calls().filter("measure"),
                  *oRow.pszCall ? QStringList{oRow.pszCall} : QStringList());
    }
}

// Every pointer move replaces the live label; its id goes back with it, so a long measurement
// does not use up ids.
TEST(ViewerPicks, DistanceMeasurementLabelsAndTheirIds)
{
    SPickRig o;
    o.ptrViewer->toggleMeasDist(true);
    o.mark();
    // The last argument tells a running measurement (true) from a finished one (false). The start
    // is reported to the window by the notification "true", and the end below by "false".
    o.measurement(900, {at(0, 0)}, true);
    EXPECT_EQ(o.notifications(), QStringList{"true"});
    EXPECT_TRUE(o.modes().bMeasureActive);
    for (const PositionData &oAt : {at(1, 1), at(2, 2), at(3, 4)})
        o.move(oAt);
    // Three moves create three labels but destroy only two, since the first move has no
    // predecessor and the third label is still live. All three carry one id, which is what shows
    // that a released id is handed out again.
    const auto vecLive = o.fresh<CreateLabelMessage>();
    ASSERT_EQ(vecLive.size(), 3u);
    EXPECT_EQ(vecLive[1].Id, vecLive[0].Id);
    EXPECT_EQ(vecLive[2].Id, vecLive[0].Id);
    // From (0, 0) to (3, 4) the distance is 5 m. The angle is taken clockwise from the Y axis: the
    // arctangent of 3/4 is 36.87 degrees, shown as 36.9. Taken from the X axis it would be 53.1.
    EXPECT_EQ(vecLive[2].LabelData.Text, "5.0m 36.9deg");
    EXPECT_EQ(o.destroyed(), (std::vector<uint64_t>{vecLive[0].Id, vecLive[0].Id}));

    o.mark();
    o.measurement(900, {at(0, 0), at(3, 4)}, false);
    // The third live label must go when the measurement ends, or it would stay beside the final
    // label with the same text.
    EXPECT_EQ(o.destroyed(), std::vector<uint64_t>{vecLive[0].Id});
    const auto vecFinal = o.fresh<CreateLabelMessage>();
    ASSERT_EQ(vecFinal.size(), 1u);
    const CreateLabelMessage &oLabel = vecFinal[0];
    EXPECT_EQ(oLabel.LabelData.Text, "5.0m 36.9deg");
    EXPECT_FALSE(oLabel.LabelData.ShowAnchor);
    // The label sits halfway along the line in whole metres: halfway from (0, 0) to (3, 4) is
    // (1.5, 2), and the half metre in X is dropped.
    EXPECT_EQ(oLabel.PositionData.X, 1.0);
    EXPECT_EQ(oLabel.PositionData.Y, 2.0);
    EXPECT_EQ(oLabel.PositionData.Z, 1.0);
    EXPECT_EQ(oLabel.LabelStyle.Font, "Lato");
    EXPECT_EQ(oLabel.LabelStyle.TextSize, 24.0);
    EXPECT_TRUE(oLabel.LabelStyle.EnableBackground);
    EXPECT_TRUE(oLabel.LabelStyle.AlwaysOnTop);
    // A finished measurement passes on both of its ends in centimetres, unlike a pick, which fills
    // in only the first point.
    EXPECT_EQ(o.calls().filter("measure"), QStringList{"measure 0,0 300,400"});
    EXPECT_EQ(o.notifications(), QStringList{"false"});
    EXPECT_FALSE(o.modes().bMeasureActive);

    // The next click takes the viewer's measuring line away; a new start the final label.
    o.mark();
    // Line and label have different lifetimes. The click removes just the line, so the operator
    // can still read the result; the label goes only when measurement 901 starts.
    o.pick(std::nullopt, at(50, 50));
    EXPECT_EQ(o.destroyed(), std::vector<uint64_t>{900});
    o.mark();
    o.measurement(901, {at(5, 5)}, true);
    EXPECT_EQ(o.destroyed(), std::vector<uint64_t>{oLabel.Id});
}

// The sequence is the same for zooming and selecting: a mouse press creates the rectangle, the
// first pick fixes one corner, moves stretch it, and the second pick closes it and ends the mode.
// Only the action on closing differs.
TEST(ViewerPicks, RectangleZoomsOrSelects)
{
    const struct {
        const char *pszName;
        bool bPointSelect;
        PositionData oSecond;
        bool bZoom;
        const char *pszPolygon; // "": none
    } aRows[] = {
        {"zoom", false, at(30, 15), true, ""},
        {"select", true, at(30, 15), false, "polygon (10 10 0) (30 10 0) (30 15 10) (10 15 0)"},
        {"a click without a drag does not zoom", false, at(10, 10), false, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SPickRig o;
        // Camera height 500 and viewport height 100 are set so that the zoom check can tell what
        // changed: the height of 500 must be kept while the viewport height is replaced.
        o.camera(0, 0, 500, 100);
        if (oRow.bPointSelect)
            o.ptrViewer->togglePointSelection(true);
        else
            o.ptrViewer->setRegionSelectMode(true);
        o.mark();
        o.mouse(1, 1);
        const auto vecLine = o.fresh<CreateLineMessage>();
        ASSERT_EQ(vecLine.size(), 1u);
        const uint64_t nRect = vecLine[0].Id;
        // The indices run through the four corners and back to the first to close the outline; -1
        // ends the line. Four corners with three coordinates each make the 12 positions.
        EXPECT_EQ(vecLine[0].LineData.Indices, (std::vector<int32_t>{0, 1, 2, 3, 0, -1}));
        EXPECT_EQ(vecLine[0].LineData.Positions.size(), 12u);
        EXPECT_EQ(vecLine[0].MaterialData.Material.LineWidth, 2.0f);
        EXPECT_TRUE(o.modes().bRegionTracking);
        EXPECT_EQ(o.notifications(), QStringList{"true"});

        // The first pick moves the existing line object to the fixed corner. No second line is
        // created for it.
        o.pick(std::nullopt, at(10, 10));
        const auto vecPlaced = o.fresh<PositionUpdateMessage>();
        ASSERT_EQ(vecPlaced.size(), 1u);
        EXPECT_EQ(vecPlaced[0].ObjectIds, std::vector<uint64_t>{nRect});
        o.move(at(25, 14));
        // The outline is stretched by scaling, so the scale equals the size in metres: from (10,
        // 10) to (25, 14) it is 25 - 10 = 15 by 14 - 10 = 4. Before the first move the scale is
        // 0.001, nearly a point.
        const auto vecScale = o.fresh<UpdateScaleMessage>();
        ASSERT_EQ(vecScale.size(), 2u);
        EXPECT_EQ(vecScale[0].Scale.X, 0.001);
        EXPECT_EQ(vecScale[1].Scale.X, 15.0);
        EXPECT_EQ(vecScale[1].Scale.Y, 4.0);

        o.mark();
        // The closing corner comes from this pick and not from the last move. In the row without a
        // drag the pointer had been at (25, 14), yet a second pick on the first corner counts as
        // an empty rectangle and moves no camera.
        o.pick(std::nullopt, oRow.oSecond);
        const auto vecCamera = o.fresh<SetCameraDataMessage>();
        ASSERT_EQ(vecCamera.size(), oRow.bZoom ? 1u : 0u);
        // The corners (10, 10) and (30, 15) have their centre at (20, 12.5). The sides are 20 and
        // 5, and the new viewport height is the larger one, 20. The camera's own height stays 500.
        if (oRow.bZoom) {
            const CameraData &oData = vecCamera[0].CameraData;
            EXPECT_EQ(*vecCamera[0].TransitionTime, 1.0);
            EXPECT_EQ(oData.CameraPosition->X, 20.0);
            EXPECT_EQ(oData.CameraPosition->Y, 12.5);
            EXPECT_EQ(oData.CameraPosition->Z, 500.0);
            EXPECT_EQ(*oData.ViewportHeight, 20.0);
        }
        EXPECT_EQ(o.calls().filter("polygon"),
                  *oRow.pszPolygon ? QStringList{oRow.pszPolygon} : QStringList());
        // Only the selection shows the wait cursor, around the work on the polygon. Both ways must
        // end on the default cursor, or the view would go on looking busy or ready to draw.
        EXPECT_EQ(o.cursors(), oRow.bPointSelect ? (QStringList{"WaitCursor", "Default"})
                                                 : QStringList{"Default"});
        // Closing hides the rectangle instead of destroying it, and this also holds for the click
        // without a drag. Both rectangle flags must fall as well, so that the next click is an
        // ordinary pick.
        const auto vecHidden = o.fresh<UpdateVisibilityMessage>();
        ASSERT_EQ(vecHidden.size(), 1u);
        EXPECT_FALSE(vecHidden[0].Visible);
        EXPECT_EQ(o.notifications(), QStringList{"false"});
        EXPECT_FALSE(o.modes().bRegionSelect);
        EXPECT_FALSE(o.modes().bRegionTracking);
    }
}

// A day of zooms and selections: each rectangle the viewer is given takes the place of the
// one before, so the viewer's scene holds at most one however many are drawn.
TEST(ViewerPicks, RectanglesDoNotPileUpInTheViewer)
{
    SPickRig o;
    o.camera(0, 0, 500, 100);
    // This set models the viewer's scene from the messages alone: create messages add ids and
    // destroy messages remove them.
    std::set<uint64_t> setLive;
    size_t nMostLive = 0;
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        o.mark();
        // Even rounds zoom and odd rounds select, so a rectangle left by one kind must also be
        // replaced by the other.
        if (i % 2 == 0)
            o.ptrViewer->setRegionSelectMode(true);
        else
            o.ptrViewer->togglePointSelection(true);
        o.mouse(1, 1);
        o.pick(std::nullopt, at(10, 10));
        o.move(at(25, 14));
        o.pick(std::nullopt, at(30, 15));
        // Destroyed ids are taken out before created ones are put in. An id can be handed out
        // again within the same round, and the other order would then erase a rectangle that is
        // alive.
        for (uint64_t nId : o.destroyed())
            setLive.erase(nId);
        for (const CreateLineMessage &oLine : o.fresh<CreateLineMessage>())
            setLive.insert(oLine.Id);
        nMostLive = std::max(nMostLive, setLive.size());
        if (i % 2 == 1)
            o.ptrViewer->togglePointSelection(false);
    }
    // Exactly 1 is expected. It rules out a pile, and also a run in which no rectangle was created
    // at all, which would give 0.
    EXPECT_EQ(nMostLive, 1u);
}

// A finished line in calibration mode always builds a corridor in these rows, even when the
// operator answers No; the answer decides only whether calibration starts. The third row queues
// the answer No although no question may appear, so a start there can only come from the setting.
TEST(ViewerPicks, CalibrationLineMakesTheCorridor)
{
    const struct {
        const char *pszName;
        int nAutoStart; // -1: no application settings
        int nAnswer;
        const char *pszWidth; // "": CORR_WIDTH not set
        bool bAsked;
        bool bStarted;
        double dHalfWidth;
    } aRows[] = {
        {"asked, yes, default width", -1, QMessageBox::Yes, "", true, true, 1.0},
        {"asked, no", 0, QMessageBox::No, "", true, false, 1.0},
        {"started at once, width from the ini file", 1, QMessageBox::No, "4", false, true, 2.0},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A width left in the ini file by another row or test would change the corridor, so each
        // row begins without the file. The default corridor is 2 m wide, 1 m on either side; the
        // value "4" gives 2 m on either side.
        QFile::remove(platform::getGuiIniPath());
        if (*oRow.pszWidth) {
            ASSERT_TRUE(platform::setGuiIniValue("RUNTIME", "CORR_WIDTH", oRow.pszWidth));
        }
        // With -1 no group is added at all, which covers the case where the setting cannot be
        // found: the operator must then be asked, just as when it is off.
        if (oRow.nAutoStart >= 0)
            CSettingsManager::instance()->addGroup(new CAutoStartGroup(oRow.nAutoStart == 1));
        SPickRig o;
        const auto vecIds = o.addTrackLines({{"0003_a", 87, 1250}});
        o.ptrViewer->toggleCalibMode(true);
        // Calibration needs a selected track line, and this pick selects it. Its name is the first
        // argument expected in startCalib below.
        o.pick(vecIds[0], at(1, 1));
        o.mark();
        o.oWorld.ptrRecord->lstAnswers = {oRow.nAnswer};
        // The line has a middle point at (5, 0), but startCalib must get only its two ends, 0,0
        // and 1000,0 in centimetres.
        o.measurement(901, {at(0, 0), at(5, 0), at(10, 0)}, false);
        EXPECT_EQ(o.boxes(),
                  oRow.bAsked ? QStringList{"Calibration|Start calibration now?"} : QStringList());
        EXPECT_EQ(o.calls().filter("startCalib"),
                  oRow.bStarted ? QStringList{"startCalib 0003_a 0,0 1000,0"} : QStringList());
        // The corridor's call lists bare numbers, whereas the polygon of a point selection starts
        // with a bracket. The pattern keeps the two apart.
        const QStringList lstPolygon = o.calls().filter(QRegularExpression("^polygon [-0-9]"));
        ASSERT_EQ(lstPolygon.size(), 1);
        const QStringList lstFigures = lstPolygon[0].split(' ');
        // The word itself, four corners with two figures each, and one closing figure make ten
        // parts.
        ASSERT_EQ(lstFigures.size(), 1 + 8 + 1);
        double dLat = 0.0;
        double dLon = 0.0;
        // The first argument is the offset across the line and the second the position along it,
        // both in centimetres. The line runs along X from the origin, so the first corner lies
        // half a width off its start: 100 by default, 200 for the width of 4.
        ASSERT_EQ(
            o.oWorld.parts().fnProjection()->inverse(oRow.dHalfWidth * 100.0, 0.0, dLat, dLon), 0);
        // A metre of width is some 1e-5 degrees of latitude.
        EXPECT_NEAR(lstFigures[1].toDouble(), dLon, 1e-4);
        // The fixed tolerance used for the longitude would be some ten metres of latitude, too
        // coarse to tell a half width of 1 m from one of 2 m. Here the tolerance is scaled by the
        // expected latitude instead.
        EXPECT_NEAR(lstFigures[2].toDouble(), dLat, 1e-4 * std::fabs(dLat));
        EXPECT_EQ(lstFigures.last(), "0");
        EXPECT_EQ(o.modes().nCorridorObjectId, 77u);
        EXPECT_EQ(o.modes().nMeasureObjectId, 901u);
        EXPECT_EQ(o.modes().nPlanObjectType, -1);

        // A second line replaces both; leaving calibration takes them away.
        o.mark();
        o.oWorld.ptrRecord->lstAnswers = {QMessageBox::No};
        o.measurement(902, {at(0, 0), at(10, 0)}, false);
        // Replacing removes the corridor before the old line, while leaving calibration removes
        // the line before the corridor. The new corridor gets id 77 again, so 77 appears in both
        // lists.
        EXPECT_EQ(o.destroyed(), (std::vector<uint64_t>{77, 901}));
        o.mark();
        o.ptrViewer->toggleCalibMode(false);
        EXPECT_EQ(o.destroyed(), (std::vector<uint64_t>{902, 77}));
        EXPECT_EQ(o.calls().filter("stopCalib").size(), 1);
        // Releasing the manager drops this row's settings, so the next row does not find the
        // auto-start value of this one.
        CSettingsManager::releaseInstance();
    }
    QFile::remove(platform::getGuiIniPath());
}

// The operator draws another calibration line while the first one's question is open: the
// newer line, with its own question, answer and corridor, replaces the first; the first one's
// late answer starts nothing and builds no second corridor.
TEST(ViewerPicks, ALineDrawnWhileAskedReplacesTheAskedOne)
{
    // No width may be configured here, because the figures below count on the default half width
    // of 1 m.
    QFile::remove(platform::getGuiIniPath());
    SPickRig o;
    const auto vecIds = o.addTrackLines({{"0003_a", 87, 1250}});
    o.ptrViewer->toggleCalibMode(true);
    o.pick(vecIds[0], at(1, 1));
    o.mark();
    // The newer line is asked about and answered No; the first one's answer, Yes, comes last.
    o.oWorld.ptrRecord->lstAnswers = {QMessageBox::No, QMessageBox::Yes};
    o.oWorld.ptrRecord->fnWhileBoxOpen = [&o] {
        o.measurement(903, {at(0, 50), at(10, 50)}, false);
    };
    o.measurement(901, {at(0, 0), at(5, 0), at(10, 0)}, false);
    EXPECT_EQ(o.boxes().size(), 2);
    // The late Yes belongs to a line that has been replaced. After the box closes, the handler has
    // to notice that its line is no longer the current one; otherwise calibration would start on
    // 901.
    EXPECT_TRUE(o.calls().filter("startCalib").isEmpty())
        << qPrintable(o.calls().filter("startCalib").join(QLatin1Char(' ')));
    const QStringList lstPolygon = o.calls().filter(QRegularExpression("^polygon [-0-9]"));
    ASSERT_EQ(lstPolygon.size(), 1) << qPrintable(lstPolygon.join(QLatin1Char('\n')));
    const QStringList lstFigures = lstPolygon[0].split(' ');
    ASSERT_EQ(lstFigures.size(), 1 + 8 + 1);
    // The corridor lies along the newer line, 1 m either side of it.
    double dLat = 0.0;
    double dLon = 0.0;
    // The newer line lies at Y = 50 m, so its corridor begins at 50 + 1 = 51 m, or 5100 cm. A
    // corridor along the first line would begin at 100 cm, well outside the tolerance.
    ASSERT_EQ(o.oWorld.parts().fnProjection()->inverse(5100.0, 0.0, dLat, dLon), 0);
    EXPECT_NEAR(lstFigures[1].toDouble(), dLon, 1e-4);
    EXPECT_NEAR(lstFigures[2].toDouble(), dLat, 1e-4 * std::fabs(dLat));
    EXPECT_EQ(o.modes().nMeasureObjectId, 903u);
    EXPECT_EQ(o.modes().nCorridorObjectId, 77u);
    o.ptrViewer->toggleCalibMode(false);
    QFile::remove(platform::getGuiIniPath());
}

// What a finished measurement means depends on the mode: under point selection its points become a
// selection polygon, and with a user object type set they become a drawn object. The test runs
// both on one rig.
TEST(ViewerPicks, PolygonSelectionAndDrawnObjects)
{
    SPickRig o;
    o.ptrViewer->togglePointSelection(true);
    o.measurement(910, {at(0, 0)}, true);
    o.mark();
    o.measurement(910, {at(0, 0), at(4, 0), at(4, 3)}, false);
    // Finishing the polygon also takes the viewer out of its drawing mode, so that the next clicks
    // do not add to it.
    EXPECT_EQ(o.freshBodies(SetInteractionModeMessage::s_oMetadata),
              std::vector<std::string>{"010100"});
    EXPECT_EQ(o.calls().filter("polygon"), QStringList{"polygon (0 0 0) (4 0 0) (4 3 0)"});
    // The outline stays on screen as long as the selection is on, so its id is remembered. A drawn
    // object, by contrast, replaces the viewer's line at once and the id goes back to 0.
    EXPECT_EQ(o.modes().nMeasureObjectId, 910u);
    o.ptrViewer->togglePointSelection(false);

    // A user object drawn: made from the points, the viewer's own line removed.
    o.ptrViewer->setUserMode(true, 0);
    o.ptrViewer->m_nPlanObjectType = 0;
    o.mark();
    o.measurement(911, {at(0, 0), at(4, 0)}, false);
    EXPECT_EQ(o.calls().filter(QRegularExpression("^line ")).size(), 1);
    EXPECT_TRUE(o.calls().filter(QRegularExpression("^line .* 1$")).size() == 1);
    EXPECT_EQ(o.destroyed(), std::vector<uint64_t>{911});
    EXPECT_EQ(o.modes().nMeasureObjectId, 0u);
}

// Large ids are translated before the planning library is asked: 500007 is looked up as 7, 200009
// as 9 and 400123 as 0, while 100000 goes through unchanged. In these rows a translated id is only
// looked up; an unchanged one is also selected, provided the library knows it. Kind 0 counts as a
// line, 5 as a polygon, and -1 means no plan object.
TEST(ViewerPicks, PlanPickMapsTheIdAndCountsSelections)
{
    const struct {
        const char *pszName;
        uint64_t nId;
        int nLibKind;
        bool bSelected;
        const char *pszCalls;
        int nLines, nPolygons;
    } aRows[] = {
        {"vertex of a line", 400123, 0, true, "isPlanObject 0", 0, 0},
        {"100000 is not mapped", 100000, 0, false, "isPlanObject 100000|selectPlanObject 100000", 0,
         0},
        {"a line selected", 7, 0, true, "isPlanObject 7|selectPlanObject 7", 1, 0},
        {"a polygon selected", 8, 5, true, "isPlanObject 8|selectPlanObject 8", 0, 1},
        {"above 500000", 500007, 0, true, "isPlanObject 7", 0, 0},
        {"above 200000", 200009, 5, true, "isPlanObject 9", 0, 0},
        {"no plan object", 9, -1, true, "isPlanObject 9", 0, 0},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SPickRig o;
        // Type -1 means there is nothing to draw, so the click is taken as a selection and not as
        // a point of a new object.
        o.ptrViewer->togglePlanMode(true, -1);
        ASSERT_TRUE(o.poPlanning);
        o.poPlanning->ptrLib->nKind = oRow.nLibKind;
        o.poPlanning->ptrLib->bSelected = oRow.bSelected;
        o.mark();
        o.pick(oRow.nId, at(1, 2));
        EXPECT_EQ(o.calls().join('|'), QLatin1String(oRow.pszCalls));
        EXPECT_EQ(o.modes().nSelectedLines, oRow.nLines);
        EXPECT_EQ(o.modes().nSelectedPolygons, oRow.nPolygons);
        // Deselecting what was never counted leaves the counts at 0.
        o.poPlanning->ptrLib->bSelected = false;
        // For the two rows that counted a selection this pick takes the count from 1 back to 0.
        // For the others it must not go below 0.
        o.pick(oRow.nId, at(1, 2));
        EXPECT_EQ(o.modes().nSelectedLines, 0);
        EXPECT_EQ(o.modes().nSelectedPolygons, 0);
    }
}

// The stored speed is in hundredths: 333 shows as 3.33 and 1250 as 12.5, without a trailing zero.
// The position readout is on to show that a pick on a line still passes on its position, after the
// summary.
TEST(ViewerPicks, TrackLineSummaryAndToggle)
{
    SPickRig o;
    const auto vecIds = o.addTrackLines({{"0003_a", 87, 1250}, {"0004_b", 268, 333}});
    o.ptrViewer->setPositionUnderCursor(1);
    o.mark();
    o.pick(vecIds[1], at(5, 5));
    EXPECT_EQ(o.calls(),
              (QStringList{"status 0004_b avg hdg/spd 268/3.33 0", "measure 500,500 0,0"}));
    auto vecMaterial = o.fresh<UpdateMaterialMessage>();
    ASSERT_EQ(vecMaterial.size(), 1u);
    EXPECT_EQ(vecMaterial[0].Id, vecIds[1]);
    // Width 4 in yellow marks a selected line. Width 2 is the normal look it returns to on the
    // next click.
    EXPECT_EQ(*vecMaterial[0].Material.Material.LineWidth, 4.0f);
    EXPECT_FLOAT_EQ(vecMaterial[0].Material.Material.DiffuseColor.R, 1.0f); // yellow
    EXPECT_FLOAT_EQ(vecMaterial[0].Material.Material.DiffuseColor.B, 0.0f);
    EXPECT_TRUE(o.ptrViewer->objects().at(vecIds[1]).bSelected);

    // Every click shows the summary and flips the selection.
    o.mark();
    o.pick(vecIds[1], at(5, 5));
    EXPECT_EQ(o.calls().filter("status").size(), 1);
    vecMaterial = o.fresh<UpdateMaterialMessage>();
    ASSERT_EQ(vecMaterial.size(), 1u);
    EXPECT_EQ(*vecMaterial[0].Material.Material.LineWidth, 2.0f);
    EXPECT_FALSE(o.ptrViewer->objects().at(vecIds[1]).bSelected);

    // In calibration only a selected line shows its summary.
    o.ptrViewer->toggleCalibMode(true);
    o.mark();
    // Two clicks on the same line switch its selection on and then off. Just one summary may come
    // out of the pair, whereas outside calibration each click gave one.
    o.pick(vecIds[0], at(5, 5));
    o.pick(vecIds[0], at(5, 5));
    EXPECT_EQ(o.calls().filter("status"), QStringList{"status 0003_a avg hdg/spd 87/12.5 0"});
}

// A track line of a survey that has no grid: the selection flips, no summary, and the pick
// ends there.
TEST(ViewerPicks, NoActiveGridEndsThePick)
{
    SPickRig o;
    o.ptrViewer->addObject(4242, {2, QStringLiteral("survey9"), false});
    // The readout is switched on so that a pick running to its end would produce a "measure" call.
    // Its absence below shows that the pick stopped at the missing grid.
    o.ptrViewer->setPositionUnderCursor(1);
    o.mark();
    o.pick(4242, at(5, 5));
    EXPECT_TRUE(o.calls().isEmpty()) << o.calls().join('\n').toStdString();
    EXPECT_TRUE(o.fresh<UpdateMaterialMessage>().empty());
    // The flag is flipped before the grid is looked up, so it changes even though no highlight is
    // sent.
    EXPECT_TRUE(o.ptrViewer->objects().at(4242).bSelected);
}

// With nothing to draw, a pick reports the object and its position in centimetres: 1.5 becomes 150
// and 2.25 becomes 225. With a type set, the pick makes that object and puts the type back to -1,
// so one setting is good for one click. The test therefore sets the type again before each pick.
TEST(ViewerPicks, UserObjectPicksPointsAndMarkers)
{
    SPickRig o;
    o.ptrViewer->setUserMode(true, -1);
    o.mark();
    o.pick(55, at(1.5, 2.25));
    EXPECT_EQ(o.calls(), QStringList{"selected 55 150 225"});

    o.ptrViewer->m_nPlanObjectType = 2;
    o.mark();
    o.pick(std::nullopt, at(3, 4));
    EXPECT_EQ(o.calls().filter(QRegularExpression("^point .* 1$")).size(), 1);
    EXPECT_EQ(o.modes().nPlanObjectType, -1);

    o.ptrViewer->m_nPlanObjectType = 20;
    o.mark();
    o.pick(std::nullopt, at(3, 4));
    EXPECT_EQ(o.calls(), QStringList{"marker 2"});
    EXPECT_EQ(o.modes().nPlanObjectType, -1);
    // The points must be cleared after use, or the next object would begin with this click.
    EXPECT_TRUE(o.ptrViewer->m_vecMeasuredPoints.empty());

    // A marker whose place the projection cannot give is not made.
    o.bProjectionFails = true;
    o.ptrViewer->m_nPlanObjectType = 20;
    o.mark();
    o.pick(std::nullopt, at(3, 4));
    EXPECT_TRUE(o.calls().isEmpty()) << o.calls().join('\n').toStdString();
    // The failed attempt still uses up the type and the point. Otherwise the next click would try
    // to place the marker again.
    EXPECT_EQ(o.modes().nPlanObjectType, -1);
    EXPECT_TRUE(o.ptrViewer->m_vecMeasuredPoints.empty());
}

// From a viewport height of 100, button 1 zooms in by a factor of 0.8 to 80, and button 4 zooms
// out by 1.25 to 125. The factors are inverse to each other, so one step each way returns to the
// start. Other buttons, other events and the editing modes leave the camera alone.
TEST(ViewerPicks, MouseWheelEventZoomsWithoutEditModes)
{
    using F = std::function<void(COrvidViewer &)>;
    const F fnNone = [](COrvidViewer &) {};
    const struct {
        const char *pszName;
        F fnMode;
        int nEvent, nButtons;
        double dViewport; // 0: no camera move
    } aRows[] = {
        {"event 6 button 1", fnNone, 6, 1, 80.0},
        {"event 6 button 4", fnNone, 6, 4, 125.0},
        {"event 6 button 2", fnNone, 6, 2, 0.0},
        {"event 5", fnNone, 5, 1, 0.0},
        {"measuring", [](COrvidViewer &v) { v.toggleMeasDist(true); }, 6, 1, 0.0},
        {"point selection", [](COrvidViewer &v) { v.togglePointSelection(true); }, 6, 1, 0.0},
        {"calibration", [](COrvidViewer &v) { v.toggleCalibMode(true); }, 6, 4, 0.0},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SPickRig o;
        o.camera(0, 0, 500, 100);
        oRow.fnMode(*o.ptrViewer);
        o.mark();
        o.mouse(oRow.nEvent, oRow.nButtons);
        const auto vecCamera = o.fresh<SetCameraDataMessage>();
        ASSERT_EQ(vecCamera.size(), oRow.dViewport > 0 ? 1u : 0u);
        if (oRow.dViewport > 0) {
            EXPECT_DOUBLE_EQ(*vecCamera[0].CameraData.ViewportHeight, oRow.dViewport);
        }
        // No mouse event in this table may begin a rectangle, because the zoom mode was not
        // switched on.
        EXPECT_TRUE(o.fresh<CreateLineMessage>().empty());
    }
}

// The viewer may send a measurement without points, or a pick or move without a position:
// such a message or step changes nothing and reads nothing.
TEST(ViewerPicks, MissingPositionsAreIgnored)
{
    SPickRig o;
    // Measuring and rectangle zoom are both on, so each ignored message would have a handler ready
    // to act on it.
    o.ptrViewer->toggleMeasDist(true);
    o.ptrViewer->setRegionSelectMode(true);
    o.mark();
    o.measurement(900, {}, true);
    o.measurement(900, {}, false);
    // A coordinate that is no number, or one like 1e300 that fits no integer count of centimetres,
    // is treated as if the position were missing.
    o.measurement(900, {at(std::nan(""), 0)}, true);
    o.measurement(900, {at(1e300, 0), at(0, 0)}, false);
    o.move(std::nullopt);
    o.pick(std::nullopt, std::nullopt);
    o.pick(7, std::nullopt);
    EXPECT_TRUE(o.calls().isEmpty()) << o.calls().join('\n').toStdString();
    EXPECT_TRUE(o.fresh<CreateLabelMessage>().empty());
    EXPECT_TRUE(o.destroyed().empty());
    EXPECT_FALSE(o.modes().bMeasureActive);

    // While a rectangle is tracked, a move without a position does not fix its corner.
    o.ptrViewer->toggleMeasDist(false);
    // Rectangle zoom is still on from the start of the test, so with measuring off this press
    // begins one. The messages without a position must leave it waiting for its first corner.
    o.mouse(1, 1);
    o.mark();
    o.move(std::nullopt);
    o.pick(std::nullopt, std::nullopt);
    EXPECT_TRUE(o.fresh<PositionUpdateMessage>().empty());
    EXPECT_TRUE(o.modes().bRegionTracking);
}

// The dialog is modeless, so the operator can go on working in the view while it is open. Its list
// and the view share one selection: a change in the list highlights the matching track lines.
TEST(ViewerCalibration, DialogListsTheTrackLinesAndHighlightsTheSelected)
{
    SPickRig o;
    const auto vecIds = o.addTrackLines({{"0003_a", 87, 1250}, {"0004_b", 268, 300}});
    o.ptrViewer->selectCalLines();
    // The second call must refill the same list, not append to it, and must not connect the
    // selection signal again. The item texts and the message count below would show either.
    o.ptrViewer->selectCalLines();
    CCalLinesDlg *poDialog = ownCalLinesDialog();
    ASSERT_TRUE(poDialog);
    EXPECT_EQ(poDialog->objectName(), "CalLines");
    EXPECT_EQ(poDialog->windowTitle(), "Select Lines");
    EXPECT_EQ(poDialog->size(), QSize(337, 272));
    EXPECT_FALSE(poDialog->findChild<QDialogButtonBox *>("buttonBox")->isVisibleTo(poDialog));
    EXPECT_TRUE(poDialog->isVisible());
    EXPECT_FALSE(poDialog->isModal());
    QListWidget *poList = poDialog->lines();
    EXPECT_EQ(poList->selectionMode(), QAbstractItemView::ExtendedSelection);
    QStringList lstItems;
    for (int i = 0; i < poList->count(); ++i)
        lstItems << poList->item(i)->text();
    EXPECT_EQ(lstItems, (QStringList{"0003_a - hdg/spd 87/12.5", "0004_b - hdg/spd 268/3"}));

    // One change of the selection is handled once, though the list was filled twice.
    o.mark();
    // Qt reports the selection change while this call runs, so the highlight messages are there on
    // the next line without an event loop.
    poList->item(1)->setSelected(true);
    auto vecMaterial = o.fresh<UpdateMaterialMessage>();
    ASSERT_EQ(vecMaterial.size(), 1u);
    EXPECT_EQ(vecMaterial[0].Id, vecIds[1]);
    EXPECT_TRUE(o.ptrViewer->objects().at(vecIds[1]).bSelected);
    o.mark();
    poList->item(0)->setSelected(true);
    vecMaterial = o.fresh<UpdateMaterialMessage>();
    ASSERT_EQ(vecMaterial.size(), 3u); // the old one off, both on
    EXPECT_EQ(*vecMaterial[0].Material.Material.LineWidth, 2.0f);

    // The points are in metres and are handed over in centimetres, so (1, 1) becomes 100,100.
    o.ptrViewer->m_vecMeasuredPoints = {{0.0, 0.0}, {1.0, 1.0}};
    o.mark();
    o.ptrViewer->calibTriggered(true);
    // The lines come in the order of their object ids, and the process reuses the ids that
    // earlier viewers released: after another test of the same process "0004_b" may have the
    // lower one.
    QStringList lstCalls = o.calls();
    ASSERT_EQ(lstCalls.size(), 1) << lstCalls.join('\n').toStdString();
    QStringList lstWords = lstCalls[0].split(' ');
    ASSERT_EQ(lstWords.size(), 4) << lstCalls[0].toStdString();
    QStringList lstLines = lstWords[1].split(',');
    lstLines.sort();
    // Only the list of names is sorted. The word order and the two points are still compared
    // exactly.
    lstWords[1] = lstLines.join(',');
    EXPECT_EQ(lstWords.join(' '), "startCalib 0003_a,0004_b 0,0 100,100");
}

// Starting takes a selected line and at least two points, of which the first and last are used.
// Centimetres are cut towards zero, not rounded: 12.345 gives 1234 and -6.789 gives -678. A
// missing line brings up a message box; a missing point or grid ends the attempt silently.
TEST(ViewerCalibration, TriggeredWithLinesAndPoints)
{
    const struct {
        const char *pszName;
        bool bGrid;
        bool bSelectLine;
        std::vector<std::pair<double, double>> vecPoints;
        const char *pszCall; // "": none
        const char *pszBox;  // "": none
    } aRows[] = {
        {"no line",
         true,
         false,
         {{12.345, -6.789}, {1, 2}},
         "",
         "Calibrate|Select at least 2 lines to calibrate on"},
        {"one line, two points",
         true,
         true,
         {{12.345, -6.789}, {0, 0}, {1, 2}},
         "startCalib 0003_a 1234,-678 100,200",
         ""},
        {"one line, one point", true, true, {{12.345, -6.789}}, "", ""},
        {"no grid", false, false, {{12.345, -6.789}, {1, 2}}, "", ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SPickRig o;
        if (oRow.bGrid) {
            const auto vecIds = o.addTrackLines({{"0003_a", 87, 1250}});
            o.ptrViewer->toggleCalibMode(true);
            if (oRow.bSelectLine)
                o.pick(vecIds[0], at(1, 1));
        }
        // The points are set directly because a measurement finished in calibration mode would ask
        // its own question and disturb the count of boxes.
        o.ptrViewer->m_vecMeasuredPoints = oRow.vecPoints;
        o.mark();
        o.ptrViewer->calibTriggered(false);
        EXPECT_EQ(o.calls().filter("startCalib"),
                  *oRow.pszCall ? QStringList{oRow.pszCall} : QStringList());
        EXPECT_EQ(o.boxes(), *oRow.pszBox ? QStringList{oRow.pszBox} : QStringList());
        // The viewer goes back to its plain mode in every row, also when calibration does not
        // start.
        EXPECT_EQ(o.freshBodies(SetInteractionModeMessage::s_oMetadata),
                  std::vector<std::string>{"010100"});
    }
}

// Leaving calibration must undo the pick's highlight in both places: the look in the viewer and
// the flag in the object table. If only one changed, the next click would flip the line the wrong
// way.
TEST(ViewerCalibration, OffUnhighlightsAndStops)
{
    SPickRig o;
    const auto vecIds = o.addTrackLines({{"0003_a", 87, 1250}});
    o.ptrViewer->toggleCalibMode(true);
    EXPECT_TRUE(o.modes().bCalibMenu);
    o.pick(vecIds[0], at(1, 1));
    o.mark();
    o.ptrViewer->toggleCalibMode(false);
    const auto vecMaterial = o.fresh<UpdateMaterialMessage>();
    ASSERT_EQ(vecMaterial.size(), 1u);
    EXPECT_EQ(vecMaterial[0].Id, vecIds[0]);
    EXPECT_EQ(*vecMaterial[0].Material.Material.LineWidth, 2.0f);
    EXPECT_FALSE(o.ptrViewer->objects().at(vecIds[0]).bSelected);
    EXPECT_EQ(o.calls().filter("stopCalib").size(), 1);
    EXPECT_FALSE(o.modes().bCalibMenu);

    // Without a grid leaving still tells the window.
    SPickRig oBare;
    // There is no line to unhighlight here, but the window must still hear of the stop so that it
    // can leave calibration too.
    oBare.ptrViewer->toggleCalibMode(false);
    EXPECT_EQ(oBare.calls(), QStringList{"stopCalib"});
}

// The window hands its own list over; the viewer object then makes none.
TEST(ViewerCalibration, HandedDialogIsUsed)
{
    SPickRig o;
    o.addTrackLines({{"0003_a", 87, 1250}});
    CCalLinesDlg oDialog;
    o.ptrViewer->setCalLinesDlg(&oDialog);
    o.ptrViewer->selectCalLines();
    EXPECT_EQ(oDialog.lines()->count(), 1);
    // A dialog made by the test is itself a top-level widget, so the lookup may well find it. Only
    // a different dialog would show that the viewer made one of its own.
    EXPECT_FALSE(ownCalLinesDialog() && ownCalLinesDialog() != &oDialog);
}

// The stand-in plays the operator: a measurement, a move and a pick come over the pipe and
// reach the handlers through the host window.
TEST(ViewerPicks, StandInScriptPlaysTheOperator)
{
    // The lines are tied to the SetInteractionMode message, so nothing is played until measuring
    // is switched on below. The signal has to be connected before that.
    SViewRig o(QStringLiteral("SetInteractionMode measure 1 900 0,0,0\n"
                              "SetInteractionMode move - 3 4 0\n"
                              "SetInteractionMode measure 0 900 0,0,0 3,4,0\n"
                              "SetInteractionMode pause 20\n"
                              "SetInteractionMode pick 4242 10.5 20.25 0\n"
                              "SetInteractionMode mouse 6 1\n"));
    ASSERT_TRUE(o.bReady);
    QStringList lstCalls;
    QObject::connect(o.ptrViewer.get(), &COrvidViewer::measureDistance,
                     [&lstCalls](QPoint &oFrom, QPoint &oTo) {
                         lstCalls << QStringLiteral("%1,%2 %3,%4")
                                         .arg(oFrom.x())
                                         .arg(oFrom.y())
                                         .arg(oTo.x())
                                         .arg(oTo.y());
                     });
    o.ptrViewer->toggleMeasDist(true);
    // The messages arrive through the event loop, so the test waits for two signals: the finished
    // measurement gives the first and the pick the second.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lstCalls.size() >= 2; }));
    EXPECT_EQ(lstCalls, (QStringList{"0,0 300,400", "1050,2025 0,0"}));
    ASSERT_TRUE(o.flush());
    const auto vecLabels = o.fresh<CreateLabelMessage>();
    // One label comes from the pointer move and one from the finished measurement. Both describe
    // the line to (3, 4), hence the same text.
    ASSERT_EQ(vecLabels.size(), 2u);
    EXPECT_EQ(vecLabels[0].LabelData.Text, "5.0m 36.9deg");
    EXPECT_EQ(vecLabels[1].LabelData.Text, "5.0m 36.9deg");
    // The click took the viewer's measuring line away; measuring keeps the wheel to itself.
    const auto vecGone = o.fresh<DestroyObjectMessage>();
    ASSERT_FALSE(vecGone.empty());
    EXPECT_EQ(vecGone.back().Id, 900u);
    EXPECT_TRUE(o.fresh<SetCameraDataMessage>().empty());
}
