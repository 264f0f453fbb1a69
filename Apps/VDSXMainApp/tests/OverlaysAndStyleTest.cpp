// GeoTIFF overlays and their list for the next start, colour maps by group and name, the
// safety contour, the style sheet by screen width and the decode plugins, on a window with
// recording neighbours.

#include "MainWindowFixture.h"
#include "RelayFakes.h"
#include "SurveyGridFakes.h"

#include "VDSXMainApp/DecodeInterface.h"

#include "MapView/ColorMappingPane.h"
#include "Platform/ConfigFolder.h"
#include "QtAppFramework/AppSetting.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QPluginLoader>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace surveygrids;

namespace {

// Runs the main window among fake neighbours and checks what it sends to the map viewer, writes to
// disk and applies as style or plugins. Each test creates a COverlayWindow, which clears the GUI
// settings and builds the window; the overlay tests then prepare dialog answers in oFixture, call
// an action and read the calls recorded in oNeighbours.oViewer. The program data folder, the
// application style sheet, the working folder and the message handler are shared by the process,
// so the order of preparation, building and cleanup matters.
class COverlayWindow
{
public:
    // The ini file is emptied before build(), so nothing remembered by an earlier test reaches the
    // new window; the temporary QSettings writes the change out when it is destroyed at the end of
    // the statement. The screen size must also be set first, as the style is chosen during the
    // build.
    explicit COverlayWindow(QSize oScreen = QSize(1280, 1024))
    {
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat).clear();
        oFixture.oScreenSize = oScreen;
        poWindow = oFixture.build();
    }
    CGridNeighbours oNeighbours; // outlives the window
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = nullptr;
};

// One fixed file for the whole run, so the tests that write it remove it at their end.
QString lastTiffsPath()
{
    return QDir(platform::getProgramDataDir()).filePath(QStringLiteral("lastTiffs.txt"));
}

// The map-viewer settings group holds the setting from now on, with that value.
void setMapViewerSetting(int nId, const char *pszName, const QVariant &vValue)
{
    // The group has to exist by now, and the calling test builds its window first. A failing
    // ASSERT leaves only this helper; the caller carries on.
    CSettingsGroup *poGroup = CSettingsManager::instance()->getGroup(CSettingsGroup::MapViewer);
    ASSERT_NE(poGroup, nullptr);
    auto *poSetting = new CAppSetting<CSettingsGroup>(nId, QString::fromLatin1(pszName), poGroup);
    poGroup->addSetting(poSetting);
    poSetting->setValue(vValue);
}

} // namespace

