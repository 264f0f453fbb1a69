// A flood of lines from the network is a line and a count; the count comes when the flood
// ends, whether a later line of its kind comes or not: after a quiet interval, or at close.

#include "RuntimeLogCapture.h"

#include "VDSXRuntime/NetworkLog.h"

#include "Platform/HeldCounts.h"

#include <log4cplus/logger.h>

#include <gtest/gtest.h>

namespace {

// The network log's lines as its logger's appender gets them.
struct SCaptured {
    explicit SCaptured(const char *pszLogger)
        : oLogger(log4cplus::Logger::getInstance(LOG4CPLUS_C_STR_TO_TSTRING(pszLogger))),
          ptrLines(new runtimetest::CRuntimeLog)
    {
        oLogger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
        oLogger.addAppender(ptrLines);
    }
    ~SCaptured() { oLogger.removeAppender(ptrLines); }
    log4cplus::Logger oLogger;
    log4cplus::SharedAppenderPtr ptrLines;
    QStringList lines() const
    {
        return static_cast<runtimetest::CRuntimeLog *>(ptrLines.get())->lines();
    }
};

} // namespace

TEST(NetworkLog, AFloodIsToldWhenItEndsAndAtClose)
{
    const struct {
        const char *pszName;
        bool bClosing;
    } kRows[] = {{"quiet", false}, {"close", true}};
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        const SCaptured oCaptured("NetworkLogTest");
        CNetworkLog oLog("NetworkLogTest", 1);
        for (int i = 0; i < 500; ++i)
            oLog.write(CNetworkLog::Warn, QStringLiteral("10.0.0.9"), QStringLiteral("length"),
                       QStringLiteral("Datagram %1 from 10.0.0.9: bad length\n").arg(i));
        oLog.write(CNetworkLog::Info, QStringLiteral("10.0.0.9"), QStringLiteral("kind"),
                   QStringLiteral("unknown kind 77"));
        const QStringList lstFlood{QStringLiteral("Datagram 0 from 10.0.0.9: bad length\\n"),
                                   QStringLiteral("unknown kind 77")};
        ASSERT_EQ(oCaptured.lines(), lstFlood);
        const qint64 nEnd = CHeldCounts::nowMs();
        // Within the interval the flood may still go on: nothing yet.
        CHeldCounts::tellQuiet(nEnd + 30000);
        ASSERT_EQ(oCaptured.lines(), lstFlood);
        if (oRow.bClosing)
            CHeldCounts::tellClosing(nEnd + 1);
        else
            CHeldCounts::tellQuiet(nEnd + 60000);
        const QStringList lstTold
            = lstFlood
              + QStringList{QStringLiteral("Datagram 499 from 10.0.0.9: bad length\\n (498 more of "
                                           "this kind not logged since the last line)")};
        EXPECT_EQ(oCaptured.lines(), lstTold);
        // Told once.
        CHeldCounts::tellQuiet(nEnd + 200000);
        CHeldCounts::tellClosing(nEnd + 200000);
        EXPECT_EQ(oCaptured.lines(), lstTold);
    }
}

// After a burst told as over, the next one of its kind is a line of its own again.
TEST(NetworkLog, AfterAQuietIntervalTheNextIsALine)
{
    const SCaptured oCaptured("NetworkLogTest");
    CNetworkLog oLog("NetworkLogTest", 1);
    for (int i = 0; i < 3; ++i)
        oLog.write(CNetworkLog::Warn, QStringLiteral("helm"), QStringLiteral("refused"),
                   QStringLiteral("refused %1").arg(i));
    CHeldCounts::tellQuiet(CHeldCounts::nowMs() + 60000);
    oLog.write(CNetworkLog::Warn, QStringLiteral("helm"), QStringLiteral("refused"),
               QStringLiteral("refused again"));
    EXPECT_EQ(oCaptured.lines(),
              (QStringList{QStringLiteral("refused 0"),
                           QStringLiteral("refused 2 (1 more of this kind not logged since the "
                                          "last line)"),
                           QStringLiteral("refused again")}));
}

// A page's console says its feed refused it, quoting the feed's address with the station's
// key, from a script whose address carries it too: the log keeps neither query, at once or in
// the line of a flood told later. Before, the key of the run was written as the line came,
// exactly when someone flooded the feed.
TEST(NetworkLog, NoAddressQueryReachesTheLog)
{
    const SCaptured oCaptured("NetworkLogTest");
    CNetworkLog oLog("NetworkLogTest", 1);
    const QString strKey = QStringLiteral("4c8a0f1e93b27d5c6a1f0e9d8c7b6a59");
    for (int i = 0; i < 3; ++i)
        oLog.write(CNetworkLog::Error, QStringLiteral("http://127.0.0.1:8188"),
                   QStringLiteral("console error"),
                   QStringLiteral("Page http://127.0.0.1:8188 console error: WebSocket connection "
                                  "to 'ws://127.0.0.1:6699/?feedkey=%1' failed: Error during "
                                  "WebSocket handshake: Unexpected response code: 503 "
                                  "(http://127.0.0.1:8188/Pages/Numdisp.html?wsport=6699&feedkey="
                                  "%1#top:%2)")
                       .arg(strKey)
                       .arg(i));
    CHeldCounts::tellClosing(CHeldCounts::nowMs() + 1);
    const QStringList lstLines = oCaptured.lines();
    ASSERT_EQ(lstLines.size(), 2) << lstLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lstLines.first(),
              QStringLiteral("Page http://127.0.0.1:8188 console error: WebSocket connection to "
                             "'ws://127.0.0.1:6699/?...' failed: Error during WebSocket "
                             "handshake: Unexpected response code: 503 "
                             "(http://127.0.0.1:8188/Pages/Numdisp.html?...)"));
    for (const QString &strLine : lstLines) {
        EXPECT_FALSE(strLine.contains(strKey)) << strLine.toStdString();
        EXPECT_FALSE(strLine.contains(QLatin1String("feedkey"))) << strLine.toStdString();
    }
}
