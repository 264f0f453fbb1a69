#pragma once

#include <QByteArray>
#include <QString>

// The control sentences of the five external loggers, which a local service on UDP receives
// one a datagram. The fields go into the sentence as they are, so a field that would shift
// or split it (a comma, a line break, a sentence mark) is refused, and the logger is told to
// stop instead of being started with fields it would misread.
enum class ELogger { Ath, Ppp, Grh, Vtb, Spo };

struct SLoggerSetting {
    bool bLog = false;
    QString strFolder;
    QString strPattern;
    QString strInterval;
    QString strPort; // GRH, VTB and SPO only
};

// The start sentence of a logger with its fields, or its stop sentence when it is not to log
// or a field is refused; pstrError then names the refused field.
QByteArray loggerSentence(ELogger eLogger, const SLoggerSetting &oSetting,
                          QString *pstrError = nullptr);
QByteArray loggerStopSentence(ELogger eLogger);
// The name the log and the errors give the logger.
QString loggerName(ELogger eLogger);

constexpr int kMaxLoggerFieldLength = 299;
