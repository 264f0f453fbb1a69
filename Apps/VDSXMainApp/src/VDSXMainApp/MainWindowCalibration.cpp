// The calibration link: the station tells the calibration tool which raw files and which
// corridor to use, and forwards the installation parameters the tool sends back.
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "VDSXMainApp/CalibrationLink.h"
#include "VDSXRuntime/SendBacklog.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "OrvidViewer/OrvidViewer.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include "QtAppFramework/AppDockWidget.h"
#include "VTUtils/SurveyData.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWebSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

// The source of every line the calibration tool makes the window log.
const QString kToolSource = QStringLiteral("the calibration tool");
// How long a failure of the link stays on the status line.
constexpr int kFailureMessageMs = 10000;

} // namespace

// Reads the state from the check mark of the Calibration action, so no second flag has to be kept
// in step with it. The map gives a null pointer when no such action is registered, and that counts
// as off.
bool CMainWindow::isCalibrationOn() const
{
    const QAction *poAction = m_mapActions.value(QStringLiteral("Calibration"));
    return poAction && poAction->isChecked();
}

// Normally runs as the slot of the action, whose new check state is then read through sender().
// Called directly, sender() is no action and the registered one is asked instead. The window's own
// side is switched before the viewer's.
void CMainWindow::onCalibrate()
{
    auto *poAction = qobject_cast<QAction *>(sender());
    const bool bOn = poAction ? poAction->isChecked() : isCalibrationOn();
    calibTriggeredSlot(bOn);
    // The viewer leaves its calibration picking and answers with stopCalib.
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        poViewer->toggleCalibMode(bOn);
}

// Tries three sources in order: the current survey's folder under the raw data root, the folder
// the operator chose earlier in this run, and last a question to the operator. An empty result
// means the question was cancelled, and startCalibSlot then gives up silently.
QString CMainWindow::calibrationRawPath()
{
    // The slash is part of the name so that it can be appended to the root: root D:/raw and survey
    // S12 give D:/raw/S12. Without a survey manager the path is the root itself with a trailing
    // slash.
    const QString strSurvey
        = QLatin1Char('/') + (m_poSurveyManager ? m_poSurveyManager->getSurveyName() : QString());
    qDebug() << "startCalibSlot survey name: " << strSurvey;
    CSurveyData oSurveyData;
    QString strRawPath = QString::fromStdString(oSurveyData.getRawDataRoot()) + strSurvey;
    qDebug() << "startCalibSlot raw path: " << strRawPath;
    if (QFileInfo::exists(strRawPath))
        return strRawPath;
    // Existence is tested again on every use, because a folder chosen earlier may have been
    // removed or unmounted since.
    if (!m_strCalibRawFolder.isEmpty() && QFileInfo::exists(m_strCalibRawFolder))
        return m_strCalibRawFolder;
    // Only the operator's choice is remembered: the stored or default folder is where the
    // question starts, and a folder never chosen would otherwise stand in for one.
    const QString strLast
        = platform::getGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"),
                                   platform::getDataRootDir())
              .toString();
    QDir oStart(strLast);
    // The question opens one level above the last folder, so that its neighbours are listed:
    // D:/raw/S12 opens D:/raw. cdUp() changes oStart and runs only if the folder exists; when
    // either test fails the stored path is used unchanged.
    const QString strStart = oStart.exists() && oStart.cdUp() ? oStart.path() : strLast;
    strRawPath = m_oServices.askFolder(this, tr("Select Rawdata Directory"), strStart);
    if (strRawPath.isEmpty())
        return QString();
    // The choice goes to two places with different roles: the ini value merely sets where a later
    // question starts, while the member is taken as the answer without asking.
    platform::setGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"), strRawPath);
    m_strCalibRawFolder = strRawPath;
    return strRawPath;
}