// What the last start restored stays in the list when the operator adds an image.
TEST(Overlays, AnImportKeepsTheRestoredImagesInTheList)
{
    COverlayWindow o;
    QTemporaryDir oDir;
    const QString strA = oDir.filePath(QStringLiteral("a.tif"));
    const QString strB = oDir.filePath(QStringLiteral("b.tif"));
    const QString strC = oDir.filePath(QStringLiteral("c.tif"));
    // Two images restored at start: the viewer shows them, the list names them.
    o.oNeighbours.oViewer.lstTiffs = QStringList{strA, strB};
    ASSERT_TRUE(writeFile(lastTiffsPath(),
                          (strA + QLatin1Char('\n') + strB + QLatin1Char('\n')).toLocal8Bit()));

    // The path with which the file question is answered; the empty string set further down counts
    // as a cancelled choice.
    o.oFixture.strFileAnswer = strC;
    o.poWindow->onActionLoadTiff();
    // One load call, for the new image only: those already shown are not loaded again.
    EXPECT_EQ(o.oNeighbours.oViewer.lstCalls, QStringList(QStringLiteral("tiff %1 1").arg(strC)));
    EXPECT_EQ(
        readFile(lastTiffsPath()),
        (QStringList{strA, strB, strC}.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
    EXPECT_EQ(QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
                  .value(QStringLiteral("RUNTIME/TIFFPath"))
                  .toString(),
              oDir.path());

    // The same image again is listed once; a cancelled choice changes nothing.
    o.poWindow->onActionLoadTiff();
    o.oFixture.strFileAnswer.clear();
    o.poWindow->onActionLoadTiff();
    // Each entry ends in a line break, so three breaks mean three entries: neither the repeated
    // image nor the empty answer added one.
    EXPECT_EQ(readFile(lastTiffsPath()).count('\n'), 3);
    QFile::remove(lastTiffsPath());
}

// An image imported before pinging has restored the last run's images leaves them listed.
TEST(Overlays, AnImportBeforeTheRestoreKeepsTheLastRunsList)
{
    COverlayWindow o;
    QTemporaryDir oDir;
    const QString strA = oDir.filePath(QStringLiteral("a.tif"));
    const QString strB = oDir.filePath(QStringLiteral("b.tif"));
    const QString strC = oDir.filePath(QStringLiteral("c.tif"));
    // Unlike in the test above, the viewer's own list stays empty, so a and b can come only from
    // this file. Writing the list from what the viewer shows would leave c alone in it.
    ASSERT_TRUE(writeFile(lastTiffsPath(),
                          (strA + QLatin1Char('\n') + strB + QLatin1Char('\n')).toLocal8Bit()));

    o.oFixture.strFileAnswer = strC;
    o.poWindow->onActionLoadTiff();
    EXPECT_EQ(o.oNeighbours.oViewer.lstCalls, QStringList(QStringLiteral("tiff %1 1").arg(strC)));
    EXPECT_EQ(
        readFile(lastTiffsPath()),
        (QStringList{strA, strB, strC}.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
    QFile::remove(lastTiffsPath());
}

TEST(Overlays, UnloadingAsksForOneOfTheShownImages)
{
    COverlayWindow o;
    o.poWindow->onActionUnloadTiff();
    EXPECT_TRUE(o.oFixture.lstBoxes.isEmpty()) << "no image, no question";

    o.oNeighbours.oViewer.lstTiffs
        = QStringList{QStringLiteral("/m/a.tif"), QStringLiteral("/m/b.tif")};
    QStringList lstOffered;
    // Notes the offered items and picks b.tif in both rounds below. As the cancelled round has the
    // same pick, it shows that the answer to the dialog decides and not the selection.
    o.oFixture.fnFillDialog = [&](QDialog &oDialog) {
        auto *poInput = qobject_cast<QInputDialog *>(&oDialog);
        ASSERT_NE(poInput, nullptr);
        lstOffered = poInput->comboBoxItems();
        poInput->setTextValue(QStringLiteral("/m/b.tif"));
    };
    o.oFixture.lstAnswers.push_back({QDialog::Rejected});
    o.poWindow->onActionUnloadTiff();
    EXPECT_TRUE(o.oNeighbours.oViewer.lstCalls.isEmpty()) << "cancelled";
    o.oFixture.lstAnswers.push_back({QDialog::Accepted});
    o.poWindow->onActionUnloadTiff();
    EXPECT_EQ(lstOffered, (QStringList{QStringLiteral("/m/a.tif"), QStringLiteral("/m/b.tif")}));
    EXPECT_EQ(o.oFixture.lstBoxes, (QStringList{QStringLiteral("Select file to unload"),
                                                QStringLiteral("Select file to unload")}));
    EXPECT_EQ(o.oNeighbours.oViewer.lstCalls, QStringList(QStringLiteral("unload /m/b.tif")));
}

TEST(ColourMaps, AMapIsFoundByGroupAndNameWithoutRegardToCase)
{
    COverlayWindow o;
    auto *poPane = o.poWindow->findChild<CColorMappingPane *>();
    ASSERT_NE(poPane, nullptr);
    // Survey / Grid / its maps (one deeper under a folder item), and a map of the same name
    // under another group.
    QStandardItemModel oModel;
    // Depth stands in both groups and Label only in Text, so a search that ignored the group would
    // show up in the rows below.
    auto *poSurvey = new QStandardItem(QStringLiteral("S1"));
    auto *poGrid = new QStandardItem(QStringLiteral("Grid"));
    auto *poText = new QStandardItem(QStringLiteral("Text"));
    auto *poMore = new QStandardItem(QStringLiteral("More"));
    for (const char *psz : {"Depth", "Reflect", "Depth Diff"})
        poGrid->appendRow(new QStandardItem(QLatin1String(psz)));
    for (const char *psz : {"CellPoints", "StdDeviation.Zt"})
        poMore->appendRow(new QStandardItem(QLatin1String(psz)));
    poGrid->appendRow(poMore);
    for (const char *psz : {"Depth", "Label"})
        poText->appendRow(new QStandardItem(QLatin1String(psz)));
    poSurvey->appendRow(poGrid);
    poSurvey->appendRow(poText);
    oModel.appendRow(poSurvey);
    poPane->treeView()->setModel(&oModel);
    auto current = [&] {
        const QModelIndex oIndex = poPane->treeView()->currentIndex();
        return oIndex.isValid()
                   ? oIndex.parent().data().toString() + QLatin1Char('/') + oIndex.data().toString()
                   : QStringLiteral("none");
    };

    struct SRow {
        const char *pszName;
        std::function<void(CMainWindow *)> fnCall;
        const char *pszCurrent; // after the call; the previous row's when nothing is chosen
    };
    // The rows build on each other, so their order is part of the test. A call that finds nothing
    // must leave the selection of the row before, as More/CellPoints stays for index 5, index -1,
    // Label under Grid and the unknown group. Index 3 and the standard deviation need a search
    // below the direct children of Grid.
    const SRow aRows[] = {
        {"grid depth",
         [](CMainWindow *p) { p->openColorMap(QStringLiteral("grid"), QStringLiteral("depth")); },
         "Grid/Depth"},
        {"under a folder", [](CMainWindow *p) { p->onColorChanged(3); }, "More/CellPoints"},
        {"index 5", [](CMainWindow *p) { p->onColorChanged(5); }, "More/CellPoints"},
        {"index -1", [](CMainWindow *p) { p->onColorChanged(-1); }, "More/CellPoints"},
        {"only under another group",
         [](CMainWindow *p) { p->openColorMap(QStringLiteral("Grid"), QStringLiteral("Label")); },
         "More/CellPoints"},
        {"no such group",
         [](CMainWindow *p) { p->openColorMap(QStringLiteral("Nope"), QStringLiteral("Depth")); },
         "More/CellPoints"},
        {"text depth",
         [](CMainWindow *p) {
             p->openColorMap(QStringLiteral("Text"), QStringLiteral("Depth"), true);
         },
         "Text/Depth"},
        {"reflectivity", [](CMainWindow *p) { p->onColorChanged(1); }, "Grid/Reflect"},
        {"standard deviation", [](CMainWindow *p) { p->setColorMapGridStdDeviation(); },
         "More/StdDeviation.Zt"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oRow.fnCall(o.poWindow);
        EXPECT_EQ(current(), QString::fromLatin1(oRow.pszCurrent));
    }
    // oModel is declared after the window and is therefore destroyed before it, so the view is
    // detached first.
    poPane->treeView()->setModel(nullptr);
}

TEST(SafetyContour, TheBandGoesToTheConfiguredDepthOfTheActiveGrid)
{
    struct SRow {
        const char *pszName;
        const char *pszGrid;
        QVariant vColor; // invalid: the setting holds nothing
        const char *pszRange;
        bool bOn;
        const char *pszCall; // empty: none
    };
    // The depth is the range in whole hundreds: 1050 gives 10 and 250 gives 2. A setting without a
    // colour gives white. Switching off still makes a call, with depth 0, an invalid colour and 1
    // instead of 0 at the end, while without an active grid there is none.
    const SRow aRows[] = {
        {"on", "g1", QColor(Qt::red), "1050", true, "safety g1 10 #ff0000 0"},
        {"colour as text", "g1", QStringLiteral("#00ff00"), "250", true, "safety g1 2 #00ff00 0"},
        {"no colour set", "g1", QVariant(), "250", true, "safety g1 2 #ffffff 0"},
        {"off, never on", "g1", QColor(Qt::red), "1050", false, "safety g1 0 invalid 1"},
        {"no active grid", "", QColor(Qt::red), "1050", true, ""},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A new window per row, because "off, never on" needs one that was not switched on and
        // recorded calls must not add up.
        COverlayWindow o;
        o.oNeighbours.oViewer.strGrid = QLatin1String(oRow.pszGrid);
        // Colour and range are set after the window is built, so a window that read them only at
        // its start would miss them.
        setMapViewerSetting(23, "SafetyContourColor", oRow.vColor);
        ASSERT_TRUE(setTokens({{"RERUDAZ_SAFETY_CONTOUR_RANGE_MAX", 2, oRow.pszRange}}));
        o.poWindow->onSafetyCorrEnabled(oRow.bOn);
        EXPECT_EQ(o.oNeighbours.oViewer.lstCalls.join(QLatin1Char(',')),
                  QLatin1String(oRow.pszCall));
    }
}

TEST(Style, TheBuiltInStyleFollowsTheScreenWidthAndTheOperatorsOwnWins)
{
    const QString strUser
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("userStyle.css"));
    QFile::remove(strUser);
    struct SRow {
        int nWidth;
        bool bUserStyle;
        QString strFile;
    };
    // 1024 is the last width with the low style and 1025 the first with the normal one. The rows
    // without a user style must stay first, because the file written for the third row remains
    // until the end of the test.
    const SRow aRows[] = {
        {1024, false, QStringLiteral(":/styleLow.css")},
        {1025, false, QStringLiteral(":/style.css")},
        {800, true, strUser},
        {1920, true, strUser},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.nWidth);
        if (oRow.bUserStyle) {
            ASSERT_TRUE(writeFile(strUser, "QMainWindow { border: 3px solid red; }\n"));
        }
        COverlayWindow o(QSize(oRow.nWidth, 768));
        EXPECT_EQ(o.poWindow->styleFile(), oRow.strFile);
        if (oRow.bUserStyle) {
            EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("border: 3px solid red")));
        }
    }
    QFile::remove(strUser);
}

TEST(Style, AReloadAppliesTheDayPalette)
{
    COverlayWindow o;
    const QString strDay = qApp->styleSheet();
    o.poWindow->changePalette(QStringLiteral("Night"));
    EXPECT_EQ(o.poWindow->paletteMode(), 1);
    // Without this difference the last check would hold even if the reload did nothing.
    // loadCustomStyle() returns to the day sheet although night was active.
    EXPECT_NE(qApp->styleSheet(), strDay) << "the night palette is a sheet of its own";
    o.poWindow->loadCustomStyle();
    EXPECT_EQ(qApp->styleSheet(), strDay);
}

namespace {

QStringList s_lstDebug;
// The messages the station's log keeps at its shipped level (INFO) too.
QStringList s_lstWarnings;
// Qt may call a message handler from whichever thread logs, so keepDebug() fills both lists under
// this lock.
std::mutex s_oDebugMutex;

void keepDebug(QtMsgType eType, const QMessageLogContext &, const QString &strText)
{
    std::lock_guard<std::mutex> oLock(s_oDebugMutex);
    s_lstDebug << strText;
    if (eType != QtDebugMsg)
        s_lstWarnings << strText;
}

// Asks the plugin itself which projections it was given. Qt shares one root object among the
// loaders of the same library file, so this is the object the window uses once it has loaded the
// plugin. The text "not loaded" matches no expected list.
QStringList projectionFilesOf(const QString &strLibrary)
{
    QPluginLoader oLoader(strLibrary);
    QObject *poRoot = oLoader.instance();
    return poRoot ? poRoot->property("projectionFiles").toStringList()
                  : QStringList{QStringLiteral("not loaded")};
}

} // namespace

// Plugins from the working folder's "plugins", in name order without regard to case; each
// decode plugin gets the projection at load and at every change.
TEST(DecodePlugins, DecodePluginsLoadInNameOrderAndFollowTheProjection)
{
    QTemporaryDir oWork;
    const QString strPlugins = oWork.filePath(QStringLiteral("plugins"));
    QDir().mkpath(strPlugins);
    const QDir oBuilt(QStringLiteral(VDSX_TEST_PLUGIN_DIR));
    // The names put the order to the test: by character code the capital B (66) would sort before
    // the small a (97), without regard to case alpha comes first.
    for (const char *pszName : {"libalphaplugin.so", "libBetaplugin.so", "libotherplugin.so"})
        ASSERT_TRUE(QFile::copy(oBuilt.filePath(QLatin1String(pszName)),
                                strPlugins + QLatin1Char('/') + QLatin1String(pszName)));
    // Has the suffix of a library but no library in it: it must cause a warning and not keep the
    // files after it from loading.
    ASSERT_TRUE(writeFile(strPlugins + QStringLiteral("/brokenplugin.so"), "not a library\n"));
    ASSERT_TRUE(writeFile(strPlugins + QStringLiteral("/readme.txt"), "not a plugin\n"));
    const QString strAlpha = strPlugins + QStringLiteral("/libalphaplugin.so");
    const QString strBeta = strPlugins + QStringLiteral("/libBetaplugin.so");
    const QString strStart = platform::getProgramDataDir() + QStringLiteral("dsx_projv6.txt");

    const QString strOldDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(oWork.path()));
    // Asked after the change of folder and not taken from oWork, because a temporary folder
    // reached through a symbolic link can be reported under its resolved path.
    const QString strFolder = QDir::current().absoluteFilePath(QStringLiteral("plugins"));
    s_lstDebug.clear();
    // Plugins are loaded while the window is built, so the handler goes in before and comes out
    // straight after. Handler and working folder are both put back before the first ASSERT on the
    // window could end the test.
    const QtMessageHandler pfnOld = qInstallMessageHandler(keepDebug);
    {
        COverlayWindow o;
        qInstallMessageHandler(pfnOld);
        QDir::setCurrent(strOldDir);
        ASSERT_EQ(o.poWindow->decodePlugins().size(), 2);
        // The list holds decode interfaces; the cast crosses over to the QObject side of the same
        // plugin, which can be compared with the loader's root object.
        EXPECT_EQ(dynamic_cast<QObject *>(o.poWindow->decodePlugins().at(0)),
                  QPluginLoader(strAlpha).instance())
            << "alpha before Beta";
        EXPECT_EQ(projectionFilesOf(strAlpha), QStringList(strStart));
        EXPECT_EQ(projectionFilesOf(strBeta), QStringList(strStart));
        QStringList lstPluginLines;
        {
            std::lock_guard<std::mutex> oLock(s_oDebugMutex);
            lstPluginLines = s_lstDebug.filter(QStringLiteral("CMainWindow::loadPlugins"));
        }
        // The whole list is compared, so order and number count. libotherplugin.so gets a warning
        // and no place among the decode plugins, and readme.txt leaves no line at all.
        EXPECT_EQ(
            lstPluginLines,
            (QStringList{
                QStringLiteral("CMainWindow::loadPlugins - INFO - loading plugins from ")
                    + strFolder,
                QStringLiteral(
                    "CMainWindow::loadPlugins - WARN - Plugin failed to load. brokenplugin.so"),
                QStringLiteral("CMainWindow::loadPlugins - INFO - Plugin loaded succesfully. "
                               "libalphaplugin.so"),
                QStringLiteral("CMainWindow::loadPlugins - INFO - Plugin loaded succesfully. "
                               "libBetaplugin.so"),
                QStringLiteral("CMainWindow::loadPlugins - WARN - Plugin failed to load. "
                               "libotherplugin.so")}));

        // A chosen grid's projection goes to both, in load order.
        QTemporaryDir oGrids;
        const QString strGrid = oGrids.filePath(QStringLiteral("G"));
        ASSERT_TRUE(writeFile(strGrid + QStringLiteral("/dsx_projv6.txt"), "proj\n"));
        o.oFixture.strFolderAnswer = strGrid;
        o.poWindow->onActionLoadExistingGrid();
        // The plugins collect what they are given, so the grid's file comes after the one from the
        // start.
        const QStringList lstBoth{strStart, strGrid + QStringLiteral("/dsx_projv6.txt")};
        EXPECT_EQ(projectionFilesOf(strAlpha), lstBoth);
        EXPECT_EQ(projectionFilesOf(strBeta), lstBoth);
    }
    qInstallMessageHandler(pfnOld);
    QDir::setCurrent(strOldDir);
}

