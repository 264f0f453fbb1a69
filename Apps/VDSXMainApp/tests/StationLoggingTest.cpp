// The station's log configuration: a file that cannot be used leaves the station logging as
// the demo installation does, and the messages from before logging reach the log at its level.
#include "VDSXMainApp/StationLogging.h"

#include "BadInputs.h"
#include "StderrCapture.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The test process's own message handler and an unconfigured log, back after each case.
class CLoggingScope
{
public:
    CLoggingScope() : m_fnHandler(qInstallMessageHandler(nullptr))
    {
        qInstallMessageHandler(m_fnHandler);
    }
    ~CLoggingScope()
    {
        qInstallMessageHandler(m_fnHandler);
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    }
    CLoggingScope(const CLoggingScope &) = delete;
    CLoggingScope &operator=(const CLoggingScope &) = delete;

private:
    QtMessageHandler m_fnHandler;
};

QString freshConfigDir(const char *pszName)
{
    const QString strDir
        = vdsxtest::sandboxDir() + QStringLiteral("/logconf-") + QLatin1String(pszName);
    QDir(strDir).removeRecursively();
    QDir().mkpath(strDir);
    return strDir + QLatin1Char('/');
}

QByteArray configWithRoot(const QByteArray &oRoot, const QString &strLog)
{
    return "log4cplus.rootLogger=" + oRoot
           + ", F\nlog4cplus.appender.F=log4cplus::FileAppender\nlog4cplus.appender.F.File="
           + QFile::encodeName(strLog)
           + "\nlog4cplus.appender.F.layout=log4cplus::PatternLayout\n"
             "log4cplus.appender.F.layout.ConversionPattern=%-5p %m%n\n";
}

} // namespace

// Each row: the configuration file, the error expected (empty: none), and the file the log
// then goes to.
TEST(StationLogging, ABadConfigurationStartsWithTheDemoDefaultsAndSaysWhy)
{
    const struct {
        const char *pszName;
        QByteArray oRoot;
        bool bBad;
    } kCases[] = {
        {"good", "DEBUG", false},
        {"level misspelt", "INF0", true},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const CLoggingScope oScope;
        const QString strDir = freshConfigDir(oCase.pszName);
        const QString strOwnLog = strDir + QStringLiteral("own.log");
        vdsxtest::writeBytes(strDir + QStringLiteral("log4cplus_configure.ini"),
                             configWithRoot(oCase.oRoot, strOwnLog));

        CStationLogging::holdEarlyMessages();
        qDebug("early debug line");
        qWarning("early warning line");
        QString strError;
        ASSERT_NO_THROW(strError = CStationLogging::configure(strDir));
        CStationLogging::releaseEarlyMessages();
        LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")), "after start");
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();

        const QString strLog = oCase.bBad ? strDir + QStringLiteral("DSX5Main.log") : strOwnLog;
        const QByteArray oLog = vdsxtest::readBytes(strLog);
        EXPECT_EQ(strError.isEmpty(), !oCase.bBad) << strError.toStdString();
        if (oCase.bBad) {
            EXPECT_TRUE(strError.contains(QStringLiteral("log4cplus_configure.ini")))
                << strError.toStdString();
        }
        EXPECT_TRUE(oLog.contains("after start")) << oLog.toStdString();
        EXPECT_TRUE(oLog.contains("early warning line")) << oLog.toStdString();
        // The demo logs at INFO: a debug line from before is dropped there, kept at DEBUG.
        EXPECT_EQ(oLog.contains("early debug line"), !oCase.bBad) << oLog.toStdString();
    }
}

