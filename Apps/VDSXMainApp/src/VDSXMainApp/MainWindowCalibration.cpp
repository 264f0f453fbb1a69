// The calibration link: the station tells the calibration tool which raw files and which
// corridor to use, and forwards the installation parameters the tool sends back.
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "VDSXMainApp/CalibrationLink.h"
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
#include <QTimer>
#include <QWebSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {} // namespace

bool CMainWindow::isCalibrationOn() const
{
    const QAction *poAction = m_mapActions.value(QStringLiteral("Calibration"));
    return poAction && poAction->isChecked();
}

void CMainWindow::onCalibrate()
{
    auto *poAction = qobject_cast<QAction *>(sender());
    const bool bOn = poAction ? poAction->isChecked() : isCalibrationOn();
    calibTriggeredSlot(bOn);
    // The viewer leaves its calibration picking and answers with stopCalib.
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        poViewer->toggleCalibMode(bOn);
}

QString CMainWindow::calibrationRawPath()
{
    const QString strSurvey
        = QLatin1Char('/') + (m_poSurveyManager ? m_poSurveyManager->getSurveyName() : QString());
    qDebug() << "startCalibSlot survey name: " << strSurvey;
    CSurveyData oSurveyData;
    QString strRawPath = QString::fromStdString(oSurveyData.getRawDataRoot()) + strSurvey;
    qDebug() << "startCalibSlot raw path: " << strRawPath;
    if (QFileInfo::exists(strRawPath))
        return strRawPath;
    if (!m_strCalibRawFolder.isEmpty() && QFileInfo::exists(m_strCalibRawFolder))
        return m_strCalibRawFolder;
    // Only the operator's choice is remembered: the stored or default folder is where the
    // question starts, and a folder never chosen would otherwise stand in for one.
    const QString strLast
        = platform::getGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"),
                                   platform::getDataRootDir())
              .toString();
    QDir oStart(strLast);
    const QString strStart = oStart.exists() && oStart.cdUp() ? oStart.path() : strLast;
    strRawPath = m_oServices.askFolder(this, tr("Select Rawdata Directory"), strStart);
    if (strRawPath.isEmpty())
        return QString();
    platform::setGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"), strRawPath);
    m_strCalibRawFolder = strRawPath;
    return strRawPath;
}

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
        m_strCalibRawFolder.clear();
        return;
    }
    m_poCalibSocket->sendTextMessage(calib::showMessage());
    const QString strLines = calib::addLineMessage(lstFound);
    const QString strCorridor = calib::corridorMessage(oStart, oEnd);
    QTimer::singleShot(m_oServices.nCalibrationLinesDelayMs, this, [this, strLines, strCorridor] {
        if (!m_poCalibSocket)
            return;
        m_poCalibSocket->sendTextMessage(strLines);
        m_poCalibSocket->sendTextMessage(strCorridor);
    });
    m_oServices.activateWindow(QStringLiteral("Calibration"));
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::startCalibSlot done");
}

void CMainWindow::stopCalibSlot()
{
    if (m_poCalibSocket)
        m_poCalibSocket->sendTextMessage(calib::terminateMessage());
}

void CMainWindow::processWebSocketMessage(QString strText)
{
    qDebug() << "CMainWindow::processWebSocketMessage: " << strText;
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::processWebSocketMessage : INFO - received message: "
                                     << strText.toStdString());
    QString strPayload;
    switch (calib::classify(strText, &strPayload)) {
    case calib::EIncoming::Parameters:
        qDebug() << "new installation parameters: " << strPayload;
        // The text becomes a field of a processing-unit sentence.
        if (!calib::isForwardablePayload(strPayload)) {
            LOG4CPLUS_WARN(mainLogger(), "CMainWindow::processWebSocketMessage : WARN - "
                                         "calibration parameters refused: not one plain field "
                                         "of at most "
                                             << calib::kMaxPayload << " characters");
            return;
        }
        if (!m_poRuntime) {
            LOG4CPLUS_INFO(mainLogger(), "CMainWindow::processWebSocketMessage : INFO - no "
                                         "runtime, calibration parameters not forwarded");
            return;
        }
        sendRequest(482, strPayload);
        return;
    case calib::EIncoming::Closed:
        // Only a calibration under way is ended; triggering the unchecked action would start
        // the tool again.
        if (!isCalibrationOn()) {
            LOG4CPLUS_INFO(mainLogger(), "CMainWindow::processWebSocketMessage : INFO - "
                                         "calibration closed while not calibrating");
            return;
        }
        if (QAction *poAction = m_mapActions.value(QStringLiteral("Calibration")))
            poAction->activate(QAction::Trigger);
        if (m_poLinesDock)
            m_poLinesDock->hide();
        return;
    case calib::EIncoming::Other:
        return;
    }
}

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
            if (isCalibrationOn() && !m_bClosing)
                connectToCalibration();
        });
}

void CMainWindow::webSocketDisconnected()
{
    qDebug("webSocketDisconnected");
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::webSocketDisconnected : INFO .");
    auto *poSocket = qobject_cast<QWebSocket *>(sender());
    if (!poSocket)
        return;
    poSocket->deleteLater();
    if (poSocket == m_poIncomingSocket)
        m_poIncomingSocket = nullptr;
    if (poSocket == m_poCalibSocket) {
        qDebug("calibration socket disconnected");
        LOG4CPLUS_INFO(mainLogger(), "CMainWindow::webSocketDisconnected : INFO - deleting "
                                     "previous calibration websocket .");
        m_poCalibSocket = nullptr;
    }
}

void CMainWindow::webSocketConnection(QWebSocket *poSocket)
{
    qDebug("CMainWindow::webSocketConnection");
    if (!poSocket)
        return;
    connect(poSocket, &QWebSocket::textMessageReceived, this,
            &CMainWindow::processWebSocketMessage);
    connect(poSocket, &QWebSocket::disconnected, this, &CMainWindow::webSocketDisconnected);
    m_poIncomingSocket = poSocket;
}
