#pragma once

#include <QString>
#include <QtGlobal>

class QPlainTextEdit;

// The station's Qt message handler: every debug, warning, critical and fatal message goes
// to the "Dsx5Main" log, and every message (info too) to the main window's debug pane once it
// exists, or to standard error before the window exists. Fatal messages still end the
// process after they are written.
void qDebugMsgHandler(QtMsgType eType, const QMessageLogContext &oContext, const QString &strMsg);

// The pane the handler writes into; null to stop. Safe against messages from other threads:
// once this returns with null, no message reaches the old pane.
void setDebugPaneTarget(QPlainTextEdit *poPane);