// The log's file refuses every line (/dev/full) and standard error is a pipe its reader has
// stopped draining: a line logged then must not hold the logging thread (and every other one
// behind the appender's lock); once the pipe is drained, the next line reaches it.
TEST(StationLogging, AFullStandardErrorPipeDoesNotHoldTheLog)
{
    const CLoggingScope oScope;
    // log4cplus's own notes go to standard error too; this case is about the station's lines.
    log4cplus::helpers::LogLog::getLogLog()->setQuietMode(true);
    const QString strDir = freshConfigDir("fullstderr");
    vdsxtest::writeBytes(strDir + QStringLiteral("log4cplus_configure.ini"),
                         configWithRoot("INFO", QStringLiteral("/dev/full")));
    ASSERT_TRUE(CStationLogging::configure(strDir).isEmpty());
    const log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));

    int aPipe[2];
    ASSERT_EQ(::pipe(aPipe), 0);
    std::fflush(stderr);
    const int nSavedStderr = ::dup(STDERR_FILENO);
    ASSERT_GE(nSavedStderr, 0);
    // Filled without blocking, then blocking again as a pipe to a stalled reader is.
    ::fcntl(aPipe[1], F_SETFL, O_NONBLOCK);
    const std::string strFill(4096, 'x');
    while (::write(aPipe[1], strFill.data(), strFill.size()) > 0) {}
    ::fcntl(aPipe[1], F_SETFL, 0);
    ::dup2(aPipe[1], STDERR_FILENO);

    std::promise<void> oDone;
    std::future<void> oFuture = oDone.get_future();
    std::thread oThread([&] {
        LOG4CPLUS_INFO(oLogger, "line while the pipe is full");
        oDone.set_value();
    });
    const bool bFinished
        = oFuture.wait_for(std::chrono::milliseconds(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)))
          == std::future_status::ready;
    // Drain the pipe so that a held thread ends, then look for the next line.
    ::fcntl(aPipe[0], F_SETFL, O_NONBLOCK);
    char aBuffer[4096];
    while (oFuture.wait_for(std::chrono::milliseconds(vdsxtest::scaledMs(10)))
           != std::future_status::ready)
        while (::read(aPipe[0], aBuffer, sizeof(aBuffer)) > 0) {}
    oThread.join();
    while (::read(aPipe[0], aBuffer, sizeof(aBuffer)) > 0) {}
    LOG4CPLUS_INFO(oLogger, "line after the pipe is drained");
    ::dup2(nSavedStderr, STDERR_FILENO);
    ::close(nSavedStderr);
    ::close(aPipe[1]);
    std::string strAfter;
    ssize_t nRead = 0;
    while ((nRead = ::read(aPipe[0], aBuffer, sizeof(aBuffer))) > 0)
        strAfter.append(aBuffer, static_cast<size_t>(nRead));
    ::close(aPipe[0]);
    log4cplus::helpers::LogLog::getLogLog()->setQuietMode(false);

    EXPECT_TRUE(bFinished);
    EXPECT_NE(strAfter.find("line after the pipe is drained"), std::string::npos) << strAfter;
}

