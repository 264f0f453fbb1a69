// The external loggers: once per first view each of the five is told whether to log and
// where, from the operator's logger settings.
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "VDSXRuntime/LoggerSentences.h"
#include "VDSXMainApp/StationGlobals.h"

#include "Platform/ConfigFolder.h"
#include "Platform/SettingsFile.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/GetToken.h"
#include "VTUtils/SettingsDbSource.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUdpSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {

const char *const kLoggerUser = "QS user";
// A read again while the database is busy holds the window no longer than this.
constexpr int kLoggerRetryBoundMs = 1000;

enum class ERowRead { Read, None, Failed };

// The settings-database row of a logger: read, none stored, or not read (the accessor tells
// why).
ERowRead readLoggerRow(ELogger eLogger, SLoggerSetting *poSetting)
{
    CDBoperations &oDb = dbGuiAccessor();
    SLoggerParam oParam;
    int nResult = -1;
    switch (eLogger) {
    case ELogger::Ath:
        nResult = oDb.getAthParam(kLoggerUser, "ATH_LOGGER", &oParam);
        break;
    case ELogger::Ppp:
        nResult = oDb.getAthParam(kLoggerUser, "PPP_LOGGER", &oParam);
        break;
    case ELogger::Grh:
        nResult = oDb.getGrhParam(kLoggerUser, "GRHLOGGER", &oParam);
        break;
    default:
        return ERowRead::None;
    }
    if (nResult != 0)
        return oDb.failure() == EDbFailure::NoRow ? ERowRead::None : ERowRead::Failed;
    // The stored texts are zero-terminated within their fields; a missing terminator ends
    // them at the field's end.
    auto text = [](const char *pszField, size_t nSize) {
        return QString::fromLocal8Bit(pszField, int(qstrnlen(pszField, uint(nSize))));
    };
    poSetting->bLog = oParam.nLoggingSelected != 0;
    poSetting->strFolder = text(oParam.szDirValue, sizeof(oParam.szDirValue));
    poSetting->strPattern = text(oParam.szFileValue, sizeof(oParam.szFileValue));
    poSetting->strInterval = text(oParam.szLineIntervalValue, sizeof(oParam.szLineIntervalValue));
    return ERowRead::Read;
}

QString loggerNames(const QList<int> &lstLoggers)
{
    QStringList lstNames;
    for (int nLogger : lstLoggers)
        lstNames << (ELogger(nLogger) == ELogger::Ath   ? QStringLiteral("ATH")
                     : ELogger(nLogger) == ELogger::Ppp ? QStringLiteral("PPP")
                                                        : QStringLiteral("GRH"));
    return lstNames.join(QStringLiteral(", "));
}

void sendLoggerSentence(ELogger eLogger, const SLoggerSetting &oSetting, quint16 nPort)
{
    QString strError;
    const QByteArray baSentence = loggerSentence(eLogger, oSetting, &strError);
    if (!strError.isEmpty())
        LOG4CPLUS_ERROR(mainLogger(), strError.toStdString());
    if (eLogger == ELogger::Grh)
        LOG4CPLUS_INFO(mainLogger(), "GRH: " << baSentence.constData());
    QUdpSocket oSocket;
    oSocket.writeDatagram(baSentence, QHostAddress(QHostAddress::LocalHost), nPort);
}

// The VTB and SPO loggers keep their settings in gui.ini.
SLoggerSetting readIniLogger(const QString &strIniPath, ELogger eLogger)
{
    const bool bVtb = eLogger == ELogger::Vtb;
    CSettingsFile oIni(strIniPath);
    oIni.beginGroup(bVtb ? QStringLiteral("VTBLOGGER") : QStringLiteral("SPOLOGGER"));
    SLoggerSetting oSetting;
    oSetting.strInterval = oIni.value(QStringLiteral("Interval"), QStringLiteral("30")).toString();
    oSetting.bLog = oIni.value(QStringLiteral("Started"), false).toBool();
    oSetting.strPort
        = oIni.value(QStringLiteral("Port"), bVtb ? QStringLiteral("3021") : QStringLiteral("3041"))
              .toString();
    const QString strDefault
        = QDir(platform::getDataRootDir())
              .filePath(bVtb ? QStringLiteral("common/vtbinary") : QStringLiteral("common/spo"));
    oSetting.strFolder = oIni.value(QStringLiteral("Folder"), strDefault).toString();
    oSetting.strPattern = bVtb ? QStringLiteral("VTBinary_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.vtb")
                               : QStringLiteral("SPO_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.spo");
    return oSetting;
}

} // namespace

