#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>

// Texts that wait for their trial, one per sender, taken in the order their senders came: a
// sender that sends a new text every few milliseconds replaces only its own, and gets one
// turn in as many as there are senders waiting, so it keeps no other sender's text out. At
// most nMaxSenders senders wait at once, whoever sends: a new sender then takes the place of
// the one that came last, so that a burst from many senders costs the sender after it its
// place in the line, never its text. Each call costs the same however many wait.
class CProjectionTurns
{
public:
    explicit CProjectionTurns(int nMaxSenders);

    enum class EPut {
        Waits,    // the text waits, at the end of the turns
        Replaced, // the sender's older text is dropped; the new one keeps its turn
        Displaced // the sender that came last, with its text, is dropped for the new one
    };
    // strDropped and baDropped receive the sender and the text dropped, if any.
    EPut put(const QString &strSender, const QByteArray &baText, QString &strDropped,
             QByteArray &baDropped);
    // Drops what the sender has waiting, if anything; true and the text when it had one.
    bool withdraw(const QString &strSender, QByteArray &baText);
    // The text whose turn it is, taken out; false when none waits.
    bool takeNext(QString &strSender, QByteArray &baText);

    int waiting() const { return m_hashBySender.size(); }
    int maxSenders() const { return m_nMaxSenders; }

private:
    struct STurn {
        QString strSender;
        QByteArray baText;
    };
    using TTurns = std::list<STurn>;

    int m_nMaxSenders;
    TTurns m_lstTurns;
    QHash<QString, TTurns::iterator> m_hashBySender;
};