// A plugin that somebody else could have put or changed is refused with the reason, as a
// warning the shipped log level shows, and the station never loads it; a plugin only we or
// root could write loads.
TEST(DecodePlugins, PluginsOthersCouldWriteAreRefused)
{
    struct SPlugin {
        const char *szFile;
        // Set with chmod after copying, so the umask has no say. 0664 adds the write bit of the
        // group, 0646 that of all other users.
        mode_t nMode;
        uid_t nOwner;         // 0: left as copied
        const char *szReason; // null: loads
    };
    struct SCase {
        const char *szName;
        // With 0777 even a 0644 file is refused, because whoever may write to the folder can
        // replace the file.
        mode_t nFolderMode;
        std::vector<SPlugin> vecPlugins;
    } const aCases[] = {
        {"folder of ours",
         0755,
         {{"libaplugin.so", 0644, 0, nullptr},
          {"libbplugin.so", 0664, 0, "may be written by the members of group"},
          {"libcplugin.so", 0646, 0, "may be written by every user"},
          {"libdplugin.so", 0644, 65534, "who is neither us nor root"}}},
        {"folder writable by all",
         0777,
         {{"libaplugin.so", 0644, 0, "may be written by every user"}}},
    };
    const QString strOldDir = QDir::currentPath();
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        QTemporaryDir oWork;
        const QString strPlugins = oWork.filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(strPlugins));
        ASSERT_EQ(0, ::chmod(QFile::encodeName(strPlugins).constData(), c.nFolderMode));
        int nExpectedLoads = 0;
        for (const SPlugin &p : c.vecPlugins) {
            const QString strPlugin = strPlugins + QLatin1Char('/') + QLatin1String(p.szFile);
            // The entries are copies of one library that does load, so only mode, owner and folder
            // decide the outcome.
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(VDSX_TEST_PLUGIN_DIR "/libalphaplugin.so"), strPlugin));
            const QByteArray oFile = QFile::encodeName(strPlugin);
            ASSERT_EQ(0, ::chmod(oFile.constData(), p.nMode));
            // Only root may give a file away; then the file stays ours and loads.
            const bool bGiven = p.nOwner != 0 && ::geteuid() == 0
                                && ::chown(oFile.constData(), p.nOwner, gid_t(-1)) == 0;
            // As root, the first case expects 1 load, libaplugin.so. As another user the owner
            // cannot be changed, so libdplugin.so loads too and the count is 2. The second case
            // expects 0.
            if (!p.szReason || (p.nOwner != 0 && !bGiven))
                ++nExpectedLoads;
        }
        ASSERT_TRUE(QDir::setCurrent(oWork.path()));
        // Emptied for each case, since both use the name libaplugin.so and an old refusal would be
        // counted again.
        s_lstDebug.clear();
        s_lstWarnings.clear();
        const QtMessageHandler pfnOld = qInstallMessageHandler(keepDebug);
        COverlayWindow o;
        qInstallMessageHandler(pfnOld);
        QDir::setCurrent(strOldDir);
        QStringList lstRefusals;
        {
            std::lock_guard<std::mutex> oLock(s_oDebugMutex);
            lstRefusals = s_lstWarnings.filter(QStringLiteral("WARN - Plugin refused:"));
        }
        EXPECT_EQ(o.poWindow->decodePlugins().size(), nExpectedLoads);
        for (const SPlugin &p : c.vecPlugins) {
            // The blank makes the name match as a word of its own; a path that ends in
            // "/libaplugin.so" does not match.
            const QStringList lstMine
                = lstRefusals.filter(QLatin1Char(' ') + QLatin1String(p.szFile));
            if (!p.szReason || (p.nOwner != 0 && ::geteuid() != 0)) {
                EXPECT_TRUE(lstMine.isEmpty()) << p.szFile;
                continue;
            }
            ASSERT_EQ(lstMine.size(), 1) << p.szFile;
            EXPECT_TRUE(lstMine.first().contains(QLatin1String(p.szReason)))
                << qPrintable(lstMine.first());
        }
    }
}
