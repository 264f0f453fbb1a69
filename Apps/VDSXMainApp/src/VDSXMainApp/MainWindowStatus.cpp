// The status panel: the processing unit's status button, the remote link's button and
// transfer rate, the timing-unit indicators and the viewer's mode label, kept current from
// the relayed status, parameter, rate and edge-connector messages.

#include "VDSXMainApp/MainWindow.h"

#include "OrvidViewer/OrvidViewer.h"
#include "Graphics/GfxDockWidget.h"
#include "VDSXMainApp/NoDataNotice.h"
#include "VDSXMainApp/PuStatusText.h"
#include "VDSXMainApp/SettingsApplication.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "Platform/PrintableText.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "VDSXRuntime/RuntimeLink.h"

#include <QCursor>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QToolTip>
#include <QUdpSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>

namespace {

log4cplus::Logger statusLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
}

// Key handed to applicationSetting() in applyMxStatus(). It is read with false as default, so a
// replay shows its label unless the setting says otherwise.
constexpr int kHideReplayLabelSetting = 28;
// After this many zero rates in a row the remote link counts as lost.
constexpr int kZeroRatesTolerated = 10;

// Passed around as plain int. Whatever is not 1, 2 or 3 gets the gray icon, the same as Unknown.
enum EStatusIcon { Good = 1, Attention = 2, Fault = 3, Unknown = 0 };

QString statusIcon(int nState)
{
    switch (nState) {
    case Good:
        return QStringLiteral(":/images/gewaiting.ico");
    case Attention:
        return QStringLiteral(":/images/geworking.ico");
    case Fault:
        return QStringLiteral(":/images/geerror.ico");
    default:
        return QStringLiteral(":/images/gewaiting_gray.ico");
    }
}

// The letter must match exactly: an empty text, a lower-case "g" or a longer word gives Unknown
// and so the gray icon.
int overallState(const QString &strOverall)
{
    if (strOverall == QLatin1String("G"))
        return Good;
    if (strOverall == QLatin1String("Y"))
        return Attention;
    if (strOverall == QLatin1String("R"))
        return Fault;
    return Unknown;
}

