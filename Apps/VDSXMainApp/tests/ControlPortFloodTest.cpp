// Floods on the control port, sent over loopback to the real runtime link of a window: random
// status sentences and commands of every kind, and a long run of well-formed processing-unit
// messages leave a few log lines, and none of them carries a line break or control byte that a
// sender put in.

#include "LogRecorder.h"
#include "SimulatorWindow.h"
#include "StationLogFiles.h"
#include "TestFiles.h"

#include "VDSXMainApp/StationRuntimeServices.h"

#include "VDSXRuntime/PuMsgModel.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// A sentence of random fields, some of them numbers that mean something to the link, some
// with line breaks, escapes and other control bytes inside.
QByteArray randomSentence(QRandomGenerator &oRandom)
{
    static const int s_aMessages[] = {1, 12, 19, 31, 33, 401, 450, 470, 615, 616, 817, 823};
    static const QByteArray s_aPieces[] = {"\n",  "\r\n", "\x1b[2J", QByteArray("\0", 1),
                                           ";",   ":",    "=",       "%1",
                                           "450", "451",  "470",     "478",
                                           "2",   "-1",   "x",       "Night"};
    const int nMessage
        = oRandom.bounded(3) == 0 ? int(oRandom.bounded(1000)) : s_aMessages[oRandom.bounded(12)];
    QByteArray baSentence = "$VTDSX," + QByteArray::number(nMessage);
    const int nFields = int(oRandom.bounded(12));
    for (int i = 0; i < nFields; ++i) {
        baSentence += ',';
        const int nPieces = int(oRandom.bounded(4));
        for (int j = 0; j < nPieces; ++j)
            baSentence += oRandom.bounded(3) == 0 ? QByteArray(1, char(oRandom.bounded(256)))
                                                  : s_aPieces[oRandom.bounded(16)];
    }
    return baSentence;
}

// A command sentence of the map tools and the helm exchange: every command the link runs and
// a few it does not, with fields that are paths, numbers, projections, positions, or
// garbage with line breaks, backslashes, direction overrides and control bytes.
QByteArray randomCommand(QRandomGenerator &oRandom)
{
    static const char *const s_aCommands[]
        = {"HLM_OPEN_GRID",  "HLM_CLOSE_GRID", "HLM_SHOW_PLAN", "HLM_HIDE_PLAN",  "HLM_ACT_LINE",
           "HLM_DEACT_LINE", "HLM_LOGSTATE",   "DYN_OBJ",       "CORR_WIDTH",     "HLM_PROJECTION",
           "VALTY_TGM",      "MAP_ROTATION",   "SHOW_GRID",     "NO_SUCH_COMMAND"};
    static const QByteArray s_aPieces[] = {
        "C:\\dsxdata\\grids\\g1",
        "/tmp/none",
        "../../etc/passwd",
        "-1",
        "7",
        "x",
        "1e309",
        "nan",
        "59.9",
        "D",
        "P",
        "R",
        "+proj=utm +zone=32 +datum=WGS84",
        "+proj=nonsense",
        "GET_NEW_LINE",
        "GET_SELECTIONS",
        "\xe2\x80\xae",
        "\\n",
        "\n",
        "\r\n",
        "\x1b[2J",
        QByteArray("\0", 1),
        QByteArray(1200, 'A'),
        "*00",
    };
    constexpr int kCommands = int(sizeof(s_aCommands) / sizeof(s_aCommands[0]));
    constexpr int kPieces = int(sizeof(s_aPieces) / sizeof(s_aPieces[0]));
    const char *const pszCommand = s_aCommands[oRandom.bounded(kCommands)];
    QByteArray baSentence = QByteArray("$PQDSX,") + pszCommand;
    // Every sender may name a new dynamic object each time: half of them are well formed,
    // each under a name of its own.
    if (qstrcmp(pszCommand, "DYN_OBJ") == 0 && oRandom.bounded(2) == 0)
        return baSentence + ",peer-" + QByteArray::number(oRandom.generate64(), 36) + ",10."
               + QByteArray::number(oRandom.bounded(1000000)) + ",59.5,-5,D";
    const int nFields = int(oRandom.bounded(7));
    for (int i = 0; i < nFields; ++i) {
        baSentence += ',';
        const int nPieces = 1 + int(oRandom.bounded(3));
        for (int j = 0; j < nPieces; ++j)
            baSentence += oRandom.bounded(4) == 0 ? QByteArray(1, char(oRandom.bounded(256)))
                                                  : s_aPieces[oRandom.bounded(kPieces)];
    }
    return baSentence;
}

