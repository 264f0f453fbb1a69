#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <vector>

// Texts that wait for their trial, one per sender. A helm sends a projection when it changes,
// so a sender that sends new texts many times a trial is no helm at work: each sender's
// distinct texts are counted, the count halved at every turn taken, and the sender that sent
// fewest lately has the next turn (the one that came first among equals). At most
// nMaxWaiting senders wait at once, whoever sends: a new sender takes the place of the one
// that sent most lately (the one that came last among equals) unless all who wait sent fewer
// than it, so that no number of busy senders pushes out a quiet one. The counts of the last
// nMaxKnown senders heard are kept, for all senders together. Each call costs the same
// however many wait or were heard.
class CProjectionTurns
{
public:
    CProjectionTurns(int nMaxWaiting, int nMaxKnown);

    enum class EPut {
        Waits,     // the text waits for its turn
        Replaced,  // the sender's older text is dropped; the new one keeps its place
        Displaced, // a sender that sent more lately is dropped, with its text, for the new one
        Crowded    // all who wait sent fewer lately: the new text is dropped
    };
    // strDropped and baDropped receive the sender and the text dropped, if any.
    EPut put(const QString &strSender, const QByteArray &baText, QString &strDropped,
             QByteArray &baDropped);
    // Drops what the sender has waiting, if anything; true and the text when it had one.
    bool withdraw(const QString &strSender, QByteArray &baText);
    // The text whose turn it is, taken out; false when none waits.
    bool takeNext(QString &strSender, QByteArray &baText);

    int waiting() const { return static_cast<int>(m_vecWaiting.size()); }
    int maxSenders() const { return m_nMaxWaiting; }

private:
    // Distinct texts of a sender, halved at each turn taken since nTrial: kept as of the last
    // change and brought up to date when read.
    struct SCount {
        quint64 nTexts = 0;
        quint64 nTrial = 0;
    };
    struct SWaiting {
        QString strSender;
        QByteArray baText;
        quint64 nArrival = 0;
        SCount oCount;
    };
    struct SKnown {
        QString strSender;
        SCount oCount;
    };
    using TKnown = std::list<SKnown>;

    quint64 textsLately(const SCount &oCount) const;
    void countText(SCount &oCount) const;
    SCount &known(const QString &strSender);
    std::vector<SWaiting>::iterator waitingOf(const QString &strSender);
    // Whether A's turn comes before B's: the sender that sent fewer texts lately first, the
    // one that came first among equals.
    bool turnsBefore(const SWaiting &oA, const SWaiting &oB) const;
    std::vector<SWaiting>::iterator busiest();

    int m_nMaxWaiting;
    int m_nMaxKnown;
    quint64 m_nTrials = 0;
    quint64 m_nArrivals = 0;
    std::vector<SWaiting> m_vecWaiting;
    // Most recently heard first.
    TKnown m_lstKnown;
    QHash<QString, TKnown::iterator> m_hashKnown;
};
