#include "MapViewFixture.h"
#include "OrvidViewerFakes.h"
#include "StandInLog.h"
#include "TestEnvironment.h"

#include "MapView/ZoomDlg.h"

#include "Platform/ConfigFolder.h"
#include "Projection/ProjFile.h"
#include "Projection/Projection.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace mapviewtest;

namespace {

// The application group as far as the map view reads it: GridOnlyZ (29).
class CGridOnlyZGroup : public CSettingsGroup
{
public:
    explicit CGridOnlyZGroup(bool bOnlyZ)
        : CSettingsGroup(CSettingsGroup::Application, QStringLiteral("Application")),
          m_bOnlyZ(bOnlyZ)
    {
        // Ids count from 0, so thirty settings are needed to include id 29, the one this group
        // answers.
        declareSettings(this, 30);
    }
    void settingName(int nId, const char *&pszName) override
    {
        pszName = nId == 29 ? "GridOnlyZ" : nullptr;
    }
    void readValue(int nId, QVariant &rValue) override
    {
        if (nId == 29)
            rValue = m_bOnlyZ;
    }
    void writeValue(int, QVariant &) override {}

private:
    bool m_bOnlyZ;
};

// One expected toolbar entry. The kind in pszWhat decides what is compared: a separator only for
// being one, a button without its text, shortcut and checked state, an action by the fields that
// follow.
struct SToolRow {
    const char *pszWhat; // "action", "button" or "separator"
    const char *pszName; // the action's or the tool button's object name
    const char *pszText;
    const char *pszIcon;
    // A QString, unlike its neighbours, because the save entry's tip contains a folder known only
    // at run time.
    QString strStatusTip;
    const char *pszToolTip;
    bool bCheckable;
    bool bChecked;
    const char *pszShortcut;
    const char *pszButtonName; // of the toolbar's button for an action
};

// Renders both icons at 24 by 24 and compares the pixels, since two QIcon objects cannot be
// compared for content. The checks before it matter: a missing resource would give an empty image
// on both sides, and two empty images are equal.
bool sameIcon(const QIcon &oIcon, const char *pszPath)
{
    if (!QFile::exists(QLatin1String(pszPath)) || oIcon.isNull())
        return false;
    return oIcon.pixmap(24, 24).toImage() == QIcon(QLatin1String(pszPath)).pixmap(24, 24).toImage();
}

// The expected toolbar from left to right. The order is part of the check, as row n is compared
// with the toolbar's action n, so a new tool has to be inserted here at its place, separators
// included.
std::vector<SToolRow> goldenToolbar()
{
    // The tip names the full path of the file, so it is put together from the program data folder
    // of the machine the test runs on.
    const QString strSave = QStringLiteral("Save current vessel position to ")
                            + platform::getProgramDataDir() + QStringLiteral("savedpos.txt");
    return {
        {"action", "actionFollowShip", "", ":/uistyle/md/device/ic_brightness_auto_24px.svg",
         "Follow Vessel on/off", "Follow Vessel on/off", true, false, "", "mapBtn"},
        {"action", "actionZoomToVessel", "Move to Vessel",
         ":/uistyle/md/maps/ic_directions_boat_24px.svg", "Zoom to Vessel (F3)",
         "Zoom to Vessel (F3)", false, false, "F3", "mapBtn"},
        {"button", "mapBtnC", "", ":/uistyle/md/device/ic_screen_rotation_24px.svg", "Rotate mode",
         "Rotate mode", false, false, "", ""},
        {"action", "actionZoomToWorld", "Zoom to World",
         ":/uistyle/md/action/ic_open_with_24px.svg", "Zoom to World - Display entire survey",
         "Zoom to World", false, false, "", "mapBtn"},
        // No tool tip of its own: Qt shows the text.
        {"action", "actionZoomToRegion", "Zoom to Region",
         ":/uistyle/md/action/ic_picture_in_picture_24px.svg", "Zoom to Region", "Zoom to Region",
         false, false, "", "mapBtn"},
        {"action", "actionZoomToArea", "Zoom to Area",
         ":/uistyle/md/action/ic_aspect_ratio_24px.svg", "Zoom to area", "Zoom to given area",
         false, false, "", "mapBtn"},
        {"separator", "", "", "", "", "", false, false, "", ""},
        {"action", "mapBtnC", "Measure Distance", ":/uistyle/md/image/ic_straighten_24px.svg",
         "Measure Distance", "Measure Distance", true, false, "", "mapBtn"},
        {"action", "actionDepthUnderCursor", "Toggle Depth Under Cursor",
         ":/uistyle/zeplin/boresight-d.svg", "Toggle Depth Under Cursor",
         "Toggle Depth Under Cursor", true, false, "", "mapBtn"},
        {"action", "actionPositionUnderCursor", "Toggle Position Under Cursor",
         ":/uistyle/zeplin/boresight-p.svg", "Toggle Position Under Cursor",
         "Toggle Position Under Cursor", true, false, "", "mapBtn"},
        {"separator", "", "", "", "", "", false, false, "", ""},
        {"button", "mapBtnC", "", ":/images/ic_color_lens_2x.png", "Select Terrain propery",
         "Select the Terrain propery to view", false, false, "", ""},
        {"action", "mapBtnC", "Enable 3D mode", ":/images/ic_3d_rotation_black_24dp.png",
         "Press to toggle 2D/3D mode", "Press to toggle 2D/3D mode", true, false, "", ""},
        {"action", "mapBtnC", "Toggle Planning mode", ":/uistyle/md/action/ic_timeline_24px.svg",
         "Toggle Planning mode", "Planning mode", true, false, "", "mapBtn"},
        {"action", "mapBtnC", "Toggle User Objects mode", ":/uistyle/md/device/ic_widgets_24px.svg",
         "Toggle User Objects mode", "User Objects mode", true, false, "", ""},
        {"action", "mapBtnC", "Toggle Point Selection mode", ":/uistyle/md/image/ic_grain_24px.svg",
         "Toggle Point Selection mode", "Point Selection mode", true, false, "", "mapBtn"},
        {"button", "mapBtnC", "", ":/uistyle/md/av/ic_loop_24px.svg", "",
         "Set tail max/min from tail or grid data", true, false, "", ""},
        {"action", "mapBtnC", "Show/Hide depth tail",
         ":/uistyle/md/communication/ic_clear_all_24px.svg", "Show/Hide depth tail",
         "Show/Hide depth tail", true, true, "", "mapBtn"},
        {"action", "mapBtnC", "RT", ":/uistyle/md/action/ic_autorenew_24px.svg", "Reset depth tail",
         "Reset depth tail", false, false, "", "mapBtn"},
        {"action", "mapBtnC", "Save position", ":/uistyle/md/maps/ic_place_24px.svg", strSave,
         "Save position to file (F7)", false, false, "F7", "mapBtn"},
    };
}

// Finds a toolbar action by its exact text and returns the first match, or null. The callers use
// the result unchecked, so a text passed here must match the table above to the letter.
QAction *toolAction(CMapView2D &oView, const char *pszText)
{
    for (QAction *poAction : oView.toolBar()->actions())
        if (poAction->text() == QLatin1String(pszText))
            return poAction;
    return nullptr;
}

// Looks the follow action up by its object name, which is its own, whereas many other actions
// share the name mapBtnC.
QAction *followAction(CMapView2D &oView)
{
    return oView.findChild<QAction *>(QStringLiteral("actionFollowShip"));
}

// Turns a menu into pairs of text and number such as Bow up=1, so that one list comparison covers
// the entries, their order and the data each action carries.
QStringList menuEntries(QMenu *poMenu)
{
    QStringList lst;
    for (QAction *poAction : poMenu->actions())
        lst << QStringLiteral("%1=%2").arg(poAction->text()).arg(poAction->data().toInt());
    return lst;
}

} // namespace