// The level the station's log is configured at.
constexpr int kStationLevel = log4cplus::INFO_LOG_LEVEL;

class CFloodRun : public CSimulatorWindow
{
public:
    CFloodRun() = default;
    // The link on the station's own services (its viewer object, survey manager, map view and
    // a projection over strFolder): the commands reach what they ask for.
    explicit CFloodRun(const QString &strFolder)
    {
        oFixture.services().makeRuntimeLink = [this, strFolder](int nMode) -> CRuntimeLink * {
            poLink = new CMXRuntime(nMode, oConfig, stationRuntimeServices(strFolder));
            oSimulator.setStation(QHostAddress(QHostAddress::LocalHost), poLink->ctrlPort());
            return poLink.data();
        };
    }

    // Every sentence sent so far has been read: a marker sent last has come through (sent
    // again while it does not, since a datagram may be dropped on the way).
    bool sync()
    {
        const QByteArray baMarker = "$VTDSX,817,mark;" + QByteArray::number(++m_nMarker) + ";0";
        const QString strRelay
            = QStringLiteral("817:") + QString::fromLatin1(baMarker) + QStringLiteral("\n\r");
        for (int nTry = 0; nTry < 60; ++nTry) {
            send(baMarker);
            if (vdsxtest::waitFor([&] { return lstRelays.contains(strRelay); }, 1000))
                return true;
        }
        return false;
    }

    void send(const QByteArray &baSentence)
    {
        m_oSender.writeDatagram(baSentence, QHostAddress::LocalHost, poLink->ctrlPort());
    }

private:
    QUdpSocket m_oSender;
    int m_nMarker = 0;
};

} // namespace

TEST(ControlPortFlood, RandomAndWellFormedFloodsLeaveAFewPrintableLines)
{
    const vdsxtest::CLogRecorder oLog(nullptr);
    QTemporaryDir oProjection;
    ASSERT_TRUE(oProjection.isValid());
    vdsxtest::writeBytes(oProjection.filePath(QStringLiteral("dsx_projv6.txt")),
                         "<DSX_Projection>\r\nEPSG:4326\r\n"
                         "+proj=utm +zone=32 +north +datum=WGS84 +units=cm\r\n");
    CFloodRun oRun(oProjection.path() + QLatin1Char('/'));
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(oRun.sync());
    const int nBefore = oLog.lines().size();
    const int nBeforeLogged = oLog.lines(kStationLevel).size();

    QRandomGenerator oRandom(78);
    for (int i = 0; i < 20000; ++i) {
        oRun.send(i % 2 == 0 ? randomSentence(oRandom) : randomCommand(oRandom));
        if (i % 100 == 99) {
            ASSERT_TRUE(oRun.sync()) << i;
        }
    }
    const QStringList lstRandom = oLog.lines(kStationLevel).mid(nBeforeLogged);
    EXPECT_LT(lstRandom.size(), 50) << lstRandom.join(QLatin1Char('\n')).toStdString();

    // More new dynamic objects, one a datagram, than the station keeps: the link passes them
    // on without a line each.
    const int nBeforeObjects = oLog.lines(kStationLevel).size();
    for (int i = 0; i < 5000; ++i) {
        oRun.send(QStringLiteral("$PQDSX,DYN_OBJ,object %1,10.%1,59.5,-5,D").arg(i).toLatin1());
        if (i % 100 == 99) {
            ASSERT_TRUE(oRun.sync()) << i;
        }
    }
    const QStringList lstObjects = oLog.lines(kStationLevel).mid(nBeforeObjects);
    EXPECT_LT(lstObjects.size(), 10) << lstObjects.join(QLatin1Char('\n')).toStdString();

    const int nBeforeUnit = oLog.lines(kStationLevel).size();
    const int aCodes[] = {2, 12, 11, 3, 13, 1};
    for (int i = 0; i < 5400; ++i) {
        oRun.send(QStringLiteral("$VTDSX,470,%1,%2,%3,PU,Unit message %1")
                      .arg(i)
                      .arg(1700000000000LL + i)
                      .arg(aCodes[i % 6])
                      .toLatin1());
        if (i % 100 == 99) {
            ASSERT_TRUE(oRun.sync()) << i;
        }
    }
    // Every serious one is put in front of the operator in turn; the last of them (code 13)
    // closes the run.
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return oRun.oFixture.lstBoxes.contains(QStringLiteral("PU|Unit message 5398")); }));
    const QStringList lstUnit = oLog.lines(kStationLevel).mid(nBeforeUnit);
    EXPECT_LT(lstUnit.size(), 50) << lstUnit.join(QLatin1Char('\n')).toStdString();
    // The list has them all, the newest on top.
    CPuMsgModel *poModel = oRun.poLink->msgModel();
    ASSERT_NE(poModel, nullptr);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return poModel->rowCount() > 0
               && poModel->message(0).strText == QLatin1String("Unit message 5399");
    }));

    for (const QString &strLine : oLog.lines().mid(nBefore)) {
        for (const QChar c : strLine) {
            const ushort u = c.unicode();
            ASSERT_FALSE(u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029
                         || (u >= 0x202a && u <= 0x202e))
                << "control character " << u << " in " << strLine.toStdString();
        }
    }
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
}

