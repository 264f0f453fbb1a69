// Request sentences to the processing unit and the display-driven requests.
#include "VDSXRuntime/MXRuntime.h"

#include "VDSXRuntime/RequestText.h"
#include "VDSXRuntime/RuntimeShared.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
bool isPairExempt(int nType)
{
    return nType == 450 || nType == 451 || nType == 455 || nType == 462 || nType == 464;
}

bool needsSounder(int nType)
{
    switch (nType) {
    case 457:
    case 461:
    case 465:
    case 466:
    case 467:
    case 468:
    case 474:
    case 480:
    case 481:
    case 491:
        return true;
    default:
        return false;
    }
}
// Why the request's text cannot go out; empty when it can. The argument of these types is
// one field of the sentence.
QString argumentProblem(int nType, const QString &strArg)
{
    switch (nType) {
    case 457:
        return CRequestText::lineNumberProblem(strArg);
    case 451:
    case 461:
    case 484:
    case 487:
    case 1472:
    case 1473:
        return CRequestText::fieldProblem(strArg);
    default:
        return CRequestText::sentenceProblem(strArg);
    }
}
} // namespace

void CMXRuntime::sendRequestToMxexec(int nType, const QString &strArg, bool bSecond)
{
    if (queueIfForeign([this, nType, strArg, bSecond] { doSendRequest(nType, strArg, bSecond); }))
        return;
    doSendRequest(nType, strArg, bSecond);
}

void CMXRuntime::doSendRequest(int nType, const QString &strArg, bool bSecond)
{
    qDebug().noquote() << "ToMxx :" << nType << "Args :" << strArg;
    if (m_strCurrentVessel.startsWith(QLatin1Char('~')))
        return;
    // The window refuses such text with a word to the operator; whatever else asks gets a line.
    // A pair's second pass carries the link's own sounder name.
    const QString strProblem = bSecond ? QString() : argumentProblem(nType, strArg);
    if (!strProblem.isEmpty()) {
        // The answered message leaves the queue all the same, or no later one is shown.
        if (nType == 463)
            answerPuMsg(strArg);
        logRefused(
            QStringLiteral("request text refused"),
            QStringLiteral("Request %1 not sent (%2): %3").arg(nType).arg(strProblem, strArg));
        return;
    }
    const QString strPrefix = QStringLiteral("$VTDSX,450,") + m_strCurrentVessel + QLatin1Char(',');
    QString strSentence = strPrefix;
    QString strArgument = strArg;
    const bool bPair = m_lstCombined.size() == 2 && !bSecond && !isPairExempt(nType);
    QString strOwn = m_strActiveSounder;
    if (bPair) {
        QString strPartner = m_lstCombined.at(1);
        if (nType == 452) {
            strOwn = strArg;
            m_strStartedSounder = strOwn;
        }
        if (strOwn != m_lstCombined.at(0))
            strPartner = m_lstCombined.at(0);
        strArgument = strPartner;
    }
    const QString strEnd = QStringLiteral("\n\r");
    bool bSend = true;
    switch (nType) {
    case 10:
    case 12:
        strSentence = QStringLiteral("$VTR%1,MXX=%2,ROP=,SID=,PLN=,PLL=,COM=*00\r\n")
                          .arg(nType)
                          .arg(m_nModel);
        LOG4CPLUS_INFO(runtimeLogger(), strSentence.toStdString());
        break;
    case 13: {
        const QString strCoverage
            = QStringLiteral("$VTDSX,262,%2,%1").arg(strArgument, m_strActiveSounder);
        LOG4CPLUS_DEBUG(runtimeLogger(), strCoverage.toStdString());
        sendToController(strCoverage);
        // What is left is the bare prefix; the processing unit has no use for it.
        bSend = false;
        break;
    }
    case 452:
    case 487:
        strSentence += QStringLiteral("%1,%2").arg(nType).arg(strArgument) + strEnd;
        break;
    case 453:
    case 454:
    case 469:
        strSentence += QStringLiteral("%1,%2").arg(nType).arg(m_strActiveSounder) + strEnd;
        break;
    case 463:
        answerPuMsg(strArgument);
        strSentence += QStringLiteral("%1,%2").arg(nType).arg(strArgument) + strEnd;
        break;
    case 485:
        strSentence += strArgument + strEnd;
        break;
    case 1472:
    case 1473:
        strSentence
            += QStringLiteral("%1,%2,%3").arg(nType).arg(m_strActiveSounder, strArgument) + strEnd;
        break;
    default:
        if (needsSounder(nType)) {
            // Without an active sounder there is nothing to address; the bare prefix is not sent.
            bSend = !m_strActiveSounder.isEmpty();
            strSentence
                += QStringLiteral("%1,%2,%3").arg(nType).arg(m_strActiveSounder, strArgument)
                   + strEnd;
        } else if (!strArgument.isEmpty()) {
            strSentence += QStringLiteral("%1,%2").arg(nType).arg(strArgument) + strEnd;
        } else if (!m_strActiveSounder.isEmpty()) {
            strSentence += QStringLiteral("%1,%2").arg(nType).arg(m_strActiveSounder) + strEnd;
        } else {
            strSentence += QString::number(nType) + strEnd;
        }
        break;
    }
    if (bSend) {
        awaitReply(nType);
        sendToPu(strSentence);
    }
    if (bPair)
        doSendRequest(nType, strOwn, true);
    if (nType == 452) {
        if (!bSecond)
            noteStartAsked(strArg.section(QLatin1Char(','), 0, 0));
        startRequestTimers();
    }
}

