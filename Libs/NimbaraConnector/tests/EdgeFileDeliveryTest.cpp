// When a file may go to the edge service: once settled, and after a failure only when its
// back-off has passed.

#include "NimbaraConnector/EdgeFileDelivery.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <stdio.h>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(EdgeFileDelivery, BackOffStartsAt5sDoublesAndStopsAt5min)
{
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("a.7z"));
    vdsxtest::writeBytes(strPath, "a");
    qint64 nNowMs = 0;
    SEdgeDeliveryTiming oTiming; // the station's waits
    oTiming.fnNowMs = [&nNowMs] { return nNowMs; };
    CEdgeFileDelivery oDelivery(oTiming);
    qint64 nWaitMs = 0;
    ASSERT_EQ(oDelivery.look(strPath, &nWaitMs), CEdgeFileDelivery::EState::Waiting);
    EXPECT_EQ(nWaitMs, 10000) << "the quiet period, past a writer's pause of a few seconds";
    nNowMs += 10000;
    ASSERT_EQ(oDelivery.look(strPath, &nWaitMs), CEdgeFileDelivery::EState::Ready);
    const qint64 anExpectedS[] = {5, 10, 20, 40, 80, 160, 300, 300};
    for (const qint64 nExpectedS : anExpectedS) {
        SCOPED_TRACE(nExpectedS);
        oDelivery.sending(strPath);
        EXPECT_EQ(oDelivery.look(strPath, &nWaitMs), CEdgeFileDelivery::EState::Sending);
        oDelivery.failed(strPath);
        ASSERT_EQ(oDelivery.look(strPath, &nWaitMs), CEdgeFileDelivery::EState::Waiting);
        EXPECT_EQ(nWaitMs, nExpectedS * 1000);
        nNowMs += nWaitMs;
        // Unchanged meanwhile, so still settled: it goes at once.
        EXPECT_EQ(oDelivery.look(strPath, &nWaitMs), CEdgeFileDelivery::EState::Ready);
    }
    // Confirmed as sent: forgotten, so a later change starts afresh.
    oDelivery.sending(strPath);
    EXPECT_EQ(oDelivery.confirmed(strPath), CEdgeFileDelivery::EOutcome::Done);
    EXPECT_EQ(oDelivery.known(), 0);
}

// A file put in the place of one on its way, with the same size and modification time, is not
// the file that was sent: the confirmation does not count for it.
TEST(EdgeFileDelivery, FileReplacedWhileOnItsWayIsNotTheOneConfirmed)
{
    QTemporaryDir oDir;
    const QString strPath = oDir.filePath(QStringLiteral("a.7z"));
    const QString strOther = oDir.filePath(QStringLiteral("b.tmp"));
    const QDateTime oTime = QDateTime::fromSecsSinceEpoch(1700000000);
    for (const QString &strFile : {strPath, strOther}) {
        vdsxtest::writeBytes(strFile, strFile == strPath ? "first" : "other");
        QFile oFile(strFile);
        ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(oFile.setFileTime(oTime, QFileDevice::FileModificationTime));
    }
    CEdgeFileDelivery oDelivery;
    oDelivery.sending(strPath);
    ASSERT_EQ(
        ::rename(QFile::encodeName(strOther).constData(), QFile::encodeName(strPath).constData()),
        0);
    EXPECT_EQ(oDelivery.confirmed(strPath), CEdgeFileDelivery::EOutcome::Changed);
}
