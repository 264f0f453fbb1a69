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
        // A sender's own backslash is doubled: its "\\n" never reads as an escaped break.
        {"backslash and path", QStringLiteral("C:\\dsxdata\\n"),
         QStringLiteral("C:\\\\dsxdata\\\\n")},
        {"escape written out", QStringLiteral("\\x1b and \\u202e"),
         QStringLiteral("\\\\x1b and \\\\u202e")},
        {"right-to-left override", QStringLiteral("ok") + QChar(0x202e) + QStringLiteral("txt.exe"),
         QStringLiteral("ok\\u202etxt.exe")},
        {"embeddings, marks and isolates",
         QString(QChar(0x202a)) + QChar(0x202b) + QChar(0x202c) + QChar(0x202d) + QChar(0x200e)
             + QChar(0x200f) + QChar(0x061c) + QChar(0x2066) + QChar(0x2067) + QChar(0x2068)
             + QChar(0x2069),
         QStringLiteral("\\u202a\\u202b\\u202c\\u202d\\u200e\\u200f\\u061c\\u2066\\u2067\\u2068"
                        "\\u2069")},
        {"paragraph separator", QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b"),
         QStringLiteral("a\\u2029b")},
        {"letters of other scripts", QStringLiteral("Ålesund مرحبا 東京"),
         QStringLiteral("Ålesund مرحبا 東京")},
    };
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(platform::printableText(oRow.strIn), oRow.strOut);
    }
}

// Every address quoted in a line loses its query and fragment, wherever it stands; the rest of
// the line, and text that only looks like part of an address, stays as it was.
TEST(PrintableText, AddressesLoseTheirQueries)
{
    const struct {
        const char *pszName;
        QString strIn;
        QString strOut;
    } kRows[] = {
        {"no address", QStringLiteral("a?b=c and d#e"), QStringLiteral("a?b=c and d#e")},
        {"address without query", QStringLiteral("load http://h:8188/Pages/N.html done"),
         QStringLiteral("load http://h:8188/Pages/N.html done")},
        {"quoted with query", QStringLiteral("to 'ws://127.0.0.1:6699/?feedkey=4c8a' failed"),
         QStringLiteral("to 'ws://127.0.0.1:6699/?...' failed")},
        {"in brackets with fragment", QStringLiteral("(http://h/p.html?a=1&feedkey=9#top:12)"),
         QStringLiteral("(http://h/p.html?...)")},
        {"brackets inside the query", QStringLiteral("x http://h/p?a=(1)&feedkey=9 y"),
         QStringLiteral("x http://h/p?... y")},
        {"brackets inside and around", QStringLiteral("(http://h/p?a=(1)&feedkey=9)"),
         QStringLiteral("(http://h/p?...)")},
        {"fragment only", QStringLiteral("see file:///tmp/x.html#feedkey=1 now"),
         QStringLiteral("see file:///tmp/x.html?... now")},
        {"two addresses", QStringLiteral("ws://a/?k=1 then http://b/c?k=2"),
         QStringLiteral("ws://a/?... then http://b/c?...")},
        {"double-quoted", QStringLiteral("src=\"http://b/s.js?v=3\" line 4"),
         QStringLiteral("src=\"http://b/s.js?...\" line 4")},
    };
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(platform::withoutQueries(oRow.strIn), oRow.strOut);
    }
}

TEST(PrintableText, LongTextIsCutWithTheCountLeftOut)
{
    EXPECT_EQ(platform::printableText(QString(1500, QLatin1Char('a')), 1000),
              QString(1000, QLatin1Char('a')) + QStringLiteral(" [... 500 characters more]"));
    // A character of two code units is kept whole or left out whole.
    const QString strEmoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(platform::printableText(QStringLiteral("ab") + strEmoji + strEmoji, 3),
              QStringLiteral("ab [... 4 characters more]"));
}

