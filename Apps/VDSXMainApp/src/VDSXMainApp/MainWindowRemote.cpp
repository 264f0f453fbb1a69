// A remote start settles the vessel and the operating mode against the edge connector's
// settings file, and gives the remote operator its list of vessels.

#include "NimbaraConnector/DSXProxy.h"
#include "VDSXMainApp/MainWindow.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "Platform/GuiIni.h"
#include "Platform/SignalPipe.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QToolBar>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <atomic>

namespace {

log4cplus::Logger remoteLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

// Never reset: only the first remote start of a process waits for an edge connector that is
// slow to write its settings; a later one takes the file as it finds it.
std::atomic<int> s_nEdgeSettingsPauses{0};

// The station writes a list of vessels as one quoted text, but a hand-edited "a,b" in
// gui.ini reads back as a list of texts.
QString listText(const QVariant &vValue)
{
    if (vValue.userType() == QMetaType::QStringList)
        return vValue.toStringList().join(QLatin1Char(','));
    return vValue.toString();
}

} // namespace

int CMainWindow::edgeSettingsPauses() { return s_nEdgeSettingsPauses; }

void CMainWindow::setEdgeSettingsPauses(int nPauses) { s_nEdgeSettingsPauses = nPauses; }

void CMainWindow::settleRemoteVessel()
{
    if (m_nMode == 1) {
        m_poProxy = CDSXProxy::instance(1);
        connect(m_poProxy, &CDSXProxy::edgeDeliveryStatus, this, &CMainWindow::showEdgeDelivery,
                Qt::QueuedConnection);
    }
    m_strVessel = QStringLiteral("default");
    if (m_nMode != 1 && m_nMode != 2)
        return;

    waitForEdgeSettingsFile();
    const QVariant vFlip = CNimbaraConnector::getJsonSetting(
        QStringLiteral("MQTT"), QStringLiteral("FlipPublishSubscribe"));
    if (!isJsonBool(vFlip)) {
        LOG4CPLUS_WARN(remoteLogger(), "Edge connector settings unusable, remote feature disabled");
        warningBox(QStringLiteral("Read error"),
                   QStringLiteral("Failed to read Remote Connector config-file. Remote "
                                  "feature is now disabled."));
        m_strVessel = QStringLiteral("default");
        m_nMode = 0;
        return;
    }

    const QString strTopic
        = CNimbaraConnector::getJsonSetting(QStringLiteral("MQTT"), QStringLiteral("VesselTopicId"))
              .toString();
    if (!strTopic.isEmpty()
        && !platform::setGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID"),
                                     strTopic))
        LOG4CPLUS_WARN(remoteLogger(), "The vessel topic could not be saved to gui.ini");

    if (!vFlip.toBool()) {
        const QString strVessel = listText(platform::getGuiIniValue(
            QStringLiteral("REMOTESETTINGS"), QStringLiteral("Vessel_ID")));
        if (!strVessel.isEmpty())
            m_strVessel = strVessel;
    } else if (m_nMode == 1) {
        fillRemoteVessels();
    }

    if (CNimbaraConnector::getJsonSetting(QStringLiteral("Serilog"), QStringLiteral("Using"))
            .isNull())
        writeEdgeConnectorLogSettings();
    writeEdgeConnectorMqttSettings();
}

// The edge connector writes its settings file when it first runs, which may be only moments
// before this start. The pauses keep the event loop running so that the splash screen and the
// timers already started stay alive; operator input waits until the window is up.
void CMainWindow::waitForEdgeSettingsFile()
{
    const QString strFile = CNimbaraConnector::settingsFilePath();
    if (s_nEdgeSettingsPauses >= kMaxEdgeSettingsPauses || QFileInfo::exists(strFile))
        return;
    LOG4CPLUS_INFO(remoteLogger(), ("Waiting for " + strFile).toStdString());
    while (true) {
        QEventLoop oLoop;
        QTimer::singleShot(std::max(0, m_oServices.nEdgeSettingsPauseMs), &oLoop,
                           &QEventLoop::quit);
        oLoop.exec(QEventLoop::ExcludeUserInputEvents);
        // The system's request to end is served once the window is there, not after the bound.
        if (CSignalPipe::isRequested()) {
            LOG4CPLUS_INFO(remoteLogger(),
                           "Termination requested while waiting for " << strFile.toStdString());
            return;
        }
        if (++s_nEdgeSettingsPauses >= kMaxEdgeSettingsPauses || QFileInfo::exists(strFile))
            return;
    }
}

// The remote operator follows the vessels listed in gui.ini; the first one is worked on.
void CMainWindow::fillRemoteVessels()
{
    m_bRemoteVessels = true;
    if (m_poProxy)
        connect(m_poProxy, &CDSXProxy::edgeConnectorStatus, this,
                &CMainWindow::edgeConnectorStatusSlot, Qt::QueuedConnection);
    const QStringList lstVessels
        = listText(platform::getGuiIniValue(QStringLiteral("REMOTESETTINGS"),
                                            QStringLiteral("Vessel_ID")))
              .split(QLatin1Char(','), Qt::KeepEmptyParts);
    const bool bFound = m_poVesselCombo && !lstVessels.isEmpty() && !lstVessels.first().isEmpty();
    if (bFound) {
        m_poVesselCombo->addItems(lstVessels);
        connect(m_poVesselCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this](int nIndex) { onSelectVessel(m_poVesselCombo->itemText(nIndex)); });
        m_strVessel = lstVessels.first();
        if (const std::shared_ptr<CNimbaraConnector> pConnector
            = m_poProxy ? m_poProxy->getNimbaraConnectorInstance() : nullptr)
            pConnector->setCurrentVessel(m_strVessel);
    }
    settleVesselChoice(bFound);
}

QAction *CMainWindow::vesselComboAction() const
{
    if (!m_poToolBar || !m_poVesselCombo)
        return nullptr;
    const QList<QAction *> lstActions = m_poToolBar->actions();
    const auto it = std::find_if(lstActions.cbegin(), lstActions.cend(), [this](QAction *poAction) {
        return m_poToolBar->widgetForAction(poAction) == m_poVesselCombo;
    });
    return it != lstActions.cend() ? *it : nullptr;
}

void CMainWindow::writeEdgeConnectorLogSettings()
{
    recordShell(QStringLiteral("writeEdgeConnectorLogSettings"));
    if (!::writeEdgeConnectorLogSettings())
        LOG4CPLUS_WARN(remoteLogger(), "The edge connector's logging settings were not written");
}

void CMainWindow::writeEdgeConnectorMqttSettings()
{
    recordShell(QStringLiteral("writeEdgeConnectorMqttSettings"));
    if (!::writeEdgeConnectorMqttSettings())
        LOG4CPLUS_WARN(remoteLogger(), "The edge connector's retained topics were not written");
}
