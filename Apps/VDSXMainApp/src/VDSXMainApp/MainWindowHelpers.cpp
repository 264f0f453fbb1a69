// The helper processes the station works with: stale copies cleared and the mode's helpers
// started at construction, the edge connector kept running, its settings file switched
// between remote operation and vessel mode, and the processing unit's Halcom restart.

#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "VDSXMainApp/SettingsApplication.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WaitingBoxes.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "Platform/HelperProcess.h"
#include "Platform/HelperPrograms.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/SettingsManager.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger helperLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

const char *const kEdgeConnector = "ZA.Dezezo.Vazo.Razezovar.exe";

// Helpers of an earlier run, ended before this run starts its own; in this order.
const char *const kStaleHelpers[] = {
    "geserver.exe", "VDSXhtml_server.exe", "MxInterface.exe", "Halcom.exe",
    "Dalcom.exe",   "Distrova.exe",        "SSV.exe",         "RStoUDP.exe",
    "ATH.exe",      "Corvu.exe",           "GRHLogger.exe",   "Tavrix.exe",
    "DSXWeb.exe",   "VT.QV.MXSBP.Api.exe", "imulogger.exe",   "html_server.exe",
};

// Where the sounder controller runs from: the installation beside ours, else the one the
// environment names.
QString controllerFolder()
{
    if (QFileInfo::exists(QStringLiteral("../../Tavrix/bin/Tavrix.exe")))
        return QStringLiteral("../../Tavrix/bin");
    return qEnvironmentVariable("PUDSXHOME") + QStringLiteral("/bin");
}

} // namespace

QStringList CMainWindow::staleHelperNames()
{
    QStringList lstNames;
    for (const char *pszName : kStaleHelpers)
        lstNames << QString::fromLatin1(pszName);
    return lstNames;
}

bool CMainWindow::startHelperOrWarn(const QString &strHelper, const QString &strWorkDir,
                                    const char *pszFailure)
{
    if (m_oServices.startHelper(strHelper, QStringList(), strWorkDir) >= 0)
        return true;
    warningBox(tr("Failed to start application"), tr(pszFailure));
    return false;
}

void CMainWindow::initSubSystems(bool bRestart)
{
    logInfo(QStringLiteral("initSubSystems"));
    g_bCrossNew = applicationSetting(CSettingsApplication::CrossNew, false).toBool();

    const QVariant vWatchDog = applicationSetting(kUseWatchDogSetting, false);
    if ((!vWatchDog.isValid() || vWatchDog.toBool())
        && !m_oServices.isHelperRunning(QStringLiteral("Watchdog.exe")))
        startHelperOrWarn(QStringLiteral("Watchdog.exe"), QString(),
                          "The Watchdog process failed to start");

    if ((m_nMode == 1 || m_nMode == 2)
        && !m_oServices.isHelperRunning(QString::fromLatin1(kEdgeConnector)))
        startEdgeConn();

    if (m_nMode == 1 || !bRestart)
        return;
    for (const QString &strName : staleHelperNames())
        m_oServices.killHelper(strName);

    startHelperOrWarn(QStringLiteral("MxInterface.exe"), QString(),
                      "The MxExecGUI process failed to start");
    const QString strController = controllerFolder();
    logInfo(QStringLiteral("Starting Tavrix from ") + strController
            + QStringLiteral("/Tavrix.exe"));
    startHelperOrWarn(QStringLiteral("Tavrix.exe"), strController,
                      "The Tavrix process failed to start");
    if (g_bCrossNew) {
        logInfo(QStringLiteral("Starting DSXWeb from ../DSXWeb/DSXWeb.exe"));
        startHelperOrWarn(QStringLiteral("DSXWeb.exe"), QStringLiteral("../DSXWeb"),
                          "The DSXWeb process failed to start");
    }
    raiseWindowBelowBoxes(this);
    activateUnlessBoxWaits(this);
    logInfo(QStringLiteral("initSubSystems - done"));
}

void CMainWindow::startEdgeConn()
{
    if (m_bClosing)
        return;
    const platform::SHelperProgram oProgram
        = platform::helperProgram(QString::fromLatin1(kEdgeConnector));
    const QFileInfo oFile(oProgram.strProgram);
    if (!oFile.isFile()) {
        qWarning("ZA.Dezezo.Vazo.Razezovar does not exist!");
        return;
    }
    logInfo(QStringLiteral("Starting ZA.Dezezo.Vazo.Razezovar from ") + oFile.filePath());
    auto *poProcess = new CHelperProcess(this);
    poProcess->setProgram(oFile.filePath());
    poProcess->setArguments(oProgram.lstArguments);
    poProcess->setWorkingDirectory(oProgram.strWorkingDir.isEmpty() ? oFile.absolutePath()
                                                                    : oProgram.strWorkingDir);
    const QString strPath = oFile.filePath();
    connect(poProcess, &QProcess::started, this,
            [strPath] { qDebug("Started %s", qUtf8Printable(strPath)); });
    // A connector that ended and one that never started are restarted alike.
    const auto onGone = [this, poProcess] {
        poProcess->deleteLater();
        if (m_poEdgeProcess == poProcess)
            m_poEdgeProcess = nullptr;
        onEdgeConnectorFinished();
    };
    connect(poProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, onGone);
    connect(poProcess, &QProcess::errorOccurred, this, [onGone](QProcess::ProcessError eError) {
        if (eError != QProcess::FailedToStart)
            return;
        LOG4CPLUS_WARN(helperLogger(), "Edge connector could not be started");
        onGone();
    });
    m_poEdgeProcess = poProcess;
    m_oEdgeRunTime.start();
    poProcess->start(QIODevice::ReadWrite);
}

