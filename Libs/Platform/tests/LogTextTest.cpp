// What a peer sends reaches the log as one line whatever bytes it holds, and a flood of it as
// a few lines that say how many were left out.
#include "Platform/PrintableText.h"
#include "Platform/RefusalLog.h"
#include "Platform/RepeatLog.h"

#include <gtest/gtest.h>

TEST(PrintableText, ControlCharactersAreWrittenAsEscapes)
{
    const struct {
        const char *pszName;
        QString strIn;
        QString strOut;
    } kRows[] = {
        {"plain", QStringLiteral("Parameters checked"), QStringLiteral("Parameters checked")},
        {"forged line", QStringLiteral("a\n2026-12-15 INFO forged\r"),
         QStringLiteral("a\\n2026-12-15 INFO forged\\r")},
        {"terminal escape and NUL", QString::fromLatin1("x\x1b[2Jy\x00z", 8),
         QStringLiteral("x\\x1b[2Jy\\x00z")},
        {"tab and DEL", QString::fromLatin1("a\tb\x7f"), QStringLiteral("a\\tb\\x7f")},
        {"C1 and line separator", QString(QChar(0x85)) + QChar(0x2028) + QStringLiteral("é"),
         QStringLiteral("\\x85\\u2028é")},
        {"backslash and path", QStringLiteral("C:\\dsxdata\\n"), QStringLiteral("C:\\dsxdata\\n")},
    };
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(platform::printableText(oRow.strIn), oRow.strOut);
    }
}

TEST(PrintableText, LongTextIsCutWithTheCountLeftOut)
{
    EXPECT_EQ(platform::printableText(QString(1500, QLatin1Char('a')), 1000),
              QString(1000, QLatin1Char('a')) + QStringLiteral(" [... 500 characters more]"));
}

// The first few of a kind, then while they go on one line each interval standing for all
// left out since; after a quiet interval the first few again.
TEST(RefusalLog, BurstThenOneLineWithTheCountEachInterval)
{
    CRefusalLog oLog(60000, 256, 3);
    QList<int> lstDue;
    for (int i = 0; i < 10; ++i)
        lstDue << oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 1000 + i);
    EXPECT_EQ(lstDue, (QList<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Next interval, the flood going on: one line for the 7 left out and this one, no burst.
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 61000), 8);
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 61001), 0);
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 121001), 2);
    // After an interval with none, a new one is a line of its own and the burst is back.
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 200000), 1);
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 200001), 1);
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 200002), 1);
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Warn."), 200003), 0);
    // Other kinds have their own share.
    EXPECT_EQ(oLog.note(QStringLiteral("pu"), QStringLiteral("Err."), 61004), 1);
    // The default burst of one is the refusal log as before: a line, then one a minute.
    CRefusalLog oOnce;
    EXPECT_EQ(oOnce.note(QStringLiteral("a"), QStringLiteral("r"), 0), 1);
    EXPECT_EQ(oOnce.note(QStringLiteral("a"), QStringLiteral("r"), 1), 0);
    EXPECT_EQ(oOnce.note(QStringLiteral("a"), QStringLiteral("r"), 60001), 2);
}

// Every text not seen lately is a line of its own, up to a generous share an interval;
// repeats are counted in lines at the 10th, 100th ... and after an interval; the table keeps
// the texts seen last only.
TEST(RepeatLog, NewTextsAreLinesRepeatsAreCountedAndTheTableIsBounded)
{
    CRepeatLog oLog(64, 60000);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(oLog.note(QStringLiteral("Sensor %1 late").arg(i), 0),
                  std::vector<QString>{QStringLiteral("Sensor %1 late").arg(i)});

    std::vector<QString> vecRepeats;
    for (int i = 0; i < 5000; ++i)
        for (const QString &strLine : oLog.note(QStringLiteral("Disk\nslow"), 1000))
            vecRepeats.push_back(strLine);
    EXPECT_EQ(vecRepeats,
              (std::vector<QString>{
                  QStringLiteral("Disk\\nslow"),
                  QStringLiteral("Disk\\nslow (10 times in all, 9 since its last line)"),
                  QStringLiteral("Disk\\nslow (100 times in all, 90 since its last line)"),
                  QStringLiteral("Disk\\nslow (1000 times in all, 900 since its last line)"),
              }));
    // The count so far, once an interval has passed.
    EXPECT_EQ(oLog.note(QStringLiteral("Disk\nslow"), 61000),
              std::vector<QString>{
                  QStringLiteral("Disk\\nslow (5001 times in all, 4001 since its last line)")});

    // A flood of different texts: the first of the interval are lines, the rest counted.
    int nLines = 0;
    for (int i = 0; i < 10000; ++i)
        nLines += int(
            oLog.note(QStringLiteral("Unit %1 says ").arg(i) + QString(2000, QLatin1Char('x')),
                      62000)
                .size());
    EXPECT_EQ(nLines, 40);
    EXPECT_EQ(oLog.texts(), 64);
    // Forgotten, so new again, after the line that counts those left out.
    EXPECT_EQ(
        oLog.note(QStringLiteral("Sensor 0 late"), 122000),
        (std::vector<QString>{
            QStringLiteral("9960 more different texts came within 60 s and were only counted"),
            QStringLiteral("Sensor 0 late")}));
}
