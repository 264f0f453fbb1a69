#pragma once

#include "NimbaraConnector/EdgeFileDelivery.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class CEdgeConnector;
class CNimbaraConnector;
class CFolderWriteWatcher;
class QTimer;

// What the proxy sets its connector up with; group "REMOTESETTINGS" of gui.ini by default.
struct SDSXProxyConfig {
    QString strTiffFolder;       // EDGE_TIFF_FOLDER: tiffs collected (kind 3)
    QString strFileFolder;       // EDGE_FILE_FOLDER: all files collected (kind 4)
    QSet<int> setTransferKinds;  // EDGE_TRANSFER_KINDS: e.g. "3,4"
    int nCollectPeriodMs = 0;    // EDGE_COLLECT_PERIOD_SEC, in seconds there; 0: no collection
    QStringList lstWatchFolders; // EDGE_WATCH_FOLDERS: folders whose new files are sent
    int nBatchPeriodMs = 1000;   // EDGE_BATCH_PERIOD_MS: one batch block per tick
    // EDGE_QUIET_SEC, in seconds there: how long a watched file whose writer was not seen
    // closing it must stay unchanged before it goes.
    int nQuietMs = SEdgeDeliveryTiming::kDefaultQuietMs;
    QHostAddress oHost{QHostAddress::LocalHost};
    int nPort = 1337; // EDGE_SERVICE_PORT

    static SDSXProxyConfig fromGuiIni();
};

// Our own proxy of the remote operator: one process-wide object that owns the station's
// edge-connector client and the connector that feeds it, relays the client's status, sends
// new files of watched folders and collects survey files on a period.
class CDSXProxy : public QObject
{
    Q_OBJECT
public:
    // Makes the proxy on the first call (the remote operator asks with 1), set up from
    // gui.ini, and returns it.
    static CDSXProxy *instance(int nKind);
    // The proxy when one was made, else null; never makes one.
    static CDSXProxy *instance();

    // The edge-connector connector the proxy works with; null when it has none.
    std::shared_ptr<CNimbaraConnector> getNimbaraConnectorInstance() const;
    void setNimbaraConnectorInstance(std::shared_ptr<CNimbaraConnector> pConnector);
    // The proxy's own client; its status is relayed as edgeConnectorStatus.
    CEdgeConnector *edgeConnector() const { return m_poEdge; }
    // Sets the proxy's own connector and client up again (folders, watch, timers, address).
    void configure(const SDSXProxyConfig &oConfig);
    const SDSXProxyConfig &config() const { return m_oConfig; }
    // Hands the blocks to the connector, sent one per batch tick, numbered in the batch.
    void startBatch(const QMap<QString, QByteArray> &mapBatch);

    // Tells the edge connector which vessels the operator follows; the answer is not used.
    bool sendActiveVessels() { return true; }
    // The folder name below the grids folder under which a vessel's surveys arrive; empty when
    // the proxy does not know the name.
    QString getVesselPathName(const QString &strName) const
    {
        return m_mapVesselPaths.value(strName);
    }
    void setVesselPathName(const QString &strName, const QString &strPath)
    {
        m_mapVesselPaths.insert(strName, strPath);
    }

    // What keeps files from the edge service, for the surveyor's status line: why the last
    // request failed and how many files of the watched folders wait; empty while it answers.
    QString deliveryProblem() const { return m_strProblem; }

    // The client tells its status after every answer, thousands a minute when files flow; the
    // window hears it at most once per interval: a change at once when the interval since the
    // last one passed, else at its end (the latest of them), and an unchanged status only as a
    // reminder once an interval passed. A new interval starts afresh: what is held goes now.
    void setStatusInterval(int nMs);
    static constexpr int kStatusIntervalMs = 1000;

Q_SIGNALS:
    // The client's status, as the window should show it (see setStatusInterval).
    void edgeConnectorStatus(QString strStatus, int nCode);
    // deliveryProblem() changed.
    void edgeDeliveryStatus(QString strText);

private:
    explicit CDSXProxy(QObject *poParent);
    void onFolderChanged(const QString &strPath);
    void onCollect();
    void onBatchTick();
    void onEdgeStatus(int nCode);
    void relayStatus(const QString &strStatus, int nCode);
    void relayHeldStatus();

    CEdgeConnector *m_poEdge = nullptr;
    std::shared_ptr<CNimbaraConnector> m_pOwnConnector;
    std::shared_ptr<CNimbaraConnector> m_pConnector;
    CFolderWriteWatcher *m_poWatcher = nullptr;
    QTimer *m_poCollectTimer = nullptr;
    QTimer *m_poBatchTimer = nullptr;
    int m_nBatchTotal = 0;
    SDSXProxyConfig m_oConfig;
    QMap<QString, QString> m_mapVesselPaths;
    QString m_strProblem;
    int m_nStatusIntervalMs = kStatusIntervalMs;
    QElapsedTimer m_oStatusClock; // since the last status relayed
    QTimer *m_poStatusTimer = nullptr;
    QString m_strStatusRelayed;
    int m_nCodeRelayed = -1;
    QString m_strStatusHeld;
    int m_nCodeHeld = -1;
};
