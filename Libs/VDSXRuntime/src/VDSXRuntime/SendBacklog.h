#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CNetworkLog;
class QEvent;
class QTimer;

// The bytes a socket holds for its peer and has not sent yet. A peer that stops reading makes
// them grow without end, with the station's messages or with the answers the socket gives to
// the peer's own pings on its own: every writer keeps them under a bound, and past it drops
// the peer and says so once in its network log (kind "does not read", a line a minute).
class CSendBacklog : public QObject
{
    Q_OBJECT
public:
    // A watched socket is looked at before each event it handles and this often besides.
    static constexpr int kWatchMs = 250;

    // Whether nWaiting is under nMaxBytes. Otherwise "<strWho> does not read; <n> bytes wait
    // for it; disconnected" goes to the log under strSource, and the caller drops the peer.
    static bool keepsUp(qint64 nWaiting, qint64 nMaxBytes, CNetworkLog &oLog,
                        const QString &strSource, const QString &strWho);

    // Watches poSocket, whose child it becomes: before each event the socket handles (the
    // socket reads and answers its peer in those), and every kWatchMs, fnWaiting is asked for
    // the bytes waiting. The first time keepsUp() says no, fnDrop is called with them; it
    // ends the connection. The log must outlive the socket.
    CSendBacklog(QObject *poSocket, std::function<qint64()> fnWaiting, qint64 nMaxBytes,
                 CNetworkLog &oLog, QString strSource, QString strWho,
                 std::function<void(qint64)> fnDrop);

protected:
    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;

private:
    void look();

    std::function<qint64()> m_fnWaiting;
    qint64 m_nMaxBytes;
    CNetworkLog &m_oLog;
    QString m_strSource;
    QString m_strWho;
    std::function<void(qint64)> m_fnDrop;
    QTimer *m_poTimer;
    bool m_bDropped = false;
};
