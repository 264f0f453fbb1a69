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

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QUdpSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

const char *const kLoggerUser = "QS user";

// The settings-database row of a logger; false when there is none to read.
bool readLoggerRow(ELogger eLogger, SLoggerSetting *poSetting)
{
    CDBoperations &oDb = dbGuiAccessor();
    if (!oDb.isConnected())
        return false;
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
        break;
    }
    if (nResult != 0)
        return false;
    // The stored texts are zero-terminated within their fields; a missing terminator ends
    // them at the field's end.
    auto text = [](const char *pszField, size_t nSize) {
        return QString::fromLocal8Bit(pszField, int(qstrnlen(pszField, uint(nSize))));
    };
    poSetting->bLog = oParam.nLoggingSelected != 0;
    poSetting->strFolder = text(oParam.szDirValue, sizeof(oParam.szDirValue));
    poSetting->strPattern = text(oParam.szFileValue, sizeof(oParam.szFileValue));
    poSetting->strInterval = text(oParam.szLineIntervalValue, sizeof(oParam.szLineIntervalValue));
    return true;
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
    auto send = [this](ELogger eLogger, const SLoggerSetting &oSetting) {
        QString strError;
        const QByteArray baSentence = loggerSentence(eLogger, oSetting, &strError);
        if (!strError.isEmpty())
            LOG4CPLUS_ERROR(mainLogger(), strError.toStdString());
        if (eLogger == ELogger::Grh)
            LOG4CPLUS_INFO(mainLogger(), "GRH: " << baSentence.constData());
        QUdpSocket oSocket;
        oSocket.writeDatagram(baSentence, QHostAddress(QHostAddress::LocalHost),
                              m_oServices.nLoggerPort);
    };
    for (ELogger eLogger : {ELogger::Ath, ELogger::Ppp, ELogger::Grh}) {
        SLoggerSetting oSetting;
        if (!readLoggerRow(eLogger, &oSetting))
            continue;
        if (eLogger == ELogger::Grh) {
            const int nToken = g_oGetToken.getTokValueInt("RUNT_PARAM_GRH_LOG_SOURCE_PORT");
            oSetting.strPort = QString::number(nToken != 0 ? nToken : 31102);
        }
        send(eLogger, oSetting);
    }
    for (ELogger eLogger : {ELogger::Vtb, ELogger::Spo})
        send(eLogger, readIniLogger(m_strGuiIniPath, eLogger));
}
