/*
 * Checks dock widget menus, saving and loading of window layouts, and the settings group for
 * corners and dock options. The layout tests share a fixture that builds a window with two named
 * docks and a temporary folder. They save a good layout first, then alter the window or the file's
 * bytes and load again. A load or save reports through its returned text, where an empty string
 * means success. The damaged files are derived from the good one, so they depend on its byte
 * order: a length byte, the geometry, then the state.
 */
#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/NestedMainWindow.h"
#include "QtAppFramework/SettingsLayout.h"

#include "BadInputs.h"

#include <QAction>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Looks one level down: it finds a submenu by its title, then an entry in it by its text. Both
// texts must match exactly, and the result is null when either is absent.
QAction *findAction(QMenu &oMenu, const QString &strSubmenu, const QString &strText)
{
    for (QAction *poSub : oMenu.actions()) {
        if (poSub->menu() && poSub->text() == strSubmenu) {
            for (QAction *poAction : poSub->menu()->actions())
                if (poAction->text() == strText)
                    return poAction;
        }
    }
    return nullptr;
}

} // namespace

TEST(AppDockWidget, MenusShowAndToggleTheDockFlags)
{
    CAppDockWidget oDock(QStringLiteral("Dock"));
    EXPECT_EQ(oDock.allowedAreas(), Qt::AllDockWidgetAreas);
    QMenu oMenu;
    oDock.addAllowedAreasMenu(&oMenu);
    oDock.addFeaturesMenu(&oMenu);
    QAction *poLeft = findAction(oMenu, QStringLiteral("Allowed Areas"), QStringLiteral("Left"));
    QAction *poFloat = findAction(oMenu, QStringLiteral("Features"), QStringLiteral("Floatable"));
    ASSERT_NE(poLeft, nullptr);
    ASSERT_NE(poFloat, nullptr);
    EXPECT_TRUE(poLeft->isChecked());
    EXPECT_EQ(poFloat->isChecked(), oDock.features().testFlag(QDockWidget::DockWidgetFloatable));

    // Triggering a checkable action flips it, so the left bit drops out of the full set: 15
    // without 1 leaves 14, which is top 4, right 2 and bottom 8.
    poLeft->trigger();
    EXPECT_EQ(oDock.allowedAreas(),
              Qt::TopDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    // The flag is read before the trigger and only compared for change, so the test does not
    // depend on which features a new dock starts with.
    const bool bFloatable = oDock.features().testFlag(QDockWidget::DockWidgetFloatable);
    poFloat->trigger();
    EXPECT_NE(oDock.features().testFlag(QDockWidget::DockWidgetFloatable), bFloatable);

    // A flag changed elsewhere is reflected the next time the menu is built.
    oDock.setAllowedAreas(Qt::TopDockWidgetArea);
    QMenu oAgain;
    oDock.addAllowedAreasMenu(&oAgain);
    EXPECT_TRUE(
        findAction(oAgain, QStringLiteral("Allowed Areas"), QStringLiteral("Top"))->isChecked());
    EXPECT_FALSE(
        findAction(oAgain, QStringLiteral("Allowed Areas"), QStringLiteral("Right"))->isChecked());
}

namespace {

class NestedLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_poWindow = std::make_unique<CNestedMainWindow>(3, this);
        m_poWindow->setCentralWidget(new QLabel(QStringLiteral("centre")));
        for (const char *szName : {"alpha", "beta"}) {
            // The window is the parent and deletes the docks, so the fixture owns nothing but the
            // window.
            auto *poDock = new CAppDockWidget(QString::fromLatin1(szName), m_poWindow.get());
            // Qt matches docks in a saved state by object name, and dock() finds them by it too,
            // so each name must be set and unique.
            poDock->setObjectName(QString::fromLatin1(szName));
            poDock->setWidget(new QLabel(QString::fromLatin1(szName)));
            m_poWindow->addDockWidget(Qt::LeftDockWidgetArea, poDock);
        }
        m_poWindow->resize(640, 480);
        m_poWindow->show();
    }
    CAppDockWidget *dock(const char *szName)
    {
        return m_poWindow->findChild<CAppDockWidget *>(QString::fromLatin1(szName));
    }
    QString path(const char *szName) const { return m_oDir.filePath(QString::fromLatin1(szName)); }

    // Declared before the window, so it is destroyed after it and the folder outlives the window.
    QTemporaryDir m_oDir;
    std::unique_ptr<CNestedMainWindow> m_poWindow;
};

} // namespace