// Walks the whole map because QMap looks keys up case-sensitively, while the key's spelling may
// vary here. It tells that the entry exists, not that it has a value.
bool hasMxStatus(const QMap<QString, QString> &mapStatus)
{
    for (auto it = mapStatus.cbegin(); it != mapStatus.cend(); ++it)
        if (it.key().compare(QLatin1String("MX status"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// SIMULATOR and PINGING count anywhere in the value, but REPLAY must be the whole value. "PINGING
// WC" gives true, "REPLAY" gives true, "REPLAY WC" gives false.
bool isPingingStatus(const QString &strValue)
{
    return strValue.contains(QLatin1String("SIMULATOR"))
           || strValue.contains(QLatin1String("PINGING")) || strValue == QLatin1String("REPLAY");
}

} // namespace

// A new icon lays the tool bar out and repaints the window: a status that came again, as it
// does for every file sent or datagram received, changes nothing on screen.
void CMainWindow::setButtonIcon(QToolButton *poButton, const QString &strIcon)
{
    // The button itself remembers the path of its icon, since a QIcon cannot be compared with a
    // path. An icon set without going through this method would leave the property stale, and the
    // next change could be skipped.
    if (poButton->property("iconSource").toString() == strIcon)
        return;
    // writer-checked: every caller names one of the program's resources
    poButton->setIcon(QIcon(strIcon));
    poButton->setProperty("iconSource", strIcon);
}

// Takes one status text of the active sounder, merges it into the kept map, and from that map
// drives the ping and water-column signals, the mode label, the button and the silence watch.
void CMainWindow::doIpuStatus(QString strStatus)
{
    try {
        const QString strSounder = CPuStatusText::sounder(strStatus);
        // This test must come before the map is touched, or another sounder's values would mix
        // into the active one's and would also keep the silence watch from firing.
        if (strSounder != m_strActiveSounderCopy)
            return;
        m_mapPuStatus[QStringLiteral("Sounder")] = strSounder;
        CPuStatusText::merge(strStatus, m_mapPuStatus);
        const QString strOverall = CPuStatusText::overall(m_mapPuStatus);
        // Works on the merged map, so the signals go out again for a status that does not mention
        // the MX state, with the value last heard.
        if (hasMxStatus(m_mapPuStatus))
            applyMxStatus(CPuStatusText::mxStatus(m_mapPuStatus));
        // The map keeps what earlier statuses said: of this sounder before a request the unit
        // left unanswered, or of the sounder before it. Only a status that says itself whether
        // the unit pings settles a ping state left in doubt.
        QMap<QString, QString> mapOwn;
        // A fresh map holds just what this text says, which is how a repeated old value is told
        // from a new one.
        CPuStatusText::merge(strStatus, mapOwn);
        if (hasMxStatus(mapOwn))
            settlePingFromStatus(isPingingStatus(CPuStatusText::mxStatus(mapOwn)));
        // Checked this late so that the ping state is followed even when the panel has no button.
        if (!m_poStatusButton)
            return;
        // Replaces the whole tool tip, which also drops the "No data since" line that
        // onPuStatusLost() put on top.
        m_poStatusButton->setToolTip(
            CPuStatusText::toolTipLines(m_mapPuStatus).join(QLatin1Char('\n')));
        m_poStatusButton->setProperty("zerotimer", 0);
        setButtonIcon(m_poStatusButton, statusIcon(overallState(strOverall)));
        watchPuStatus();
    } catch (const std::exception &) {
        // Nothing may escape a slot into Qt's event loop, so a text that cannot be handled costs
        // one update. Changes made before the throw stay in the map.
        LOG4CPLUS_WARN(statusLogger(), "Execption in CMainWindow::doIpuStatus");
    } catch (...) {
        LOG4CPLUS_WARN(statusLogger(), "Execption in CMainWindow::doIpuStatus");
    }
}

// A unit that goes silent sends nothing that says so: without a status for the timeout
// the button shows the fault and when data stopped, and the log says it once.
void CMainWindow::watchPuStatus()
{
    // Kept as text because it is shown as the moment data stopped, not the later moment when the
    // silence was noticed.
    m_strLastPuStatusTime = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    if (!m_poPuStatusWatch) {
        m_poPuStatusWatch = new QTimer(this);
        m_poPuStatusWatch->setSingleShot(true);
        connect(m_poPuStatusWatch, &QTimer::timeout, this, &CMainWindow::onPuStatusLost);
    }
    // Starting a running timer restarts it, so the wait counts from the latest status. With 30000
    // ms, a last status at 10:00:00 raises the fault at 10:00:30, reading "No data since
    // 10:00:00".
    m_poPuStatusWatch->start(m_oServices.nPuStatusTimeoutMs);
    if (m_bPuStatusLost) {
        m_bPuStatusLost = false;
        LOG4CPLUS_INFO(statusLogger(), "Status from the processing unit again");
        // Clears the bar only if it still shows the notice of lost data; a message that has
        // replaced it since is left alone.
        if (statusBar()->currentMessage().startsWith(QLatin1String("No data since")))
            statusBar()->clearMessage();
        showNoDataInDocks(QString());
    }
}

void CMainWindow::onPuStatusLost()
{
    if (m_bPuStatusLost || !m_poStatusButton)
        return;
    m_bPuStatusLost = true;
    const QString strText = QStringLiteral("No data since %1").arg(m_strLastPuStatusTime);
    LOG4CPLUS_WARN(statusLogger(), "No status from the processing unit: " << strText.toStdString());
    // The last known values stay readable below the new first line.
    m_poStatusButton->setToolTip(strText + QLatin1Char('\n') + m_poStatusButton->toolTip());
    setButtonIcon(m_poStatusButton, statusIcon(Fault));
    setStatusText(strText, 0);
    showNoDataInDocks(m_strLastPuStatusTime);
}

// A time puts the notice up; an empty text takes it away. Both watchPuStatus() and
// onPuStatusLost() come through here, so docks and pages change together.
void CMainWindow::showNoDataInDocks(const QString &strSince)
{
    // The pages fed by the station show the same time as its docks.
    CQtPingDisplayManager *poPing = CQtPingDisplayManager::instance();
    if (CQtPingDisplayInterface *poInterface = poPing ? poPing->getInterface() : nullptr)
        poInterface->setNoDataSince(strSince);
    for (CGfxDockWidget *poDock : qAsConst(m_lstAllDisplayDocks)) {
        // Looks at direct children only, so a notice deeper inside the dock's content is not
        // mistaken for the dock's own.
        auto *poNotice = poDock->findChild<CNoDataNotice *>(QString(), Qt::FindDirectChildrenOnly);
        if (!poNotice && strSince.isEmpty())
            continue;
        // Made when first needed and reused afterwards; docks that never lost data carry none.
        if (!poNotice)
            poNotice = new CNoDataNotice(poDock);
        if (strSince.isEmpty())
            poNotice->clear();
        else
            poNotice->showSince(strSince);
    }
}

// The two signals go out at every lite level, the viewer's label changes at level 0 only.
void CMainWindow::applyMxStatus(const QString &strValue)
{
    Q_EMIT signalIsPinging(isPingingStatus(strValue));
    Q_EMIT signalIsWatercolumnData(strValue.contains(QLatin1String("WC")));
    if (g_nLiteLevel != 0)
        return;
    // The order decides: a simulator that also pings is labelled as simulator, and the replay case
    // with the hiding setting must stand before the plain one or it would never be reached. A
    // value with none of these words leaves the label as it was.
    if (strValue.contains(QLatin1String("SIMULATOR")))
        setModeLabel(true, 1);
    else if (strValue.contains(QLatin1String("REPLAY"))
             && applicationSetting(kHideReplayLabelSetting, false).toBool())
        setModeLabel(false, 5);
    else if (strValue.contains(QLatin1String("REPLAY")))
        setModeLabel(true, 2);
    else if (strValue.contains(QLatin1String("PINGING")))
        setModeLabel(false, 6);
    else if (strValue.contains(QLatin1String("OFF")))
        setModeLabel(false, 7);
}

// applyMxStatus() and processIOP() both set this one label, so the later call wins. Without the
// viewer the call does nothing.
void CMainWindow::setModeLabel(bool bShow, int nKind)
{
    if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
        poViewer->setModeLabel(bShow, nKind);
}

void CMainWindow::processIOP(QString strParams)
{
    // The search for "Passive:" starts at the sonar mode section, so the same label earlier in the
    // text is not picked up.
    const int nSonarMode = strParams.indexOf(QLatin1String("Sonar mode:"));
    if (nSonarMode >= 0 && g_nLiteLevel == 0) {
        QString strPassive;
        if (CPuStatusText::labelValue(strParams.mid(nSonarMode), QStringLiteral("Passive:"),
                                      &strPassive)) {
            // Remembers that passive mode was once reported. From then on a sonar mode without it
            // sets kind 5; before that, such a text leaves the label alone.
            m_bPassiveSeen = true;
            LOG4CPLUS_DEBUG(
                statusLogger(),
                platform::printableText(QStringLiteral("Sonar passive mode is %1").arg(strPassive))
                    .toStdString());
            setModeLabel(true, strPassive == QLatin1String("On") ? 3 : 4);
        } else if (m_bPassiveSeen) {
            setModeLabel(true, 5);
        }
    }
    // Handled apart from the sonar mode, so the angle is passed on at any lite level.
    QString strAngle;
    if (CPuStatusText::labelValue(strParams, QStringLiteral("Transmit angle Along:"), &strAngle))
        sendTransmitAngle(strAngle);
}

// The receiver reads comma-separated fields: a value that would add fields or break the line
// is not passed on.
void CMainWindow::sendTransmitAngle(const QString &strValue)
{
    LOG4CPLUS_DEBUG(statusLogger(), platform::printableText(
                                        QStringLiteral("Transmit angle Along: %1").arg(strValue))
                                        .toStdString());
    if (!CPuStatusText::isPlainField(strValue)) {
        m_oNetworkLog.write(CNetworkLog::Warn, QStringLiteral("the processing unit"),
                            QStringLiteral("transmit angle"),
                            QStringLiteral("Transmit angle not passed on, it is no single value: ")
                                + strValue);
        return;
    }
    if (!m_poRuntime)
        return;
    uint nModel = 0;
    uint nSerial = 0;
    m_poRuntime->getSounderModelSerial(nModel, nSerial);
    // Created at the first angle and kept for the next ones; the window owns it as parent.
    if (!m_poAngleSocket)
        m_poAngleSocket = new QUdpSocket(this);
    // Model 12, serial 34 and angle 5 give "12_34,TRANGALONG,5,0". The value is filled in last, so
    // a percent sign in it cannot be taken for a placeholder.
    m_poAngleSocket->writeDatagram(
        QStringLiteral("%1_%2,TRANGALONG,%3,0").arg(nModel).arg(nSerial).arg(strValue).toLatin1(),
        QHostAddress(QHostAddress::LocalHost), m_oServices.nSaveSettingsPort);
}

// The button must exist; the callers here test it first. A null tool tip keeps the present one,
// whereas an empty but non-null text would clear it.
void CMainWindow::setRemoteStatus(int nState, const QString &strToolTip)
{
    setButtonIcon(m_poStatusButton2, statusIcon(nState));
    if (!strToolTip.isNull() && m_poStatusButton2->toolTip() != strToolTip)
        m_poStatusButton2->setToolTip(strToolTip);
}

void CMainWindow::showRemoteFault()
{
    if (m_poStatusButton2)
        setRemoteStatus(Fault, QString());
}

// A lost broker or a stopped connector service outweighs whatever the connector reports.
bool CMainWindow::showRemoteLinkFault()
{
    // The broker is asked first, so its text shows when both the broker and the service are down.
    if (!m_bMqttConnected) {
        setRemoteStatus(Fault, QStringLiteral("MQTT-DISCONNECTED"));
        return true;
    }
    if (!m_bRemoteServiceRunning) {
        setRemoteStatus(Fault, QStringLiteral("VT Remote Connector service is not running"));
        return true;
    }
    return false;
}

void CMainWindow::updateTransferRates(QString strSounderName, QString strSec, QString)
{
    if (m_nMode != 1 || !m_poStatusButton2)
        return;
    // Comes before the sounder test, so a broken link shows even when the rate belongs to another
    // sounder.
    if (showRemoteLinkFault())
        return;
    if (strSounderName != m_strActiveSounderCopy)
        return;
    // A text that is no number becomes 0 and counts as a zero rate.
    const float fRate = strSec.toFloat();
    if (m_poTransferRateLabel) {
        m_poTransferRateLabel->setText(
            QStringLiteral("%1kB/s").arg(QString::asprintf("%6.2f", double(fRate))));
        if (m_poTransferRateLabel->toolTip() != strSounderName)
            m_poTransferRateLabel->setToolTip(strSounderName);
    }
    const QString strVessel = m_poRuntime ? m_poRuntime->currentVessel() : m_strVessel;
    if (fRate != 0.0f) {
        // Data flows again: the count of zero rates starts afresh.
        m_poStatusButton2->setProperty("zerotimer", 0);
        setRemoteStatus(Good, QStringLiteral("Receiving data from %1").arg(strVessel));
        return;
    }
    // The count lives on the button and starts at 0 while the property is unset. Zero rates one to
    // eleven raise it from 0 to 11 and show Attention; the twelfth finds 11 and shows the fault.
    // It then stays at 11 until data flows.
    const int nZeros = m_poStatusButton2->property("zerotimer").toInt();
    if (nZeros <= kZeroRatesTolerated) {
        m_poStatusButton2->setProperty("zerotimer", nZeros + 1);
        setRemoteStatus(Attention, QStringLiteral("Waiting for data from %1").arg(strVessel));
    } else {
        setRemoteStatus(Fault, tr("No updates\nRemote network lost"));
    }
}

void CMainWindow::edgeConnectorStatusSlot(QString strStatus, int nCode)
{
    if (!m_poStatusButton2)
        return;
    LOG4CPLUS_DEBUG(
        statusLogger(),
        platform::printableText(QStringLiteral("Edge status %1 stat: %2").arg(strStatus).arg(nCode))
            .toStdString());
    // Must be noted before the link test: with the flag still false that test would return, and
    // the reconnection would never be taken in.
    if (nCode == 11)
        m_bMqttConnected = true;
    // While the link is down the fault stays on the button and the code gets no further handling,
    // its messages and boxes included.
    if (showRemoteLinkFault())
        return;
    switch (nCode) {
    case 1:
        setRemoteStatus(Good, QString());
        break;
    case 2:
        setRemoteStatus(Attention, QString());
        break;
    case 3:
        setRemoteStatus(Fault, QString());
        break;
    case 9:
        setStatusText(strStatus, 5000);
        break;
    case 10:
        infoBox(QStringLiteral("Transfer complete"),
                QStringLiteral("All terrain files have been received"));
        break;
    case 11:
        setStatusText(strStatus, 5000);
        setRemoteStatus(Good, QString());
        m_bMqttConnected = true;
        break;
    case 12:
        setStatusText(strStatus, 0);
        setRemoteStatus(Fault, QString());
        // From here on showRemoteLinkFault() holds the fault, with its own tool tip, until code 11
        // arrives.
        m_bMqttConnected = false;
        break;
    default:
        setRemoteStatus(Unknown, QString());
        break;
    }
}

void CMainWindow::showEdgeDelivery(QString strText)
{
    // An empty text ends the delivery message, but only one starting with "Edge service:" is
    // cleared, so other messages in the bar survive.
    if (!strText.isEmpty())
        statusBar()->showMessage(strText);
    else if (statusBar()->currentMessage().startsWith(QLatin1String("Edge service:")))
        statusBar()->clearMessage();
}

// Names and states come as two lists; an indicator is set only where both name it.
void CMainWindow::onUpdateTiqon(QStringList lstNames, QVector<int> vecStates)
{
    if (!m_poStatusInfo)
        return;
    // The indicators are made once, from the first list that finds the panel present; later calls
    // only set states.
    if (!m_bIndicatorsCreated) {
        m_bIndicatorsCreated = true;
        for (int i = 0; i < lstNames.size(); ++i)
            m_poStatusInfo->addIndicator(lstNames.at(i), i + 1);
    }
    // With four names and three states the first three are set. Positions count from 1, as they
    // did when the indicators were added.
    const int nCount = qMin(lstNames.size(), vecStates.size());
    for (int i = 0; i < nCount; ++i)
        m_poStatusInfo->setIndicatorState(lstNames.at(i), i + 1, vecStates.at(i));
}

void CMainWindow::onActionStatusClicked(bool)
{
    // Serves whichever tool button sent the signal, showing its tool tip at the click without the
    // hover delay. Called directly, sender() is null and nothing happens.
    if (auto *poButton = qobject_cast<QToolButton *>(sender()))
        QToolTip::showText(QCursor::pos(), poButton->toolTip());
}
