// The station's log configuration: a file that cannot be used leaves the station logging as
// the demo installation does, and the messages from before logging reach the log at its level.
#include "VDSXMainApp/StationLogging.h"

#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <string>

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