TEST_F(NestedLayout, SavedLayoutIsRestored)
{
    // Moves beta away from the area SetUp gave it, so the saved layout differs from the starting
    // one.
    m_poWindow->addDockWidget(Qt::RightDockWidgetArea, dock("beta"));
    // The extension is added unless the name already ends in it, and the comparison is
    // case-sensitive: "view" and "view.dsx5" both give view.dsx5, while "upper.DSX5" becomes
    // upper.DSX5.dsx5.
    EXPECT_EQ(m_poWindow->saveLayout(path("view")), QString());
    EXPECT_EQ(m_poWindow->saveLayout(path("view.dsx5")), QString());
    EXPECT_FALSE(QFile::exists(path("view.dsx5.dsx5")));
    EXPECT_EQ(m_poWindow->saveLayout(path("upper.DSX5")), QString());
    EXPECT_TRUE(QFile::exists(path("upper.DSX5.dsx5")));

    QFile oFile(path("view.dsx5"));
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    const QByteArray oBytes = oFile.readAll();
    ASSERT_FALSE(oBytes.isEmpty());
    // Byte 0 holds the geometry's length, the geometry follows, and the state takes the rest. The
    // cast to uchar matters where char is signed, as a length of 200 would otherwise read as -56.
    EXPECT_EQ(oBytes.mid(1, uchar(oBytes[0])), m_poWindow->saveGeometry());
    EXPECT_EQ(oBytes.mid(1 + uchar(oBytes[0])), m_poWindow->saveState(0));

    // Undoes both things the load must bring back: beta's area and alpha's visibility. The
    // assertion on the area makes sure that the later check cannot pass without a real restore.
    m_poWindow->addDockWidget(Qt::LeftDockWidgetArea, dock("beta"));
    dock("alpha")->hide();
    ASSERT_EQ(m_poWindow->dockWidgetArea(dock("beta")), Qt::LeftDockWidgetArea);
    EXPECT_EQ(m_poWindow->loadLayout(path("view")), QString());
    EXPECT_EQ(m_poWindow->dockWidgetArea(dock("beta")), Qt::RightDockWidgetArea);
    // isHidden() tells whether the dock itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(dock("alpha")->isHidden());
}

TEST_F(NestedLayout, MissingOrDamagedFilesAreRefusedWithTheirTexts)
{
    const QString strMissing = path("absent.dsx5");
    const QString strError = m_poWindow->loadLayout(strMissing);
    // Only the start of the text is compared, up to the line break after the path; what follows is
    // left open.
    EXPECT_TRUE(
        strError.startsWith(QStringLiteral("Failed to open ") + strMissing + QLatin1Char('\n')))
        << strError.toStdString();

    ASSERT_EQ(m_poWindow->saveLayout(path("good")), QString());
    QFile oGood(path("good.dsx5"));
    ASSERT_TRUE(oGood.open(QIODevice::ReadOnly));
    const QByteArray oBytes = oGood.readAll();
    const int nGeometry = uchar(oBytes[0]);
    // Each case cuts the good file at another boundary. With a geometry of 60 bytes, "short" keeps
    // the length byte and 29 geometry bytes, "nostate" keeps 61 bytes and so ends where the state
    // should begin, and "garbage" puts text in the state's place.
    const struct {
        const char *szName;
        QByteArray oContent;
    } aCases[] = {
        {"empty", QByteArray()},
        {"short", oBytes.left(nGeometry / 2)},
        {"nostate", oBytes.left(1 + nGeometry)},
        {"garbage", oBytes.left(1 + nGeometry) + QByteArray("not a state block")},
    };
    for (const auto &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        const QString strName = path(oCase.szName) + QStringLiteral(".dsx5");
        QFile oFile(strName);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(oCase.oContent);
        // Closing flushes the buffered bytes to disk; without it the load could see an empty or
        // partial file.
        oFile.close();
        EXPECT_EQ(m_poWindow->loadLayout(strName), QStringLiteral("Error reading ") + strName)
            << oCase.szName;
    }

    // A file of any size may turn up under the name; a huge one is refused, not read whole.
    const QString strHuge = path("huge.dsx5");
    QFile oHuge(strHuge);
    ASSERT_TRUE(oHuge.open(QIODevice::WriteOnly));
    // The file begins with a complete good layout and is then stretched to 64 MiB, so looking at
    // its start alone would not be enough to refuse it.
    oHuge.write(oBytes);
    ASSERT_TRUE(oHuge.resize(qint64(64) * 1024 * 1024));
    oHuge.close();
    EXPECT_EQ(m_poWindow->loadLayout(strHuge), QStringLiteral("Error reading ") + strHuge);

    // The parent folders do not exist, and saving is expected to fail rather than create them.
    const QString strNoFolder = path("no/folder/x.dsx5");
    EXPECT_TRUE(m_poWindow->saveLayout(strNoFolder)
                    .startsWith(QStringLiteral("Failed to open ") + strNoFolder));
    EXPECT_TRUE(m_poWindow->noAction());
}