// A sender's line breaks, escape sequences and NUL bytes, quoted by the link's trace of what
// it reads and by the lines about what it refuses, reach the log's file and its console each
// on one line, with no control byte of the sender's.
TEST(ControlPortFlood, ControlBytesInSentencesNeverReachTheLogFileRaw)
{
    qputenv("MXXECDBG", "1");
    vdsxtest::CStationLogFiles oLogFiles;
    ASSERT_TRUE(oLogFiles.bConfigured);
    {
        CFloodRun oRun;
        ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
        ASSERT_TRUE(oRun.open({}));
        const QByteArray aSentences[] = {
            "$VTDSX,616,forged-lf\nERROR forged line one",
            "$VTDSX,999,forged-crlf\r\nFATAL forged line two",
            "$VTDSX,470,1,2,11,PU,forged-esc\x1b[2J" + QByteArray(1, '\0') + "nul\x7f;7",
        };
        for (const QByteArray &baSentence : aSentences)
            oRun.send(baSentence);
        ASSERT_TRUE(oRun.sync());
        oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
        oRun.poWindow->close();
        oRun.oFixture.settle();
    }
    qunsetenv("MXXECDBG");

    const struct {
        const char *pszName;
        QString strFile;
    } kOutputs[] = {{"log file", oLogFiles.file()}, {"console", oLogFiles.console()}};
    for (const auto &oOutput : kOutputs) {
        SCOPED_TRACE(oOutput.pszName);
        const QByteArray oLog = vdsxtest::readBytes(oOutput.strFile);
        ASSERT_TRUE(oLog.contains("FromMxexec")) << oLog.left(4000).toStdString();
        // Standard error has other writers too (the toolkit's own notes): the log's lines are
        // those that begin with a level and a logger.
        static const QRegularExpression s_oLogLine(
            QStringLiteral("^(TRACE|DEBUG|INFO |WARN |ERROR|FATAL) \\S+ - "));
        for (const QByteArray &oLine : oLog.split('\n')) {
            if (!s_oLogLine.match(QString::fromLatin1(oLine)).hasMatch())
                continue;
            for (const char c : oLine)
                ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    << "control byte " << int(c) << " in " << oLine.toStdString();
        }
        // A forged line would begin with the level the sender wrote.
        for (const QByteArray &oLine : oLog.split('\n')) {
            EXPECT_FALSE(oLine.startsWith("ERROR forged") || oLine.startsWith("FATAL forged"))
                << oLine.toStdString();
        }
        EXPECT_TRUE(oLog.contains("forged-lf\\nERROR forged line one"));
        EXPECT_TRUE(oLog.contains("forged-crlf\\r\\nFATAL forged line two"));
        EXPECT_TRUE(oLog.contains("forged-esc\\x1b[2J"));
    }
}

