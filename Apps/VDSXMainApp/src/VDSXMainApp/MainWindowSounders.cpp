// The operator's sounder, vessel, survey and line controls, the message dock behind the
// warning triangle, and the processing unit's parameter files: each action becomes a request
// to the processing unit through the runtime link.

#include "QtPingDisplay/PingDisplayDock.h"
#include "NimbaraConnector/DSXProxy.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "VDSXMainApp/MainWindow.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "VDSXRuntime/MsgWidget.h"
#include "VDSXRuntime/RequestText.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VTUtils/GetToken.h"

#include "Platform/PrintableText.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

namespace {

log4cplus::Logger controlsLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

// A leading "#" marks a sounder that is not started; the rest is its name.
QString sounderName(const QString &strEntry)
{
    return strEntry.startsWith(QLatin1Char('#')) ? strEntry.mid(1) : strEntry;
}

QString paramSaveDir()
{
    return QString::fromStdString(g_oGetToken.getTokValueStr("PARAM_SAVE_DIR"));
}

const char *const kParamFilter = "Param files (*.xml);;All files (*.*)";

} // namespace

// Programmatic changes of these combos block their signals, so only the operator's choice
// reaches the slots.
void CMainWindow::connectOperatorControls()
{
    if (m_poSounderCombo)
        connect(m_poSounderCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this](int nIndex) {
                    if (nIndex >= 0)
                        onSelectESConfig(m_poSounderCombo->itemText(nIndex));
                });
    if (m_poSurveyCombo)
        connect(m_poSurveyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this](int nIndex) {
                    if (nIndex >= 0)
                        onSelectCurrentSurvey(m_poSurveyCombo->itemText(nIndex));
                });
}

void CMainWindow::onSelectESConfig(QString strName)
{
    LOG4CPLUS_INFO(controlsLogger(),
                   ("CMainWindow::onSelectESConfig starting: " + strName).toStdString());
    if (!m_poRuntime)
        return;
    // The link's active sounder changes when the unit confirms the selection (reply 451):
    // until then requests would go to a sounder the unit may never take, so the acquisition
    // buttons wait too.
    const QString strSounder = sounderName(strName);
    sendRequest(451, strSounder);
    if (m_poStartAction)
        m_poStartAction->setVisible(strName.contains(QLatin1Char('#')));
    m_strPendingSounder = strSounder;
    // The selection's answer, or its end, gives the buttons back: a toggle's own wait must not.
    for (QTimer *poWait : m_apToggleWaits)
        if (poWait)
            poWait->stop();
    for (QToolButton *poButton : {m_poPingButton, m_poLogButton, m_poWclButton})
        if (poButton)
            poButton->setEnabled(false);
    if (!m_poSelectionWait) {
        m_poSelectionWait = new QTimer(this);
        m_poSelectionWait->setSingleShot(true);
        connect(m_poSelectionWait, &QTimer::timeout, this, &CMainWindow::onSelectionUnanswered);
    }
    m_poSelectionWait->start(m_oServices.nToggleReplyMs);
}

void CMainWindow::onStartES(bool)
{
    qDebug("Start ES");
    if (!m_poRuntime || !m_poSounderCombo)
        return;
    const QString strName = sounderName(m_poSounderCombo->currentText());
    // Until the unit answers the start, and no longer than the station waits for an answer.
    setStatusText(startingText(strName), m_oServices.nToggleReplyMs);
    sendRequest(452,
                strName + QLatin1Char(',') + (m_bPassive ? QLatin1Char('1') : QLatin1Char('0')));
    LOG4CPLUS_INFO(controlsLogger(), "CMainWindow::startingSounder");
    if (m_poStartAction)
        m_poStartAction->setVisible(false);
}

QString CMainWindow::startingText(const QString &strSounder)
{
    return tr("Starting Echosounder ") + strSounder;
}

void CMainWindow::onSelectVessel(const QString &strVessel)
{
    qDebug() << "Vessel: " << strVessel;
    if (strVessel.startsWith(QLatin1Char('~')))
        return;
    followVessel(strVessel);
}

void CMainWindow::followVessel(const QString &strVessel)
{
    if (m_poRuntime)
        m_poRuntime->setCurrentVessel(strVessel);
    const std::shared_ptr<CNimbaraConnector> pConnector
        = m_poProxy ? m_poProxy->getNimbaraConnectorInstance() : nullptr;
    if (pConnector)
        pConnector->setCurrentVessel(strVessel);
    else
        LOG4CPLUS_WARN(controlsLogger(),
                       "No edge connector to take the vessel " << strVessel.toStdString());
}

// Without vessels the choice leaves the tool bar; a single vessel leaves nothing to choose.
void CMainWindow::settleVesselChoice(bool bFound)
{
    QAction *poComboAction = vesselComboAction();
    if (!bFound) {
        warningBox(QStringLiteral("Remote Vessels"),
                   QStringLiteral("No remote vessels found in config file"));
        if (m_poVesselCombo) {
            m_poVesselCombo->hide();
            if (poComboAction)
                poComboAction->setVisible(false);
        }
    }
    if (m_poVesselCombo && m_poVesselCombo->count() == 1 && poComboAction)
        poComboAction->setVisible(false);
}