TEST_F(CMapViewTest, ToolbarHoldsThePartsToolsInOrderWithTheirLooks)
{
    CMapView2D &oView = makeView();
    QToolBar *poBar = oView.toolBar();
    EXPECT_EQ(poBar->objectName(), QStringLiteral("2dBar"));
    EXPECT_EQ(poBar->iconSize(), QSize(24, 24));
    EXPECT_FALSE(poBar->isHidden());
    const QList<QAction *> lstActions = poBar->actions();
    const std::vector<SToolRow> vecGolden = goldenToolbar();
    ASSERT_EQ(size_t(lstActions.size()), vecGolden.size());
    for (size_t i = 0; i < vecGolden.size(); ++i) {
        const SToolRow &r = vecGolden[i];
        QAction *poAction = lstActions[int(i)];
        SCOPED_TRACE(QStringLiteral("row %1 (%2 %3)")
                         .arg(i)
                         .arg(QLatin1String(r.pszWhat), QLatin1String(r.pszText))
                         .toStdString());
        const QString strWhat = QLatin1String(r.pszWhat);
        if (strWhat == QLatin1String("separator")) {
            EXPECT_TRUE(poAction->isSeparator());
            continue;
        }
        if (strWhat == QLatin1String("button")) {
            // A tool button put on the bar is wrapped in an action; widgetForAction leads back to
            // the button, which carries the name, icon and tips.
            auto *poButton = qobject_cast<QToolButton *>(poBar->widgetForAction(poAction));
            ASSERT_NE(poButton, nullptr);
            EXPECT_EQ(poButton->objectName(), QLatin1String(r.pszName));
            EXPECT_TRUE(sameIcon(poButton->icon(), r.pszIcon));
            EXPECT_EQ(poButton->statusTip(), r.strStatusTip);
            EXPECT_EQ(poButton->toolTip(), QLatin1String(r.pszToolTip));
            EXPECT_EQ(poButton->isCheckable(), r.bCheckable);
            continue;
        }
        EXPECT_EQ(poAction->objectName(), QLatin1String(r.pszName));
        EXPECT_EQ(poAction->text(), QLatin1String(r.pszText));
        EXPECT_TRUE(sameIcon(poAction->icon(), r.pszIcon));
        EXPECT_EQ(poAction->statusTip(), r.strStatusTip);
        EXPECT_EQ(poAction->toolTip(), QLatin1String(r.pszToolTip));
        EXPECT_EQ(poAction->isCheckable(), r.bCheckable);
        EXPECT_EQ(poAction->isChecked(), r.bChecked);
        EXPECT_EQ(poAction->shortcut(), QKeySequence(QLatin1String(r.pszShortcut)));
        // For a plain action the toolbar makes the button itself. It is a second object with its
        // own name, so it is checked apart from the action's name.
        QWidget *poButton = poBar->widgetForAction(poAction);
        ASSERT_NE(poButton, nullptr);
        EXPECT_EQ(poButton->objectName(), QLatin1String(r.pszButtonName));
    }
    const QStringList lstGroup = [&] {
        QStringList lst;
        for (QAction *poAction : oView.modeGroup()->actions())
            lst << poAction->text();
        return lst;
    }();
    EXPECT_EQ(oView.modeGroup()->objectName(), QStringLiteral("actionGroupMutEx"));
    // The group itself does not exclude: with Qt's exclusion on, a running mode could not be
    // switched off by a click. The view unchecks the others itself, which the mode test below
    // covers.
    EXPECT_FALSE(oView.modeGroup()->isExclusive());
    // Point selection is not in this list, which fits the later case where switching on a group
    // mode leaves it checked.
    EXPECT_EQ(lstGroup,
              QStringList(
                  {QStringLiteral("Measure Distance"), QStringLiteral("Toggle Planning mode"),
                   QStringLiteral("Toggle User Objects mode"), QStringLiteral("Zoom to Region")}));
}

TEST_F(CMapViewTest, RotationMenuHoldsFourExclusiveOrientationsNorthUpFirst)
{
    CMapView2D &oView = makeView();
    QMenu *poMenu = oView.rotationMenu();
    EXPECT_EQ(poMenu->title(), QStringLiteral("Rotate"));
    EXPECT_EQ(menuEntries(poMenu),
              QStringList({QStringLiteral("North up=0"), QStringLiteral("Bow up=1"),
                           QStringLiteral("Line up=2"), QStringLiteral("Manual=3")}));
    // Unlike the mode group, the orientations share an exclusive group; only the entry with number
    // 0 starts checked.
    for (QAction *poAction : poMenu->actions()) {
        EXPECT_TRUE(poAction->isCheckable());
        ASSERT_NE(poAction->actionGroup(), nullptr);
        EXPECT_TRUE(poAction->actionGroup()->isExclusive());
        EXPECT_EQ(poAction->isChecked(), poAction->data().toInt() == 0);
    }
    poMenu->actions().at(1)->trigger();
    int nChecked = 0;
    for (QAction *poAction : poMenu->actions())
        nChecked += poAction->isChecked() ? 1 : 0;
    EXPECT_EQ(nChecked, 1);
    EXPECT_TRUE(poMenu->actions().at(1)->isChecked());
}

