// The main window's close sequence, calibration link, processing-unit boxes and the files and
// tools it exchanges with its neighbours.
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "VDSXMainApp/CalibrationLink.h"

#include "NimbaraConnector/DSXProxy.h"
#include "VDSXMainApp/ExportDlg.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"
#include "VDSXMainApp/MessageHandler.h"
#include "OrvidViewer/OrvidViewer.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VDSXMainApp/SettingsApplication.h"
#include "VDSXMainApp/WaitingBoxes.h"
#include "VDSXMainApp/WebView.h"

#include "Platform/HeldCounts.h"
#include "Platform/ConfigFolder.h"
#include "Platform/HelperProcess.h"
#include "Platform/GuiIni.h"
#include "Platform/HelperPrograms.h"
#include "Platform/RegularFile.h"
#include "Platform/RepeatLog.h"
#include "Platform/SafeSave.h"
#include "Platform/ThreadHandOver.h"
#include "Graphics/GfxDockWidget.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/SettingsManager.h"
#include "VTUtils/GetToken.h"
#include "VTUtils/SurveyData.h"
#include "VTUtils/WatchDogInterface.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSplashScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUdpSocket>
#include <QWebSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
// Takes the main window down in a fixed order, opens the link to the calibration tool, shows the
// processing unit's message boxes, and runs file dialogs and helper programs. A close passes
// through closeEvent into runCloseSequence, steered by three shared flags: skip the question,
// terminating, and already closing. Save failures are shown as they happen through a handler and
// listed once more at close. Switching calibration on copies the survey's projection file, starts
// the tool if needed and then opens m_poCalibSocket, which the close sequence also uses to end the
// tool's calibration. Dialogs mostly go through m_oServices and block their caller until answered.
constexpr int kSaveFailureMessageMs = 10000;
} // namespace

// The skip flag is good for one close. It can still be written after the sequence because the
// window is deleted there with deleteLater(), so the object outlives this call.
void CMainWindow::closeEvent(QCloseEvent *poEvent)
{
    runCloseSequence(!m_bSkipConfirm, poEvent);
    m_bSkipConfirm = false;
}

// close() delivers the close event before it returns, so the flag set here is read by closeEvent
// in the same call.
void CMainWindow::closeWithoutConfirmation()
{
    m_bSkipConfirm = true;
    close();
}

void CMainWindow::requestTermination()
{
    // Set before the boxes are closed: an exit question that is open then returns something other
    // than Yes, and runCloseSequence goes on regardless because it finds this flag.
    m_bTerminating = true;
    // The queue is stopped first, so that closing the visible boxes does not make room for the
    // next one waiting.
    stopBoxQueue();
    closeWaitingBoxes();
    // Queued: a close asked for from inside the box of a close under way would be refused;
    // that close goes on by itself, and this one then finds the window closing.
    QTimer::singleShot(0, this, &CMainWindow::closeWithoutConfirmation);
}