// The log's file, as the configuration names it, is no regular file in its folder: a FIFO
// (the start would wait in its open for a reader that never comes), a link out of the folder
// (the lines would go into the file it leads to), the name a time-based appender's pattern
// gives for today, or the lock file of a log that uses one. The start goes on, the refusal is
// told once on standard error, the lines follow there (or, for the lock, reach the log
// without it), and what stood at the name stays as it was.
TEST(StationLogging, ALogFileThatIsNoRegularFileInItsFolderIsRefused)
{
    const struct {
        const char *pszName;
        const char *pszAppender;
        const char *pszExtra;
        const char *pszFifo; // made at this name in the configuration folder
        bool bLink;          // DSX5Main.log a link to a file outside the folder
        bool bLinesInLog;    // the log itself is fine: its lines reach DSX5Main.log
    } kCases[] = {
        {"FIFO at the log's name", "RollingFileAppender", "", "DSX5Main.log", false, false},
        {"link out of the folder", "FileAppender", "", nullptr, true, false},
        {"FIFO at today's name of a time-based log", "TimeBasedRollingFileAppender",
         "log4cplus.appender.F.FilenamePattern=@DIR@DSX5Main.%d{yyyy-MM-dd}.log\n", "@TODAY@",
         false, false},
        {"FIFO at the log's lock file", "FileAppender", "log4cplus.appender.F.UseLockFile=true\n",
         "DSX5Main.log.lock", false, true},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const CLoggingScope oScope;
        const QString strDir = freshConfigDir(oCase.pszName);
        const QString strLog = strDir + QStringLiteral("DSX5Main.log");
        QString strFifo;
        if (oCase.pszFifo) {
            strFifo
                = strDir
                  + QString::fromLatin1(oCase.pszFifo)
                        .replace(QStringLiteral("@TODAY@"), QStringLiteral("DSX5Main.%1.log")
                                                                .arg(QDate::currentDate().toString(
                                                                    QStringLiteral("yyyy-MM-dd"))));
            ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
        }
        const QString strOutside = vdsxtest::sandboxDir() + QStringLiteral("/outside-log/kept.log");
        if (oCase.bLink) {
            QDir().mkpath(QFileInfo(strOutside).absolutePath());
            vdsxtest::writeBytes(strOutside, "the operator's own file\n");
            ASSERT_TRUE(vdsxtest::makeLink(strOutside, strLog));
        }
        QByteArray oConfig = configWithRoot("INFO", strLog);
        oConfig.replace("log4cplus::FileAppender", QByteArray("log4cplus::") + oCase.pszAppender);
        if (std::string(oCase.pszAppender) == "TimeBasedRollingFileAppender")
            oConfig.replace("log4cplus.appender.F.File=" + QFile::encodeName(strLog) + "\n", "");
        oConfig += QByteArray(oCase.pszExtra).replace("@DIR@", QFile::encodeName(strDir));
        vdsxtest::writeBytes(strDir + QStringLiteral("log4cplus_configure.ini"), oConfig);

        vdsxtest::CStderrCapture oStderr;
        QString strError;
        const bool bFinished
            = vdsxtest::finishesWithoutBlocking(strFifo.isEmpty() ? strLog : strFifo, [&] {
                  strError = CStationLogging::configure(strDir);
                  const log4cplus::Logger oLogger
                      = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
                  for (const char *pszLine : {"first line", "second line", "third line"})
                      LOG4CPLUS_INFO(oLogger, pszLine);
                  log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
              });
        const std::string strText = oStderr.text();

        EXPECT_TRUE(bFinished);
        EXPECT_TRUE(strError.isEmpty()) << strError.toStdString();
        const std::string strWhere
            = oCase.bLinesInLog ? vdsxtest::readBytes(strLog).toStdString() : strText;
        for (const char *pszLine : {"first line", "third line"})
            EXPECT_NE(strWhere.find(pszLine), std::string::npos) << pszLine << " in:\n" << strWhere;
        size_t nTold = 0;
        for (size_t n = strText.find(" refused ("); n != std::string::npos;
             n = strText.find(" refused (", n + 1))
            ++nTold;
        EXPECT_EQ(nTold, 1U) << strText;
        if (!strFifo.isEmpty()) {
            struct stat oStat {};
            EXPECT_EQ(::lstat(QFile::encodeName(strFifo).constData(), &oStat), 0);
            EXPECT_TRUE(S_ISFIFO(oStat.st_mode));
        }
        if (oCase.bLink) {
            EXPECT_EQ(vdsxtest::readBytes(strOutside), QByteArray("the operator's own file\n"));
            EXPECT_TRUE(QFileInfo(strLog).isSymLink());
        }
    }
}

