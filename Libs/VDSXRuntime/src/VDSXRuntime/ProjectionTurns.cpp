/*
 * Decides whose text is tried next, favouring senders who have sent few texts lately. put keeps at
 * most one waiting text for a sender and copies the sender's count from the known list into the
 * waiting entry; takeNext picks the lowest count. Counts fade by half with each text taken, worked
 * out on reading from the shared counter m_nTrials.
 */
#include "VDSXRuntime/ProjectionTurns.h"

#include <algorithm>

CProjectionTurns::CProjectionTurns(int nMaxWaiting, int nMaxKnown)
    : m_nMaxWaiting(nMaxWaiting), m_nMaxKnown(nMaxKnown)
{
    m_vecWaiting.reserve(static_cast<size_t>(nMaxWaiting));
}

quint64 CProjectionTurns::textsLately(const SCount &oCount) const
{
    const quint64 nHalvings = m_nTrials - oCount.nTrial;
    // A count of 8 stamped at trial 10 reads as 2 at trial 12. Shifting a 64-bit value by 64 or
    // more is undefined, hence the bound.
    return nHalvings >= 64 ? 0 : oCount.nTexts >> nHalvings;
}

void CProjectionTurns::countText(SCount &oCount) const
{
    // The old count must be faded before the new stamp is set, or the halvings since the last text
    // would be lost.
    oCount.nTexts = textsLately(oCount) + 1;
    oCount.nTrial = m_nTrials;
}

// The sender's count, made the most recently heard; the one heard least recently is
// forgotten when there are too many.
CProjectionTurns::SCount &CProjectionTurns::known(const QString &strSender)
{
    const auto it = m_hashKnown.constFind(strSender);
    if (it != m_hashKnown.constEnd()) {
        // splice moves the node without invalidating iterators, so the one stored in the hash
        // stays good.
        m_lstKnown.splice(m_lstKnown.begin(), m_lstKnown, *it);
        return m_lstKnown.front().oCount;
    }
    if (static_cast<int>(m_lstKnown.size()) >= m_nMaxKnown && !m_lstKnown.empty()) {
        // The hash entry goes first, since its key is read from the node about to be popped.
        m_hashKnown.remove(m_lstKnown.back().strSender);
        m_lstKnown.pop_back();
    }
    m_lstKnown.push_front({strSender, {0, m_nTrials}});
    m_hashKnown.insert(strSender, m_lstKnown.begin());
    return m_lstKnown.front().oCount;
}

std::vector<CProjectionTurns::SWaiting>::iterator
CProjectionTurns::waitingOf(const QString &strSender)
{
    return std::find_if(m_vecWaiting.begin(), m_vecWaiting.end(),
                        [&](const SWaiting &oWaiting) { return oWaiting.strSender == strSender; });
}

bool CProjectionTurns::turnsBefore(const SWaiting &oA, const SWaiting &oB) const
{
    const quint64 nA = textsLately(oA.oCount);
    const quint64 nB = textsLately(oB.oCount);
    // Fading can turn 3 against 2 into 1 against 1, after which arrival decides. The order thus
    // shifts with the trials, so it is worked out when needed rather than kept sorted.
    return nA != nB ? nA < nB : oA.nArrival < oB.nArrival;
}

// The one whose turn comes last.
std::vector<CProjectionTurns::SWaiting>::iterator CProjectionTurns::busiest()
{
    return std::max_element(
        m_vecWaiting.begin(), m_vecWaiting.end(),
        [this](const SWaiting &oA, const SWaiting &oB) { return turnsBefore(oA, oB); });
}

CProjectionTurns::EPut CProjectionTurns::put(const QString &strSender, const QByteArray &baText,
                                             QString &strDropped, QByteArray &baDropped)
{
    SCount &oKnown = known(strSender);
    const auto itOwn = waitingOf(strSender);
    if (itOwn != m_vecWaiting.end()) {
        strDropped = strSender;
        baDropped = itOwn->baText;
        // The same text again is no new one: a helm may repeat what it wants.
        if (baDropped != baText) {
            countText(oKnown);
            // nArrival is left alone, so a changed text keeps its sender's place among equal
            // counts.
            itOwn->oCount = oKnown;
            itOwn->baText = baText;
        }
        return EPut::Replaced;
    }
    countText(oKnown);
    EPut eResult = EPut::Waits;
    if (static_cast<int>(m_vecWaiting.size()) >= m_nMaxWaiting && !m_vecWaiting.empty()) {
        const auto itBusiest = busiest();
        strDropped = itBusiest->strSender;
        baDropped = itBusiest->baText;
        // The newcomer's count already includes this text. Against a busiest count of 2, a
        // newcomer at 3 is turned away as Crowded, while one at 2 takes the place.
        if (textsLately(itBusiest->oCount) < textsLately(oKnown)) {
            strDropped = strSender;
            baDropped = baText;
            return EPut::Crowded;
        }
        m_vecWaiting.erase(itBusiest);
        eResult = EPut::Displaced;
    }
    m_vecWaiting.push_back({strSender, baText, m_nArrivals++, oKnown});
    return eResult;
}

bool CProjectionTurns::withdraw(const QString &strSender, QByteArray &baText)
{
    const auto it = waitingOf(strSender);
    if (it == m_vecWaiting.end())
        return false;
    baText = it->baText;
    // The known count stays, so withdrawing and sending again does not win an earlier turn.
    m_vecWaiting.erase(it);
    return true;
}

bool CProjectionTurns::takeNext(QString &strSender, QByteArray &baText)
{
    if (m_vecWaiting.empty())
        return false;
    const auto itNext = std::min_element(
        m_vecWaiting.begin(), m_vecWaiting.end(),
        [this](const SWaiting &oA, const SWaiting &oB) { return turnsBefore(oA, oB); });
    strSender = itNext->strSender;
    baText = itNext->baText;
    m_vecWaiting.erase(itNext);
    // This one step halves the count of every sender, waiting or not.
    ++m_nTrials;
    return true;
}