// What is no layout file in a layout's place: loading it fails at once (a FIFO never holds
// the window), and a save there writes nothing through a link or onto a device.
TEST_F(NestedLayout, WhatIsNoLayoutFileIsRefusedWithoutBlockingTheWindow)
{
    ASSERT_EQ(m_poWindow->saveLayout(path("good")), QString());
    QFile oGood(path("good.dsx5"));
    ASSERT_TRUE(oGood.open(QIODevice::ReadOnly));
    const QByteArray oBytes = oGood.readAll();
    const QString strPath = path("bad.dsx5");
    for (const vdsxtest::SBadInput &oInput : vdsxtest::badInputs(qint64(2) * 1024 * 1024)) {
        SCOPED_TRACE(oInput.pszName);
        // Frees the name for the next input, since the previous one, or a layout saved over it,
        // may still be there.
        QFile::remove(strPath);
        ASSERT_TRUE(oInput.fnMake(strPath, oBytes));
        QString strError;
        // The load's text leaves the lambda through strError, because the helper's own result only
        // answers whether the call finished.
        EXPECT_TRUE(vdsxtest::finishesHereWithoutBlocking(
            strPath, [&] { strError = m_poWindow->loadLayout(strPath); }));
        EXPECT_FALSE(strError.isEmpty());
        // Saving must succeed exactly for the inputs whose bNeverRead is false.
        EXPECT_EQ(m_poWindow->saveLayout(strPath).isEmpty(), !oInput.bNeverRead);
        // Would fail if a save had put a regular file in the device's place.
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }
}

namespace {
// A state block with nDepth nested sequences in the left dock area.
QByteArray nestedState(int nDepth)
{
    QByteArray oState;
    QDataStream oOut(&oState, QIODevice::WriteOnly);
    oOut << qint32(0xff) << qint32(0) << quint8(0xfd) << qint32(1) << qint32(0) << qint32(100)
         << qint32(100);
    // Each pass writes a sequence with one item, and that item is again a sequence, which the next
    // pass or the closing line supplies.
    for (int n = 0; n < nDepth; ++n)
        oOut << quint8(0xfc) << quint8(2) << qint32(1) << quint8(0xfc) << qint32(0) << qint32(10)
             << qint32(0) << qint32(0);
    // The innermost sequence has a count of 0, which ends the nesting.
    oOut << quint8(0xfc) << quint8(2) << qint32(0);
    oOut << qint32(100) << qint32(100) << qint32(1) << qint32(2) << qint32(8) << qint32(8);
    return oState;
}
} // namespace

