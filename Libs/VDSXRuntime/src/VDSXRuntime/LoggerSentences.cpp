/*
 * Builds the start and stop sentences of the loggers and judges the fields that go into them.
 * codes() gives each logger its two sentence numbers and tells whether its sentence ends with a
 * port. loggerSentence() has the fields checked in order through loggerFieldRefusal() and falls
 * back to the stop sentence at the first one refused, so a caller gets a sentence to send in
 * either case. No state is kept between calls.
 */
#include "VDSXRuntime/LoggerSentences.h"

namespace {

struct SLoggerCodes {
    int nStart;
    int nStop;
    const char *pszName;
    bool bPort;
};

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
    case ELogger::Rtcm:
        return {160, 161, "RTCM", true};
    case ELogger::RtcmSecond:
        return {176, 177, "RTCM second", true};
    }
    return {0, 0, "", false};
}

bool hasMark(const QString &strField)
{
    // Besides the separators this catches the control ranges 0x00 to 0x1f, 0x7f and 0x80 to 0x9f,
    // which include line breaks.
    for (const QChar c : strField)
        if (c == QLatin1Char(',') || c == QLatin1Char('*') || c == QLatin1Char('$')
            || c.unicode() < 0x20 || c.unicode() == 0x7f
            || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return true;
    return false;
}

bool isDigits(const QString &strField)
{
    // Without this an empty text would pass the loop and count as a number.
    if (strField.isEmpty())
        return false;
    for (const QChar c : strField)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString refusedField(const SLoggerSetting &oSetting, bool bPort)
{
    if (loggerFieldRefusal(ELoggerField::Folder, oSetting.strFolder) != ELoggerRefusal::None)
        return QStringLiteral("folder");
    if (loggerFieldRefusal(ELoggerField::Pattern, oSetting.strPattern) != ELoggerRefusal::None)
        return QStringLiteral("file pattern");
    if (loggerFieldRefusal(ELoggerField::Interval, oSetting.strInterval) != ELoggerRefusal::None)
        return QStringLiteral("interval");
    // The port is judged only where the sentence carries one, so a bad port left in the setting of
    // another logger does not stop it.
    if (bPort && loggerFieldRefusal(ELoggerField::Port, oSetting.strPort) != ELoggerRefusal::None)
        return QStringLiteral("port");
    return QString();
}

} // namespace

ELoggerRefusal loggerFieldRefusal(ELoggerField eField, const QString &strText)
{
    switch (eField) {
    case ELoggerField::Folder:
    case ELoggerField::Pattern:
        if (hasMark(strText))
            return ELoggerRefusal::Mark;
        // Counted in bytes after encoding, as the sentence is sent, because one character can take
        // several bytes.
        return strText.toLocal8Bit().size() > kMaxLoggerFieldLength ? ELoggerRefusal::TooLong
                                                                    : ELoggerRefusal::None;
    case ELoggerField::Interval:
        // "1,5" is answered with Mark, "1.5" and an empty text with NotNumber.
        if (!isDigits(strText))
            return hasMark(strText) ? ELoggerRefusal::Mark : ELoggerRefusal::NotNumber;
        return strText.size() > kMaxLoggerInterval ? ELoggerRefusal::TooLong : ELoggerRefusal::None;
    case ELoggerField::Port:
        // The length is tested before toInt(), so the value stays small: 65536 has five digits and
        // fails on the range, 100000 fails on the length.
        return isDigits(strText) && strText.size() <= 5 && strText.toInt() >= 1
                       && strText.toInt() <= 65535
                   ? ELoggerRefusal::None
                   : ELoggerRefusal::NotPort;
    }
    return ELoggerRefusal::None;
}

QString loggerName(ELogger eLogger) { return QLatin1String(codes(eLogger).pszName); }

QByteArray loggerStopSentence(ELogger eLogger)
{
    return QStringLiteral("$VTDSX,%1\n\r").arg(codes(eLogger).nStop).toLocal8Bit();
}

QByteArray loggerSentence(ELogger eLogger, const SLoggerSetting &oSetting, QString *pstrError)
{
    const SLoggerCodes oCodes = codes(eLogger);
    if (!oSetting.bLog)
        return loggerStopSentence(eLogger);
    const QString strRefused = refusedField(oSetting, oCodes.bPort);
    if (!strRefused.isEmpty()) {
        // The error text is written only on a refusal; a caller that reuses the string has to
        // clear it first.
        if (pstrError)
            *pstrError = QStringLiteral("%1 logger: %2 not usable in its sentence")
                             .arg(loggerName(eLogger), strRefused);
        return loggerStopSentence(eLogger);
    }
    // The three texts go in by one arg() call, so a "%3" within a folder name stays as typed.
    // Folder /d, pattern f, interval 60 and port 5000 for GRH give $VTDSX,170,/d,f,60,5000 and the
    // line end.
    QString strSentence = QStringLiteral("$VTDSX,%1,%2,%3,%4")
                              .arg(oCodes.nStart)
                              .arg(oSetting.strFolder, oSetting.strPattern, oSetting.strInterval);
    if (oCodes.bPort)
        strSentence += QLatin1Char(',') + oSetting.strPort;
    return (strSentence + QStringLiteral("\n\r")).toLocal8Bit();
}
