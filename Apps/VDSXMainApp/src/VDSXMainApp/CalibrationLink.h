#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QWebSocket;

// The text exchange with the calibration tool over its WebSocket: one comma-separated
// sentence a text frame, "$WSDSXQA,CALIBRATION,<name>[,fields]", no checksum, no terminator.
namespace calib {

QString showMessage();
QString terminateMessage();
// "LINE=" and the raw files joined with ';'.
QString addLineMessage(const QStringList &lstFiles);
QString corridorMessage(const QPoint &oStart, const QPoint &oEnd);

enum class EIncoming { Parameters, Closed, Other };
// What the tool sent; for Parameters the text after the third comma, commas and all.
EIncoming classify(const QString &strText, QString *pstrPayload = nullptr);

// The parameter text goes on into a processing-unit sentence: no line break, no sentence or
// checksum mark, no control character, and not longer than kMaxPayload.
constexpr int kMaxPayload = 1024;
bool isForwardablePayload(const QString &strPayload);

// The longest message, and the longest frame, taken from the tool. Its longest real message
// is a parameter sentence: kMaxPayload characters behind a prefix of 45; sixteen times that
// leaves a tool room to grow. A longer one closes the connection as its length is read,
// before its text is held.
constexpr qint64 kMaxIncomingBytes = 16 * 1024;
// What is read from the tool's connection at a time: the answers to its pings that one read
// makes the socket queue are a few times this at most.
constexpr qint64 kReadBufferBytes = 4 * kMaxIncomingBytes;
void boundIncoming(QWebSocket &oSocket);
// The most that may wait unsent for the tool, the socket's automatic answers to its pings
// included: a tool that stops reading would otherwise make the station grow by a byte for
// each byte it pings with. The station's own messages are a few kB.
constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
// Whether the connection ended with the station's close for a message over that bound.
bool closedForSize(const QWebSocket &oSocket);

// The kind a text of the tool is counted under in the log.
QString kindName(EIncoming eKind);

// The raw files for the line names, in line order: one walk of strRoot and its folders in
// name order (links are not followed) collects the "*.pingx" files, and each line takes the
// first whose full path contains its name. A path holding ';' would split the list the tool
// reads; it is never taken and is reported in plstSkipped.
QStringList findRawFiles(const QString &strRoot, const QStringList &lstLines,
                         QStringList *plstSkipped = nullptr);

constexpr int kMaxWalkDepth = 32;
constexpr int kMaxWalkFiles = 100000;

} // namespace calib
