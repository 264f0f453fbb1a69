#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The waits of sending files to the edge service; tests shorten them.
struct SEdgeDeliveryTiming {
    // The quiet period: a file whose writer was not seen closing it (one found at start, or
    // one a writer keeps open) goes once its size and modification time held this long. A
    // writer pausing between pieces must not look finished, so it is well past a few seconds
    // (0: as soon as it is seen). A close after writing ends the wait at once.
    int nSettleMs = kDefaultQuietMs;
    static constexpr int kDefaultQuietMs = 10000;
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
        Held,    // the service has it as it is now, but a writer may still hold it open
        Sent,    // the service has it as it is now and its writer is done with it
        Gone,    // no regular file of that name, and no request for it open
    };
    enum class EOutcome {
        Done,    // the file is as it was sent and its writer is done with it: forgotten
        Held,    // as it was sent, but its writer may go on: wait for the writer's close
        Changed, // changed after it was read for sending: it goes again whole
    };

    explicit CEdgeFileDelivery(SEdgeDeliveryTiming oTiming = SEdgeDeliveryTiming());

    void setTiming(SEdgeDeliveryTiming oTiming) { m_oTiming = std::move(oTiming); }
    const SEdgeDeliveryTiming &timing() const { return m_oTiming; }
    qint64 nowMs() const;

    // Takes a look at the file (one stat); on Waiting, *pnWaitMs says when a further look may
    // change it; *pnSize, when given, becomes the file's size.
    EState look(const QString &strPath, qint64 *pnWaitMs, qint64 *pnSize = nullptr);
    // A writer changed the file: it may still hold it, and its quiet period starts again.
    void written(const QString &strPath);
    // A writer closed the file after writing it: as it is now, it is whole.
    void closed(const QString &strPath);
    // A request for the file was handed over, with the file as it was read.
    void sending(const QString &strPath);
    // The send was refused at once: the file is as before it.
    void refused(const QString &strPath);
    // The service confirmed the request: the file is looked at again, and counts as sent only
    // when its size and modification time are still those it was read with.
    EOutcome confirmed(const QString &strPath);
    // The send failed: the file's back-off starts; returns when it ends.
    qint64 failed(const QString &strPath);
    void forget(const QString &strPath) { m_hashFiles.remove(strPath); }
    // True while a request for the file is open.
    bool isSending(const QString &strPath) const;
    // The service answers again: every back-off ends now, at no cost per file.
    void endBackOffs() { ++m_nBackOffEpoch; }
    // Drops what is known of files that are gone and not being sent.
    void pruneMissing();
    int known() const { return m_hashFiles.size(); }

    // A version of a file: another file moved into its place with the same size and times
    // still differs by its inode, and a rewrite that put the old modification time back by
    // its change time. Times in nanoseconds since 1970; nSize -1: no such regular file.
    struct SVersion {
        qint64 nSize = -1;
        qint64 nModifiedNs = 0;
        qint64 nChangedNs = 0;
        quint64 nInode = 0;
        bool operator==(const SVersion &o) const
        {
            return nSize == o.nSize && nModifiedNs == o.nModifiedNs && nChangedNs == o.nChangedNs
                   && nInode == o.nInode;
        }
        bool operator!=(const SVersion &o) const { return !(*this == o); }
    };
    // One stat, no conversion of times through the time zone.
    static SVersion versionOf(const QString &strPath);

private:
    struct SFile {
        SVersion oSeen;         // at the last look
        qint64 nLookedAtMs = 0; // when oSeen was first seen
        SVersion oSent;         // as read for the request open or last confirmed
        SVersion oClosed;       // as its writer closed it
        SVersion oConfirmed;    // what the service has
        bool bWriting = false;  // written since its last close
        bool bSending = false;
        int nFailures = 0;
        qint64 nRetryAtMs = 0;
        quint64 nBackOffEpoch = 0; // the back-off counts only within the epoch it began in
    };
    SEdgeDeliveryTiming m_oTiming;
    QHash<QString, SFile> m_hashFiles;
    quint64 m_nBackOffEpoch = 0;
};