// Needs an open link, since everything it finds out ends as a message on m_poCalibSocket. The tool
// is told to show itself at once; the lines and the corridor follow after a delay.
void CMainWindow::startCalibSlot(QStringList lstLines, QPoint &oStart, QPoint &oEnd)
{
    if (!m_poCalibSocket) {
        qDebug("missing calibration socket");
        return;
    }
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::startCalibSlot starting");
    qDebug("Start calib requested");
    const QString strRawPath = calibrationRawPath();
    if (strRawPath.isEmpty())
        return;
    QStringList lstSkipped;
    const QStringList lstFound = calib::findRawFiles(strRawPath, lstLines, &lstSkipped);
    for (const QString &strSkipped : lstSkipped)
        LOG4CPLUS_WARN(mainLogger(), "CMainWindow::startCalibSlot : WARN - raw file "
                                         << strSkipped.toStdString()
                                         << " not usable: its path holds ';'");
    if (lstFound.isEmpty()) {
        QMessageBox oBox(
            QMessageBox::Information, tr("Rawfiles not found"),
            QStringLiteral("No rawfiles found in %1. Cannot calibrate").arg(strRawPath),
            QMessageBox::Ok, this);
        m_oServices.runDialog(oBox);
        // Forgetting the chosen folder makes the next attempt ask again instead of searching the
        // same fruitless place. It has no effect while the survey's own raw folder exists, as that
        // one is tried first.
        m_strCalibRawFolder.clear();
        return;
    }
    m_poCalibSocket->sendTextMessage(calib::showMessage());
    // Both texts are built now and copied into the timer's lambda: oStart and oEnd are references
    // to the caller's points, which may be gone when the timer fires.
    const QString strLines = calib::addLineMessage(lstFound);
    const QString strCorridor = calib::corridorMessage(oStart, oEnd);
    QTimer::singleShot(m_oServices.nCalibrationLinesDelayMs, this, [this, strLines, strCorridor] {
        // The link can drop during the delay, so the pointer is tested again. It is read at this
        // moment, which means a socket that replaced the first one receives the messages.
        if (!m_poCalibSocket)
            return;
        m_poCalibSocket->sendTextMessage(strLines);
        m_poCalibSocket->sendTextMessage(strCorridor);
    });
    m_oServices.activateWindow(QStringLiteral("Calibration"));
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::startCalibSlot done");
}

// Just asks the tool to end. The socket and the check mark of the action stay as they are; they
// change when the tool reports Closed or the link disconnects.
void CMainWindow::stopCalibSlot()
{
    if (m_poCalibSocket)
        m_poCalibSocket->sendTextMessage(calib::terminateMessage());
}

// Serves both the socket the window opened and one accepted from outside, as both connect their
// text signal here. classify() names the kind and fills strPayload; the text is logged before
// anything is refused, so refused messages leave a trace too.
void CMainWindow::processWebSocketMessage(QString strText)
{
    QString strPayload;
    const calib::EIncoming eKind = calib::classify(strText, &strPayload);
    // However long or many the texts, each kind is a line a minute, cut and made printable.
    m_oCalibrationLog.write(CNetworkLog::Info, kToolSource, calib::kindName(eKind),
                            QStringLiteral("CMainWindow::processWebSocketMessage : INFO - "
                                           "received message: ")
                                + strText);
    switch (eKind) {
    case calib::EIncoming::Parameters:
        // The text becomes a field of a processing-unit sentence.
        if (!calib::isForwardablePayload(strPayload)) {
            m_oCalibrationLog.write(
                CNetworkLog::Warn, kToolSource, QStringLiteral("refused parameters"),
                QStringLiteral("CMainWindow::processWebSocketMessage : WARN - calibration "
                               "parameters refused: not one plain field of at most %1 "
                               "characters")
                    .arg(calib::kMaxPayload));
            return;
        }
        if (!m_poRuntime) {
            m_oCalibrationLog.write(CNetworkLog::Info, kToolSource,
                                    QStringLiteral("parameters without runtime"),
                                    QStringLiteral("CMainWindow::processWebSocketMessage : INFO - "
                                                   "no runtime, calibration parameters not "
                                                   "forwarded"));
            return;
        }
        // Reached only with a payload that passed the field test and with a runtime present, so
        // the two checks above must stay ahead of it.
        sendRequest(482, strPayload);
        return;
    case calib::EIncoming::Closed:
        // Only a calibration under way is ended; triggering the unchecked action would start
        // the tool again.
        if (!isCalibrationOn()) {
            m_oCalibrationLog.write(CNetworkLog::Info, kToolSource,
                                    QStringLiteral("closed while not calibrating"),
                                    QStringLiteral("CMainWindow::processWebSocketMessage : INFO - "
                                                   "calibration closed while not calibrating"));
            return;
        }
        // Triggering acts like a click: it flips the check mark and emits the action's signals, so
        // the mode ends the same way as when the operator ends it.
        if (QAction *poAction = m_mapActions.value(QStringLiteral("Calibration")))
            poAction->activate(QAction::Trigger);
        if (m_poLinesDock)
            m_poLinesDock->hide();
        return;
    case calib::EIncoming::Other:
        return;
    }
}