// The log's files are opened through a descriptor's name, but rolled over, renamed and
// opened again by the names the configuration gives: a size-rolled log keeps its five older
// files, each line once and in order, the newest in the log itself, and nothing else appears
// in the folder; a daily log closed at the end renames its file to the day's name.
TEST(StationLogging, ARolledLogKeepsItsGenerationsUnderTheConfiguredNames)
{
    const struct {
        const char *pszName;
        const char *pszAppender;
        const char *pszExtra;
        int nLines;
    } kCases[] = {
        {"by size", "RollingFileAppender",
         "log4cplus.appender.F.MaxFileSize=200KB\nlog4cplus.appender.F.MaxBackupIndex=5\n", 16000},
        {"by size with a lock file", "RollingFileAppender",
         "log4cplus.appender.F.MaxFileSize=200KB\nlog4cplus.appender.F.MaxBackupIndex=5\n"
         "log4cplus.appender.F.UseLockFile=true\n",
         16000},
        {"daily, renamed when closed", "DailyRollingFileAppender",
         "log4cplus.appender.F.Schedule=DAILY\n", 100},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        const CLoggingScope oScope;
        const QString strDir = freshConfigDir(oCase.pszName);
        const QString strLog = strDir + QStringLiteral("DSX5Main.log");
        QByteArray oConfig = configWithRoot("INFO", strLog);
        oConfig.replace("log4cplus::FileAppender", QByteArray("log4cplus::") + oCase.pszAppender);
        oConfig += oCase.pszExtra;
        vdsxtest::writeBytes(strDir + QStringLiteral("log4cplus_configure.ini"), oConfig);
        ASSERT_TRUE(CStationLogging::configure(strDir).isEmpty());
        const log4cplus::Logger oLogger
            = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
        const std::string strPadding(90, '.');
        for (int i = 0; i < oCase.nLines; ++i)
            LOG4CPLUS_INFO(oLogger, "line " << 100000 + i << ' ' << strPadding);
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();

        QStringList lstExpected{QStringLiteral("log4cplus_configure.ini")};
        QStringList lstOrder; // oldest first
        if (std::string(oCase.pszAppender) == "DailyRollingFileAppender") {
            lstOrder << QStringLiteral("DSX5Main.log.")
                            + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            // The new file opened after the rename, empty.
            lstExpected << QStringLiteral("DSX5Main.log");
        } else {
            for (int n = 5; n >= 1; --n)
                lstOrder << QStringLiteral("DSX5Main.log.%1").arg(n);
            lstOrder << QStringLiteral("DSX5Main.log");
        }
        lstExpected << lstOrder;
        if (std::string(oCase.pszExtra).find("UseLockFile") != std::string::npos)
            lstExpected << QStringLiteral("DSX5Main.log.lock");
        QStringList lstFound = QDir(strDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                      | QDir::Hidden | QDir::System);
        lstFound.sort();
        lstExpected.sort();
        lstExpected.removeDuplicates();
        EXPECT_EQ(lstFound, lstExpected) << lstFound.join(QLatin1Char(' ')).toStdString();

        // Each line once, in order, up to the last one logged.
        int nNext = -1;
        int nKept = 0;
        for (const QString &strName : lstOrder) {
            SCOPED_TRACE(strName.toStdString());
            EXPECT_FALSE(QFileInfo(strDir + strName).isSymLink());
            for (const QByteArray &oLine : vdsxtest::readBytes(strDir + strName).split('\n')) {
                if (oLine.isEmpty())
                    continue;
                const int nLine = oLine.mid(11, 6).toInt() - 100000;
                if (nNext >= 0) {
                    ASSERT_EQ(nLine, nNext) << oLine.toStdString();
                }
                nNext = nLine + 1;
                ++nKept;
            }
        }
        EXPECT_EQ(nNext, oCase.nLines);
        // Five older files of at least the size each, besides the log.
        EXPECT_GE(nKept, lstOrder.size() > 1 ? 5 * 200 * 1024 / 100 : oCase.nLines);
    }
}

