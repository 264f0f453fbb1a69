#pragma once

#include "NimbaraConnector/EdgeFileDelivery.h"
#include "NimbaraConnector/EdgeWaitingFiles.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <mutex>

class CEdgeConnector;

// One entry of a folder listing, for telling new files from ones already seen.
struct FileEntry {
    QString path;
    qint64 size = 0;
    qint64 seenAt = 0; // milliseconds since 1970 when the listing was taken
};

using TYPE_GRIDENGINE = int;

// Feeds the station's edge-connector client: plans sent from shore, blocks the land
// emulators relay, and survey files collected from folders, all filed under the current
// vessel. Also the station's side of the service's settings file "appsettings.json" (a
// JSON object of sections). Every call on one object comes from the thread that owns it;
// only the vessel may be read from another.
class CNimbaraConnector : public QObject
{
    Q_OBJECT

public:
    explicit CNimbaraConnector(QObject *poParent = nullptr);
    ~CNimbaraConnector() override;

    // The vessel id files are sent under.
    void setCurrentVessel(const QString &strVessel);
    QString currentVessel() const;
    QString getCurrentVessel() const { return currentVessel(); }

    // The client every send goes through; nothing is sent without one. Not owned.
    void setEdge(CEdgeConnector *poEdge);
    CEdgeConnector *edge() const;
    void setTransferKinds(const QSet<int> &setKinds) { m_setTransferKinds = setKinds; }
    void setTiffFolder(const QString &strFolder) { m_strTiffFolder = strFolder; }
    void setFileFolder(const QString &strFolder) { m_strFileFolder = strFolder; }
    // Blocks sent one per tick of the timer, smallest path first; the timer stops when the
    // batch runs empty. The timer is not owned.
    void setBatchTimer(QTimer *poTimer) { m_poBatchTimer = poTimer; }
    void setBatch(const QMap<QString, QByteArray> &mapBatch) { m_mapBatch = mapBatch; }
    int batchSize() const { return m_mapBatch.size(); }
    // The waits before a file is sent and after a failed send.
    void setDeliveryTiming(SEdgeDeliveryTiming oTiming)
    {
        m_oDelivery.setTiming(std::move(oTiming));
    }
    const SEdgeDeliveryTiming &deliveryTiming() const { return m_oDelivery.timing(); }
    // The modification time (s since 1970) of the version of a file the service confirmed.
    qint64 lastCollected(const QString &strPath) const
    {
        return m_hashLastCollected.value(strPath);
    }

    // A settings file larger than this is not read: no settings file comes near it.
    static constexpr qint64 nMaxSettingsBytes = 4 * 1024 * 1024;
    // One collection stops once it holds more than this.
    static constexpr qint64 kCollectBudgetBytes = 51200000;
    // A single file above this is never read whole for sending.
    static constexpr qint64 kMaxFileBytes = qint64(128) * 1024 * 1024;

    // "<vendor folder>/EdgeConnector/appsettings.json".
    static QString settingsFilePath();

    // The value of section/key: invalid when section or key is empty, the document is not an
    // object, the section is not an object, or the key is absent or null; a null text when
    // the file is missing, unreadable or too large. An empty path means the settings file.
    static QVariant getJsonSetting(const QString &strSection, const QString &strKey,
                                   const QString &strFilePath = QString());

    // getJsonSetting on bytes already read, for callers that hold the file's content.
    static QVariant jsonSettingFromBytes(const QByteArray &baContent, const QString &strSection,
                                         const QString &strKey);

    // Files of watched folders not yet confirmed by the service.
    int waitingCount() const;
    // The folders whose files go; each is listed now and every file not yet sent is offered.
    void setWatchedFolders(const QStringList &lstFolders);
    // A writer changed a file, or closed it after writing (CFolderWriteWatcher).
    void fileWritten(const QString &strPath);
    void fileClosed(const QString &strPath);
    // A file went from a watched folder, deleted or renamed.
    void fileGone(const QString &strPath);
    // The service confirmed a request after failures: whatever waits goes now.
    void serviceAnswersAgain();

    // Sends the file whole under the current vessel; a file that does not open is skipped.
    void transferFile(const QString &strPath);
    // Sends a block relayed from the vessel side under the given vessel.
    bool transferFileData(const QString &strFileName, const QString &strVesselId,
                          const QByteArray &baData);