// Handles just the refused connection, the sign that nothing listens on the port yet, by trying
// again after a pause. A tool that accepts but stays silent raises no such error and is left to
// watchCalibrationHandshake.
void CMainWindow::webSocketError(QAbstractSocket::SocketError eError)
{
    qDebug() << "webSocketError: " << eError;
    if (eError != QAbstractSocket::ConnectionRefusedError)
        return;
    auto *poSocket = qobject_cast<QWebSocket *>(sender());
    if (!poSocket)
        poSocket = m_poCalibSocket.data();
    // A socket already replaced by a newer attempt leaves the retrying to that one.
    if (m_poCalibSocket && poSocket != m_poCalibSocket)
        return;
    // Only while calibrating: retries left behind by a calibration that ended would start the
    // link again on their own.
    if (poSocket && poSocket->requestUrl().port() == m_oServices.nCalibrationPort && !m_bClosing
        && isCalibrationOn())
        QTimer::singleShot(m_oServices.nCalibrationRetryMs, this, [this] {
            // Asked a second time because calibration may have been switched off, or the window
            // may have begun to close, while the retry was waiting.
            if (isCalibrationOn() && !m_bClosing)
                connectToCalibration();
        });
}

// Shared by the outgoing and the accepted socket; sender() tells which one ended. It does the
// releasing for both and starts no new connection.
void CMainWindow::webSocketDisconnected()
{
    qDebug("webSocketDisconnected");
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::webSocketDisconnected : INFO .");
    auto *poSocket = qobject_cast<QWebSocket *>(sender());
    if (!poSocket)
        return;
    // Deferred, because the socket is still in the middle of emitting the signal that led here;
    // deleting it at once would destroy an object in use.
    poSocket->deleteLater();
    if (poSocket == m_poIncomingSocket)
        m_poIncomingSocket = nullptr;
    if (poSocket == m_poCalibSocket) {
        qDebug("calibration socket disconnected");
        // Read while the socket still exists, to tell a link ended by an oversized message from an
        // ordinary disconnect, which gets no warning on the status line.
        if (calib::closedForSize(*poSocket))
            tellCalibrationFailure(QStringLiteral("message over the bound"),
                                   tr("Calibration link closed: the calibration tool sent a "
                                      "message longer than %1 bytes")
                                       .arg(calib::kMaxIncomingBytes));
        LOG4CPLUS_INFO(mainLogger(), "CMainWindow::webSocketDisconnected : INFO - deleting "
                                     "previous calibration websocket .");
        // From here on startCalibSlot and stopCalibSlot see that there is no link and send
        // nothing.
        m_poCalibSocket = nullptr;
    }
}