// The one way out that keeps the window is a declined question, which ignores the event before
// anything has been taken apart. Past that point the steps are ordered: cut incoming signals, stop
// timers and views, save, report, accept, then stop the runtime and the helpers.
void CMainWindow::runCloseSequence(bool bAsk, QCloseEvent *poEvent)
{
    // Dialogs later in the sequence let events run, so a second close can arrive meanwhile. It is
    // accepted at once and repeats none of the steps.
    if (m_bClosing) {
        poEvent->accept();
        return;
    }
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        poViewer->askSaveObjects();

    // The operator is asked first: a declined close leaves the relays, the status link and
    // the message handler as they were.
    if (bAsk && !m_bTerminating
        && applicationSetting(CSettingsApplication::ExitConfirm, true).toBool()) {
        auto *poCheck = new QCheckBox(tr("Do not show again"), this);
        QMessageBox oBox(QMessageBox::Question, tr("Exit DSX"),
                         tr("Exiting DSX, any logging will stop. Continue?"),
                         QMessageBox::Yes | QMessageBox::No, nullptr,
                         Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        oBox.setCheckBox(poCheck);
        const int nAnswer = m_oServices.runDialog(oBox);
        // Stored before the answer is looked at, so ticking the box counts with either button.
        // With the setting false, later closes skip the question.
        if (poCheck->isChecked())
            if (CSettingsManager *poManager = CSettingsManager::instance())
                poManager->setValue(CSettingsGroup::Application, CSettingsApplication::ExitConfirm,
                                    false, false);
        // The box outlives the check box in this block, so it is made to let go of it before the
        // delete. The tick has to be read before this point.
        oBox.setCheckBox(nullptr);
        delete poCheck;
        // A termination request that closed the box counts as consent: the answer is then not Yes,
        // yet the close must go on.
        if (nAnswer != QMessageBox::Yes && !m_bTerminating) {
            poEvent->ignore();
            return;
        }
    }
    // Set once the close is decided and not reset here. The calibration retries test it too, so no
    // new link is opened from now on.
    m_bClosing = true;
    stopBoxQueue();
    // A splash screen still up would keep the application from seeing its last window close.
    delete m_poSplash;
    m_poSplash = nullptr;
    if (m_poRuntime) {
        // The window lives on until its deferred deletion, and the runtime may still emit in the
        // meantime; without the disconnects those signals would reach a window being taken apart.
        disconnect(m_poRuntime, &CRuntimeLink::relayToMapView, this, &CMainWindow::onHandleMxMsg);
        disconnect(m_poRuntime, &CRuntimeLink::sigUpdateTiqon, this, &CMainWindow::onUpdateTiqon);
    }
    if (CDSXProxy *poProxy = CDSXProxy::instance()) {
        disconnect(poProxy, &CDSXProxy::edgeConnectorStatus, this,
                   &CMainWindow::edgeConnectorStatusSlot);
        disconnect(poProxy, &CDSXProxy::edgeDeliveryStatus, this, &CMainWindow::showEdgeDelivery);
    }
    // What the log limiters counted and have not told yet, before the toolkit's messages
    // stop going to the log.
    CHeldCounts::tellClosing(CHeldCounts::nowMs());
    qInstallMessageHandler(stderrMsgHandler);

    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::closeEvent starting");
    if (m_poRemoteCheckTimer)
        m_poRemoteCheckTimer->stop();
    if (m_poEdgeRestartTimer)
        m_poEdgeRestartTimer->stop();
    for (CWebView *poView :
         {m_poRuntimeView.data(), m_poInstallView.data(), m_poSoundSpeedView.data(),
          m_poNewSurveyView.data(), m_poNumView.data(), m_poHelmView.data(),
          m_poSvpEditorView.data(), m_poRemoteView.data(), m_poWebCrossView.data()})
        if (poView)
            poView->deleteLater();
    // The member is cleared before the delete, so code that runs during the destructor finds no
    // watch dog rather than a half-destroyed one.
    CWatchDogInterface *poWatchDog = m_poWatchDog;
    m_poWatchDog = nullptr;
    delete poWatchDog;

    // After an incomplete start the window does not hold the full layout and settings, and saving
    // them would overwrite good stored ones with partial ones.
    if (m_bStartCutShort) {
        LOG4CPLUS_INFO(mainLogger(), "The start was cut short: the stored layout and settings "
                                     "are kept as they were");
    } else {
        if (applicationSetting(CSettingsApplication::SaveOnClose, false).toBool())
            saveLayoutOnClose();
        // Saved once, checked: the manager's save syncs the store.
        if (CSettingsManager *poManager = CSettingsManager::instance())
            poManager->save(m_poSettingsStore);
    }
    // Comes after the saves above so that their failures are in the list, and before the event is
    // accepted so that the operator still sees the box.
    reportUnsavedFiles();
    if (m_poCalibSocket)
        m_poCalibSocket->sendTextMessage(QStringLiteral("$WSDSXQA,CALIBRATION,TERMINATE_CALIB"));
    poEvent->accept();

    // Requests go through the link's own queue in its thread; stopMxRT() follows them there.
    if (m_poRuntime && (m_nMode == 0 || m_nMode == 2)) {
        // Called by name and queued, so the request runs in the link's thread and its arguments
        // are copied. The name and argument types are matched at run time: renaming the method
        // would not stop the build, the call would simply fail.
        QMetaObject::invokeMethod(m_poRuntime, "sendRequestToMxexec", Qt::QueuedConnection,
                                  Q_ARG(int, 462), Q_ARG(QString, QString()));
        Q_EMIT stopMxRT();
    } else if (m_nMode == 1) {
        // In this mode the converter is ended and the stop signal sent even without a runtime
        // link; just the closing message depends on it.
        if (m_poRuntime)
            QMetaObject::invokeMethod(m_poRuntime, "sendClosing", Qt::QueuedConnection);
        m_oServices.killHelper(QStringLiteral("Vantrel.Quarn.Converter.exe"));
        Q_EMIT stopMxRT();
    }
    for (const char *pszHelper : {"WatchDog.exe", "DSXWeb.exe", "VT.QV.MXSBP.Api.exe"})
        m_oServices.killHelper(QString::fromLatin1(pszHelper));
    Q_EMIT stopped();
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::closeEvent done");
    // Deferred because this code still runs inside the window's own close event, and closeEvent
    // writes a member afterwards.
    deleteLater();
}

// Three things are stored that refer to one another: the layout, the display settings and the
// names in gui.ini. Each name is passed on after the file it stands for has been written, so the
// order of the steps must be kept.
void CMainWindow::saveLayoutOnClose()
{
    LOG4CPLUS_INFO(mainLogger(), "Saving settings to " << m_strLayoutFile.toStdString());
    // Done ahead of the layout save, since Qt's saved window state tells tool bars apart by their
    // object names.
    if (m_poToolBar)
        m_poToolBar->setObjectName(QStringLiteral("DSXToolBar"));
    // Success is a null string, not merely an empty one, which is why the tests below use
    // isNull(). An empty but non-null text would count as a failure.
    const QString strError = layoutSave(m_strLayoutFile);
    const QString strFileName = QFileInfo(m_strLayoutFile).fileName();
    // Takes the part before the first dot, not the last: north.v2.xml becomes north. An empty
    // layout path gives an empty base, which is kept away from the display settings below.
    const QString strBase = strFileName.section(QLatin1Char('.'), 0, 0);
    // The unit saves its settings under the layout's name only when that layout was written:
    // a name it heard of would otherwise have no layout behind it at the next load.
    if (strError.isNull()) {
        // A datagram to this machine with no reply awaited, for example $SAVE_SETTINGS,north. The
        // close does not wait for the unit and does not learn whether it saved.
        QUdpSocket oSocket;
        oSocket.writeDatagram((QStringLiteral("$SAVE_SETTINGS,") + strBase).toLocal8Bit(),
                              QHostAddress::LocalHost, m_oServices.nSaveSettingsPort);
    } else {
        LOG4CPLUS_WARN(mainLogger(), strError.toStdString());
    }
    // The display settings are saved whether or not the layout could be: they are the
    // operator's own, and a layout that could not be written costs nothing of them.
    if (!strBase.isEmpty())
        CGfxDockWidget::setDisplaySettingsLayout(strBase);
    // When the display settings cannot be written, gui.ini is left entirely alone, including the
    // layout name, even if the layout itself was saved.
    if (!saveDisplaySettings())
        return;
    // gui.ini names the layout only once it is written: a failed save must not make the next
    // start look for a file that is not there.
    QList<QPair<QString, QVariant>> lstValues{
        {QStringLiteral("PingDispFile"), CGfxDockWidget::getDisplaySettingsFileName()}};
    if (strError.isNull())
        lstValues.append({QStringLiteral("LayoutFile"), strFileName});
    writeGuiIniRuntime(lstValues);
}

// Installs one handler for the saves of the whole process. It can be called after the window is
// gone, so it holds a QPointer that turns null instead of a bare pointer.
void CMainWindow::watchSaveFailures()
{
    const QPointer<CMainWindow> poSelf(this);
    CSafeSave::setFailureHandler([poSelf](const QString &strPath, const QString &strReason) {
        // The strings are captured by value because a queued call runs after the saving code has
        // returned. The window pointer is tested inside, that is in the GUI thread where the
        // window is destroyed, so it cannot vanish between test and call.
        const auto fnTell = [poSelf, strPath, strReason] {
            if (poSelf)
                poSelf->tellSaveFailure(strPath, strReason);
        };
        // Saves run in the runtime thread too; the window is told in its own.
        if (QThread::currentThread() == qApp->thread())
            fnTell();
        else
            QMetaObject::invokeMethod(qApp, fnTell, Qt::QueuedConnection);
    });
}

void CMainWindow::tellSaveFailure(const QString &strPath, const QString &strReason)
{
    LOG4CPLUS_WARN(mainLogger(), "Not saved: " << strPath.toStdString() << " ("
                                               << strReason.toStdString() << ")");
    // Both texts go into one arg() call, which fills the places in a single pass: a path that
    // itself contains %2 stays as it is instead of swallowing the reason.
    statusBar()->showMessage(
        tr("Not saved: %1 (%2)").arg(QDir::toNativeSeparators(strPath), strReason),
        kSaveFailureMessageMs);
}

// Lists what is still unsaved at close and waits until the operator has confirmed it. With nothing
// unsaved it is silent; during a termination it logs without a box, as a box would hold up the
// shutdown.
void CMainWindow::reportUnsavedFiles()
{
    // Every file whose last real save failed, in this process: also those that failed before
    // the window listened (gui.ini at the start). A later save that wrote the file clears its
    // failure; one that found nothing to write does not.
    QStringList lstUnsaved;
    for (const QString &strPath : CSafeSave::unsavedFiles())
        lstUnsaved << QDir::toNativeSeparators(strPath);
    if (lstUnsaved.isEmpty())
        return;
    LOG4CPLUS_ERROR(mainLogger(), "Files not saved at close: "
                                      << lstUnsaved.join(QStringLiteral(", ")).toStdString());
    // Unattended (a termination request) the log and the exit status tell it.
    if (m_bTerminating)
        return;
    QMessageBox oBox(
        QMessageBox::Warning, tr("Files not saved"),
        tr("These files could not be saved:\n%1").arg(lstUnsaved.join(QLatin1Char('\n'))),
        QMessageBox::Ok);
    m_oServices.runDialog(oBox);
}

QWebSocket *CMainWindow::calibrationSocket() const { return m_poCalibSocket.data(); }

// Begins every attempt with a fresh socket, also when called as a retry. The old one is deleted
// later, and its late signals do no harm because the handlers compare the sender with
// m_poCalibSocket.
void CMainWindow::connectToCalibration()
{
    qDebug("connectToCalibration");
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::connectToCalibration : INFO.");
    if (m_poCalibSocket) {
        LOG4CPLUS_INFO(mainLogger(),
                       "CMainWindow::connectToCalibration : INFO - deleting previous socket.");
        m_poCalibSocket->deleteLater();
    }
    m_poCalibSocket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
    // Makes the window the owner, so a socket still open when the window is destroyed goes with
    // it.
    m_poCalibSocket->setParent(this);
    // What the tool sends is bounded before it is read: a longer message ends the link.
    calib::boundIncoming(*m_poCalibSocket);
    watchCalibrationBacklog(m_poCalibSocket);
    // QWebSocket::error is both a getter and a signal, and the overload has to be named for the
    // compiler to pick the signal.
    connect(m_poCalibSocket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &CMainWindow::webSocketError);
    connect(m_poCalibSocket, &QWebSocket::connected, this,
            &CMainWindow::calibrationSocketConnection);
    connect(m_poCalibSocket, &QWebSocket::disconnected, this, &CMainWindow::webSocketDisconnected);
    QUrl oUrl;
    oUrl.setScheme(QStringLiteral("ws"));
    oUrl.setHost(QHostAddress(QHostAddress::LocalHost).toString());
    oUrl.setPort(m_oServices.nCalibrationPort);
    // Returns at once; the outcome arrives later as connected, error or disconnected. That is why
    // the handlers are connected before it, and why the handshake watch starts right after it.
    m_poCalibSocket->open(oUrl);
    watchCalibrationHandshake(m_poCalibSocket);
}

// Message reading begins here, once the handshake is through, and not when the socket is created.
// The unique connection keeps a repeated call from delivering each text twice.
void CMainWindow::calibrationSocketConnection()
{
    LOG4CPLUS_INFO(mainLogger(),
                   "CMainWindow : INFO - websocket connected, start receiving messages");
    if (m_poCalibSocket)
        connect(m_poCalibSocket, &QWebSocket::textMessageReceived, this,
                &CMainWindow::processWebSocketMessage, Qt::UniqueConnection);
}

// Builds the one-line answer for the unit, such as ID=7,OK=1,Checked=1. A tick counts only
// together with Ok: the same box dismissed in another way gives ID=7,OK=0,Checked=0.
QString CMainWindow::makeMsgBoxReply(const QString &strId, int nButton, QCheckBox *poBox)
{
    if (nButton != QMessageBox::Ok)
        return QStringLiteral("ID=%1,OK=0,Checked=0").arg(strId);
    if (poBox && poBox->isChecked())
        return QStringLiteral("ID=%1,OK=1,Checked=1").arg(strId);
    return QStringLiteral("ID=%1,OK=1,Checked=0").arg(strId);
}

// May be called from any thread and returns once the box is answered, so a caller on another
// thread stands still for as long as the box is open.
QString CMainWindow::showPuBox(int nIcon, const QString &strId, const QString &strTitle,
                               const QString &strText, bool bDontShowBox)
{
    // A box belongs to the GUI thread; a caller on another thread waits for the answer.
    if (QThread::currentThread() != thread()) {
        QString strReply;
        // Capturing by reference is sound because this thread waits until the lambda has finished.
        // The inner call runs in the window's thread, passes the test above and shows the box.
        platform::callAndWait(
            this, [&] { strReply = showPuBox(nIcon, strId, strTitle, strText, bDontShowBox); });
        return strReply;
    }
    QMessageBox oBox(QMessageBox::Icon(nIcon), strTitle, strText, QMessageBox::NoButton, this,
                     Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    oBox.setWindowModality(Qt::NonModal);
    oBox.addButton(QMessageBox::Ok);
    QCheckBox *poCheck = nullptr;
    if (bDontShowBox) {
        // Created without a parent; setCheckBox() hands it to the message box, which frees it. It
        // can still be read for the reply because oBox lives until the end of the method.
        poCheck = new QCheckBox(tr("Don't show this message again"));
        oBox.setCheckBox(poCheck);
    }
    const int nResult = m_oServices.runDialog(oBox);
    return makeMsgBoxReply(strId, nResult, poCheck);
}

// This and the two methods below differ just in the icon they pass on; the change of thread and
// the reply text come from showPuBox.
QString CMainWindow::showPuErrorBox(QString strId, QString strTitle, QString strText,
                                    bool bDontShowBox)
{
    return showPuBox(QMessageBox::Critical, strId, strTitle, strText, bDontShowBox);
}

QString CMainWindow::showPuInfoBox(QString strId, QString strTitle, QString strText,
                                   bool bDontShowBox)
{
    return showPuBox(QMessageBox::Information, strId, strTitle, strText, bDontShowBox);
}

QString CMainWindow::showPuWarningBox(QString strId, QString strTitle, QString strText,
                                      bool bDontShowBox)
{
    return showPuBox(QMessageBox::Warning, strId, strTitle, strText, bDontShowBox);
}

// Switching on shows the lines dock, copies the projection, starts the tool and connects, in that
// order, so the copy is done before the tool starts. Switching off changes the map mode and hides
// the dock; the tool and the socket are not touched here.
void CMainWindow::calibTriggeredSlot(bool bOn)
{
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::calibTriggeredSlot starting");
    qDebug("Calib mode requested");
    if (CMapView2D *poView = CRaRevAzidManager::instance()->getMapView())
        poView->onActionCalibModeToggled(bOn);
    if (bOn) {
        if (m_poLinesDock)
            m_poLinesDock->show();
        const QString strTarget
            = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("dsx_projv6.txt"));
        const QString strSurvey
            = m_poSurveyManager ? m_poSurveyManager->getCurrentSurvey() : QString();
        const QString strSource = QDir(strSurvey).filePath(QStringLiteral("dsx_projv6.txt"));
        // Replaced whole or not at all: the station's copy is never gone while it is written.
        QByteArray baProjection;
        QString strWhy;
        // With no survey open, strSource is a bare relative name and would be looked up in the
        // working directory. A failed read is logged and leaves the previous copy in place, and
        // calibration goes on with it.
        if (!strSurvey.isEmpty()) {
            if (CRegularFile::read(strSource, CRegularFile::kMaxSettingsBytes, baProjection,
                                   &strWhy))
                CSafeSave::writeFile(strTarget, baProjection);
            else
                LOG4CPLUS_WARN(mainLogger(), strSource.toStdString()
                                                 << " not read: " << strWhy.toStdString());
        }
        // A tool already running is reused, so switching the mode off and on again does not start
        // a second one.
        if (!m_oServices.isHelperRunning(QStringLiteral("Calibrate.exe")))
            m_oServices.startHelper(QStringLiteral("Calibrate.exe"),
                                    {QStringLiteral("-view-mode=REALTIME")}, QString());
        // A tool started a moment ago may not be listening yet. The refusal or the silence that
        // follows leads to another attempt through webSocketError or the handshake watch.
        connectToCalibration();
    } else if (m_poLinesDock) {
        m_poLinesDock->hide();
    }
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::calibTriggeredSlot done");
}

// Asks for the folders and options, then hands the work to a separate program and returns while it
// runs. The result is told by the box in the finished handler.
void CMainWindow::exportPointCloud()
{
    const QString strSurvey = m_poSurveyManager ? m_poSurveyManager->getCurrentSurvey() : QString();
    if (strSurvey.isEmpty())
        return;
    // Needs no null test: without a survey manager strSurvey would be empty and the method would
    // have returned.
    const QString strName = m_poSurveyManager->getSurveyName();
    CExportDlg oDialog;
    CSurveyData oSurveyData;
    oDialog.rawPathEdit()->setText(QString::fromStdString(oSurveyData.getRawDataRoot())
                                   + QLatin1Char('/') + strName);
    if (m_oServices.runDialog(oDialog) != QDialog::Accepted)
        return;
    const QString strOutput = oDialog.outputFolderEdit()->text();
    // The arguments grow with the options: folder D:/out and survey S12 give -o D:/out/S12, then
    // --negative and -p with the survey's projection file if ticked, and last --folder with the
    // raw path as the operator left it.
    QStringList lstArgs{QStringLiteral("-o"), strOutput + QLatin1Char('/') + strName};
    if (oDialog.negativeBox()->isChecked())
        lstArgs << QStringLiteral("--negative");
    if (oDialog.projectionBox()->isChecked())
        lstArgs << QStringLiteral("-p") << strSurvey + QStringLiteral("/dsx_projv6.txt");
    lstArgs << QStringLiteral("--folder") << oDialog.rawPathEdit()->text();
    // On the heap because it outlives this method. The window is its parent, so it does not
    // outlive the window.
    auto *poProcess = new CHelperProcess(this);
    connect(poProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, poProcess, strOutput](int nExitCode) {
                const QString strNow
                    = m_poSurveyManager ? m_poSurveyManager->getSurveyName() : QString();
                QMessageBox oBox(QMessageBox::Information, tr("ASCII export"),
                                 tr("%1 has been exported to %2. Exit code is %3")
                                     .arg(strNow, strOutput + QLatin1Char('/') + strNow)
                                     .arg(nExitCode),
                                 QMessageBox::Ok);
                m_oServices.runDialog(oBox);
                // Deferred, since this handler runs inside a signal of the process itself, and
                // placed after the box, which can stay open for long.
                poProcess->deleteLater();
            });
    const platform::SHelperProgram oProgram
        = platform::helperProgram(QStringLiteral("PingxPointCloudGenerator.exe"));
    // The program may come with arguments of its own; they go in front, and the export's arguments
    // follow them.
    poProcess->start(oProgram.strProgram, oProgram.lstArguments + lstArgs, QIODevice::ReadWrite);
    qDebug() << "PingxPointCloudGenerator started " << lstArgs.join(QLatin1Char(' '));
}

