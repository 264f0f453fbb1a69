// Saves of the framework on a disk that fills up: each either writes its file whole and
// says so, or leaves the old file exactly as it was and reports the failure.
#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/NestedMainWindow.h"

#include "SmallDisk.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

// Both savers go through the same check, each given as a name, a path, a save function that
// returns success, and a function that recognises the complete new content.
TEST(FullDisk, LayoutAndSettingsStoreKeepTheOldFileOrWriteTheNewOneWhole)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();

    CNestedMainWindow oWindow(1, nullptr);
    oWindow.setCentralWidget(new QLabel(QStringLiteral("centre")));
    auto *poDock = new CAppDockWidget(QStringLiteral("dock"), &oWindow);
    poDock->setObjectName(QStringLiteral("dock"));
    oWindow.addDockWidget(Qt::LeftDockWidgetArea, poDock);
    const QString strLayout = oDisk.path() + QStringLiteral("/view.dsx5");
    const QString strStore = oDisk.path() + QStringLiteral("/store.ini");

    vdsxtest::expectWholeOrOldOnFullDisk(
        oDisk, {
                   {"layout", strLayout,
                    [&](bool bNew) {
                        // Moving the dock to the other side makes the old and the new layout
                        // differ, so a file left from before cannot pass for the new one.
                        oWindow.addDockWidget(
                            bNew ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, poDock);
                        // saveLayout returns an error text, so an empty one means success.
                        return oWindow.saveLayout(strLayout).isEmpty();
                    },
                    [&](const QByteArray &oBytes) {
                        // The file starts with a length byte and that many bytes of prefix; with a
                        // first byte of 4, the window state begins at offset 5. The cast to uchar
                        // keeps lengths above 127 from turning negative.
                        return !oBytes.isEmpty()
                               && oBytes.mid(1 + uchar(oBytes[0])) == oWindow.saveState(0);
                    }},
                   {"settings store", strStore,
                    [&](bool bNew) {
                        CGeneralStore oStore(strStore);
                        // The old and new values have equal length and differ in one letter, so a
                        // mixture of both can be told from a whole file.
                        oStore.setValue(QStringLiteral("Group/Big"),
                                        QString(10000, QLatin1Char(bNew ? 'n' : 'o')));
                        return oStore.sync();
                    },
                    [](const QByteArray &oBytes) {
                        // All 10000 new letters must be there and no run of 100 old ones.
                        return oBytes.contains(QByteArray(10000, 'n'))
                               && !oBytes.contains(QByteArray(100, 'o'));
                    }},
               });
}