TEST_F(NestedLayout, ToolkitLayoutsPassAndHostileStatesAreRefused)
{
    // Tabs and a toolbar add further kinds of blocks to the saved state, so the load has to accept
    // more than plain docks.
    m_poWindow->tabifyDockWidget(dock("alpha"), dock("beta"));
    auto *poTools = m_poWindow->addToolBar(QStringLiteral("tools"));
    poTools->setObjectName(QStringLiteral("tools"));
    ASSERT_EQ(m_poWindow->saveLayout(path("tabbed")), QString());
    EXPECT_EQ(m_poWindow->loadLayout(path("tabbed")), QString());

    QFile oGood(path("tabbed.dsx5"));
    ASSERT_TRUE(oGood.open(QIODevice::ReadOnly));
    const QByteArray oBytes = oGood.readAll();
    // Includes the length byte, so a state can be appended directly to form a whole file.
    const QByteArray oGeometry = oBytes.mid(0, 1 + uchar(oBytes[0]));
    QByteArray oBadArea = oBytes;
    // The index fills state bytes 13 to 16, and byte 16 is its lowest, so the index becomes 7,
    // while Qt has only four dock areas.
    oBadArea[oGeometry.size() + 16]
        = 7; // the first dock area's index (big-endian int after 13 bytes)
    // All three keep a good geometry, so the refusal must come from the state. "unknownmarker"
    // keeps the two leading 32-bit values, 8 bytes, and puts 0x42 where the block's marker 0xfd
    // would stand.
    const struct {
        const char *szName;
        QByteArray oContent;
    } aCases[] = {
        {"badarea", oBadArea},
        {"deep", oGeometry + nestedState(40)},
        {"unknownmarker", oGeometry + nestedState(1).left(8) + QByteArray(1, '\x42')},
    };
    for (const auto &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        const QString strName = path(oCase.szName) + QStringLiteral(".dsx5");
        QFile oFile(strName);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(oCase.oContent);
        oFile.close();
        EXPECT_EQ(m_poWindow->loadLayout(strName), QStringLiteral("Error reading ") + strName)
            << oCase.szName;
    }
    // A shallow hand-built state of the same shape is taken.
    const QString strShallow = path("shallow.dsx5");
    QFile oShallow(strShallow);
    ASSERT_TRUE(oShallow.open(QIODevice::WriteOnly));
    oShallow.write(oGeometry + nestedState(2));
    oShallow.close();
    // Depth 2 passes while 40 is refused, so "deep" fails for its nesting and not for its format.
    EXPECT_EQ(m_poWindow->loadLayout(strShallow), QString());
}

TEST(SettingsLayout, DefaultsFollowTheMainWindowAndValuesAreOnlyStored)
{
    // Without a main window the group has fixed defaults, and a corner set to 4 still reads as 1
    // afterwards.
    CSettingsLayout oDetached(4, QStringLiteral("Layout"), nullptr);
    std::vector<int> aValues;
    for (int nId = 0; nId < 6; ++nId)
        aValues.push_back(oDetached.findSetting(nId)->value().toInt());
    EXPECT_EQ(aValues, std::vector<int>({0, 1, 2, 8, 8, 7}));
    oDetached.setValue(CSettingsLayout::LayoutTopLeftCorner, 4, true);
    QVariant vValue;
    oDetached.getValue(CSettingsLayout::LayoutTopLeftCorner, vValue, true);
    EXPECT_EQ(vValue.toInt(), 1);

    QMainWindow oMain;
    // Both values differ from Qt's own defaults, so finding them in the group shows that they were
    // taken from this window: the corner reads 2, the right area, instead of 8, the bottom.
    oMain.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    oMain.setDockOptions(QMainWindow::AllowTabbedDocks);
    CSettingsLayout oGroup(4, QStringLiteral("Layout"), &oMain);
    EXPECT_EQ(oGroup.findSetting(CSettingsLayout::LayoutBottomRightCorner)->value().toInt(), 2);
    EXPECT_EQ(oGroup.findSetting(CSettingsLayout::LayoutDockOptions)->value().toInt(),
              int(QMainWindow::AllowTabbedDocks));
    // A write to the group's own id has no effect, and it reads back as 0.
    oGroup.setValue(CSettingsLayout::LayoutGroup, 5, true);
    oGroup.setValue(CSettingsLayout::LayoutTopLeftCorner, QStringLiteral("4"), true);
    oGroup.getValue(CSettingsLayout::LayoutGroup, vValue, true);
    EXPECT_EQ(vValue.toInt(), 0);
    oGroup.getValue(CSettingsLayout::LayoutTopLeftCorner, vValue, true);
    EXPECT_EQ(vValue, QVariant(4));
    EXPECT_EQ(oMain.corner(Qt::TopLeftCorner), Qt::TopDockWidgetArea); // the window is left alone
}