// A unit that sends thousands of different warnings: the first of them are each a line of
// the log when they come, the rest counted, so the log stays a few lines long.
TEST(ControlPortFlood, EndlessDifferentUnitWarningsLeaveAFewLines)
{
    const vdsxtest::CLogRecorder oLog(nullptr);
    CFloodRun oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(oRun.sync());
    const int nBefore = oLog.lines(kStationLevel).size();
    for (int i = 0; i < 2000; ++i) {
        oRun.send(
            QStringLiteral("$VTDSX,450,478,%1,Sensor %2 late").arg(1 + i % 2).arg(i).toLatin1());
        if (i % 100 == 99) {
            ASSERT_TRUE(oRun.sync()) << i;
        }
    }
    const QStringList lstLines = oLog.lines(kStationLevel).mid(nBefore);
    EXPECT_LT(lstLines.size(), 50) << lstLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lstLines.contains(QStringLiteral("Warning: Sensor 0 late")))
        << lstLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lstLines.contains(QStringLiteral("Error: Sensor 1 late")))
        << lstLines.join(QLatin1Char('\n')).toStdString();
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();
    // The flood ended with the close, no later text to bring its count: the close tells it.
    // Each of the warnings is a line of its own or counted in one.
    static const QRegularExpression s_oCount(
        QStringLiteral("^(\\d+) more different texts came within 60 s and were only counted$"));
    const QStringList lstAll = oLog.lines(kStationLevel).mid(nBefore);
    int nTold = 0;
    for (const QString &strLine : lstAll) {
        const QRegularExpressionMatch oCount = s_oCount.match(strLine);
        if (oCount.hasMatch())
            nTold += oCount.captured(1).toInt();
        else if (strLine.contains(QLatin1String(" late")))
            ++nTold;
    }
    EXPECT_EQ(nTold, 2000) << lstAll.join(QLatin1Char('\n')).toStdString();
}

// Floods of refused sentences, one kind through the link's refusals and one through the
// window's network log, ending with the close: no later command comes to bring their
// counts, so the close tells them. Each command is a line of its own or counted in one.
TEST(ControlPortFlood, RefusedSentencesAreAllToldByTheClose)
{
    const vdsxtest::CLogRecorder oLog(nullptr);
    QTemporaryDir oFolder;
    ASSERT_TRUE(oFolder.isValid());
    CFloodRun oRun(oFolder.path() + QLatin1Char('/'));
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    ASSERT_TRUE(oRun.sync());
    const int nBefore = oLog.lines(kStationLevel).size();
    constexpr int kEach = 300;
    for (int i = 0; i < kEach; ++i) {
        oRun.send("$PQDSX,HLM_ACT_LINE,line" + QByteArray::number(i));
        oRun.send("$ACTVESS,vessel" + QByteArray::number(i));
        if (i % 50 == 49) {
            ASSERT_TRUE(oRun.sync()) << i;
        }
    }
    const int nFlood = oLog.lines(kStationLevel).size() - nBefore;
    EXPECT_LT(nFlood, 10) << oLog.lines(kStationLevel).mid(nBefore).join('\n').toStdString();
    oRun.oFixture.lstAnswers.push_back({QMessageBox::Yes});
    oRun.poWindow->close();
    oRun.oFixture.settle();

    static const QRegularExpression s_oTimes(QStringLiteral(" \\((\\d+) times\\)$"));
    static const QRegularExpression s_oMore(
        QStringLiteral(" \\((\\d+) more of this kind not logged since the last line\\)$"));
    const struct {
        const char *pszKind;
        QString strLine;
        const QRegularExpression &oCount;
        int nExtra; // what the count leaves out: the line's own command
    } kKinds[] = {
        {"refused by the link", QStringLiteral("HLM_ACT_LINE from "), s_oTimes, 0},
        {"refused by the window",
         QStringLiteral("Runtime message 499 ignored (too few parts): $ACTVESS,vessel"), s_oMore,
         1},
    };
    const QStringList lstAll = oLog.lines(kStationLevel).mid(nBefore);
    for (const auto &oKind : kKinds) {
        SCOPED_TRACE(oKind.pszKind);
        int nTold = 0;
        for (const QString &strLine : lstAll) {
            if (!strLine.startsWith(oKind.strLine))
                continue;
            const QRegularExpressionMatch oCount = oKind.oCount.match(strLine);
            nTold += oCount.hasMatch() ? oCount.captured(1).toInt() + oKind.nExtra : 1;
        }
        EXPECT_EQ(nTold, kEach) << lstAll.join(QLatin1Char('\n')).toStdString();
    }
}