// Reading the escapes back gives the text that came, character for character: a reader of
// the log can tell a sender's "\\n" from a line break the sender put in.
TEST(PrintableText, EscapesReadBackToTheTextThatCame)
{
    auto fnUnescape = [](const QString &strLine) {
        QString strOut;
        for (int i = 0; i < strLine.size(); ++i) {
            if (strLine.at(i) != QLatin1Char('\\')) {
                strOut += strLine.at(i);
                continue;
            }
            const QChar c = strLine.at(++i);
            if (c == QLatin1Char('n'))
                strOut += QLatin1Char('\n');
            else if (c == QLatin1Char('r'))
                strOut += QLatin1Char('\r');
            else if (c == QLatin1Char('t'))
                strOut += QLatin1Char('\t');
            else if (c == QLatin1Char('\\'))
                strOut += QLatin1Char('\\');
            else {
                const int nDigits = c == QLatin1Char('x') ? 2 : 4;
                strOut += QChar(strLine.mid(i + 1, nDigits).toUShort(nullptr, 16));
                i += nDigits;
            }
        }
        return strOut;
    };
    const QString aTexts[] = {
        QStringLiteral("a\\nb\nc"),
        QStringLiteral("\\\\\n\\x41") + QChar(0x202e) + QChar(0x2028) + QChar(0x85),
        QString::fromLatin1("\x00\x1b\\\x7f\\u2028", 10),
    };
    for (const QString &strText : aTexts) {
        const QString strLine = platform::printableText(strText);
        EXPECT_EQ(fnUnescape(strLine), strText) << strLine.toStdString();
    }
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

// The counts a flood leaves are told without a later text to bring them: once a quiet
// interval has passed, and at close; told once, and none while the flood goes on.
TEST(RepeatLog, CountsAreToldAfterAQuietIntervalAndAtClose)
{
    CRepeatLog oLog(64, 60000, 2);
    std::vector<QString> vecLines;
    for (int i = 0; i < 15; ++i)
        for (const QString &strLine : oLog.note(QStringLiteral("Disk slow"), 1000 + i))
            vecLines.push_back(strLine);
    for (int i = 0; i < 5; ++i)
        for (const QString &strLine : oLog.note(QStringLiteral("Unit %1").arg(i), 2000))
            vecLines.push_back(strLine);
    EXPECT_EQ(vecLines, (std::vector<QString>{
                            QStringLiteral("Disk slow"),
                            QStringLiteral("Disk slow (10 times in all, 9 since its last line)"),
                            QStringLiteral("Unit 0"),
                        }));
    EXPECT_TRUE(oLog.quietLines(2000).empty());
    EXPECT_TRUE(oLog.quietLines(61999).empty());
    const std::vector<QString> vecQuiet{
        QStringLiteral("4 more different texts came within 60 s and were only counted"),
        QStringLiteral("Disk slow (15 times in all, 5 since its last line)"),
    };
    EXPECT_EQ(oLog.quietLines(62000), vecQuiet);
    EXPECT_TRUE(oLog.quietLines(63000).empty());
    EXPECT_TRUE(oLog.closingLines(63000).empty());

    // The last flood before a close, with no quiet interval after it.
    for (int i = 0; i < 3; ++i)
        oLog.note(QStringLiteral("Unit 0"), 70000);
    for (int i = 0; i < 4; ++i)
        oLog.note(QStringLiteral("Late %1").arg(i), 130000);
    EXPECT_EQ(oLog.closingLines(130001),
              (std::vector<QString>{
                  QStringLiteral("2 more different texts came within 60 s and were only counted"),
                  QStringLiteral("Unit 0 (4 times in all, 2 since its last line)"),
              }));
    EXPECT_TRUE(oLog.closingLines(130002).empty());
}

// A message of the program's own keeps its lines, each printable, the later ones indented
// under the first; a text made printable once is not taken for one that holds controls.
TEST(PrintableText, OwnMessageKeepsItsLines)
{
    EXPECT_EQ(platform::printableLines(QStringLiteral("Failed to start.\r\n\nAvailable: a, b\x1b")),
              QStringLiteral("Failed to start.\n\n    Available: a, b\\x1b"));
    EXPECT_EQ(platform::printableLines(QStringLiteral("one line")), QStringLiteral("one line"));
    const QString strRaw = QStringLiteral("C:\\dsx\nFATAL") + QChar(0x202e);
    EXPECT_TRUE(platform::holdsControls(strRaw));
    EXPECT_FALSE(platform::holdsControls(platform::printableText(strRaw)));
    EXPECT_FALSE(platform::holdsControls(QStringLiteral("C:\\dsx 59°N Ålesund")));
}
