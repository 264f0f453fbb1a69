// A flood of refusals with ever new reasons (a foreign library's message text is a reason)
// keeps the log short and the memory bounded.
#include "Platform/RefusalLog.h"

#include <gtest/gtest.h>

TEST(RefusalLog, NewReasonsOnceFullShareOneCountAndTheMemoryStaysBounded)
{
    CRefusalLog oLog(60000, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(oLog.note(QStringLiteral("PROJ"), QStringLiteral("known %1").arg(i), 0), 1);
    // Full, and nothing quiet to forget: every new reason of any source goes to one count.
    int nLines = 0;
    for (int i = 0; i < 1000; ++i)
        nLines
            += oLog.note(QStringLiteral("PROJ"), QStringLiteral("point %1 outside").arg(i), 10) > 0
                   ? 1
                   : 0;
    EXPECT_EQ(nLines, 1) << "one line for the first, the rest wait for the interval";
    EXPECT_LE(oLog.entries(), 5);
    // The reasons it knew keep their own counts throughout.
    EXPECT_EQ(oLog.note(QStringLiteral("PROJ"), QStringLiteral("known 0"), 20), 0);
    EXPECT_EQ(oLog.note(QStringLiteral("PROJ"), QStringLiteral("known 0"), 60020), 2);
    EXPECT_LE(oLog.entries(), 5);
}
