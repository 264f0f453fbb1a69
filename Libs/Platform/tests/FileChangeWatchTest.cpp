// A reader driven by a peer's input asks whether its file changed: one stat a second at most,
// whatever the number of asks, and a change is seen however the file was replaced.
#include "Platform/FileChangeWatch.h"

#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

// The watch reads its time from a variable of the test, so each ask happens at a chosen moment and
// nothing sleeps. The looks counter then tells asks answered from the clock alone from those that
// went to the file.
TEST(FileChangeWatch, LooksAtMostOncePerIntervalWhateverTheAsks)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/watch-interval");
    QDir().mkpath(strDir);
    const QString strPath = strDir + QStringLiteral("/gui.ini");
    vdsxtest::writeBytes(strPath, "[PARAMSETUP]\nPresentCoord=NED\n");
    qint64 nNowMs = 0;
    CFileChangeWatch oWatch(1000, [&] { return nNowMs; });
    EXPECT_TRUE(oWatch.changed(strPath)) << "the first look finds the file new";
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(oWatch.changed(strPath));
    // One millisecond short of the interval counted from the look at 0, so no look is due yet; at
    // exactly 1000 one is.
    nNowMs = 999;
    vdsxtest::writeBytes(strPath + QStringLiteral(".new"), "[PARAMSETUP]\nPresentCoord=NWU\n");
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(strPath) && QFile::rename(strPath + QStringLiteral(".new"), strPath));
    EXPECT_FALSE(oWatch.lookDue());
    EXPECT_FALSE(oWatch.changed(strPath)) << "the change waits for the interval's end";
    // 1002 asks so far, and one look.
    EXPECT_EQ(oWatch.looks(), 1u);
    nNowMs = 1000;
    EXPECT_TRUE(oWatch.lookDue());
    EXPECT_TRUE(oWatch.changed(strPath));
    nNowMs = 5000;
    EXPECT_FALSE(oWatch.changed(strPath)) << "nothing changed since the last look";
    EXPECT_EQ(oWatch.looks(), 3u);
}

// Each row changes the file one way, a look due each time.
TEST(FileChangeWatch, SeesEveryWayAFileIsReplaced)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/watch-ways");
    QDir(strDir).removeRecursively();
    QDir().mkpath(strDir);
    const QString strPath = strDir + QStringLiteral("/gui.ini");
    // Both texts have the same length, so the row that swaps them cannot be told by size.
    const QByteArray oNed = "[PARAMSETUP]\nPresentCoord=NED\n";
    const QByteArray oNwu = "[PARAMSETUP]\nPresentCoord=NWU\n";
    // Written beside the file and then moved over it: the C rename replaces an existing target in
    // one step, so the path is never missing in between.
    const auto replace = [&](const QByteArray &oData) {
        vdsxtest::writeBytes(strPath + QStringLiteral(".new"), oData);
        return ::rename(QFile::encodeName(strPath + QStringLiteral(".new")).constData(),
                        QFile::encodeName(strPath).constData())
               == 0;
    };
    // The rows run in order and each starts from what the one before left: "still missing" needs
    // the removal above it, and "a file again" must first take the FIFO away.
    const struct {
        const char *szWay;
        std::function<bool()> fnChange; // false when the change could not be made
        bool bChanged;
    } aWays[] = {
        {"created", [&] { return replace(oNed); }, true},
        {"left as it was", [] { return true; }, false},
        {"renamed over, same size", [&] { return replace(oNwu); }, true},
        {"grown in place",
         [&] {
             QFile oFile(strPath);
             return oFile.open(QIODevice::Append) && oFile.write("X=1\n") == 4;
         },
         true},
        {"removed", [&] { return QFile::remove(strPath); }, true},
        {"still missing", [] { return true; }, false},
        {"a FIFO in its place, looked at without blocking",
         [&] { return ::mkfifo(QFile::encodeName(strPath).constData(), 0600) == 0; }, true},
        {"a file again", [&] { return QFile::remove(strPath) && replace(oNed); }, true},
    };
    qint64 nNowMs = 0;
    CFileChangeWatch oWatch(1000, [&] { return nNowMs; });
    EXPECT_TRUE(oWatch.changed(strPath)) << "the first look, with no file";
    for (const auto &oWay : aWays) {
        SCOPED_TRACE(oWay.szWay);
        ASSERT_TRUE(oWay.fnChange());
        // A whole interval passes before each ask, so a false answer means the file was looked at
        // and found the same, not that no look was due.
        nNowMs += 1000;
        EXPECT_EQ(oWatch.changed(strPath), oWay.bChanged);
    }
    nNowMs += 1000;
    EXPECT_TRUE(oWatch.changed(strPath + QStringLiteral(".other"))) << "another file";
}
