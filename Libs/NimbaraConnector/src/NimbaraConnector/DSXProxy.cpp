/*
 * Ties the delivery of files to the edge service together: it reads the settings from gui.ini,
 * watches folders, runs the timers and relays the service's status. Folder and file events and the
 * collect timer go to the current connector, which can be exchanged, while settings and batches go
 * to the proxy's own one. Status from the edge connector takes two ways: a throttled relay of each
 * status, and a problem line that is sent only when its text changes. The proxy is a single object
 * created by instance(int) and owned by the application.
 */
#include "NimbaraConnector/DSXProxy.h"

#include "NimbaraConnector/EdgeConnector.h"
#include "NimbaraConnector/FolderWriteWatcher.h"
#include "NimbaraConnector/NimbaraConnector.h"

#include "Platform/GuiIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <utility>

namespace {
// Owned by the application object, so that it goes with it; the guard then reads null.
QPointer<CDSXProxy> s_poProxy;

log4cplus::Logger proxyLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CDSXProxy"));
}

QVariant remoteValue(const char *pszKey)
{
    return platform::getGuiIniValue(QStringLiteral("REMOTESETTINGS"), QString::fromLatin1(pszKey));
}

// "a,b" in gui.ini reads back as a list of texts, a single value as a text.
QStringList remoteList(const char *pszKey)
{
    const QVariant vValue = remoteValue(pszKey);
    // Covers both forms. A missing key gives one empty text, which is removed below, so the result
    // is an empty list.
    QStringList lstItems = vValue.userType() == QMetaType::QStringList
                               ? vValue.toStringList()
                               : vValue.toString().split(QLatin1Char(','));
    for (QString &strItem : lstItems)
        strItem = strItem.trimmed();
    // Runs after the trimming, so items of blanks alone go too: "a, ,b" gives a and b.
    lstItems.removeAll(QString());
    return lstItems;
}

// The default applies when the key is missing or is not a number; a 0 in the file counts as a
// value.
int remoteInt(const char *pszKey, int nDefault)
{
    bool bOk = false;
    const int nValue = remoteValue(pszKey).toInt(&bOk);
    return bOk ? nValue : nDefault;
}
} // namespace

SDSXProxyConfig SDSXProxyConfig::fromGuiIni()
{
    SDSXProxyConfig oConfig;
    oConfig.strTiffFolder = remoteValue("EDGE_TIFF_FOLDER").toString();
    oConfig.strFileFolder = remoteValue("EDGE_FILE_FOLDER").toString();
    for (const QString &strKind : remoteList("EDGE_TRANSFER_KINDS"))
        oConfig.setTransferKinds.insert(strKind.toInt());
    // Seconds in the file, milliseconds in the config: 30 gives 30000. Negative values become 0,
    // which configure() takes as no collecting.
    oConfig.nCollectPeriodMs = std::max(0, remoteInt("EDGE_COLLECT_PERIOD_SEC", 0)) * 1000;
    oConfig.lstWatchFolders = remoteList("EDGE_WATCH_FOLDERS");
    // At least 1 ms, because a QTimer with interval 0 fires on each pass of the event loop.
    oConfig.nBatchPeriodMs = std::max(1, remoteInt("EDGE_BATCH_PERIOD_MS", 1000));
    // The default is in milliseconds and the file holds seconds, so it is divided first and the
    // result multiplied back: 3 in the file gives 3000.
    oConfig.nQuietMs
        = std::max(0, remoteInt("EDGE_QUIET_SEC", SEdgeDeliveryTiming::kDefaultQuietMs / 1000))
          * 1000;
    oConfig.nPort = remoteInt("EDGE_SERVICE_PORT", CEdgeConnector::kDefaultPort);
    return oConfig;
}

