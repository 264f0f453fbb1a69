// Saves of the framework on a disk that fills up: each either writes its file whole and
// says so, or leaves the old file exactly as it was and reports the failure.
#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/NestedMainWindow.h"

#include "SmallDisk.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

QByteArray readBytes(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

} // namespace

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

    const struct {
        const char *pszName;
        QString strPath;
        // Saves the old (false) or the new (true) contents; true when it reports success.
        std::function<bool(bool)> fnSave;
        std::function<bool(const QByteArray &)> fnIsNew;
    } kFiles[] = {
        {"layout", strLayout,
         [&](bool bNew) {
             oWindow.addDockWidget(bNew ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, poDock);
             return oWindow.saveLayout(strLayout).isEmpty();
         },
         [&](const QByteArray &oBytes) {
             return !oBytes.isEmpty() && oBytes.mid(1 + uchar(oBytes[0])) == oWindow.saveState(0);
         }},
        {"settings store", strStore,
         [&](bool bNew) {
             CGeneralStore oStore(strStore);
             oStore.setValue(QStringLiteral("Group/Big"),
                             QString(10000, QLatin1Char(bNew ? 'n' : 'o')));
             return oStore.sync();
         },
         [](const QByteArray &oBytes) {
             return oBytes.contains(QByteArray(10000, 'n'))
                    && !oBytes.contains(QByteArray(100, 'o'));
         }},
    };
    for (const auto &oFile : kFiles) {
        for (int nFree : {0, 1, 2, 3, 6}) {
            SCOPED_TRACE(std::string(oFile.pszName) + ", free pages " + std::to_string(nFree));
            oDisk.releaseFill();
            QFile::remove(oFile.strPath);
            ASSERT_TRUE(oFile.fnSave(false));
            const QByteArray oOld = readBytes(oFile.strPath);
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
            const bool bSaved = oFile.fnSave(true);
            const QByteArray oOnDisk = readBytes(oFile.strPath);
            if (bSaved) {
                EXPECT_TRUE(oFile.fnIsNew(oOnDisk)) << oOnDisk.size() << " bytes";
            } else {
                EXPECT_TRUE(oOnDisk == oOld) << oOnDisk.size() << " bytes";
            }
            if (nFree == 0) {
                EXPECT_FALSE(bSaved);
            }
        }
    }
}