    // Files of the folder (recursively) matching the filter, by absolute path; nothing is
    // marked as collected. See collectFiles.
    QMap<QString, QByteArray> getAllFileData(const QString &strFolder, const QString &strFilter,
                                             bool bQuarantine, bool bMedianOnly, int nMinutes);

    static QList<FileEntry> listDirectoryFiles(const QString &strFolder, const QString &strFilter);
    static QList<FileEntry> newOrChangedFiles(const QList<FileEntry> &lstPrevious,
                                              const QList<FileEntry> &lstCurrent);

Q_SIGNALS:
    void relayedEdgeConnectorStatus(QString strStatus, int nCode);

public Q_SLOTS:
    TYPE_GRIDENGINE getGEType();
    int getSendfileQuarantine();
    void transferFileDataInternal();
    void pathChanged(QString strPath);
    void sendBatch(int nNum);

private:
    struct SCollected {
        QByteArray baData;
        qint64 nModified = 0;
        bool bMark = false; // subject to the quarantine, so marked once handed over
    };
    // pnWaitMs set: only files ready to be sent are read, and *pnWaitMs becomes the
    // shortest wait before one that is not may be.
    QMap<QString, SCollected> collectFiles(const QString &strFolder, const QString &strFilter,
                                           bool bQuarantine, bool bMedianOnly, int nMinutes,
                                           qint64 *pnWaitMs = nullptr);
    void addParentFiles(QMap<QString, SCollected> &mapFiles, qint64 *pnWaitMs);
    bool isReady(const QString &strPath, qint64 *pnWaitMs);
    bool sendWhole(const QString &strPath, const QByteArray &baData);
    // Sends the bytes given, or (null) the file as the service takes it.
    bool sendTracked(const QString &strPath, const QByteArray *pbaData,
                     std::function<void(bool)> fnDone);
    void offerWaiting();
    // One look at a file that is due; false when it may go but the client cannot take it now
    // (it stays first in line).
    bool offerWaitingFile(const QString &strPath);
    void onWatchedDone(const QString &strFolder, const QString &strPath, bool bConfirmed);
    void finishWatched(const QString &strPath);
    void offerAllWatched();
    // The watched folder the file is one of the sent files of; empty when none.
    QString watchedFolderOf(const QString &strPath) const;
    void onCollectedDone(const QString &strPath, qint64 nModified, bool bMark, bool bConfirmed);
    void recheckAfter(qint64 nWaitMs);
    void collectAfter(qint64 nWaitMs);
    void renameSent7z(const QString &strPath) const;

    // The longest the files due are offered in one go before the event loop gets its turn.
    static constexpr int kOfferSliceMs = 20;

    QSet<int> m_setTransferKinds;
    QPointer<CEdgeConnector> m_poEdge;
    QHash<QString, qint64> m_hashLastCollected;
    mutable std::mutex m_oVesselMutex;
    QString m_strCurrentVessel = QStringLiteral("default");
    QString m_strTiffFolder;
    QString m_strFileFolder;
    QPointer<QTimer> m_poBatchTimer;
    QMap<QString, QByteArray> m_mapBatch;
    CEdgeFileDelivery m_oDelivery;
    CEdgeWaitingFiles m_oWaiting;
    QSet<QString> m_setWatched;
    // Watched files the service has that keep their names, as confirmed.
    QHash<QString, CEdgeFileDelivery::SVersion> m_hashWatchedSent;
    QTimer m_oRecheck;      // offers the files due next
    QTimer m_oCollectAgain; // collects again what was not settled or waits out a back-off
    bool m_bCollectAgain = false;
};

// True when the variant holds a boolean.
bool isJsonBool(const QVariant &vValue);

// Completes the service's settings file (empty path: the one settingsFilePath names): the
// logging block, replacing any, and the retained MQTT topics when "MQTT" is an object. A
// file that is missing or not a JSON object is left alone; a failed write keeps the old
// file. False when nothing was written.
bool writeEdgeConnectorLogSettings(const QString &strFilePath = QString());
bool writeEdgeConnectorMqttSettings(const QString &strFilePath = QString());
