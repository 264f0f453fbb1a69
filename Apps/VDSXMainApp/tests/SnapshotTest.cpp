// Golden snapshots of the window's vocabulary per lite level and operating mode: menus, tool
// bar, docks with their toggles, status bar, title and central widget. The expected texts are
// written from the window's design tables (entry, condition), not from the code.
#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"
#include "ScopedSetting.h"

#include "VDSXMainApp/SettingsApplication.h"

#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// One run of the snapshot test. The variants fill it by position, so the order of the fields
// matters: SVariant{"WcolNew", 0, 0, false, false, true} sets bWcolNew because that is the sixth
// field. A new field belongs at the end, with a default, or the values in the list below shift to
// other fields.
struct SVariant {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // ASCII letters, digits and underscores, as GoogleTest demands of parameter names.
    const char *pszName;
    // 0 has the full set of menus and docks, 1 lacks the map and planning entries, 2 also loses
    // the display docks.
    int nLite;
    // 0 is the vessel, 1 the remote operator, started with -remote, and 2 the vessel with the
    // remote setting switched on, which takes no argument.
    int nMode;
    // Passes -noweb. In the tables it only takes away three docks; the menu entries and toggles
    // stay, so "Helmsman Display" is expected as a toggle even where its dock does not exist.
    bool bNoWeb = false;
    bool bCrossNew = false;
    bool bWcolNew = false;
    // Passes -passive; of the expected texts only the title depends on it.
    bool bPassive = false;
};

// ---- what the window shows, as text ----

void dumpMenu(const QMenu *poMenu, const QString &strIndent, QStringList &lstOut)
{
    // Goes through the actions in menu order and calls itself for submenus with two more spaces of
    // indent, so depth shows as indent: "  Palettes" at the first level, "    Day" below it.
    // Separators become "---" at the indent of their menu.
    for (QAction *poAction : poMenu->actions()) {
        if (poAction->isSeparator()) {
            lstOut << strIndent + QStringLiteral("---");
            continue;
        }
        // The text is taken raw, with the mnemonic's ampersand, which is why the tables say
        // "E&xit".
        QString strLine = strIndent + poAction->text();
        if (!poAction->isVisible())
            strLine += QStringLiteral(" (hidden)");
        // A hidden action also reports itself disabled; only a shown one says so here.
        if (poAction->isVisible() && !poAction->isEnabled())
            strLine += QStringLiteral(" (disabled)");
        if (!poAction->shortcut().isEmpty())
            strLine += QStringLiteral(" [") + poAction->shortcut().toString() + QLatin1Char(']');
        // The action's own line goes out before its submenu is walked, so a submenu's entries
        // stand right under their heading.
        lstOut << strLine;
        if (poAction->menu())
            dumpMenu(poAction->menu(), strIndent + QStringLiteral("  "), lstOut);
    }
}

// The menus in bar order, unsorted, because the order is part of what is compared. A separator in
// the bar itself gives "|", which tells it from the "---" inside a menu.
QStringList dumpMenus(CMainWindow *poWindow)
{
    QStringList lstOut;
    for (QAction *poAction : poWindow->menuBar()->actions()) {
        if (poAction->isSeparator()) {
            lstOut << QStringLiteral("|");
            continue;
        }
        lstOut << poAction->text();
        dumpMenu(poAction->menu(), QStringLiteral("  "), lstOut);
    }
    return lstOut;
}

