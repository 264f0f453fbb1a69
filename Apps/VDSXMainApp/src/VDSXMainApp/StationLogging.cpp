#include "VDSXMainApp/StationLogging.h"

#include "VDSXMainApp/LogFileFallback.h"
#include "VDSXMainApp/MessageHandler.h"

#include "Platform/PrintableText.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/configurator.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// A start that never configures logging must not hold messages without bound.
constexpr size_t kMaxHeld = 2000;

struct SHeld {
    std::mutex oMutex;
    std::vector<std::pair<QtMsgType, QString>> vecMessages;
};

SHeld &held()
{
    static SHeld s_oHeld;
    return s_oHeld;
}

std::vector<std::pair<QtMsgType, QString>> takeHeld()
{
    SHeld &rHeld = held();
    std::lock_guard<std::mutex> oGuard(rHeld.oMutex);
    return std::exchange(rHeld.vecMessages, {});
}

void printHeld()
{
    for (const auto &oMessage : takeHeld())
        std::fprintf(stderr, "%s\n", stderrText(oMessage.first, oMessage.second).constData());
    std::fflush(stderr);
}

void holdMessage(QtMsgType eType, const QMessageLogContext &, const QString &strMsg)
{
    {
        SHeld &rHeld = held();
        std::lock_guard<std::mutex> oGuard(rHeld.oMutex);
        if (rHeld.vecMessages.size() < kMaxHeld || eType == QtFatalMsg)
            rHeld.vecMessages.emplace_back(eType, strMsg);
    }
    // Qt ends the process once this returns: the reason, and what led to it, would be lost
    // with the held messages.
    if (eType == QtFatalMsg)
        printHeld();
}

log4cplus::LogLevel levelOf(QtMsgType eType)
{
    switch (eType) {
    case QtDebugMsg:
        return log4cplus::DEBUG_LOG_LEVEL;
    case QtWarningMsg:
        return log4cplus::WARN_LOG_LEVEL;
    case QtCriticalMsg:
        return log4cplus::ERROR_LOG_LEVEL;
    case QtFatalMsg:
        return log4cplus::FATAL_LOG_LEVEL;
    case QtInfoMsg:
        break;
    }
    return log4cplus::NOT_SET_LOG_LEVEL;
}

// The demo installation's configuration (the program's copy of scripts/demo's file), its
// log in strConfigDir.
std::string demoConfiguration(const QString &strConfigDir)
{
    QFile oDemo(QStringLiteral(":/log4cplus_demo.ini"));
    QString strText;
    if (oDemo.open(QIODevice::ReadOnly))
        strText = QString::fromUtf8(oDemo.readAll());
    QString strFolder = QDir::cleanPath(strConfigDir);
    return strText.replace(QStringLiteral("@CONFIG_DIR@"), strFolder).toStdString();
}

} // namespace

void CStationLogging::holdEarlyMessages() { qInstallMessageHandler(holdMessage); }

void CStationLogging::releaseEarlyMessages()
{
    qInstallMessageHandler(qDebugMsgHandler);
    const log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
    for (const auto &oMessage : takeHeld()) {
        const log4cplus::LogLevel nLevel = levelOf(oMessage.first);
        if (nLevel != log4cplus::NOT_SET_LOG_LEVEL && oLogger.isEnabledFor(nLevel))
            oLogger.forcedLog(nLevel, LOG4CPLUS_STRING_TO_TSTRING(oMessage.second.toStdString()));
    }
}

void CStationLogging::printEarlyMessages()
{
    qInstallMessageHandler(stderrMsgHandler);
    printHeld();
}

QString CStationLogging::configure(const QString &strConfigDir)
{
    QString strConfig = QDir(strConfigDir).filePath(QStringLiteral("log4cplus_configure.ini"));
    if (!QFileInfo::exists(strConfig))
        strConfig = QStringLiteral("log4cplus_configure.ini");
    if (!QFileInfo::exists(strConfig))
        return QString();
    QString strWhy;
    QByteArray oText;
    // Read as every file of the station's is: a FIFO in its place would hold the start.
    if (CRegularFile::read(strConfig, CRegularFile::kMaxSettingsBytes, oText, &strWhy)) {
        try {
            std::istringstream oStream(oText.toStdString());
            const log4cplus::helpers::Properties oProperties
                = CLogFileFallback::withFallback(log4cplus::helpers::Properties(oStream));
            // writer-checked: properties read checked; the checked appenders open files
            log4cplus::PropertyConfigurator(oProperties).configure();
            // A root level it does not know is only reported; every log call would then throw.
            if (log4cplus::Logger::getRoot().getLogLevel() == log4cplus::NOT_SET_LOG_LEVEL)
                strWhy = QStringLiteral("no valid level in log4cplus.rootLogger=%1")
                             .arg(QString::fromStdString(LOG4CPLUS_TSTRING_TO_STRING(
                                 oProperties.getProperty(LOG4CPLUS_TEXT("log4cplus.rootLogger")))));
        } catch (const std::exception &oError) {
            strWhy = QString::fromLocal8Bit(oError.what());
        }
    }
    if (strWhy.isEmpty())
        return QString();
    // What the bad file set up goes: the demo's configuration is whole.
    log4cplus::Logger::getDefaultHierarchy().resetConfiguration();
    std::istringstream oDemo(demoConfiguration(strConfigDir));
    const log4cplus::helpers::Properties oProperties(oDemo);
    // writer-checked: properties read checked; the checked appenders open files
    log4cplus::PropertyConfigurator oConfigurator(CLogFileFallback::withFallback(oProperties));
    oConfigurator.configure();
    return QStringLiteral("%1: %2").arg(
        QDir::toNativeSeparators(QFileInfo(strConfig).absoluteFilePath()), strWhy);
}