void CMXRuntime::sendToPu(const QString &strSentence)
{
    qDebug().noquote() << "VTDSX" << strSentence;
    sendDatagram(unitSpelling(strSentence).toLatin1(), m_oPuAddress, m_oConfig.nPuPort);
}

// The unit knows two models by other numbers than the station's names give them.
QString CMXRuntime::unitSpelling(const QString &strSentence)
{
    QString strCopy = strSentence;
    strCopy.replace(QLatin1String("7100C"), QLatin1String("7105"));
    strCopy.replace(QLatin1String("7100P"), QLatin1String("7101"));
    return strCopy;
}

void CMXRuntime::startRequestTimers()
{
    m_strStartedSounder = m_strActiveSounder;
    QTimer::singleShot(m_oConfig.nStartShotMs, this, [this] { Q_EMIT configureSonarDisp(0); });
    if (!m_pAliveTimer) {
        m_pAliveTimer = new QTimer(this);
        connect(m_pAliveTimer, &QTimer::timeout, this, [this] { Q_EMIT configureSonarDisp(0); });
        m_pAliveTimer->start(m_oConfig.nAliveMs);
    }
}

// The display reports 1 when shown and 2 when hidden; anything else asks for nothing.
void CMXRuntime::wcolVisible(int nVisible)
{
    if (nVisible == 1)
        sendRequestToMxexec(465, QStringLiteral("1"));
    else if (nVisible == 2)
        sendRequestToMxexec(465, QStringLiteral("0"));
}

void CMXRuntime::staveVisible(bool bVisible)
{
    sendRequestToMxexec(466, bVisible ? QStringLiteral("1") : QStringLiteral("0"));
}

void CMXRuntime::scopeVisible(bool bVisible)
{
    sendRequestToMxexec(491, bVisible ? QStringLiteral("1") : QStringLiteral("0"));
}

void CMXRuntime::onStaveLogging(bool bOn)
{
    sendRequestToMxexec(481, bOn ? QStringLiteral("1") : QStringLiteral("0"));
}

void CMXRuntime::onWcolDepthPicked(double dDepth)
{
    sendRequestToMxexec(467, QString::number(dDepth));
}

void CMXRuntime::onWcolBeamPicked(int nBeam) { sendRequestToMxexec(468, QString::number(nBeam)); }
