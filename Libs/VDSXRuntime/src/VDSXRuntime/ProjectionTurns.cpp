#include "VDSXRuntime/ProjectionTurns.h"

CProjectionTurns::CProjectionTurns(int nMaxSenders) : m_nMaxSenders(nMaxSenders) {}

CProjectionTurns::EPut CProjectionTurns::put(const QString &strSender, const QByteArray &baText,
                                             QString &strDropped, QByteArray &baDropped)
{
    const auto it = m_hashBySender.constFind(strSender);
    if (it != m_hashBySender.constEnd()) {
        strDropped = strSender;
        baDropped = (*it)->baText;
        (*it)->baText = baText;
        return EPut::Replaced;
    }
    EPut eResult = EPut::Waits;
    if (m_hashBySender.size() >= m_nMaxSenders && !m_lstTurns.empty()) {
        STurn &oLast = m_lstTurns.back();
        strDropped = oLast.strSender;
        baDropped = oLast.baText;
        m_hashBySender.remove(oLast.strSender);
        m_lstTurns.pop_back();
        eResult = EPut::Displaced;
    }
    m_hashBySender.insert(strSender, m_lstTurns.insert(m_lstTurns.end(), {strSender, baText}));
    return eResult;
}

bool CProjectionTurns::withdraw(const QString &strSender, QByteArray &baText)
{
    const auto it = m_hashBySender.find(strSender);
    if (it == m_hashBySender.end())
        return false;
    baText = (*it)->baText;
    m_lstTurns.erase(*it);
    m_hashBySender.erase(it);
    return true;
}

bool CProjectionTurns::takeNext(QString &strSender, QByteArray &baText)
{
    if (m_lstTurns.empty())
        return false;
    STurn &oTurn = m_lstTurns.front();
    strSender = oTurn.strSender;
    baText = oTurn.baText;
    m_hashBySender.remove(strSender);
    m_lstTurns.pop_front();
    return true;
}
