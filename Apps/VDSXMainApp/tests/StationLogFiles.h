#pragma once

// The station's log set up by its own configuration and read back from its files.

#include "TestFiles.h"

#include "VDSXMainApp/StationLogging.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vdsxtest {

// The station's log as its configuration sets it up (here at DEBUG, a file and the console),
// the station's handler of Qt messages, and standard error kept in a file; all put back
// when the object ends.
class CStationLogFiles
{
public:
    CStationLogFiles()
        : m_strDir(vdsxtest::sandboxDir() + QStringLiteral("/station-log/")),
          m_fnHandler(qInstallMessageHandler(nullptr))
    {
        QDir(m_strDir).removeRecursively();
        QDir().mkpath(m_strDir);
        vdsxtest::writeBytes(
            m_strDir + QStringLiteral("log4cplus_configure.ini"),
            "log4cplus.rootLogger=DEBUG, F, C\n"
            "log4cplus.appender.F=log4cplus::RollingFileAppender\n"
            "log4cplus.appender.F.File="
                + QFile::encodeName(file())
                + "\nlog4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                  "log4cplus.appender.F.layout.ConversionPattern=%-5p %c - %m%n\n"
                  "log4cplus.appender.C=log4cplus::ConsoleAppender\n"
                  "log4cplus.appender.C.logToStdErr=true\n"
                  "log4cplus.appender.C.ImmediateFlush=true\n"
                  "log4cplus.appender.C.layout=log4cplus::PatternLayout\n"
                  "log4cplus.appender.C.layout.ConversionPattern=%-5p %c - %m%n\n");
        std::fflush(stderr);
        m_nSavedStderr = ::dup(STDERR_FILENO);
        const int nConsole = ::open(QFile::encodeName(console()).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(nConsole, STDERR_FILENO);
        ::close(nConsole);
        CStationLogging::holdEarlyMessages();
        bConfigured = CStationLogging::configure(m_strDir).isEmpty();
        CStationLogging::releaseEarlyMessages();
    }
    ~CStationLogFiles()
    {
        log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
        qInstallMessageHandler(m_fnHandler);
        std::fflush(stderr);
        ::dup2(m_nSavedStderr, STDERR_FILENO);
        ::close(m_nSavedStderr);
    }
    CStationLogFiles(const CStationLogFiles &) = delete;
    CStationLogFiles &operator=(const CStationLogFiles &) = delete;

    QString file() const { return m_strDir + QStringLiteral("DSX5Main.log"); }
    QString console() const { return m_strDir + QStringLiteral("console.txt"); }

    bool bConfigured = false;

private:
    QString m_strDir;
    QtMessageHandler m_fnHandler;
    int m_nSavedStderr = -1;
};

} // namespace vdsxtest