void CMainWindow::webSocketConnection(QWebSocket *poSocket)
{
    qDebug("CMainWindow::webSocketConnection");
    if (!poSocket)
        return;
    // The size bound and the backlog watch are in place before the message handler is connected,
    // so no text from this socket is handled without them.
    calib::boundIncoming(*poSocket);
    watchCalibrationBacklog(poSocket);
    connect(poSocket, &QWebSocket::textMessageReceived, this,
            &CMainWindow::processWebSocketMessage);
    connect(poSocket, &QWebSocket::disconnected, this, &CMainWindow::webSocketDisconnected);
    // Holds the newest accepted socket. An earlier one keeps its connections and is still deleted
    // by webSocketDisconnected when it ends.
    m_poIncomingSocket = poSocket;
}

// Covers a connection that neither succeeds nor fails. The lambda may hold the bare socket pointer
// because the timer is a child of that socket and cannot fire after it is destroyed.
void CMainWindow::watchCalibrationHandshake(QWebSocket *poSocket)
{
    // The timer goes with the socket: a socket replaced or refused before it fires takes it.
    auto *poTimer = new QTimer(poSocket);
    poTimer->setSingleShot(true);
    connect(poSocket, &QWebSocket::connected, poTimer, &QTimer::stop);
    connect(poTimer, &QTimer::timeout, this, [this, poSocket] {
        if (poSocket != m_poCalibSocket || poSocket->state() != QAbstractSocket::ConnectingState)
            return;
        tellCalibrationFailure(QStringLiteral("handshake not answered"),
                               tr("Calibration link not opened: the calibration tool did not "
                                  "answer the connection within %1 ms")
                                   .arg(m_oServices.nCalibrationHandshakeMs));
        // The order matters: with the member cleared and the window disconnected first, the
        // signals abort() raises reach neither webSocketError nor webSocketDisconnected. The
        // socket therefore has to be deleted here.
        m_poCalibSocket = nullptr;
        poSocket->disconnect(this);
        poSocket->abort();
        poSocket->deleteLater();
        // A tool still starting may answer a later connection.
        QTimer::singleShot(m_oServices.nCalibrationRetryMs, this, [this] {
            // Besides calibration still being on, there must be no socket by now; otherwise this
            // late retry would throw away a link opened in the meantime.
            if (isCalibrationOn() && !m_bClosing && !m_poCalibSocket)
                connectToCalibration();
        });
    });
    poTimer->start(m_oServices.nCalibrationHandshakeMs);
}

void CMainWindow::watchCalibrationBacklog(QWebSocket *poSocket)
{
    // The amount watched is bytesToWrite(), the data accepted for sending that the socket has not
    // yet written out. It grows when the tool stops reading, and beyond the bound the link is
    // aborted.
    new CSendBacklog(
        poSocket, [poSocket] { return poSocket->bytesToWrite(); }, calib::kMaxUnsentBytes,
        m_oCalibrationLog, kToolSource,
        QStringLiteral("Calibration link : WARN - the calibration tool"),
        [this, poSocket](qint64 nWaiting) {
            statusBar()->showMessage(tr("Calibration link closed: the calibration tool did not "
                                        "read what the station sent; %1 bytes waited for it")
                                         .arg(nWaiting),
                                     kFailureMessageMs);
            // Its disconnect lets the socket go (webSocketDisconnected).
            poSocket->abort();
        });
}

// strKind is the key under which the log limits repeats, so callers pass a fixed phrase there and
// put varying numbers in strText. The status line is not limited and shows the text each time.
void CMainWindow::tellCalibrationFailure(const QString &strKind, const QString &strText)
{
    m_oCalibrationLog.write(CNetworkLog::Warn, kToolSource, strKind,
                            QStringLiteral("Calibration link : WARN - ") + strText);
    statusBar()->showMessage(strText, kFailureMessageMs);
}
