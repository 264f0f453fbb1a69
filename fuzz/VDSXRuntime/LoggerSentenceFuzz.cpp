// Logger settings as gui.ini or the settings database may hold them, into the loggers'
// control sentences: whatever the fields, one sentence comes out, ended once by "\n\r", with
// the field count of its kind, or the logger's stop sentence. The first byte picks the logger
// and whether it logs; the rest are the folder, pattern, interval and port, split at NULs.
#include "VDSXRuntime/LoggerSentences.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const ELogger eLogger = static_cast<ELogger>((pData[0] & 0x7f) % 7);
    const QList<QByteArray> lstFields
        = QByteArray(reinterpret_cast<const char *>(pData) + 1, int(nSize - 1)).split('\0');
    SLoggerSetting oSetting;
    oSetting.bLog = (pData[0] & 0x80) == 0;
    oSetting.strFolder = QString::fromLocal8Bit(lstFields.value(0));
    oSetting.strPattern = QString::fromLocal8Bit(lstFields.value(1));
    oSetting.strInterval = QString::fromLocal8Bit(lstFields.value(2));
    oSetting.strPort = QString::fromLocal8Bit(lstFields.value(3));
    QString strError;
    const QByteArray baSentence = loggerSentence(eLogger, oSetting, &strError);
    const QByteArray baStop = loggerStopSentence(eLogger);
    if (baSentence == baStop)
        return 0;
    if (!oSetting.bLog || !strError.isEmpty())
        std::abort();
    const int nFields = (eLogger == ELogger::Ath || eLogger == ELogger::Ppp) ? 5 : 6;
    if (!baSentence.startsWith("$VTDSX,") || !baSentence.endsWith("\n\r")
        || baSentence.count("\n") != 1 || baSentence.count("\r") != 1 || baSentence.count('$') != 1
        || baSentence.contains('*') || baSentence.count(',') != nFields - 1)
        std::abort();
    return 0;
}
