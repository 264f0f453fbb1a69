// Processing-unit messages (470) and the timing unit's status sentence.
#include "VDSXRuntime/MXRuntime.h"

#include "VDSXRuntime/PuMsgModel.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/NmeaUtils.h"
#include "VTUtils/VtdsxDatagram.h"

#include <QDebug>
#include <QTimer>

#include <log4cplus/logger.h>

#include <algorithm>
#include <cstring>

namespace {
struct SPuMsgFields {
    bool bValid = false;
    QString strId;
    qint64 nTime = 0;
    int nCode = 0;
    QString strFirst;
    QString strSecond;
};

QString textField(const CVtdsxDatagram &oParser, int nField)
{
    std::string strField;
    oParser.getField(nField, strField);
    return QString::fromStdString(strField);
}

SPuMsgFields parsePuMsg(const QByteArray &baSentence)
{
    const QByteArray baText(baSentence.constData()); // the parser reads up to a NUL
    const CVtdsxDatagram oParser(baText.constData());
    SPuMsgFields o;
    if (!oParser.isValid())
        return o;
    o.bValid = true;
    o.strId = textField(oParser, 2);
    bool bOk = false;
    o.nTime = textField(oParser, 3).toLongLong(&bOk);
    if (!bOk)
        o.nTime = 0;
    o.nCode = leadingInt(textField(oParser, 4));
    o.strFirst = textField(oParser, 5);
    o.strSecond = textField(oParser, 6);
    return o;
}

QString puMsgRelay(const SPuMsgFields &o)
{
    return QStringLiteral("%1;%2;%3;%4")
        .arg(QString::number(o.nCode), o.strFirst, o.strSecond, o.strId);
}
} // namespace

void CMXRuntime::processVTDSX470(const QByteArray &baSentence)
{
    const SPuMsgFields o = parsePuMsg(baSentence);
    if (!o.bValid)
        logRefused(QStringLiteral("invalid 470"),
                   QStringLiteral("CMXRuntime::processVTDSX470 - invalid datagram"));
    CPuMsg oMsg;
    oMsg.nTime = o.nTime;
    oMsg.nType = o.nCode;
    oMsg.strSource = o.strFirst;
    oMsg.strText = o.strSecond;
    m_pMsgModel->append(oMsg);

    if (o.nCode > 3 && o.strId != m_strLastPuMsg) {
        if (!m_hashPendingPuMsgs.contains(o.strId)) {
            // A unit that floods the station must not grow the queue without end: the
            // oldest waiting message (not the one on screen) gives way; the list keeps it.
            if (m_lstPendingOrder.size() >= kMaxPendingPuMsgs) {
                const QString strDropped = m_lstPendingOrder.takeAt(m_bPuMsgShowing ? 1 : 0);
                m_hashPendingPuMsgs.remove(strDropped);
                logRefused(QStringLiteral("too many waiting"),
                           QStringLiteral("Processing-unit message %1 not put forward: %2 "
                                          "messages wait already; it is in the message list")
                               .arg(strDropped)
                               .arg(kMaxPendingPuMsgs));
            }
            m_lstPendingOrder.append(o.strId);
        }
        m_hashPendingPuMsgs.insert(o.strId, baSentence);
        m_strLastPuMsg = o.strId;
        // One timer, the runtime's child: a single shot per message would outlive the
        // runtime until it fired, and a burst of messages would pile them up.
        if (!m_pPuMsgRepeatTimer) {
            m_pPuMsgRepeatTimer = new QTimer(this);
            m_pPuMsgRepeatTimer->setSingleShot(true);
            connect(m_pPuMsgRepeatTimer, &QTimer::timeout, this,
                    [this] { m_strLastPuMsg.clear(); });
        }
        m_pPuMsgRepeatTimer->start(m_oConfig.nPuMsgRepeatMs);
        if (!m_bPuMsgShowing) {
            m_bPuMsgShowing = true;
            Q_EMIT relayToMapView(470, puMsgRelay(o));
        }
    }
    Q_EMIT relayToMapView(471, QStringLiteral("%1;%2").arg(QString::number(o.nCode), o.strSecond));
}

void CMXRuntime::answerPuMsg(const QString &strArg)
{
    const bool bWasShowing = m_bPuMsgShowing;
    m_bPuMsgShowing = false;
    const int nEquals = strArg.indexOf(QLatin1Char('='));
    QString strId = strArg.mid(nEquals + 1).section(QLatin1Char(','), 0, 0);
    // An answer names the message on screen (the first waiting); one whose id is not waiting
    // (the unit's text held a separator, say) answers it all the same: left waiting, it would
    // come back after every answer and hold back all behind it.
    if (bWasShowing && !m_lstPendingOrder.isEmpty() && !m_hashPendingPuMsgs.contains(strId))
        strId = m_lstPendingOrder.first();
    m_hashPendingPuMsgs.remove(strId);
    m_lstPendingOrder.removeAll(strId);
    relayNextPendingPuMsg();
}

// The next waiting message goes straight to the operator; it is already in the list and
// its 471 was relayed when it arrived.
void CMXRuntime::relayNextPendingPuMsg()
{
    if (m_lstPendingOrder.isEmpty())
        return;
    const SPuMsgFields o = parsePuMsg(m_hashPendingPuMsgs.value(m_lstPendingOrder.first()));
    m_bPuMsgShowing = true;
    Q_EMIT relayToMapView(470, puMsgRelay(o));
}

void CMXRuntime::processTiqonStatus(QByteArray &baSentence)
{
    enum { Channels = 7, MaxFields = 2 * 17 + 2 };
    m_lstTiqonNames.clear();
    char szBuffer[256] = {};
    const int nCopy = std::min<int>(baSentence.size(), maxTiqonSentence() + 2);
    std::memcpy(szBuffer, baSentence.constData(), static_cast<size_t>(nCopy));
    char aszFields[MaxFields + 1][SentenceFieldSize] = {};
    int nCount = 0;
    int nFilled = 0;
    if (baSentence.size() > nCopy
        || splitSentenceFields(szBuffer, aszFields, MaxFields + 1, &nCount) != 0) {
        qDebug() << "Tiqon staus message is faulty";
    } else {
        const int n = leadingInt(QString::fromLatin1(aszFields[1]));
        if (n < 1 || n > 17 || nCount != 2 * n + 2) {
            qDebug() << "Tiqon staus is faulty";
        } else {
            for (; nFilled < std::min(n, static_cast<int>(Channels)); ++nFilled) {
                m_anTiqonState[nFilled]
                    = leadingInt(QString::fromLatin1(aszFields[2 * nFilled + 3]));
                m_lstTiqonNames.append(QString::fromLatin1(aszFields[2 * nFilled + 2]));
            }
        }
    }
    for (int i = nFilled; i < Channels; ++i) {
        m_anTiqonState[i] = -1;
        m_lstTiqonNames.append(QStringLiteral("Not in use"));
    }
    Q_EMIT sigUpdateTiqon(m_lstTiqonNames,
                          QVector<int>(m_anTiqonState.begin(), m_anTiqonState.end()));
}