// The file is opened through a descriptor's name, but the appender's own name for it stays
// the configured one at every open, the first and each after a rollover: its rollovers
// rename by it, other threads read it (the display names the log's files) while lines are
// written, and log4cplus's own notes name it. None of them ever sees the descriptor's name.
TEST(StationLogging, TheLogsFileKeepsItsConfiguredNameAtEachOpen)
{
    const CLoggingScope oScope;
    const QString strDir = freshConfigDir("configured-name");
    const QString strLog = strDir + QStringLiteral("DSX5Main.log");
    QByteArray oConfig = configWithRoot("INFO", strLog);
    oConfig.replace("log4cplus::FileAppender", "log4cplus::RollingFileAppender");
    oConfig += "log4cplus.appender.F.MaxFileSize=200KB\nlog4cplus.appender.F.MaxBackupIndex=2\n"
               "log4cplus.configDebug=true\n";
    vdsxtest::writeBytes(strDir + QStringLiteral("log4cplus_configure.ini"), oConfig);

    // log4cplus's notes go to standard output.
    const QString strNotes = strDir + QStringLiteral("notes.txt");
    std::cout.flush();
    std::fflush(stdout);
    const int nSavedStdout = ::dup(STDOUT_FILENO);
    const int nNotes = ::open(QFile::encodeName(strNotes).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(nSavedStdout, 0);
    ASSERT_GE(nNotes, 0);
    ::dup2(nNotes, STDOUT_FILENO);
    ::close(nNotes);
    const QString strError = CStationLogging::configure(strDir);
    const log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
    const std::string strPadding(90, '.');
    for (int i = 0; i < 3000; ++i)
        LOG4CPLUS_INFO(oLogger, "line " << 100000 + i << ' ' << strPadding);
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    log4cplus::helpers::LogLog::getLogLog()->setInternalDebugging(false);
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(nSavedStdout, STDOUT_FILENO);
    ::close(nSavedStdout);

    EXPECT_TRUE(strError.isEmpty()) << strError.toStdString();
    const std::string strText = vdsxtest::readBytes(strNotes).toStdString();
    // It rolled over once, by the configured name.
    EXPECT_NE(strText.find("Renaming file " + strLog.toStdString() + " to "), std::string::npos)
        << strText;
    EXPECT_TRUE(QFileInfo::exists(strLog + QStringLiteral(".1")));
    EXPECT_EQ(strText.find("/proc/self/fd/"), std::string::npos) << strText;
}

// A time-based log named by its pattern alone has no file name to put a lock file beside:
// asked for one without its name, it is written without a lock, and no lock file appears in
// the folder the station was started from.
TEST(StationLogging, ATimeBasedLogWithoutAFileNameMakesNoLockFileElsewhere)
{
    const CLoggingScope oScope;
    const QString strDir = freshConfigDir("pattern-lock");
    const QString strStartDir = freshConfigDir("pattern-lock-start");
    const QString strToday
        = strDir
          + QStringLiteral("DSX5Main.%1.log")
                .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QByteArray oConfig = configWithRoot("INFO", strDir + QStringLiteral("DSX5Main.log"));
    oConfig.replace("log4cplus::FileAppender", "log4cplus::TimeBasedRollingFileAppender");
    oConfig.replace("log4cplus.appender.F.File=" + QFile::encodeName(strDir) + "DSX5Main.log\n",
                    "");
    oConfig += "log4cplus.appender.F.FilenamePattern=" + QFile::encodeName(strDir)
               + "DSX5Main.%d{yyyy-MM-dd}.log\nlog4cplus.appender.F.UseLockFile=true\n"
                 // Closed within its period, it would start the period's file anew.
                 "log4cplus.appender.F.RollOnClose=false\n";
    vdsxtest::writeBytes(strDir + QStringLiteral("log4cplus_configure.ini"), oConfig);

    const QString strWasDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(strStartDir));
    const QString strError = CStationLogging::configure(strDir);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")), "first line");
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    QDir::setCurrent(strWasDir);

    EXPECT_TRUE(strError.isEmpty()) << strError.toStdString();
    EXPECT_NE(vdsxtest::readBytes(strToday).indexOf("first line"), -1);
    EXPECT_EQ(QDir(strStartDir)
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList());
}