// Starts in the folder used last, or in the home folder the first time. saveGeoJsonObjects uses
// the same JSONPath value, so opening and saving move each other's starting folder.
void CMainWindow::openGeoJsonObjects()
{
    const QString strDir = platform::getGuiIniValue(QStringLiteral("RUNTIME"),
                                                    QStringLiteral("JSONPath"), QDir::homePath())
                               .toString();
    const QString strFile
        = m_oServices.askFileName(this, tr("Open Data file"), strDir,
                                  tr("GeoJSON (*.json *.geojson);; All files (*.*)"), false);
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    // A cancelled question gives an empty name; returning here keeps the remembered folder as it
    // was.
    if (strFile.isEmpty() || !m_bViewerFeatures)
        return;
    if (poViewer)
        poViewer->readGeoJsonFile(strFile);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("JSONPath"),
                             QFileInfo(strFile).absolutePath());
}

void CMainWindow::saveGeoJsonObjects()
{
    const QString strDir = platform::getGuiIniValue(QStringLiteral("RUNTIME"),
                                                    QStringLiteral("JSONPath"), QDir::homePath())
                               .toString();
    // Same question as for opening, except for the last argument, which is true here because a
    // file is to be written.
    const QString strFile = m_oServices.askFileName(
        this, tr("Save Objects"), strDir, tr("GeoJSON (*.json *.geojson);; All files (*.*)"), true);
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (strFile.isEmpty() || !m_bViewerFeatures)
        return;
    if (poViewer)
        poViewer->saveGeoJsonFile(strFile);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("JSONPath"),
                             QFileInfo(strFile).absolutePath());
}