TEST_F(CMapViewTest, ColourTargetMenuFollowsGridOnlyZAndNeverHoldsTheExtrasTwice)
{
    struct SCase {
        const char *pszName;
        bool bOnlyZ;
        QStringList lstStart;
    };
    // Text and number of the entries there from the start: with GridOnlyZ true only these two,
    // with false the three extras as well.
    const QStringList lstTwo{QStringLiteral("Depth=0"), QStringLiteral("Backscatter=1")};
    const QStringList lstFive
        = lstTwo
          + QStringList{QStringLiteral("Depth Diff=2"), QStringLiteral("Cell Points=3"),
                        QStringLiteral("Std Dev=4")};
    for (const SCase &c :
         {SCase{"GridOnlyZ true", true, lstTwo}, SCase{"GridOnlyZ false", false, lstFive}}) {
        SCOPED_TRACE(c.pszName);
        // The view reads the setting while it is built, so the group has to be in place before
        // makeView. The manager is released straight after, so that the next pass and later tests
        // do not find this group.
        CSettingsManager::instance()->addGroup(new CGridOnlyZGroup(c.bOnlyZ));
        CMapView2D &oView = makeView();
        CSettingsManager::releaseInstance();
        EXPECT_EQ(oView.colourMenu()->title(), QStringLiteral("ColourMapMenu"));
        EXPECT_EQ(menuEntries(oView.colourMenu()), c.lstStart);
        // In the first pass the first call adds the three extras and the second must add nothing;
        // in the second pass the extras are there already. Both passes end with five entries,
        // whatever GridOnlyZ said.
        oView.createColormapMenu();
        oView.createColormapMenu();
        EXPECT_EQ(menuEntries(oView.colourMenu()), lstFive);
        QSignalSpy oSpy(&oView, &CMapView2D::changeColormap);
        for (QAction *poAction : oView.colourMenu()->actions())
            poAction->trigger();
        ASSERT_EQ(oSpy.count(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(oSpy.at(i).at(0).toInt(), i);
    }
}

TEST_F(CMapViewTest, ModesExcludeEachOtherOnlyWhenAnActionIsSwitchedOn)
{
    // fnBefore brings the view into a starting mode, fnAct is what is tested. lstCalls holds only
    // the calls of fnAct, and lstCheckedAfter the mode actions still checked, in the order of the
    // check loop below.
    struct SCase {
        const char *pszName;
        std::function<void(CMapView2D &)> fnBefore;
        std::function<void(CMapView2D &)> fnAct;
        QStringList lstCalls;
        QStringList lstCheckedAfter;
    };
    // Returns a function that checks the named action. setChecked emits toggled but not triggered,
    // and nothing if the state is unchanged, so these cases run the modes through their toggled
    // path.
    auto check = [](const char *pszText) {
        return [pszText](CMapView2D &o) { toolAction(o, pszText)->setChecked(true); };
    };
    const auto fnNone = [](CMapView2D &) {};
    // The mode being left is ended before the new one starts, so its off call comes first. A
    // direct handler call unchecks nothing, because it is the checked action, not the handler,
    // that clears the others.
    const std::vector<SCase> vecCases = {
        {"planning on while measuring sends measure off first",
         check("Measure Distance"),
         check("Toggle Planning mode"),
         {QStringLiteral("toggleMeasDist(false)"), QStringLiteral("togglePlanMode(true, -1)")},
         {QStringLiteral("Toggle Planning mode")}},
        {"user objects on ends planning",
         check("Toggle Planning mode"),
         check("Toggle User Objects mode"),
         {QStringLiteral("togglePlanMode(false, -1)"), QStringLiteral("setUserMode(true, -1)")},
         {QStringLiteral("Toggle User Objects mode")}},
        {"point selection ends the group's modes",
         check("Measure Distance"),
         check("Toggle Point Selection mode"),
         {QStringLiteral("toggleMeasDist(false)"), QStringLiteral("togglePointSelection(true)")},
         {QStringLiteral("Toggle Point Selection mode")}},
        {"a group mode leaves point selection on",
         check("Toggle Point Selection mode"),
         check("Measure Distance"),
         {QStringLiteral("toggleMeasDist(true)")},
         {QStringLiteral("Measure Distance"), QStringLiteral("Toggle Point Selection mode")}},
        {"switching a mode off unchecks nothing else",
         check("Measure Distance"),
         [](CMapView2D &o) {
             // Switching point selection on already ends measuring, hence the first two calls.
             // Switching it off again sends just its own call and leaves no mode checked.
             toolAction(o, "Toggle Point Selection mode")->setChecked(true);
             toolAction(o, "Toggle Point Selection mode")->setChecked(false);
         },
         {QStringLiteral("toggleMeasDist(false)"), QStringLiteral("togglePointSelection(true)"),
          QStringLiteral("togglePointSelection(false)")},
         {}},
        {"a direct call unchecks nothing",
         check("Measure Distance"),
         [](CMapView2D &o) { o.onActionPlanModeToggled(true); },
         {QStringLiteral("togglePlanMode(true, -1)")},
         {QStringLiteral("Measure Distance")}},
        {"calibration by the main window unchecks nothing",
         check("Toggle Planning mode"),
         [](CMapView2D &o) { o.onActionCalibModeToggled(true); },
         {},
         {QStringLiteral("Toggle Planning mode")}},
        {"nothing on: planning alone",
         fnNone,
         check("Toggle Planning mode"),
         {QStringLiteral("togglePlanMode(true, -1)")},
         {QStringLiteral("Toggle Planning mode")}},
    };
    for (const SCase &c : vecCases) {
        SCOPED_TRACE(c.pszName);
        CMapView2D &oView = makeView();
        c.fnBefore(oView);
        // Forgets the calls of fnBefore, such as toggleMeasDist(true), so that the comparison sees
        // those of fnAct alone.
        ptrRecord->lstCalls.clear();
        c.fnAct(oView);
        EXPECT_EQ(calls(), c.lstCalls);
        QStringList lstChecked;
        // The order of these names fixes the order of the result: in the case with two modes on,
        // Measure Distance comes before point selection although it was checked second.
        for (const char *pszMode : {"Measure Distance", "Toggle Planning mode",
                                    "Toggle User Objects mode", "Toggle Point Selection mode"})
            if (toolAction(oView, pszMode)->isChecked())
                lstChecked << QLatin1String(pszMode);
        EXPECT_EQ(lstChecked, c.lstCheckedAfter);
    }
}

TEST_F(CMapViewTest, CalibrationDisablesTheThreeGroupModesUntilItEnds)
{
    CMapView2D &oView = makeView();
    const char *const apszModes[]
        = {"Toggle Planning mode", "Measure Distance", "Toggle User Objects mode"};
    // Calibration is switched by a plain call, as the toolbar has no action for it.
    oView.onActionCalibModeToggled(true);
    EXPECT_TRUE(oView.isCalibrationMode());
    for (const char *pszMode : apszModes)
        EXPECT_FALSE(toolAction(oView, pszMode)->isEnabled()) << pszMode;
    // Point selection is outside the mode group and stays enabled during calibration.
    EXPECT_TRUE(toolAction(oView, "Toggle Point Selection mode")->isEnabled());
    oView.onActionCalibModeToggled(false);
    for (const char *pszMode : apszModes)
        EXPECT_TRUE(toolAction(oView, pszMode)->isEnabled()) << pszMode;
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(CMapViewTest, EveryHandlerAndDisplaySetterForwardsToTheViewer)
{
    struct SCase {
        const char *pszName;
        std::function<void(CMapView2D &)> fnAct;
        QStringList lstCalls;
    };
    // trigger works like a click: a checkable action flips, so one that starts off sends true.
    auto trigger = [](const char *pszText) {
        return [pszText](CMapView2D &o) { toolAction(o, pszText)->trigger(); };
    };
    // Each row runs on its own view and must give exactly these calls in this order. The numbers
    // show where a call came from: following passes 1 when switched on, 2 when switched off, and
    // moveToVessel passes 0; the tail passes 1 when its action hides it, 2 when shown, 3 on reset
    // and 0 when the setter hides it. addValtyObject compares with case: LINE gives 0, line gives
    // 1 like the polygon. onActionViewAllToggled forwards nothing; the action and viewAll reset
    // the view.
    const std::vector<SCase> vecCases = {
        {"measure", trigger("Measure Distance"), {QStringLiteral("toggleMeasDist(true)")}},
        {"depth under cursor",
         trigger("Toggle Depth Under Cursor"),
         {QStringLiteral("setDepthUnderCursor(true)")}},
        {"position under cursor",
         trigger("Toggle Position Under Cursor"),
         {QStringLiteral("setPositionUnderCursor(true)")}},
        {"zoom to region",
         trigger("Zoom to Region"),
         {QStringLiteral("setRegionSelectMode(true)")}},
        {"zoom to world", trigger("Zoom to World"), {QStringLiteral("resetView()")}},
        {"view all", [](CMapView2D &o) { o.viewAll(); }, {QStringLiteral("resetView()")}},
        {"zoom to world called directly",
         [](CMapView2D &o) { o.onActionViewAllToggled(true); },
         {}},
        {"move to vessel, not following",
         trigger("Move to Vessel"),
         {QStringLiteral("centreOnVessel(false)")}},
        {"follow on",
         [](CMapView2D &o) { followAction(o)->trigger(); },
         {QStringLiteral("moveToVessel(true, 1)")}},
        {"follow on and off",
         [](CMapView2D &o) {
             followAction(o)->trigger();
             followAction(o)->trigger();
         },
         {QStringLiteral("moveToVessel(true, 1)"), QStringLiteral("moveToVessel(false, 2)")}},
        {"main window follows",
         [](CMapView2D &o) {
             // The repeated call finds following already on and sends nothing, so there is one
             // call, not two.
             o.toggleFollowShip(true);
             o.toggleFollowShip(true);
         },
         {QStringLiteral("moveToVessel(true, 1)")}},
        {"move to vessel while following",
         [](CMapView2D &o) {
             o.toggleFollowShip(true);
             toolAction(o, "Move to Vessel")->trigger();
         },
         {QStringLiteral("moveToVessel(true, 1)"), QStringLiteral("centreOnVessel(true)")}},
        {"3D", trigger("Enable 3D mode"), {QStringLiteral("toggle3D(true)")}},
        {"tail hidden",
         trigger("Show/Hide depth tail"),
         {QStringLiteral("setTailVisibility(1, false)")}},
        {"tail shown again",
         [](CMapView2D &o) {
             // The action starts checked, so the first click hides the tail and the second shows
             // it again.
             toolAction(o, "Show/Hide depth tail")->trigger();
             toolAction(o, "Show/Hide depth tail")->trigger();
         },
         {QStringLiteral("setTailVisibility(1, false)"),
          QStringLiteral("setTailVisibility(2, false)")}},
        {"tail reset", trigger("RT"), {QStringLiteral("setTailVisibility(3, true)")}},
        {"save position", trigger("Save position"), {QStringLiteral("savePosition()")}},
        {"tail colour",
         [](CMapView2D &o) {
             // This button shares its object name with others on the bar, so the tool tip is what
             // tells it apart.
             for (QToolButton *poButton : o.toolBar()->findChildren<QToolButton *>())
                 if (poButton->toolTip()
                     == QLatin1String("Set tail max/min from tail or grid data"))
                     poButton->click();
         },
         {QStringLiteral("toggleTailColorMode(true)")}},
        {"new projection",
         [](CMapView2D &o) { o.onNewProjection(QStringLiteral("/p/x.txt")); },
         {QStringLiteral("updateProj(/p/x.txt)")}},
        {"select objects",
         [](CMapView2D &o) { o.selectValtyObjects(QStringLiteral("3,4")); },
         {QStringLiteral("selectValtyObjects(3,4)")}},
        {"new LINE",
         [](CMapView2D &o) { o.addValtyObject(QStringLiteral("LINE")); },
         {QStringLiteral("toggleCalibMode(false)"), QStringLiteral("togglePlanMode(true, 0)")}},
        {"new line in lower case",
         [](CMapView2D &o) { o.addValtyObject(QStringLiteral("line")); },
         {QStringLiteral("toggleCalibMode(false)"), QStringLiteral("togglePlanMode(true, 1)")}},
        {"new POLYGON",
         [](CMapView2D &o) { o.onActionPlanningNewPoly(); },
         {QStringLiteral("toggleCalibMode(false)"), QStringLiteral("togglePlanMode(true, 1)")}},
        {"new line by name",
         [](CMapView2D &o) { o.onActionPlanningNewLine(); },
         {QStringLiteral("toggleCalibMode(false)"), QStringLiteral("togglePlanMode(true, 0)")}},
        {"north up",
         [](CMapView2D &o) { o.rotationMenu()->actions().at(0)->trigger(); },
         {QStringLiteral("setRotateView(0, 0)")}},
        {"line up",
         [](CMapView2D &o) { o.rotationMenu()->actions().at(2)->trigger(); },
         {QStringLiteral("setRotateView(2, 0)")}},
        {"resize",
         [](CMapView2D &o) {
             // A hidden widget gets its resize event only when it is shown. The event is therefore
             // made by hand and delivered at once; the call carries the new size, and the old one
             // does not appear in it.
             QResizeEvent oEvent(QSize(640, 480), QSize(10, 10));
             QCoreApplication::sendEvent(&o, &oEvent);
         },
         {QStringLiteral("onHostResized(640x480)")}},
        {"background",
         [](CMapView2D &o) { o.set2DBackgroundColor(Qt::red); },
         {QStringLiteral("setBackgroundColor(#ff0000)")}},
        {"cog colour",
         [](CMapView2D &o) { o.setCogVectorColor(Qt::green); },
         {QStringLiteral("setCogVectorColor(#00ff00)")}},
        {"cog length",
         [](CMapView2D &o) { o.setCogVectorVisLen(false, 5, 1); },
         {QStringLiteral("setCogVectorLength(false, 5, 1)")}},
        {"tail count",
         [](CMapView2D &o) { o.setDepthTailCount(5000); },
         {QStringLiteral("setDepthTailCount(5000)")}},
        {"tail point size",
         [](CMapView2D &o) { o.setDepthTailPntSize(3); },
         {QStringLiteral("setDepthTailPointSize(3)")}},
        {"tail visible",
         [](CMapView2D &o) { o.setDepthTailVisibility(true); },
         {QStringLiteral("setTailVisibility(2, false)")}},
        {"tail invisible",
         [](CMapView2D &o) { o.setDepthTailVisibility(false); },
         {QStringLiteral("setTailVisibility(0, true)")}},
        {"graticule colour",
         [](CMapView2D &o) { o.setGraticuleColor(QColor(Qt::blue)); },
         {QStringLiteral("setGraticuleColor(#0000ff)")}},
        {"graticule format",
         [](CMapView2D &o) { o.setGraticuleFormat(CMapView2D::FormatDegMinSec); },
         {QStringLiteral("setGraticuleFormat(2)")}},
        {"graticule visible",
         [](CMapView2D &o) { o.setGraticuleVisibility(false); },
         {QStringLiteral("setGraticuleVisible(false)")}},
        {"light",
         [](CMapView2D &o) { o.setLightDirection(3); },
         {QStringLiteral("setLightDirection(3)")}},
        {"logging label",
         [](CMapView2D &o) { o.setLoggingLabelVisibility(true); },
         {QStringLiteral("setLoggingLabelVisible(true)")}},
        {"plan colour",
         [](CMapView2D &o) { o.setPlanColor(8, Qt::red); },
         {QStringLiteral("setPlanColor(8, #ff0000)")}},
        {"plan visible",
         [](CMapView2D &o) { o.setPlanVisibility(false); },
         {QStringLiteral("setPlanVisible(false)")}},
        {"track colour",
         [](CMapView2D &o) { o.setRealtimeTrackColor(Qt::white); },
         {QStringLiteral("setRealtimeTrackColor(#ffffff)")}},
        {"maps",
         [](CMapView2D &o) { o.setS57MapVisibility(false); },
         {QStringLiteral("setMapsVisible(false)")}},
        {"ship colour",
         [](CMapView2D &o) { o.setShipColor(Qt::cyan); },
         {QStringLiteral("setShipColor(#00ffff)")}},
        {"track",
         [](CMapView2D &o) { o.setShowTrack(false); },
         {QStringLiteral("setShowTrack(false)")}},
        {"link, not following: only turns",
         [](CMapView2D &o) { o.moveToVessel(false, 0, 0); },
         {QStringLiteral("alignViewToHeading()")}},
        {"link while following: moves, then turns",
         [](CMapView2D &o) {
             // The first expected call comes from switching following on; moveToVessel then moves
             // with 0 and turns afterwards. The 5 and 6 passed in do not show up in the calls.
             o.toggleFollowShip(true);
             o.moveToVessel(false, 5, 6);
         },
         {QStringLiteral("moveToVessel(true, 1)"), QStringLiteral("moveToVessel(true, 0)"),
          QStringLiteral("alignViewToHeading()")}},
        {"a click never turns",
         [](CMapView2D &o) { o.moveToVessel(true); },
         {QStringLiteral("moveToVessel(false, 0)")}},
    };
    for (const SCase &c : vecCases) {
        SCOPED_TRACE(c.pszName);
        CMapView2D &oView = makeView();
        c.fnAct(oView);
        EXPECT_EQ(calls(), c.lstCalls);
    }
}

TEST_F(CMapViewTest, ManualRotationAsksForTheAngleAndACancelGivesZero)
{
    struct SCase {
        const char *pszName;
        int nResult;
        QString strExpected;
    };
    for (const SCase &c :
         {SCase{"accepted 45", QDialog::Accepted, QStringLiteral("setRotateView(3, 45)")},
          SCase{"cancelled", QDialog::Rejected, QStringLiteral("setRotateView(3, 0)")}}) {
        SCOPED_TRACE(c.pszName);
        QString strTitle;
        QString strLabel;
        int nMin = -1;
        int nMax = -1;
        // Takes the place of running the dialog: it notes how the dialog was set up, enters 45 and
        // answers. It enters 45 in the cancelled case too, so the expected 0 shows that the answer
        // decides, not the number left in the box. It holds references to locals of this pass and
        // may run only within it.
        fnAngle = [&](QInputDialog &oDlg) {
            strTitle = oDlg.windowTitle();
            strLabel = oDlg.labelText();
            nMin = oDlg.intMinimum();
            nMax = oDlg.intMaximum();
            oDlg.setIntValue(45);
            return c.nResult;
        };
        CMapView2D &oView = makeView();
        oView.rotationMenu()->actions().at(3)->trigger();
        EXPECT_EQ(calls(), QStringList{c.strExpected});
        EXPECT_EQ(strTitle, QStringLiteral("Set rotation angle"));
        EXPECT_EQ(strLabel, QStringLiteral("Degrees:"));
        EXPECT_EQ(nMin, 0);
        EXPECT_EQ(nMax, 359);
    }
}

namespace {
// A projection over a folder whose default file is UTM zone 32 north.
std::unique_ptr<CProjection> utm32Projection(const QTemporaryDir &oDir)
{
    // The units are centimetres, so forward gives and inverse takes centimetres, while the viewer
    // works in metres; that is the factor 100 in the tests below. The file has to exist before
    // init is called.
    if (!projfile::writeFile(oDir.filePath(QLatin1String(projfile::kFileName)),
                             "+proj=utm +zone=32 +north +datum=WGS84 +units=cm"))
        return nullptr;
    auto ptrProjection = std::make_unique<CProjection>(oDir.path() + QLatin1Char('/'));
    if (ptrProjection->init() != 0)
        return nullptr;
    return ptrProjection;
}

// Builds the answer for the zoom hook: it fills the three fields and returns the result. setText
// does not go through the validator, so texts such as 90.5 or a lone minus sign reach the view as
// they are. The scale does pass the spin box's limits. The function copies only the pointers, so
// the texts must be literals or live as long as it does.
std::function<int(CZoomDlg &)> answerZoom(const char *pszLat, const char *pszLon, int nScale,
                                          int nResult = QDialog::Accepted)
{
    return [=](CZoomDlg &oDlg) {
        oDlg.latitudeEdit()->setText(QLatin1String(pszLat));
        oDlg.longitudeEdit()->setText(QLatin1String(pszLon));
        oDlg.scaleBox()->setValue(nScale);
        return nResult;
    };
}
} // namespace

TEST_F(CMapViewTest, ZoomToAreaProjectsTheCentreAndRefusesPositionsOutOfRange)
{
    QTemporaryDir oDir;
    std::unique_ptr<CProjection> ptrUtm = utm32Projection(oDir);
    ASSERT_NE(ptrUtm, nullptr);
    poProjection = ptrUtm.get();
    double dNorth = 0.0;
    double dEast = 0.0;
    ASSERT_EQ(ptrUtm->forward(59.5, 10.25, dNorth, dEast), 0);

    CMapView2D &oView = makeView();
    fnZoom = answerZoom("59.5", "10.25", 5000);
    toolAction(oView, "Zoom to Area")->trigger();
    ASSERT_EQ(calls().size(), 1);
    // The recorded call is text. Cutting off the first 13 characters and the last one leaves the
    // arguments, which split at comma and space into three.
    const QStringList lstArgs = calls().at(0).mid(13).chopped(1).split(QStringLiteral(", "));
    ASSERT_EQ(lstArgs.size(), 3) << calls().at(0).toStdString();
    // East comes first, then north, both turned from centimetres into metres; a difference of up
    // to 0.01 m is allowed, as the numbers have been through text.
    EXPECT_NEAR(lstArgs[0].toDouble(), dEast / 100.0, 0.01);
    EXPECT_NEAR(lstArgs[1].toDouble(), dNorth / 100.0, 0.01);
    // The scale goes out negated: 5000 entered gives -5000.
    EXPECT_EQ(lstArgs[2].toDouble(), -5000.0);
    EXPECT_TRUE(lstBoxes.isEmpty());

    // The corners of the range are accepted (the projection may refuse them: no move then).
    ptrRecord->lstCalls.clear();
    // Both limits belong to the range, so no box may appear. Whether a call follows is left open.
    fnZoom = answerZoom("90", "-180", 10000);
    oView.zoomToArea();
    EXPECT_TRUE(lstBoxes.isEmpty());

    // Out of range, or no number at all (read as 0 they moved the map to 0N 0E unasked).
    const struct {
        const char *pszName;
        const char *pszLat;
        const char *pszLon;
    } aRefused[] = {{"latitude past the pole", "90.5", "10"},
                    {"both empty", "", ""},
                    {"empty latitude", "", "10.25"},
                    {"empty longitude", "59.5", ""},
                    {"only a sign", "-", "10.25"}};
    for (const auto &oRow : aRefused) {
        SCOPED_TRACE(oRow.pszName);
        ptrRecord->lstCalls.clear();
        lstBoxes.clear();
        fnZoom = answerZoom(oRow.pszLat, oRow.pszLon, 10000);
        oView.zoomToArea();
        ASSERT_EQ(lstBoxes.size(), 1);
        // Title and text of the box are recorded as one string with a bar between them. The same
        // message serves all the refused rows.
        EXPECT_EQ(lstBoxes.at(0),
                  QStringLiteral("Invalid position|Position must be within 0.0-90.0 deg N/S and "
                                 "0.0-180.0 deg E/W.\n Use '-' for S and W"));
        EXPECT_TRUE(calls().isEmpty()) << calls().join(',').toStdString();
    }

    ptrRecord->lstCalls.clear();
    fnZoom = answerZoom("59.5", "10.25", 5000, QDialog::Rejected);
    oView.zoomToArea();
    EXPECT_TRUE(calls().isEmpty());
    // Called by name, not through the action: nothing.
    oView.onActionZoomToArea(true);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(CMapViewTest, AFailedProjectionMovesNothingAndSendsNothing)
{
    // A projection without a transform fails every conversion.
    QTemporaryDir oDir;
    // init is not called on it, so no transform has been set up.
    CProjection oBroken(oDir.path() + QLatin1Char('/'));
    poProjection = &oBroken;
    CMapView2D &oView = makeView();
    fnZoom = answerZoom("90", "-180", 10000);
    oView.zoomToArea();
    // No box, as the position is within range. It is the failed conversion that ends the zoom, and
    // whatever that conversion left in its results must not become a place on the map.
    EXPECT_TRUE(lstBoxes.isEmpty());
    EXPECT_TRUE(calls().isEmpty());
    // Nor does a line split pick send a position it could not convert.
    oView.splitSurveyLine();
    // Plays the operator's click: east first, then north, in metres.
    Q_EMIT COrvidViewer::instance(QStringLiteral("vorn"))->selectedPosition(500000.0, 6600000.0);
    EXPECT_TRUE(lstSentences.isEmpty());
    ptrRecord->lstCalls.clear();
    // Without a projection service the zoom ends silently.
    poProjection = nullptr;
    fnZoom = answerZoom("10", "10", 10000);
    oView.zoomToArea();
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(CMapViewTest, LineSplitPickSendsTheSentenceWithTenDecimals)
{
    QTemporaryDir oDir;
    std::unique_ptr<CProjection> ptrUtm = utm32Projection(oDir);
    ASSERT_NE(ptrUtm, nullptr);
    poProjection = ptrUtm.get();
    double dNorth = 0.0;
    double dEast = 0.0;
    ASSERT_EQ(ptrUtm->forward(59.5, 10.25, dNorth, dEast), 0);
    double dLat = 0.0;
    double dLon = 0.0;
    // The view turns the clicked metres back into degrees, so the expected text is made by the
    // same way back. Taking 59.5 and 10.25 themselves could differ in the last of the ten
    // decimals.
    ASSERT_EQ(ptrUtm->inverse(dNorth, dEast, dLat, dLon), 0);

    CMapView2D &oView = makeView();
    oView.splitSurveyLine();
    EXPECT_EQ(calls(), QStringList{QStringLiteral("toggleSplitLineMode(true)")});
    // The signal is delivered directly, so the results can be checked on the next line. The
    // arguments are metres, east before north.
    Q_EMIT COrvidViewer::instance(QStringLiteral("vorn"))
        ->selectedPosition(dEast / 100.0, dNorth / 100.0);
    EXPECT_EQ(calls(), QStringList({QStringLiteral("toggleSplitLineMode(true)"),
                                    QStringLiteral("toggleSplitLineMode(false)")}));
    ASSERT_EQ(lstSentences.size(), 1);
    // Ten decimals of a degree in fixed notation; 'f' keeps very small values from being written
    // with an exponent.
    EXPECT_EQ(lstSentences.at(0),
              QStringLiteral("$PQDSX,SURVEY_LINE_OPERATION,SPLIT,POSITION_LATITUDE=%1;POSITION_"
                             "LONGITUDE=%2\n\r")
                  .arg(QString::number(dLat, 'f', 10), QString::number(dLon, 'f', 10)));
    EXPECT_TRUE(lstSentences.at(0).contains(QStringLiteral("POSITION_LATITUDE=59.5000000000")));
    // The pick ended the connection: a second position is not taken.
    Q_EMIT COrvidViewer::instance(QStringLiteral("vorn"))->selectedPosition(1.0, 2.0);
    EXPECT_EQ(lstSentences.size(), 1);
}

// The split on the station's chain: the pane asks the viewer object for a position, which tells
// the stand-in; the operator's click there (the stand-in plays it when it is told the mode)
// comes back as the position, and the pane ends the mode and sends the sentence for that place.
TEST(MapViewSplit, TheOperatorsClickInTheViewerSplitsTheLineThere)
{
    QTemporaryDir oDir;
    std::unique_ptr<CProjection> ptrUtm = utm32Projection(oDir);
    ASSERT_NE(ptrUtm, nullptr);
    double dNorth = 0.0;
    double dEast = 0.0;
    ASSERT_EQ(ptrUtm->forward(59.5, 10.25, dNorth, dEast), 0);
    // Whole metres, which the click carries exactly.
    const qint64 nEast = qRound64(dEast / 100.0);
    const qint64 nNorth = qRound64(dNorth / 100.0);
    double dLat = 0.0;
    double dLon = 0.0;
    // Calculated from the rounded metres, not from 59.5 and 10.25: the click can be up to half a
    // metre off in each direction, which would show in the ten decimals.
    ASSERT_EQ(ptrUtm->inverse(nNorth * 100.0, nEast * 100.0, dLat, dLon), 0);

    orvidtest::CStandInProcess oStandIn(
        VDSX_VIEWER_STAND_IN,
        QStringLiteral("SetInteractionMode pick - %1 %2 0\n").arg(nEast).arg(nNorth));
    orvidviewertest::CViewerWorld oWorld;
    COrvidViewer oViewer(nullptr, QString::fromStdString(oStandIn.pipeName()), oWorld.parts(),
                         orvidviewertest::shortTimings());
    COrvidViewer::setInstance(&oViewer);
    QStringList lstSentences;
    SMapViewParts oParts;
    // The lambdas refer to locals of this test, which therefore have to outlive the view that uses
    // them. The box hook answers OK, as a real message box would wait for a click.
    oParts.fnProjection = [&ptrUtm] { return ptrUtm.get(); };
    oParts.fnSendQaSentence = [&lstSentences](const QString &str) { lstSentences << str; };
    oParts.fnRunBox = [](QMessageBox &) { return int(QMessageBox::Ok); };
    {
        // The view lives in a block of its own, so it is gone before the viewer instance is
        // cleared below.
        CMapView2D oView(1, oParts);
        ASSERT_NE(oViewer.hostWindow(), nullptr);
        const auto modes = [&oStandIn] {
            std::vector<int> vec;
            for (const Vantrel::Vorn::Orvid::SetInteractionModeMessage &o :
                 orvidtest::loggedMessages<Vantrel::Vorn::Orvid::SetInteractionModeMessage>(
                     oStandIn))
                vec.push_back(o.InteractionMode);
            return vec;
        };
        oView.splitSurveyLine();
        // The click comes back from another process, so the sentence cannot be expected straight
        // after the call as with the signal emitted by hand above.
        ASSERT_TRUE(vdsxtest::waitFor([&] { return !lstSentences.isEmpty(); }));
        EXPECT_EQ(lstSentences.join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("$PQDSX,SURVEY_LINE_OPERATION,SPLIT,POSITION_LATITUDE=%1;"
                                 "POSITION_LONGITUDE=%2\n\r")
                      .arg(QString::number(dLat, 'f', 10), QString::number(dLon, 'f', 10))
                      .toStdString());
        // The viewer was told the split's mode and, once the click was taken, its end.
        EXPECT_TRUE(vdsxtest::waitFor([&] { return !modes().empty() && modes().back() == 0; }));
        const std::vector<int> vecModes = modes();
        ASSERT_GE(vecModes.size(), 2u);
        // Just the last two modes are compared, 1 for the split and 0 for its end, so earlier mode
        // messages do not matter.
        EXPECT_EQ(std::vector<int>(vecModes.end() - 2, vecModes.end()), (std::vector<int>{1, 0}));
        EXPECT_FALSE(oViewer.modeState().bSplitLine);
    }
    COrvidViewer::setInstance(nullptr);
}

TEST_F(CMapViewTest, ViewerSignalsReachThePane)
{
    CMapView2D &oView = makeView();
    QSignalSpy oCalib(&oView, &CMapView2D::startCalib);
    QSignalSpy oMeasure(&oView, &CMapView2D::measureDistance);
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    QPoint oFrom(1, 2);
    QPoint oTo(3, 4);
    // The first two signals have to come out of the view once each. selectedPolygon has no counter
    // here: an empty polygon only has to pass through without harm.
    Q_EMIT poViewer->startCalib(QStringList{QStringLiteral("L1")}, oFrom, oTo);
    Q_EMIT poViewer->measureDistance(oFrom, oTo);
    Q_EMIT poViewer->selectedPolygon({});
    EXPECT_EQ(oCalib.count(), 1);
    EXPECT_EQ(oMeasure.count(), 1);
    // The pane owns the viewer's follow hook while it lives.
    ASSERT_NE(poViewer->mapSide(), nullptr);
    poViewer->mapSide()->toggleFollowShip();
    EXPECT_TRUE(oView.isFollowingVessel());
    poViewer->mapSide()->toggleFollowShip();
    EXPECT_FALSE(oView.isFollowingVessel()) << "the 3D view's menu entry toggles";
    // Destroying the view has to clear the hook, or the viewer would be left with a pointer to a
    // deleted object.
    ptrView.reset();
    EXPECT_EQ(poViewer->mapSide(), nullptr);
}

TEST_F(CMapViewTest, WithoutAViewerEveryToolCanBeUsedAndNothingIsForwarded)
{
    // The viewer has to go before the view is built, because the frame is filled at that point;
    // without a viewer it gets no layout.
    dropViewer();
    CMapView2D &oView = makeView();
    EXPECT_EQ(oView.frame()->layout(), nullptr);
    // Zoom and angle may still ask, so both hooks get an answer; the position is a valid one, to
    // get past the range check.
    fnZoom = answerZoom("10", "10", 10000);
    fnAngle = [](QInputDialog &) { return int(QDialog::Accepted); };
    for (QAction *poAction : oView.toolBar()->actions())
        poAction->trigger();
    for (QAction *poAction : oView.rotationMenu()->actions())
        poAction->trigger();
    for (QAction *poAction : oView.colourMenu()->actions())
        poAction->trigger();
    // Buttons with a menu would open it and wait for the operator; their entries ran above.
    for (QToolButton *poButton : oView.toolBar()->findChildren<QToolButton *>())
        if (!poButton->menu())
            poButton->click();
    oView.moveToVessel(false);
    oView.moveToVessel(true);
    oView.addValtyObject(QStringLiteral("LINE"));
    oView.selectValtyObjects(QStringLiteral("1"));
    oView.onNewProjection(QStringLiteral("x"));
    oView.set2DBackgroundColor(Qt::red);
    oView.setDepthTailVisibility(false);
    oView.splitSurveyLine();
    oView.viewAll();
    oView.resize(300, 200);
    EXPECT_TRUE(calls().isEmpty()) << calls().join(QLatin1Char(' ')).toStdString();
}

TEST_F(CMapViewTest, RubberBandAndSelectionReloadReportWhatThereIs)
{
    CMapView2D &oView = makeView();
    QSignalSpy oBand(&oView, &CMapView2D::hereIsTheRubberband);
    QSignalSpy oLog(&oView, &CMapViewPane::msgToFile);
    oView.rubberBandRequested();
    ASSERT_EQ(oBand.count(), 1);
    EXPECT_TRUE(oBand.at(0).at(0).value<QList<int>>().isEmpty());
    oView.reloadSelection();
    // Two lines are logged: one on entry, then the warning that there is no earlier band to reload
    // from.
    ASSERT_EQ(oLog.count(), 2);
    EXPECT_EQ(oLog.at(0).at(0).toString(), QStringLiteral("CMapView2D::reloadSelection - Init"));
    EXPECT_EQ(oLog.at(1).at(0).toString(),
              QStringLiteral("CMapView2D::reloadSelection - WARNING : Invalid lastRubberband"));
    // The colour is packed with red in the top byte and alpha in the lowest, each scaled from
    // 0-255 to 0-1. 0xFF804000 gives 255, 128 and 64 for red, green and blue; its alpha byte is 0,
    // so alpha is checked on a value ending in FF.
    EXPECT_FLOAT_EQ(oView.R(0xFF804000u), 1.0f);
    EXPECT_FLOAT_EQ(oView.G(0xFF804000u), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(oView.B(0xFF804000u), 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(oView.A(0xFF8040FFu), 1.0f);
}

TEST_F(CMapViewTest, ADestroyedViewUnregistersItselfFromTheManager)
{
    CMapView2D &oView = makeView();
    // If the view did not take itself out of the manager when destroyed, getMapView would go on
    // returning a deleted object.
    CRaRevAzidManager::instance()->setMapView(&oView);
    ptrView.reset();
    EXPECT_EQ(CRaRevAzidManager::instance()->getMapView(), nullptr);
}