void CMainWindow::startLoggers()
{
    // The first view's test of having run.
    recordShell(QStringLiteral("startLoggers"));
    m_lstLoggersWaiting.clear();
    startDatabaseLoggers({int(ELogger::Ath), int(ELogger::Ppp), int(ELogger::Grh)},
                         dbGuiAccessor().busyTimeout());
    for (ELogger eLogger : {ELogger::Vtb, ELogger::Spo})
        sendLoggerSentence(eLogger, readIniLogger(m_strGuiIniPath, eLogger),
                           m_oServices.nLoggerPort);
}

// What the database's answer after a wait did: the loggers whose settings it held are
// started; one it holds no settings for has nothing to start, and is not told as started.
QString CMainWindow::answeredAgainText(const QList<int> &lstStarted) const
{
    QList<int> lstNone;
    for (int nLogger : m_lstLoggersWaiting)
        if (!lstStarted.contains(nLogger))
            lstNone << nLogger;
    QStringList lstTold;
    if (!lstStarted.isEmpty())
        lstTold << tr("Loggers %1 started: the settings database answers again")
                       .arg(loggerNames(lstStarted));
    if (!lstNone.isEmpty())
        lstTold << tr("Loggers %1 not started: the settings database holds no settings for them")
                       .arg(loggerNames(lstNone));
    return lstTold.join(QStringLiteral("; "));
}

void CMainWindow::startDatabaseLoggers(const QList<int> &lstLoggers, int nBoundMs)
{
    CDBoperations &oDb = dbGuiAccessor();
    QList<int> lstFailed;
    QList<int> lstStarted;
    {
        // One chain: once the database has answered busy, the other rows are not waited for.
        const CDbChain oChain(oDb.busyWait(), nBoundMs);
        // A login the busy database refused is made again once it answers.
        if (!oDb.isConnected() && oDb.failure() == EDbFailure::Busy)
            CSettingsDbSource::connect(oDb);
        for (int nLogger : lstLoggers) {
            const ELogger eLogger = ELogger(nLogger);
            SLoggerSetting oSetting;
            const ERowRead eRead = readLoggerRow(eLogger, &oSetting);
            if (eRead == ERowRead::Failed)
                lstFailed << nLogger;
            if (eRead != ERowRead::Read)
                continue;
            if (eLogger == ELogger::Grh) {
                const int nToken = g_oGetToken.getTokValueInt("RUNT_PARAM_GRH_LOG_SOURCE_PORT");
                oSetting.strPort = QString::number(nToken != 0 ? nToken : 31102);
            }
            sendLoggerSentence(eLogger, oSetting, m_oServices.nLoggerPort);
            lstStarted << nLogger;
        }
    }
    const bool bWasWaiting = !m_lstLoggersWaiting.isEmpty();
    const QString strWhy = QString::fromLocal8Bit(oDb.failureText().c_str());
    const bool bBusy = !lstFailed.isEmpty() && oDb.failure() == EDbFailure::Busy;
    QString strTold;
    if (bWasWaiting && lstFailed.isEmpty())
        strTold = answeredAgainText(lstStarted);
    else if (!bWasWaiting && bBusy)
        strTold = tr("Loggers %1 not started yet: %2; they are started when it answers")
                      .arg(loggerNames(lstFailed), strWhy);
    else if (!bBusy && !lstFailed.isEmpty())
        strTold = tr("Loggers %1 not started: %2").arg(loggerNames(lstFailed), strWhy);
    if (!strTold.isEmpty()) {
        LOG4CPLUS_WARN(mainLogger(), strTold.toStdString());
        statusBar()->showMessage(strTold);
    }
    m_lstLoggersWaiting = bBusy ? lstFailed : QList<int>();
    if (bBusy)
        QTimer::singleShot(m_oServices.nLoggerRetryMs, this, [this] {
            if (!m_lstLoggersWaiting.isEmpty())
                startDatabaseLoggers(m_lstLoggersWaiting,
                                     std::min(kLoggerRetryBoundMs, dbGuiAccessor().busyTimeout()));
        });
}