// Keeps its folder under MapPath, apart from the GeoJSON one, and falls back to the STORAGE_DIR
// token while nothing is stored.
void CMainWindow::openTerrainFile()
{
    const QString strDir = platform::getGuiIniValue(
                               QStringLiteral("RUNTIME"), QStringLiteral("MapPath"),
                               QString::fromStdString(g_oGetToken.getTokValueStr("STORAGE_DIR")))
                               .toString();
    const QString strFile = m_oServices.askFileName(this, tr("Open terrain file"), strDir,
                                                    tr("terrain (*.terrain)"), false);
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (strFile.isEmpty() || !m_bViewerFeatures)
        return;
    if (poViewer)
        poViewer->addTerrainFromJson(strFile);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("MapPath"),
                             QFileInfo(strFile).absolutePath());
}

void CMainWindow::startTerrainEditor()
{
    // Without a viewer the centre stays at 0, 0, and the editor is started with that.
    double x = 0.0;
    double y = 0.0;
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        poViewer->getViewCenter(x, y);
    QInputDialog oDialog(this);
    oDialog.setWindowTitle(tr("Server selection"));
    oDialog.setLabelText(tr("Map source"));
    oDialog.setComboBoxItems({QStringLiteral("WMS"), QStringLiteral("WMTS")});
    // As the list cannot be edited, the text passed on as the map source is either WMS or WMTS.
    oDialog.setComboBoxEditable(false);
    oDialog.setTextValue(QStringLiteral("WMS"));
    if (m_oServices.runDialog(oDialog) != QDialog::Accepted)
        return;
    // The centre is cut to whole units before it becomes text: 5412345.6 is passed as 5412345.
    // Formatting the double directly would keep six significant digits and give 5.41235e+06.
    const QStringList lstArgs{QStringLiteral("--mapSource"), oDialog.textValue(),
                              QStringLiteral("--epsg"),      QString(),
                              QStringLiteral("--center-x"),  QString::number(qint64(x)),
                              QStringLiteral("--center-y"),  QString::number(qint64(y)),
                              QStringLiteral("--size"),      QStringLiteral("2097152"),
                              QStringLiteral("--save-dir"),  QDir::tempPath(),
                              QStringLiteral("--levels"),    QStringLiteral("13"),
                              QStringLiteral("--url"),       QStringLiteral("http://localhost/")};
    const qint64 nPid = m_oServices.startHelper(QStringLiteral("Vantrel.Vorn.TerrainEditorApp.exe"),
                                                lstArgs, QStringLiteral("../TerrainEditor"));
    // A process id above zero counts as started and is logged as 1; anything else is logged as 0,
    // and the operator is not told.
    qDebug("TerrainEditor started %d", nPid > 0 ? 1 : 0);
}
