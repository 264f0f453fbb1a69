#pragma once

#include <QHash>
#include <QString>

#include <functional>

class QFileInfo;

// The waits of sending files to the edge service; tests shorten them.
struct SEdgeDeliveryTiming {
    // A file goes once its size and modification time held across two looks this far apart,
    // so that one still being written is not sent in part (0: as soon as it is seen).
    int nSettleMs = 3000;
    // After a failed send the file waits this long before it is offered again, twice as
    // long after each further failure, never longer than the most.
    int nRetryFirstMs = 5000;
    int nRetryMaxMs = 5 * 60 * 1000;
    // Milliseconds of a monotonic clock; empty: the steady clock.
    std::function<qint64()> fnNowMs;
};

// What the connector knows of each file it sends: how it looked last, whether a request for
// it is open, and how long it waits after failures. A file is forgotten once the service
// confirmed it.
class CEdgeFileDelivery
{
public:
    enum class EState {
        Ready,   // may be sent now
        Sending, // a request for it is open; its outcome will tell
        Waiting, // not settled yet, or in its back-off: look again after the wait
    };

    explicit CEdgeFileDelivery(SEdgeDeliveryTiming oTiming = SEdgeDeliveryTiming());

    void setTiming(SEdgeDeliveryTiming oTiming) { m_oTiming = std::move(oTiming); }
    const SEdgeDeliveryTiming &timing() const { return m_oTiming; }
    qint64 nowMs() const;

    // Takes a look at the file; on Waiting, *pnWaitMs says when a further look may change it.
    EState look(const QString &strPath, const QFileInfo &oInfo, qint64 *pnWaitMs);
    // A request for the file was handed over, with the file as it was read.
    void sending(const QString &strPath, const QFileInfo &oInfo);
    // The send was refused at once: the file is as before it.
    void refused(const QString &strPath);
    // The outcome of a request. On success true when the file is still as it was sent (it
    // is then forgotten); false when it changed meanwhile and must go again.
    bool confirmed(const QString &strPath);
    void failed(const QString &strPath);
    void forget(const QString &strPath) { m_hashFiles.remove(strPath); }
    // Drops what is known of files that are gone and not being sent.
    void pruneMissing();
    int known() const { return m_hashFiles.size(); }

private:
    struct SFile {
        qint64 nSize = -1;
        qint64 nModifiedMs = 0;
        qint64 nLookedAtMs = 0;
        qint64 nSentSize = -1;
        qint64 nSentModifiedMs = 0;
        bool bSending = false;
        int nFailures = 0;
        qint64 nRetryAtMs = 0;
    };
    SEdgeDeliveryTiming m_oTiming;
    QHash<QString, SFile> m_hashFiles;
};