// Both connector pointers start out on the same object. The edge connector, the watcher and the
// timers are children of the proxy and go with it.
CDSXProxy::CDSXProxy(QObject *poParent)
    : QObject(poParent), m_poEdge(new CEdgeConnector(this)),
      m_pOwnConnector(std::make_shared<CNimbaraConnector>()), m_pConnector(m_pOwnConnector),
      m_poWatcher(new CFolderWriteWatcher(this)), m_poCollectTimer(new QTimer(this)),
      m_poBatchTimer(new QTimer(this)), m_poStatusTimer(new QTimer(this))
{
    m_pOwnConnector->setEdge(m_poEdge);
    // The connector gets the batch timer itself, as this class only starts it and never stops it.
    m_pOwnConnector->setBatchTimer(m_poBatchTimer);
    connect(m_poEdge, &CEdgeConnector::edgeConnectorStatus, this, &CDSXProxy::relayStatus);
    // Single shot, so a held status is relayed once and the next wait has to be started anew.
    m_poStatusTimer->setSingleShot(true);
    connect(m_poStatusTimer, &QTimer::timeout, this, &CDSXProxy::relayHeldStatus);
    connect(m_poEdge, &CEdgeConnector::edgeConnectorStatus, this,
            [this](const QString &, int nCode) { onEdgeStatus(nCode); });
    // Handled like an answer with code 1, which clears the problem line.
    connect(m_poEdge, &CEdgeConnector::serviceAnswersAgain, this, [this] { onEdgeStatus(1); });
    connect(m_poWatcher, &CFolderWriteWatcher::folderChanged, this, &CDSXProxy::onFolderChanged);
    connect(m_poWatcher, &CFolderWriteWatcher::fileWritten, this, [this](const QString &strPath) {
        // The pointer is looked up on each event, so an exchanged connector gets the events from
        // then on and a null one lets them drop.
        if (m_pConnector)
            m_pConnector->fileWritten(strPath);
    });
    connect(m_poWatcher, &CFolderWriteWatcher::fileClosed, this, [this](const QString &strPath) {
        if (m_pConnector)
            m_pConnector->fileClosed(strPath);
    });
    connect(m_poWatcher, &CFolderWriteWatcher::fileGone, this, [this](const QString &strPath) {
        if (m_pConnector)
            m_pConnector->fileGone(strPath);
    });
    // Queued, so the connector starts its work from the event loop and not inside the edge
    // connector's signal.
    connect(
        m_poEdge, &CEdgeConnector::serviceAnswersAgain, this,
        [this] {
            if (m_pConnector)
                m_pConnector->serviceAnswersAgain();
        },
        Qt::QueuedConnection);
    connect(m_poCollectTimer, &QTimer::timeout, this, &CDSXProxy::onCollect);
    connect(m_poBatchTimer, &QTimer::timeout, this, &CDSXProxy::onBatchTick);
}

// Creates and configures the proxy on the first call; the argument is not used. The application
// object should exist by then, since it becomes the parent that deletes the proxy.
CDSXProxy *CDSXProxy::instance(int)
{
    if (!s_poProxy) {
        s_poProxy = new CDSXProxy(QCoreApplication::instance());
        s_poProxy->configure(SDSXProxyConfig::fromGuiIni());
    }
    return s_poProxy.data();
}

// Never creates: null before the first instance(int) and again once the application has deleted
// the proxy.
CDSXProxy *CDSXProxy::instance() { return s_poProxy.data(); }

std::shared_ptr<CNimbaraConnector> CDSXProxy::getNimbaraConnectorInstance() const
{
    return m_pConnector;
}

// Exchanges only the connector that gets events. Settings and batches stay with the proxy's own
// one, and the watched folders reach the new one only at the next configure().
void CDSXProxy::setNimbaraConnectorInstance(std::shared_ptr<CNimbaraConnector> pConnector)
{
    m_pConnector = std::move(pConnector);
}

void CDSXProxy::configure(const SDSXProxyConfig &oConfig)
{
    m_oConfig = oConfig;
    m_poEdge->setHost(oConfig.oHost);
    m_poEdge->setHostPort(oConfig.nPort);
    m_pOwnConnector->setTiffFolder(oConfig.strTiffFolder);
    m_pOwnConnector->setFileFolder(oConfig.strFileFolder);
    m_pOwnConnector->setTransferKinds(oConfig.setTransferKinds);
    // Starts from the present timing, so only the settle time changes and the other values are
    // kept.
    SEdgeDeliveryTiming oTiming = m_pOwnConnector->deliveryTiming();
    oTiming.nSettleMs = oConfig.nQuietMs;
    m_pOwnConnector->setDeliveryTiming(oTiming);
    // Emptied first, so configuring again leaves no folder of the earlier config under watch.
    m_poWatcher->clear();
    QStringList lstWatched;
    for (const QString &strFolder : oConfig.lstWatchFolders) {
        const QString strPath = QDir(strFolder).absolutePath();
        // Only folders that could be watched go into the list, so the connector is not told of one
        // that will never report.
        if (m_poWatcher->addFolder(strPath))
            lstWatched << strPath;
        else
            LOG4CPLUS_WARN(proxyLogger(), ("Cannot watch " + strPath).toStdString());
    }
    if (m_pConnector)
        m_pConnector->setWatchedFolders(lstWatched);
    // Stopped in any case, so a period of 0 switches off a timer that an earlier config started.
    m_poCollectTimer->stop();
    if (oConfig.nCollectPeriodMs > 0)
        m_poCollectTimer->start(oConfig.nCollectPeriodMs);
    // Sets the period only; startBatch() does the starting.
    m_poBatchTimer->setInterval(oConfig.nBatchPeriodMs);
}