void CMainWindow::onEdgeConnectorFinished()
{
    LOG4CPLUS_WARN(helperLogger(), "ZA.Dezezo.Vazo.Razezovar has stopped!");
    if (m_bClosing)
        return;
    // A connector that ends at once would otherwise be restarted in a tight loop; each restart
    // waits twice as long as the one before, up to the cap. One that ran long was working:
    // its end starts the waits afresh.
    if (m_oEdgeRunTime.isValid() && m_oEdgeRunTime.elapsed() > m_oServices.nEdgeRunResetMs)
        m_nEdgeRestartDelayMs = 0;
    m_nEdgeRestartDelayMs = m_nEdgeRestartDelayMs <= 0
                                ? m_oServices.nEdgeRestartFirstMs
                                : qMin(m_nEdgeRestartDelayMs * 2, m_oServices.nEdgeRestartMaxMs);
    if (!m_poEdgeRestartTimer) {
        m_poEdgeRestartTimer = new QTimer(this);
        m_poEdgeRestartTimer->setSingleShot(true);
        connect(m_poEdgeRestartTimer, &QTimer::timeout, this, &CMainWindow::startEdgeConn);
    }
    m_poEdgeRestartTimer->start(m_nEdgeRestartDelayMs);
}

void CMainWindow::setEdgeConnectorMode(int nKind)
{
    const QString strFile = CNimbaraConnector::settingsFilePath();
    // Read as its readers read it: a FIFO, a device, a link out of its folder or a huge file
    // in its place is told and leaves the mode as it is.
    QByteArray oBytes;
    if (!CRegularFile::readKept(strFile, CNimbaraConnector::nMaxSettingsBytes, oBytes))
        return;
    QJsonDocument oDoc = QJsonDocument::fromJson(oBytes);
    // Without an "MQTT" object the file says nothing about the mode: switching the setting
    // over an unchanged file would leave the two disagreeing.
    if (!oDoc.isObject() || !oDoc.object().value(QStringLiteral("MQTT")).isObject()) {
        LOG4CPLUS_WARN(helperLogger(), "Edge connector settings "
                                           << strFile.toStdString()
                                           << " hold no MQTT object; mode not changed");
        return;
    }
    QJsonObject oRoot = oDoc.object();
    QJsonObject oMqtt = oRoot.value(QStringLiteral("MQTT")).toObject();
    oMqtt.insert(QStringLiteral("FlipPublishSubscribe"), nKind == 1);

    QInputDialog oDialog(this);
    oDialog.setInputMode(QInputDialog::TextInput);
    oDialog.setTextEchoMode(QLineEdit::Normal);
    oDialog.setWindowTitle(nKind == 1 ? QStringLiteral("Set remote vessels to use")
                                      : QStringLiteral("Set Vessel name"));
    oDialog.setLabelText(nKind == 1 ? QStringLiteral("Vessel(s)") : QStringLiteral("Name"));
    const QJsonValue vTopic = oMqtt.value(QStringLiteral("VesselTopicId"));
    oDialog.setTextValue(vTopic.isString() ? vTopic.toString() : QString());
    if (m_oServices.runDialog(oDialog) == QDialog::Accepted)
        oMqtt.insert(QStringLiteral("VesselTopicId"), oDialog.textValue());
    else
        oMqtt.insert(QStringLiteral("VesselTopicId"), vTopic.isUndefined() ? QJsonValue() : vTopic);
    oRoot.insert(QStringLiteral("MQTT"), oMqtt);
    oDoc.setObject(oRoot);

    // Written whole or not at all: a write that fails half-way must not cost the settings.
    if (!CSafeSave::writeFile(strFile, oDoc.toJson(QJsonDocument::Indented))) {
        LOG4CPLUS_WARN(helperLogger(),
                       "Edge connector settings " << strFile.toStdString() << " not written");
        return;
    }
    const bool bVesselRemote = nKind == 2;
    if (CSettingsManager *poManager = CSettingsManager::instance())
        poManager->setValue(CSettingsGroup::Application, kVesselRemoteSetting, bVesselRemote,
                            false);
    // Where the next start reads it, kept at once and checked.
    CGeneralStore oStore(-1, -1, QStringLiteral("Vantrel Zevozezi AS"),
                         QStringLiteral("V-DSX MainApp"));
    oStore.setValue(QStringLiteral("Application/VesselRemote"), bVesselRemote);
    oStore.sync();
}

// The restart is for the sounder requests go to, whose ping state the guard reads: while a
// selection waits for the unit, the box already shows the sounder chosen.
void CMainWindow::onRestartHalcom()
{
    QString strEntry = m_poSounderCombo ? m_poSounderCombo->currentText() : QString();
    for (const QString &strListed : {m_strButtonsSounder, QLatin1Char('#') + m_strButtonsSounder})
        if (m_poSounderCombo && !m_strButtonsSounder.isEmpty()
            && m_poSounderCombo->findText(strListed, Qt::MatchExactly | Qt::MatchCaseSensitive)
                   >= 0) {
            strEntry = strListed;
            break;
        }
    const QString strHalcom = QStringLiteral("Halcom_%1").arg(strEntry);
    if (strHalcom.contains(QLatin1Char('#')))
        return;
    if (refusedWhilePinging(QStringLiteral("Restart Halcom"),
                            QStringLiteral("Cannot restart Halcom while pinging.\nPlease turn "
                                           "off pinging and try again")))
        return;
    sendRequest(489, strHalcom);
}