// One line for each tool bar entry in its order, made of the widget's kind, its text or object
// name, its tool tip and then its state marks. A button without text gives two spaces, as in
// "button  / No update yet".
QStringList dumpToolBar(CMainWindow *poWindow)
{
    QStringList lstOut;
    bool bStarted = false;
    for (QAction *poAction : poWindow->mainToolBar()->actions()) {
        QWidget *poWidget = poWindow->mainToolBar()->widgetForAction(poAction);
        auto *poLabel = qobject_cast<QLabel *>(poWidget);
        // The first label with word wrap, the clock, marks where the dump begins. If the tool bar
        // had none, the list would stay empty and the comparison would fail.
        if (!bStarted && !(poLabel && poLabel->wordWrap()))
            continue; // the title part of the tool bar comes from the style kit
        // Stays set once the clock is found, so the later entries, which are not such labels, are
        // kept.
        bStarted = true;
        if (poAction->isSeparator()) {
            lstOut << QStringLiteral("---");
        } else if (poLabel) {
            // For the clock a fixed word stands in place of its text, so the result does not
            // depend on what the label shows at the time of the run.
            lstOut << (poLabel->wordWrap() ? QStringLiteral("clock")
                                           : QStringLiteral("label ") + poLabel->text()
                                                 + QStringLiteral(" / ") + poLabel->toolTip());
        } else if (auto *poCombo = qobject_cast<QComboBox *>(poWidget)) {
            // The entries of the box are not dumped, only its name, tool tip and enabled state.
            // The tool tip is needed: a remote operator has two boxes named soundersComboCS.
            lstOut << QStringLiteral("combo ") + poCombo->objectName() + QStringLiteral(" / ")
                          + poCombo->toolTip()
                          + (poCombo->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        } else if (auto *poButton = qobject_cast<QToolButton *>(poWidget)) {
            lstOut << QStringLiteral("button ") + poButton->text() + QStringLiteral(" / ")
                          + poButton->toolTip()
                          + (poButton->isCheckable() ? QStringLiteral(" (checkable)") : QString())
                          + (poButton->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        } else if (auto *poEdit = qobject_cast<QLineEdit *>(poWidget)) {
            // Disabled and read-only are separate marks: the line number field is expected
            // disabled, the remaining time field enabled but read-only.
            lstOut << QStringLiteral("field ") + poEdit->text() + QStringLiteral(" / ")
                          + poEdit->toolTip()
                          + (poEdit->isEnabled() ? QString() : QStringLiteral(" (disabled)"))
                          + (poEdit->isReadOnly() ? QStringLiteral(" (read-only)") : QString());
        } else if (poWidget && poWidget->objectName() == QLatin1String("toolBarSpacer")) {
            lstOut << QStringLiteral("spacer");
        } else {
            // A widget of a kind not handled above still gives a line, so an unexpected addition
            // breaks the comparison instead of going unnoticed.
            lstOut << QStringLiteral("?");
        }
    }
    return lstOut;
}

// Names the dock area for dumpDocks. Top and no area at all both fall to "other", which is where
// the floating settings pages are expected.
QString areaName(Qt::DockWidgetArea eArea)
{
    switch (eArea) {
    case Qt::LeftDockWidgetArea:
        return QStringLiteral("left");
    case Qt::RightDockWidgetArea:
        return QStringLiteral("right");
    case Qt::BottomDockWidgetArea:
        return QStringLiteral("bottom");
    default:
        return QStringLiteral("other");
    }
}

// Gives "object name|title|area|shown or hidden" for each dock at any depth below the window.
// isVisible() is false for a dock inside a window not yet shown, so the window must be shown
// before this is called.
QStringList dumpDocks(CMainWindow *poWindow)
{
    QStringList lstOut;
    for (QDockWidget *poDock : poWindow->findChildren<QDockWidget *>())
        lstOut << poDock->objectName() + QLatin1Char('|') + poDock->windowTitle() + QLatin1Char('|')
                      + areaName(poWindow->dockWidgetArea(poDock)) + QLatin1Char('|')
                      + (poDock->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    // findChildren() follows the object tree, so its order depends on how the window was built.
    // Sorting here and in expectedDocks leaves only the set of docks to compare.
    lstOut.sort();
    return lstOut;
}

// Checkable actions of the View and Tools menus with their check state.
QStringList dumpToggles(CMainWindow *poWindow)
{
    QStringList lstOut;
    for (QAction *poMenuAction : poWindow->menuBar()->actions()) {
        if (!poMenuAction->menu())
            continue;
        // A copy of the menu's actions that serves as a work list: the loop appends the actions of
        // submenus to its end and reaches them later, so nesting of any depth is flattened.
        QList<QAction *> lstActions = poMenuAction->menu()->actions();
        // Goes by index and asks for size() each time because the list grows inside the loop;
        // iterators would not survive the append.
        for (int i = 0; i < lstActions.size(); ++i) {
            QAction *poAction = lstActions.at(i);
            if (poAction->menu())
                lstActions += poAction->menu()->actions();
            // An action that carries data is left out even when it is checkable. One with no data
            // set has a null QVariant and is taken.
            if (poAction->isCheckable() && poAction->data().isNull())
                lstOut << poAction->text()
                              + (poAction->isChecked() ? QStringLiteral("=on")
                                                       : QStringLiteral("=off"));
        }
    }
    // The walk puts submenu entries behind those of their parent menu; sorting makes that order
    // irrelevant, and expectedToggles sorts as well.
    lstOut.sort();
    return lstOut;
}

// The current message, or the last one shown when it has timed out already.
QStringList dumpStatusBar(CMainWindow *poWindow, const QString &strLastMessage)
{
    const QString strMessage = poWindow->statusBar()->currentMessage();
    // The message always takes the first line, so the labels behind it keep their places even when
    // there is no message.
    QStringList lstOut{QStringLiteral("message ")
                       + (strMessage.isEmpty() ? strLastMessage : strMessage)};
    // The labels share one object name and are told apart by their text. They are not sorted, so
    // expectedStatusBar has to list them in the order in which findChildren() meets them.
    // isVisibleTo() reports whether the label would show with the window, whether or not the
    // window is on screen.
    for (QLabel *poLabel :
         poWindow->statusBar()->findChildren<QLabel *>(QStringLiteral("lblStatus")))
        lstOut << poLabel->text()
                      + (poLabel->isVisibleTo(poWindow) ? QStringLiteral(" shown")
                                                        : QStringLiteral(" hidden"));
    return lstOut;
}

// ---- what the design tables say ----

QStringList expectedMenus(const SVariant &v)
{
    // Built in the same form and order as dumpMenus gives, marks and indent included. Only nLite
    // and nMode decide here; the other flags change no menu entry.
    QStringList l;
    const bool bLite0 = v.nLite == 0;
    l << "&File"
      << "  New Survey...";
    if (bLite0)
        // Showing the window rebuilds the survey-close submenu: no survey, no entry.
        l << "  Open Terrain Model..."
          << "  Unload Terrain Model"
          << "    Empty (disabled)"
          << "  Edit Map Objects";
    l << "  Create All Grid Models..."
      << "  Create ASCII XYZ data"
      << "  ---";
    // These entries stand between two separators. At lite 1 and 2 they are missing and both
    // separators remain, so two "---" lines follow each other.
    if (bLite0)
        l << "  Import GeoTIFF Image"
          << "  Unload GeoTIFF Images...";
    l << "  ---"
      << "  Load Preferences..."
      << "  Save Preferences..."
      << "  ---"
      << "  Save PU Parameters..."
      << "  Load PU Parameters..."
      << "  ---"
      << "  Remove processing data from survey"
      << "  Storage locations"
      << "  Remove Echo Sounder from Database"
      << "  ---"
      << "  E&xit [Ctrl+Q]";

    l << "&View";
    const QStringList lstColours{"Depth", "Reflectivity", "Depth Diff.", "Cell Points", "Std Dev"};
    if (bLite0) {
        l << "  Colour Setup";
        for (const QString &s : lstColours)
            l << "    " + s;
    }
    l << "  Status Bar Items"
      << "    Depth Mode"
      << "    Depth Re. Waterline"
      << "    Across"
      << "    Sound Speed Used"
      << "    Beam Spacing"
      << "  Palettes"
      << "    Day"
      << "    Dusk"
      << "    Bright Day";
    if (v.nMode == 1 || v.nMode == 2)
        l << "  Remote Operator Settings"
          << "    Realtime Data Controller"
          << "    Remote Connector Configuration";
    l << "  ---"
      << "  Installation Parameters"
      << "  Runtime Parameters"
      << "  Runtime Survey"
      << "  Sound Velocity Management"
      << "  ---";
    // At lite 2 the display entries still exist but are invisible, so they stay in the table with
    // the mark dumpMenu gives them. Helmsman Display and Numerical Display keep showing, as their
    // docks do not depend on the lite level.
    const bool bNoDisplays = v.nLite == 2;
    const QString strHidden = bNoDisplays ? " (hidden)" : "";
    l << "  Helmsman Display"
      << "  Beam Intensity" + strHidden << "  Cross Track" + strHidden << "  Numerical Display"
      << "  Scope" + strHidden << "  Stave" + strHidden;
    // For the remote operator Seabed, Water Column and Waterfall are absent altogether, not
    // hidden, and expectedDocks and expectedToggles leave them out by the same condition.
    if (v.nMode != 1)
        l << "  Seabed" + strHidden;
    l << "  Sound Velocity Profile" + strHidden << "  Time Series" + strHidden;
    if (v.nMode != 1)
        l << "  Water Column" + strHidden << "  Waterfall" + strHidden;
    l << "  ---"
      << "  Show/Hide Debug Windows [Ctrl+D]"
      << "  Hide Toolbar"
      << "  Save screen shot [Ctrl+S]"
      << "  Reload Custom Style"
      << "  ---"
      << "  RerUdaz only"
      << "  Full Screen Mode"
      << "  Preferences"
      << "  Options...";

    l << "&Tools"
      << "  External Sensors"
      << "  View Sensors In 3D";
    // Planning is disabled as an entry of the Tools menu, but its own actions carry no mark:
    // dumpMenu asks each action for its own state, and disabling a submenu's entry does not
    // disable the actions in it.
    if (bLite0) {
        l << "  ---"
          << "  Map Configurator"
          << "  Load Background Map"
          << "  Unload Background Map"
          << "  ---"
          << "  Planning (disabled)"
          << "    Open Job"
          << "    Save Job"
          << "    Save Job As.."
          << "    Clear Job"
          << "    ---"
          << "    Send Grid and Job to Helmsman"
          << "    Remove Grid and Job from Helmsman"
          << "    Send Plan To External Host";
        // Indented by four, since it is the last entry of the Planning submenu and must come
        // before the separator that follows.
        if (v.nMode == 1)
            l << "    Send Job to Remote Vessel";
        l << "  ---"
          << "  User Objects..."
          << "    Load from file ..."
          << "    Save to file ..."
          << "    Load from database"
          << "    Save to database"
          << "    View saved positions"
          << "    View Geoid"
          << "    Remove all from view"
          << "  ---"
          << "  Calibration"
          << "  SVP Editor (Web)";
    }
    l << "  ---"
      << "  Restart Halcom";
    if (v.nMode == 1)
        l << "  Transfer all terrain files"
          << "  Transfer newer terrain files"
          << "  Transfer all XYZ files";
    // The separator in the menu bar before Help, as dumpMenus writes it.
    l << "|"
      << "&Help"
      << "  Help [F1]"
      << "  Tavrix"
      << "  MX Documents"
      << "  &About DSX";
    return l;
}

QStringList expectedToolBar(const SVariant &v)
{
    // Starts with the clock because dumpToolBar skips what stands before it. The order counts, so
    // an entry for one mode has to be added at its exact place.
    QStringList l{"clock"};
    if (v.nMode == 1)
        l << "combo soundersComboCS / Vessels avaliable for configuration";
    // The remote operator starts its displays for a sounder outside the (empty) list, which
    // hides the start action; its button then reports itself disabled.
    l << "combo soundersComboCS / Echo sounders avaliable for configuration"
      << (v.nMode == 1 ? "button  / Start Selected Echo Sounder (disabled)"
                       : "button  / Start Selected Echo Sounder")
      << "---"
      << "button Not Pinging / Press to toggle Pinging on/off (F10) (checkable) (disabled)"
      << "button Not Logging / Press to toggle Logging on/off (F2) (checkable) (disabled)"
      << "button WCL / Press to toggle WCol Logging on/off (checkable) (disabled)"
      << "---"
      << "button Line cnt / Press to increment line number (F5) (disabled)"
      << "field 0000 / Current line number (disabled)"
      << "field 99 / Remaining time to automatic line change (read-only)"
      << "---"
      << "combo surveyCombo / List of surveys logged by current echo sounders (disabled)"
      << "---"
      << "field 10000 / Background map scale"
      << "button Zoom In / Zoom In"
      << "button Zoom Out / Zoom Out"
      << "button PUMsg / Warnings and errors reported by the ES"
      << "---"
      << "button  / No update yet";
    // A second button with the same text and tool tip, present only in the two modes with a remote
    // side. A vessel alone has one.
    if (v.nMode == 1 || v.nMode == 2)
        l << "button  / No update yet";
    if (v.nMode == 1)
        l << "label 0 kB/s / Transfer-rate in kB pr.sec (avg. last 10sec)";
    l << "spacer"
      << "button  / Show or Hide Preferences pane";
    return l;
}

// The docks that must exist, in the form dumpDocks gives. A dock that is missing and one that is
// hidden are different results: at lite 2 the Beam Intensity dock is missing, at lite 0 the Scope
// dock is there but hidden.
QStringList expectedDocks(const SVariant &v)
{
    QStringList l{"OutputGeneral|Output|bottom|hidden", "OutputDebug|Debug|bottom|hidden",
                  "controlDockWidget|Preferences|right|hidden", "Messages|Messages|bottom|hidden"};
    if (v.nLite == 0)
        l << "Lines|Lines|right|hidden";
    if (v.nLite != 2) {
        // Each display dock's settings page is a floating dock of its own, hidden until the
        // surveyor asks for it.
        l << "beamDockWidget|Beam Intensity|left|shown"
          << "m_DockBeamIntensity|Beam Intensity Settings|other|hidden";
        // The cross-track dock's settings page is a floating dock of its own, hidden until
        // the surveyor asks for it.
        if (!v.bCrossNew)
            l << "crossTrackDockWidget|Cross Track|left|shown"
              << "m_Dock|Cross Track Settings|other|hidden";
        if (v.nMode != 1)
            l << "waterfallDockWidget|Waterfall|left|shown"
              << "m_DockWaterfall|Waterfall Settings|other|hidden";
        l << "timeSeriesDockWidget|Time Series|left|shown"
          << "m_DockTimeSeries|Time Series Settings|other|hidden";
        // The two Water Column docks exclude each other through bWcolNew, and a remote operator
        // has neither. The alternative one brings no settings page, so that variant has one dock
        // less.
        if (v.nMode != 1 && v.bWcolNew)
            l << "waterClmnAltDockWidget|Water Column|bottom|shown";
        if (v.nMode != 1 && !v.bWcolNew)
            l << "waterClmnDockWidget|Water Column|bottom|shown"
              << "m_DockWaterColumn|Water Column Settings|other|hidden";
        l << "svpDockWidget|Sound Velocity Profile|right|hidden"
          << "m_DockSoundSpeedProfile|SVP Display Settings|other|hidden"
          << "scopeDockWidget|Scope|bottom|hidden"
          << "m_DockScope|Scope Display Settings|other|hidden";
        if (v.nMode != 1)
            l << "sonarDockWidget|Seabed|bottom|shown"
              << "m_DockSonar|Seabed Image Display Settings|other|hidden";
        l << "staveDockWidget|Stave|right|hidden"
          << "m_DockStave|Stave Display Settings|other|hidden";
    }
    // Web docks; the page titles replace the dock titles once a page has loaded, which the
    // recording views never do.
    if (v.nLite == 0)
        l << "webDockWidget|Runtime|bottom|hidden";
    // These web docks and the numerical display are expected in each variant, with bNoWeb too;
    // that flag only governs the docks tested for it below.
    l << "webDockWidgetInstallation|Installation|bottom|hidden"
      << "webDockWidgetSoundspeed|Soundspeed management|bottom|hidden"
      << "webDockWidgetNewSurvey|New Survey|bottom|hidden"
      << "numDockWidget|Numerical Display|right|shown";
    if (!v.bNoWeb)
        l << "helmDockWidget|Helmsman Display|right|hidden";
    // Stands outside the lite test above, so the new cross-track dock does not depend on the lite
    // level. expectedToggles follows this with bCrossNew || bDisplays.
    if (v.bCrossNew)
        l << "crossDockWidget|Cross Track|left|shown";
    if (!v.bNoWeb)
        l << "svpEditorDockWidget|SVP Editor|right|hidden"
          << "RTcontDockWidget|Remote operator settings|right|hidden";
    // Entries can be added above in any order, as dumpDocks sorts its side in the same way.
    l.sort();
    return l;
}

QStringList expectedToggles(const SVariant &v)
{
    // Checked exactly when the dock they toggle is shown once the window is.
    QStringList l;
    auto add = [&l](const char *pszText, bool bOn) {
        l << QString::fromLatin1(pszText) + (bOn ? "=on" : "=off");
    };
    // Lite 2 has no display docks, yet their actions exist, only hidden. They remain in this list
    // as "=off" because dumpToggles does not ask for visibility.
    const bool bDisplays = v.nLite != 2;
    add("Installation Parameters", false);
    add("Runtime Parameters", false);
    add("Runtime Survey", false);
    add("Sound Velocity Management", false);
    add("Helmsman Display", false);
    add("Beam Intensity", bDisplays);
    add("Cross Track", v.bCrossNew || bDisplays);
    // The numerical display's dock is shown at each lite level and in each mode, so its toggle
    // does not follow bDisplays.
    add("Numerical Display", true);
    add("Scope", false);
    add("Stave", false);
    if (v.nMode != 1) {
        add("Seabed", bDisplays);
        add("Water Column", bDisplays);
        add("Waterfall", bDisplays);
    }
    add("Sound Velocity Profile", false);
    add("Time Series", bDisplays);
    add("Show/Hide Debug Windows", false);
    add("Hide Toolbar", false);
    add("Full Screen Mode", false);
    add("Preferences", false);
    // Off at the start, and present in the same modes as the Remote Operator Settings submenu that
    // holds them.
    if (v.nMode == 1 || v.nMode == 2) {
        add("Realtime Data Controller", false);
        add("Remote Connector Configuration", false);
    }
    if (v.nLite == 0) {
        add("Calibration", false);
        add("SVP Editor (Web)", false);
    }
    l.sort();
    return l;
}

QStringList expectedStatusBar(const SVariant &v)
{
    // "Across:" shows "123.0" until the runtime start-up applies gui.ini, which holds no
    // field here: all five end hidden. The full station's first view starts the loggers last,
    // and this window has no settings database to read theirs from: that is what it tells
    // (the remote connector's line before it is the first view's own test's business).
    const char *pszMessage
        = v.nLite == 0
              ? "message Loggers ATH, PPP, GRH not started: the settings database is not connected"
              : "message Ready";
    // Each label's text ends in a colon with no value behind it, followed by the state
    // dumpStatusBar adds: "Beam sp.:" and " hidden".
    return {pszMessage,       "Beam sp.: hidden",         "SV used: hidden",
            "Across: hidden", "Depth re Waterl.: hidden", "Depth Mode: hidden"};
}

QString expectedTitle(const SVariant &v)
{
    // Tested before the mode because passive wins: the variant passive_remote_operator has mode 1
    // and still gets the SLAVE-MODE title. Version and build date are compared along with the
    // rest.
    if (v.bPassive)
        return "DSX SLAVE-MODE - Version 5.11.1 Build date 2022-11-11";
    return v.nMode == 1 ? "DSX Remote Operator - Version 5.11.1 Build date 2022-11-11"
                        : "DSX - Version 5.11.1 Build date 2022-11-11";
}

// Compares inside EXPECT_TRUE so that a failure prints both lists with one entry per line, ready
// for a text diff. The check does not end the test, so one run reports the differences of all the
// parts.
void compare(const char *pszWhat, const QStringList &lstExpected, const QStringList &lstActual)
{
    EXPECT_TRUE(lstActual == lstExpected)
        << pszWhat << "\n--- expected:\n"
        << qPrintable(lstExpected.join(QLatin1Char('\n'))) << "\n--- actual:\n"
        << qPrintable(lstActual.join(QLatin1Char('\n')));
}

} // namespace

// Carries only the parameter. The settings and the window are made in the test body, where their
// order can be seen.
class WindowSnapshot : public ::testing::TestWithParam<SVariant>
{};

// Prepares the settings, builds and shows one window for the variant, then compares each dumped
// part with its table. The scoped settings are declared before the fixture, so they are in place
// when the window is built and are released only after the fixture is gone.
TEST_P(WindowSnapshot, MatchesTheTables)
{
    const SVariant &v = GetParam();
    const vdsxtest::CScopedVesselRemote oVesselRemote(v.nMode == 2);
    // The settings store the window loads.
    const vdsxtest::CScopedSetting oCrossNew(QStringLiteral("Application/CrossNew"), v.bCrossNew);
    const vdsxtest::CScopedSetting oWcolNew(QStringLiteral("Application/WcolNew"), v.bWcolNew);
    const vdsxtest::CScopedEdgeSettings oEdgeSettings;
    CMainWindowFixture oFixture;
    // The remote operator's start asks to switch the edge connector's settings: left as
    // they are.
    if (v.nMode == 1)
        oFixture.lstAnswers.push_back({QMessageBox::No});
    // A global the window depends on, so it is set before build(). Each run sets it for itself and
    // takes nothing over from the variant before.
    g_nLiteLevel = v.nLite;
    QStringList lstArgs;
    if (v.nMode == 1)
        lstArgs << QStringLiteral("-remote");
    if (v.bNoWeb)
        lstArgs << QStringLiteral("-noweb");
    if (v.bPassive)
        lstArgs << QStringLiteral("-passive");
    CMainWindow *poWindow = oFixture.build(lstArgs);
    // Must come before the dumps: the docks' visibility, and the check state that goes with it,
    // count only once the window is shown.
    poWindow->show();
    // Delivers the events that building and showing have queued, so the dumps see the window after
    // them.
    QCoreApplication::processEvents();

    compare("menus", expectedMenus(v), dumpMenus(poWindow));
    compare("tool bar", expectedToolBar(v), dumpToolBar(poWindow));
    compare("docks", expectedDocks(v), dumpDocks(poWindow));
    compare("toggles", expectedToggles(v), dumpToggles(poWindow));
    compare("status bar", expectedStatusBar(v),
            dumpStatusBar(poWindow, oFixture.strLastStatusMessage));
    EXPECT_EQ(poWindow->windowTitle(), expectedTitle(v));
    // className() gives the exact class, not a base. A window without a central widget yields
    // "none", which matches neither expected name and so fails without touching a null pointer.
    const QString strCentral
        = poWindow->centralWidget()
              ? QString::fromLatin1(poWindow->centralWidget()->metaObject()->className())
              : QStringLiteral("none");
    // Only the lite level decides: lite1_vessel_remote_CrossNew_noweb, run with -noweb, still
    // expects CWebView.
    EXPECT_EQ(strCentral,
              v.nLite == 0 ? QStringLiteral("CRaRevAzider") : QStringLiteral("CWebView"));
    // 1280x1024, or what the screen offers when it is smaller.
    const QSize oRoom = poWindow->screen()->availableGeometry().size();
    // boundedTo() limits width and height separately: a room of 1920x1000 gives 1280x1000. Using
    // the room itself keeps the test valid on small screens.
    EXPECT_EQ(poWindow->size(), QSize(1280, 1024).boundedTo(oRoom));
    EXPECT_EQ(poWindow->minimumSize(), QSize(640, 480).boundedTo(oRoom));
}

// First the nine pairs of lite level and mode, then single flags on the full vessel station, and
// two mixed cases: passive as remote operator, and lite 1 with both bNoWeb and bCrossNew. A new
// condition in a table is only tested if a variant here meets it.
INSTANTIATE_TEST_SUITE_P(
    Variants, WindowSnapshot,
    ::testing::Values(SVariant{"lite0_vessel", 0, 0}, SVariant{"lite0_remote_operator", 0, 1},
                      SVariant{"lite0_vessel_remote", 0, 2}, SVariant{"lite1_vessel", 1, 0},
                      SVariant{"lite1_remote_operator", 1, 1},
                      SVariant{"lite1_vessel_remote", 1, 2}, SVariant{"lite2_vessel", 2, 0},
                      SVariant{"lite2_remote_operator", 2, 1},
                      SVariant{"lite2_vessel_remote", 2, 2}, SVariant{"noweb", 0, 0, true},
                      SVariant{"CrossNew", 0, 0, false, true},
                      SVariant{"WcolNew", 0, 0, false, false, true},
                      SVariant{"passive_remote_operator", 0, 1, false, false, false, true},
                      SVariant{"lite1_vessel_remote_CrossNew_noweb", 1, 2, true, true}),
    [](const ::testing::TestParamInfo<SVariant> &oInfo) {
        // Replaces GoogleTest's running number, so a failure reads MatchesTheTables/noweb and one
        // variant can be picked by a filter.
        return std::string(oInfo.param.pszName);
    });