void CDSXProxy::startBatch(const QMap<QString, QByteArray> &mapBatch)
{
    // The starting size is kept, so each tick can pass the total however far the batch has got. An
    // empty batch replaces the old one but starts no timer.
    m_nBatchTotal = mapBatch.size();
    m_pOwnConnector->setBatch(mapBatch);
    if (m_nBatchTotal > 0)
        m_poBatchTimer->start();
}

void CDSXProxy::onFolderChanged(const QString &strPath)
{
    if (m_pConnector)
        m_pConnector->pathChanged(strPath);
}

void CDSXProxy::onCollect()
{
    if (m_pConnector)
        m_pConnector->transferFileDataInternal();
}

void CDSXProxy::onBatchTick() { m_pOwnConnector->sendBatch(m_nBatchTotal); }

void CDSXProxy::setStatusInterval(int nMs)
{
    m_nStatusIntervalMs = nMs;
    // A held status goes out at once instead of waiting out the old interval.
    if (m_poStatusTimer->isActive()) {
        m_poStatusTimer->stop();
        relayHeldStatus();
    }
    // Must come after the relay, which restarts the clock. With the clock invalid, the next status
    // passes without delay.
    m_oStatusClock.invalidate();
}

// Each status the window shows costs it a repaint: one per answered file froze it while
// thousands of archives went.
void CDSXProxy::relayStatus(const QString &strStatus, int nCode)
{
    m_strStatusHeld = strStatus;
    m_nCodeHeld = nCode;
    // Goes at the interval's end: the latest status then is the one that counts.
    if (m_poStatusTimer->isActive())
        return;
    // -1 stands for nothing relayed since the start or since the interval was set.
    const qint64 nSinceMs = m_oStatusClock.isValid() ? m_oStatusClock.elapsed() : -1;
    if (nSinceMs < 0 || nSinceMs >= m_nStatusIntervalMs) {
        relayHeldStatus();
        return;
    }
    // A repeat inside the interval is dropped, not held, so no timer starts for it.
    if (strStatus == m_strStatusRelayed && nCode == m_nCodeRelayed) {
        m_nCodeHeld = -1; // the window shows it already
        return;
    }
    // Waits for the rest only. With an interval of 500 ms and a status 200 ms after the last
    // relay, the timer runs 300 ms, and a newer status in that time takes the held one's place.
    m_poStatusTimer->start(int(m_nStatusIntervalMs - nSinceMs));
}

void CDSXProxy::relayHeldStatus()
{
    // A negative code marks that nothing is held.
    if (m_nCodeHeld < 0)
        return;
    // The held status is taken out and the clock started before the signal, so a receiver that
    // causes a new status meanwhile does not have it wiped out here.
    const QString strStatus = std::exchange(m_strStatusHeld, QString());
    const int nCode = std::exchange(m_nCodeHeld, -1);
    m_strStatusRelayed = strStatus;
    m_nCodeRelayed = nCode;
    m_oStatusClock.start();
    Q_EMIT edgeConnectorStatus(strStatus, nCode);
}

// A service that refuses, hangs or cannot be reached says so where the surveyor looks, with
// what waits for it; an absent service and a failing one read differently.
void CDSXProxy::onEdgeStatus(int nCode)
{
    // The count of errors falls by one per answer, so the code stays up a while after the
    // service answers again; an answer clears the line at once.
    QString strProblem;
    // The problem text needs both a code other than 1 and errors still counted; otherwise it stays
    // empty and clears the line.
    if (nCode != 1 && m_poEdge->hasError()) {
        const int nWaiting = m_pConnector ? m_pConnector->waitingCount() : 0;
        strProblem = tr("Edge service: %1 - %2 file(s) waiting")
                         .arg(CEdgeConnector::lastErrorText())
                         .arg(nWaiting);
    }
    // The number of waiting files is part of the text, so a change from 3 to 4 is sent again while
    // an identical line is not.
    if (strProblem == m_strProblem)
        return;
    m_strProblem = strProblem;
    Q_EMIT edgeDeliveryStatus(m_strProblem);
}
