/*
 * Checks that a named lock has one holder at a time, among objects of one process and between
 * processes, and that it comes free by unlock() or by the holder's death.
 */
#include "Platform/InstanceLock.h"

#include "TestProbe.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <gtest/gtest.h>

TEST(InstanceLockTest, OnlyOneHolderUntilReleased)
{
    const QString strName = uniqueName(QStringLiteral("Lock"));
    CInstanceLock first(strName);
    CInstanceLock second(strName);
    EXPECT_TRUE(first.tryLock());
    // Asking again while holding the lock succeeds.
    EXPECT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.isLocked());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
    EXPECT_TRUE(CInstanceLock(uniqueName(QStringLiteral("Other"))).tryLock());
}

TEST(InstanceLockTest, ReleasedWhenHoldingProcessDies)
{
    const QString strName = uniqueName(QStringLiteral("Child"));
    QProcess holder;
    holder.start(QStringLiteral(VDSX_PLATFORM_PROBE), {QStringLiteral("lock"), strName});
    // The probe's line shows that it has the lock; trying earlier could win the race.
    ASSERT_TRUE(holder.waitForReadyRead(int(vdsxtest::scaledMs(5000))));
    ASSERT_EQ(holder.readAll().trimmed(), QByteArray("locked"));

    CInstanceLock mine(strName);
    EXPECT_FALSE(mine.tryLock());
    // A killed process runs no cleanup of its own, so the release cannot depend on unlock() being
    // called.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(int(vdsxtest::scaledMs(5000))));
    EXPECT_TRUE(mine.tryLock());
}

TEST(InstanceLockTest, StationNameIsFixedAndFits)
{
    EXPECT_EQ(CInstanceLock::stationLockName(), CInstanceLock::stationLockName());
    EXPECT_TRUE(CInstanceLock::stationLockName().contains(QLatin1Char('{')));
    // A name too long is refused.
    EXPECT_FALSE(CInstanceLock(QString(300, QLatin1Char('x'))).tryLock());
}