void CMainWindow::updateRemoteVesselList(QStringList lstVessels)
{
    std::sort(lstVessels.begin(), lstVessels.end());
    const QString strJoined = lstVessels.join(QLatin1Char(','));
    if (strJoined == m_strRemoteVesselsJoined)
        return;
    const bool bFound
        = m_poVesselCombo && !lstVessels.isEmpty() && !lstVessels.first().isEmpty() && m_poProxy;
    if (bFound) {
        {
            const QSignalBlocker oBlock(m_poVesselCombo);
            m_poVesselCombo->clear();
            m_poVesselCombo->addItems(lstVessels);
        }
        QString strFirst = lstVessels.first();
        if (lstVessels.size() == 1)
            strFirst.remove(QLatin1Char('~'));
        followVessel(strFirst);
    }
    settleVesselChoice(bFound);
    m_strRemoteVesselsJoined = strJoined;
}

void CMainWindow::onRescan()
{
    if (!m_poRuntime)
        return;
    setStatusText(tr("Searching for Echosounders..."), 0);
    sendRequest(455, QString());
}

void CMainWindow::onLineIncrement(bool)
{
    if (!sendLineNumber())
        return;
    if (!m_poLineCountButton)
        return;
    m_poLineCountButton->setEnabled(false);
    QTimer::singleShot(m_oServices.nLineCountPauseMs, this, &CMainWindow::resetLineCountButton);
}

void CMainWindow::resetLineCountButton()
{
    if (m_poLineCountButton)
        m_poLineCountButton->setEnabled(true);
}

// The box may have been opened before the unit started pinging: a survey switched under a
// running line is refused as the choice is made, and the box shows the unit's survey again.
void CMainWindow::onSelectCurrentSurvey(QString strName)
{
    if (!pingingOrInDoubt()) {
        sendRequest(461, strName);
        return;
    }
    if (m_poSurveyCombo) {
        const QSignalBlocker oBlock(m_poSurveyCombo);
        const int nIndex
            = m_poSurveyCombo->findText(m_strUnitSurvey, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (nIndex >= 0)
            m_poSurveyCombo->setCurrentIndex(nIndex);
    }
    setStatusText(tr("Survey %1 not chosen: the sounder is pinging or its ping state is not known")
                      .arg(platform::printableText(strName)),
                  0);
}

void CMainWindow::onTriangleClicked(bool)
{
    qDebug("Show messages");
    if (!m_poMsgDock)
        return;
    if (m_poMsgDock->isHidden()) {
        m_poMsgDock->show();
        if (m_mapActions.value(tr("Water Column")) && m_poWcolDock)
            tabifyDockWidget(m_poWcolDock, m_poMsgDock);
    } else {
        m_poMsgDock->hide();
    }
}

void CMainWindow::onActionPUSave(QString strFolder)
{
    if (m_nMode != 1) {
        const QString strFile = m_oServices.askFileName(this, tr("Save PU Parameters"),
                                                        paramSaveDir(), tr(kParamFilter), true);
        // A cancelled dialog asks the processing unit for nothing.
        if (!strFile.isEmpty() && parameterFileAccepted(strFile))
            sendRequest(1472, strFile);
        return;
    }
    if (strFolder.isEmpty()) {
        sendRequest(474, QString());
        return;
    }
    const QString strName
        = askText(tr("Save PU Parameters"), tr("File name:"), QStringLiteral("puparam.pu"));
    if (strName.isEmpty())
        return;
    QString strFile = QStringLiteral("%1/%2").arg(strFolder, strName);
    if (!strFile.contains(QLatin1String(".pu")))
        strFile += QLatin1String(".pu");
    if (parameterFileAccepted(strFile))
        sendRequest(1472, strFile);
}

void CMainWindow::onActionPULoad(QString strFiles)
{
    if (parameterLoadRefused())
        return;
    if (m_nMode != 1) {
        const QString strFile = m_oServices.askFileName(this, tr("Load PU Parameters"),
                                                        paramSaveDir(), tr(kParamFilter), false);
        sendParameterFile(strFile);
        return;
    }
    if (strFiles.isEmpty()) {
        sendRequest(475, QString());
        return;
    }
    sendParameterFile(
        askItem(tr("PU File to load"), tr("File:"), strFiles.split(QLatin1Char(';'))));
}

bool CMainWindow::parameterLoadRefused()
{
    return refusedWhilePinging(tr("Load PU Parameters"),
                               tr("Cannot load new PU configuration while pinging.\n"
                                  "Please turn off pinging and try again"));
}

// The unit may have started pinging, or another sounder taken the requests, while the
// operator chose the file: the guard is asked again as the request goes.
void CMainWindow::sendParameterFile(const QString &strFile)
{
    if (!strFile.isEmpty() && !parameterLoadRefused() && parameterFileAccepted(strFile))
        sendRequest(1473, strFile);
}

bool CMainWindow::parameterFileAccepted(const QString &strFile)
{
    return requestTextAccepted(tr("PU parameter file"), CRequestText::fieldProblem(strFile),
                               strFile);
}
