#pragma once

#include <QByteArray>
#include <QString>

// The control sentences of the external loggers, which a local service on UDP receives one a
// datagram. The window sends them at start and the external-sensors dialog when the operator
// changes a logger, both through this one builder. The fields go into the sentence as they
// are, so a field that would shift or split it (a comma, a line break, a sentence or checksum
// mark) is refused, and the logger is told to stop instead of being started with fields it
// would misread. The dialog refuses the same fields at entry.
enum class ELogger { Ath, Ppp, Grh, Vtb, Spo, Rtcm, RtcmSecond };

struct SLoggerSetting {
    bool bLog = false;
    QString strFolder;
    QString strPattern;
    QString strInterval;
    QString strPort; // GRH, VTB, SPO and the two RTCM loggers only
};

enum class ELoggerField { Folder, Pattern, Interval, Port };
enum class ELoggerRefusal {
    None,
    Mark,      // a field separator, a sentence or checksum mark or a control character
    TooLong,   // longer than the field's record (kMaxLoggerFieldLength or kMaxLoggerInterval)
    NotNumber, // an interval that is not a whole number
    NotPort    // a port that is not a number from 1 to 65535
};

// Why the text cannot stand as that field of a logger sentence; None when it can.
ELoggerRefusal loggerFieldRefusal(ELoggerField eField, const QString &strText);

// The start sentence of a logger with its fields, or its stop sentence when it is not to log
// or a field is refused; pstrError then names the refused field.
QByteArray loggerSentence(ELogger eLogger, const SLoggerSetting &oSetting,
                          QString *pstrError = nullptr);
QByteArray loggerStopSentence(ELogger eLogger);
// The name the log and the errors give the logger.
QString loggerName(ELogger eLogger);

// Bytes in the local 8-bit encoding that the logger records hold for a folder or pattern,
// and digits for an interval.
constexpr int kMaxLoggerFieldLength = 299;
constexpr int kMaxLoggerInterval = 9;
