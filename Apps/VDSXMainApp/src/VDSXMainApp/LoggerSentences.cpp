/*
 * Builds the text that starts or stops one of the external loggers. A start request takes the
 * logger's codes from one table, has its fields checked one after another, and is then joined with
 * commas. Logging switched off or a refused field leads to the stop text instead, so the caller
 * gets a complete sentence either way. Nothing is sent or kept here.
 */
#include "VDSXMainApp/LoggerSentences.h"

namespace {

struct SLoggerCodes {
    int nStart;
    int nStop;
    const char *pszName;
    bool bPort;
};

// The switch has no default; a value outside the enumeration falls through to zero codes and an
// empty name.
SLoggerCodes codes(ELogger eLogger)
{
    switch (eLogger) {
    case ELogger::Ath:
        return {150, 151, "ATH", false};
    case ELogger::Ppp:
        return {155, 156, "PPP", false};
    case ELogger::Grh:
        return {170, 171, "GRH", true};
    case ELogger::Vtb:
        return {178, 179, "VTB", true};
    case ELogger::Spo:
        return {180, 181, "SPO", true};
    }
    return {0, 0, "", false};
}

// A folder or pattern: no field separator, no sentence or checksum mark, no control character.
bool isPlainField(const QString &strField)
{
    // Only the upper length is bounded, so an empty folder or pattern passes.
    if (strField.size() > kMaxLoggerFieldLength)
        return false;
    for (const QChar c : strField)
        if (c == QLatin1Char(',') || c == QLatin1Char('*') || c == QLatin1Char('$')
            || c.unicode() < 0x20 || c.unicode() == 0x7f
            || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return false;
    return true;
}

bool isDigits(const QString &strField, int nMaxLength)
{
    if (strField.isEmpty() || strField.size() > nMaxLength)
        return false;
    // Compares with ASCII digits, so digits of other scripts, signs and spaces are refused.
    for (const QChar c : strField)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isPort(const QString &strField)
{
    if (!isDigits(strField, 5))
        return false;
    // Five digits at most cannot overflow an int; 0 and 65536 fail the range below.
    const int nPort = strField.toInt();
    return nPort >= 1 && nPort <= 65535;
}

// The first unusable field wins; an empty result means that all passed.
QString refusedField(const SLoggerSetting &oSetting, bool bPort)
{
    if (!isPlainField(oSetting.strFolder))
        return QStringLiteral("folder");
    if (!isPlainField(oSetting.strPattern))
        return QStringLiteral("file pattern");
    if (!isDigits(oSetting.strInterval, 9))
        return QStringLiteral("interval");
    if (bPort && !isPort(oSetting.strPort))
        return QStringLiteral("port");
    return QString();
}

} // namespace

QString loggerName(ELogger eLogger) { return QLatin1String(codes(eLogger).pszName); }

QByteArray loggerStopSentence(ELogger eLogger)
{
    return QStringLiteral("$VTDSX,%1\n\r").arg(codes(eLogger).nStop).toLocal8Bit();
}

// pstrError is written only on a refusal, never cleared.
QByteArray loggerSentence(ELogger eLogger, const SLoggerSetting &oSetting, QString *pstrError)
{
    const SLoggerCodes oCodes = codes(eLogger);
    if (!oSetting.bLog)
        return loggerStopSentence(eLogger);
    const QString strRefused = refusedField(oSetting, oCodes.bPort);
    if (!strRefused.isEmpty()) {
        if (pstrError)
            *pstrError = QStringLiteral("%1 logger: %2 not usable in its sentence")
                             .arg(loggerName(eLogger), strRefused);
        return loggerStopSentence(eLogger);
    }
    // The three texts are filled in by one arg call, so a "%3" inside a folder name stays as
    // typed.
    QString strSentence = QStringLiteral("$VTDSX,%1,%2,%3,%4")
                              .arg(oCodes.nStart)
                              .arg(oSetting.strFolder, oSetting.strPattern, oSetting.strInterval);
    // For Grh with logs, a, 60 and port 5000 this gives $VTDSX,170,logs,a,60,5000 before the line
    // end.
    if (oCodes.bPort)
        strSentence += QLatin1Char(',') + oSetting.strPort;
    return (strSentence + QStringLiteral("\n\r")).toLocal8Bit();
}
