#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QPlainTextEdit;

// The station's Qt message handler: every debug, warning, critical and fatal message goes
// to the "Dsx5Main" log, and every message (info too) to the main window's debug pane once it
// exists, or to standard error before the window exists. Fatal messages still end the
// process after they are written.
void qDebugMsgHandler(QtMsgType eType, const QMessageLogContext &oContext, const QString &strMsg);

// The handler once the log is let go (at close, and where the log was never set up): every
// message to standard error as the toolkit's own handler writes it, its category first, but
// made printable by stderrText, so that no text a peer put in a message ends a line there,
// forges the next one or sends the terminal a control sequence.
void stderrMsgHandler(QtMsgType eType, const QMessageLogContext &oContext, const QString &strMsg);

// A message as standard error shows it: the reason the toolkit gives for ending spans lines of
// its own, which stay lines, the first marked "Fatal: " by whichever handler writes it; every
// other message is one line whatever it quotes.
QByteArray stderrText(QtMsgType eType, const QString &strMsg);

// Lines the debug pane keeps (the oldest go first), and the characters of one message it
// shows: a station that runs for weeks, or a peer that makes it log without end, must not
// grow it without bound.
constexpr int kDebugPaneMaxLines = 5000;
constexpr int kDebugPaneMaxLineChars = 2000;

// The pane the handler writes into, bounded as above; null to stop. Safe against messages from
// other threads: once this returns with null, no message reaches the old pane.
void setDebugPaneTarget(QPlainTextEdit *poPane);
