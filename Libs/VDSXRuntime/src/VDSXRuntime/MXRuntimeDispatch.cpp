// The control-datagram dispatcher and the executive sentences with their replies.
#include "VDSXRuntime/MXRuntime.h"

#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/GetToken.h"
#include "VTUtils/VtdsxDatagram.h"

#include "Platform/DataRootPath.h"
#include "Platform/PrintableText.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTime>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace {
// The one source of every line of the link's refusal log: its ports share one budget.
const QString g_strLinkSource = QStringLiteral("the runtime link");

// Runs a handler; an exception drops the datagram. fnDue, asked only after an exception,
// says whether a line is due now (a flood of the same broken datagram writes one a minute)
// and for how many.
template <typename Fn, typename FnDue>
void guarded(const char *szHandler, FnDue fnDue, Fn fnBody)
{
    // Both catch branches report through here. A std::exception brings its text; anything else
    // thrown passes null, and then only the line naming the handler is written.
    auto fnReport = [&](const char *szWhat) {
        // The log is asked before any text is built, and a count of zero ends the report, so a
        // repeated failure stays silent between two due lines.
        const int nCount = fnDue(szHandler);
        if (nCount == 0)
            return;
        const std::string strWhere = std::string("Exeption in CMXRuntime::") + szHandler;
        LOG4CPLUS_FATAL(runtimeLogger(),
                        strWhere + (nCount > 1 ? " (" + std::to_string(nCount) + " times)" : ""));
        if (szWhat)
            LOG4CPLUS_FATAL(runtimeLogger(), szWhat);
        qDebug().noquote() << QString::fromStdString(strWhere) << (szWhat ? szWhat : "");
    };
    try {
        fnBody();
    } catch (const std::exception &oError) {
        fnReport(oError.what() ? oError.what() : "Unknown exception");
    } catch (...) {
        fnReport(nullptr);
    }
}

bool startsWith(const QByteArray &baData, const char *szPrefix)
{
    return baData.startsWith(szPrefix);
}

// "$", two letters and "GGA,": the NMEA identifier of a fix, not the letters anywhere.
bool isGgaSentence(const QByteArray &baData)
{
    // Seven bytes is the shortest match, as in "$GPGGA,", and keeps at(0) to at(2) inside the
    // array. The casts matter because isalpha is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    return baData.size() >= 7 && baData.at(0) == '$'
           && std::isalpha(static_cast<uchar>(baData.at(1)))
           && std::isalpha(static_cast<uchar>(baData.at(2))) && baData.mid(3, 4) == "GGA,";
}

// The timing unit names itself in its talker word: "VTD" from index 3 of field 0. Later
// fields are free text (vessel and survey names, commands), which may hold the letters too.
bool isTimingUnitStatus(const QByteArray &baData)
{
    if (baData.isEmpty() || baData.at(0) != '$')
        return false;
    const int nComma = baData.indexOf(',');
    const QByteArray baTalker = nComma < 0 ? baData : baData.left(nComma);
    // The search starts at index 3, so "$VTDSX", with its "VTD" at index 1, does not match, while
    // "$XXVTD" does. A missing "VTD" gives -1 and fails the same comparison.
    return baTalker.indexOf("VTD", 3) >= 3;
}

QString field(const CVtdsxDatagram &oParser, int nField)
{
    // The text starts out empty and the result of getField is not looked at, so callers cannot
    // tell a field that was not filled in from an empty one.
    std::string strField;
    oParser.getField(nField, strField);
    return QString::fromStdString(strField);
}

int intField(const CVtdsxDatagram &oParser, int nField)
{
    // Starting from 0 means that a field getInt leaves untouched reads as 0. Use codeField where a
    // missing number must not pass for a real zero.
    int nValue = 0;
    oParser.getInt(nField, &nValue);
    return nValue;
}

// A code field: decimal, and an exception when it does not begin with a number.
int codeField(const CVtdsxDatagram &oParser, int nField)
{
    std::string strField;
    oParser.getField(nField, strField);
    // "2abc" gives 2, while an empty field or a number too large for int throws. The guard in
    // processMXExecDatagrams catches that and drops the reply, but whatever the reply handler
    // changed before this call stays changed.
    return std::stoi(strField);
}

void splitVesselSounder(const QString &strField, QString &strVessel, QString &strSounder)
{
    // "V1:S1" gives vessel "V1" and sounder "S1", and parts after the second are ignored. A bare
    // "S1" is taken as a sounder with an empty vessel, so it compares equal to the current vessel
    // only if that is empty too.
    const QStringList lstParts = strField.split(QLatin1Char(':'));
    if (lstParts.size() >= 2) {
        strVessel = lstParts.at(0);
        strSounder = lstParts.at(1);
    } else {
        strVessel.clear();
        strSounder = lstParts.value(0);
    }
}
} // namespace

// Routes a datagram by its first bytes: the first matching branch takes it and one that matches
// nothing is dropped silently. An exception that leaves a handler ends in the guard here, so it
// costs only that datagram.
void CMXRuntime::processCtrlDatagrams(QByteArray &baDatagram, const QString &strSender)
{
    guarded(
        "processCtrlDatagrams", [&](const char *sz) { return exceptionsDue(sz); },
        [&] {
            // The size test has to come first, since at() must not be called past the end of a
            // shorter datagram.
            if (baDatagram.size() >= 2 && baDatagram.at(0) == 0x02 && baDatagram.at(1) == 'Q') {
                processShipPosition(baDatagram, strSender);
            } else if (startsWith(baDatagram, "$VTDSX")) {
                processMXExecDatagrams(baDatagram, strSender);
            } else if (isTimingUnitStatus(baDatagram)) {
                processTiqonStatus(baDatagram);
            } else if (isGgaSentence(baDatagram)) {
                processGGAPosition(baDatagram);
            } else if (startsWith(baDatagram, "$GUICONF")) {
                // Only the first set-up sentence waits, and the wait blocks the calling thread.
                // The flag is set after the pause, so if fnSetupPause throws, the sentence is
                // dropped and the next one waits again.
                if (!m_bSetupSeen) {
                    if (m_oConfig.fnSetupPause)
                        m_oConfig.fnSetupPause(m_oConfig.nSetupPauseMs);
                    else
                        QThread::msleep(static_cast<unsigned long>(m_oConfig.nSetupPauseMs));
                    m_bSetupSeen = true;
                }
                processGUISetup(baDatagram);
            } else if (startsWith(baDatagram, "$ACTVESS")) {
                Q_EMIT relayToMapView(499, QString::fromUtf8(baDatagram));
            } else if (startsWith(baDatagram, "$PVXNSSB")) {
                processSSBPosition(baDatagram);
            } else if (startsWith(baDatagram, "$PQDSX")) {
                processPQDSX(baDatagram, strSender);
            } else if (startsWith(baDatagram, "$DSXPLANFILE")) {
                processPlanFile(baDatagram);
            }
        });
}

void CMXRuntime::processSSBPosition(QByteArray &baDatagram)
{
    if (m_oConfig.nLiteLevel > 0)
        return;
    const QStringList lstFields = QString::fromUtf8(baDatagram).split(QLatin1Char(','));
    // Index 10 is the highest one read below, hence at least 11 fields. A sentence without "A" in
    // field 3 and "R" in field 5 is ignored without a log line.
    if (lstFields.size() < 11 || lstFields.at(0) != QLatin1String("$PVXNSSB")
        || lstFields.at(3) != QLatin1String("A") || lstFields.at(5) != QLatin1String("R"))
        return;
    const QString strName = lstFields.at(2);
    // Latitude and longitude arrive in radians: 0.5 becomes 0.5 * 180 / pi = 28.647890 degrees.
    // Text that is not a number converts to 0 rather than stopping the sentence.
    const double dLat = lstFields.at(8).toDouble() * 180.0 / 3.141592653589793;
    const double dLon = lstFields.at(9).toDouble() * 180.0 / 3.141592653589793;
    // The sign is turned round, so 25 in the sentence is shown as -25. This may be the last field,
    // and trimming takes off a line ending that is still attached.
    const double dHeight = -lstFields.at(10).trimmed().toDouble();
    qDebug() << "SSB " << strName << " Lat/lon/Z " << dLat << "/" << dLon << "/" << dHeight;
    // Longitude goes first, then latitude, both with six decimals; even "0.123456" fills the width
    // of 8, so no padding gets into the text.
    const QString strText = QStringLiteral("%1,%2,%3")
                                .arg(dLon, 8, 'f', 6)
                                .arg(dLat, 8, 'f', 6)
                                .arg(dHeight, 0, 'g', 6);
    if (m_oServices.pViewer)
        m_oServices.pViewer->addDynObj(strName, strText);
}

void CMXRuntime::processMXExecDatagrams(QByteArray &baSentence, const QString &strSender)
{
    QString strAddress = strSender;
    // An IPv4 sender can arrive written as an IPv4-mapped IPv6 address. Without the prefix the
    // same host is listed once, whichever way it came in, and replyAccepted gets the same
    // spelling.
    strAddress.remove(QStringLiteral("::ffff:"));
    // The limit keeps the list bounded whatever number of senders turn up. A sender that no longer
    // fits is not listed, but its sentence is still handled.
    if (!m_lstPuAddresses.contains(strAddress) && m_lstPuAddresses.size() < maxPuAddresses()) {
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        m_lstPuAddresses.append(strAddress);
    }
    if (!qEnvironmentVariableIsEmpty("MXXECDBG"))
        qDebug().noquote() << QTime::currentTime().toString(Qt::TextDate) << " FromMxexec "
                           << QString::fromUtf8(baSentence);
    if (!startsWith(baSentence, "$VTDSX,"))
        return;
    // This guard lies inside the one of processCtrlDatagrams, so an exception from a reply handler
    // is counted and logged under this name and does not reach the outer one.
    guarded(
        "processMXExecDatagrams", [&](const char *sz) { return exceptionsDue(sz); },
        [&] {
            const CVtdsxDatagram oParser(baSentence.constData());
            int nMsg = 0;
            // getInt and getFloat return true when they could not read a value, which is why the
            // bare call means failure here and the negated one in case 31 means success.
            if (!oParser.isValid() || oParser.getInt(1, &nMsg))
                return;
            // Each case leaves with break, not return, so every message number still runs on to
            // the reply stage below; there replyAccepted lets only kReplyMessage through.
            switch (nMsg) {
            case 1: {
                const QString strVersion = field(oParser, 2);
                qDebug().noquote() << "Tavrix ver: " << strVersion;
                Q_EMIT relayToMapView(1000, strVersion);
                break;
            }
            case 19:
                Q_EMIT relayToMapView(19, QString());
                break;
            case 31: {
                float fValue = 0;
                if (!oParser.getFloat(11, &fValue))
                    Q_EMIT relayToMapView(31, QString::number(static_cast<double>(fValue), 'g', 6));
                break;
            }
            case 33:
                Q_EMIT relayToMapView(33, QString());
                break;
            case 401:
                processRuntimeParams(baSentence);
                break;
            case 470:
                // This is message number 470. The reply type 470, read from field 2 of a reply
                // message, is a different thing and goes to replyDisplay.
                processVTDSX470(baSentence);
                break;
            case 615:
            case 616:
            case 817:
                Q_EMIT relayToMapView(nMsg, QString::fromUtf8(baSentence));
                break;
            case 823: {
                // Everything after the second comma is relayed, inner commas included:
                // "$VTDSX,823,a,b" gives "a,b". Reading field 2 through the parser would not keep
                // the rest of such a text.
                const int nFirst = baSentence.indexOf(',');
                const int nSecond = nFirst < 0 ? -1 : baSentence.indexOf(',', nFirst + 1);
                if (nSecond >= 0)
                    Q_EMIT relayToMapView(823,
                                          QString::fromUtf8(baSentence.mid(nSecond + 1)).trimmed());
                break;
            }
            default:
                break;
            }
            int nType = 0;
            // replyAccepted must stay last in this condition: it can use up a waiting request and
            // write to the refusal log, so it may run only for a field 2 that is a number from 450
            // to 493.
            if (oParser.getInt(2, &nType) || nType < 450 || nType > 493
                || !replyAccepted(nMsg, nType, strAddress))
                return;
            QString strRelay;
            // A handler has two ways to keep a reply from the map view: return false, or return
            // true and leave the text empty.
            if (replyFor(nType, oParser, strRelay) && !strRelay.isEmpty())
                Q_EMIT relayToMapView(nType, strRelay);
        });
}

void CMXRuntime::processRuntimeParams(QByteArray &baSentence)
{
    // In "$VTDSX,401,7,[...]" the comma after 401 is at index 10, so a search from 11 skips field
    // 2 and finds the comma at 12; the JSON starts at 13. The offset holds for a three-digit
    // message number only.
    const int nComma = baSentence.indexOf(',', 11);
    if (nComma < 0)
        return;
    QJsonParseError oError;
    const QJsonDocument oDoc = QJsonDocument::fromJson(baSentence.mid(nComma + 1), &oError);
    // No return is needed after a parse error: the document is then null, its array is empty and
    // the loop below does nothing.
    if (oError.error != QJsonParseError::NoError)
        qDebug().noquote() << oError.errorString();
    const QJsonArray oArray = oDoc.array();
    for (const QJsonValue &oValue : oArray) {
        const QJsonObject oObject = oValue.toObject();
        const QString strId = oObject.value(QStringLiteral("id")).toString();
        // The value is expected as a JSON string; toString gives an empty text for a bare JSON
        // number. Entries with other ids are passed over.
        const int nValue = leadingInt(oObject.value(QStringLiteral("value")).toString());
        if (strId == QLatin1String("RUNT_PARAM_PU_ANGLE_PORT_RX1"))
            Q_EMIT signalSetPortCoverage(nValue);
        else if (strId == QLatin1String("RUNT_PARAM_PU_ANGLE_STARB_RX1"))
            Q_EMIT signalSetStarbCoverage(nValue);
    }
}

int CMXRuntime::exceptionsDue(const char *szHandler)
{
    // The handler's name is part of the key, so a flood of exceptions in one handler does not hide
    // the first one in another.
    return m_oRefusals.note(
        g_strLinkSource, QStringLiteral("exception in ") + QLatin1String(szHandler), nowMs(),
        QStringLiteral("Exeption in CMXRuntime::") + QLatin1String(szHandler), LogFatal);
}

bool CMXRuntime::replyAccepted(int nMsg, int nType, const QString &strAddress)
{
    // Replies come in the request's own message number. Another message whose field 2 reads
    // as a reply type (a unit message's id, say) is no reply: taken as one, it would rewrite
    // the station's set-up.
    if (nMsg != kReplyMessage)
        return false;
    // The kind leaves the type out: a sender would have a line for each of the forty.
    QString strKind;
    QString strReason;
    // The sender is tested before the awaited reply is taken. The other way round, a reply from a
    // stranger would use up the wait and the real reply would then be refused.
    if (!isLinkPeer(strAddress)) {
        strKind = QStringLiteral("reply not from a peer");
        strReason = QStringLiteral("Reply %1 not from a peer of the link").arg(nType);
    } else if (answersRequestOnly(nType) && !takeAwaitedReply(nType)) {
        strKind = QStringLiteral("reply without its request");
        strReason = QStringLiteral("Reply %1 without its request").arg(nType);
    }
    if (strReason.isEmpty())
        return true;
    // The type and the address go only into the written line, not into the key that is counted.
    logRefused(strKind, strReason + QStringLiteral(" from ") + strAddress);
    return false;
}

bool CMXRuntime::isLinkPeer(const QString &strAddress) const
{
    const QHostAddress oAddress(strAddress);
    // The conversion makes an IPv4 address and its IPv4-mapped form count as the same host.
    return oAddress.isLoopback()
           || oAddress.isEqual(m_oPuAddress, QHostAddress::ConvertV4MappedToIPv4);
}

// The replies whose answer the station turns into a dialog that sends a request of its own
// (the sounder to remove, the parameter file to save or load): the processing unit sends
// them when asked only.
bool CMXRuntime::answersRequestOnly(int nType)
{
    return nType == 474 || nType == 475 || nType == 483;
}

void CMXRuntime::awaitReply(int nType)
{
    // Requests of other types open no wait, since replyAccepted does not look for one when their
    // reply comes.
    if (!answersRequestOnly(nType))
        return;
    QVector<qint64> &vecSent = m_hashAwaitedReplies[nType];
    // A request repeated many times before its reply still opens one wait for each, bounded.
    if (vecSent.size() >= 8)
        vecSent.removeFirst();
    // Times are appended, so the oldest is at the front. takeAwaitedReply relies on that order
    // when it drops expired ones.
    vecSent.append(nowMs());
}

void CMXRuntime::noteStartAsked(const QString &strSounder)
{
    // An operator pressing start again and again keeps a few, the newest.
    if (m_vecStartsAsked.size() >= 8)
        m_vecStartsAsked.removeFirst();
    // The name is stored in the form unitSpelling gives, and takeStartAsked converts its own name
    // the same way; both sides must keep doing so for the comparison to match.
    m_vecStartsAsked.append({unitSpelling(strSounder), nowMs()});
}

bool CMXRuntime::takeStartAsked(const QString &strSounder)
{
    const qint64 nNow = nowMs();
    const QString strSpelt = unitSpelling(strSounder);
    for (int i = 0; i < m_vecStartsAsked.size(); ++i) {
        // Expired requests are dropped on the way to the match, and one exactly nReplyWaitMs old
        // still counts. The index steps back after a removal because the next entry has moved into
        // the freed place and would otherwise be skipped.
        if (nNow - m_vecStartsAsked.at(i).second > m_oConfig.nReplyWaitMs) {
            m_vecStartsAsked.remove(i--);
        } else if (m_vecStartsAsked.at(i).first == strSpelt) {
            // One press answers for one start reply: with two presses noted, two replies may move
            // the selection and a third may not.
            m_vecStartsAsked.remove(i);
            return true;
        }
    }
    return false;
}

bool CMXRuntime::takeAwaitedReply(int nType)
{
    auto it = m_hashAwaitedReplies.find(nType);
    if (it == m_hashAwaitedReplies.end())
        return false;
    const qint64 nNow = nowMs();
    // The front entry is the oldest, so the first one still in time ends the loop and all behind
    // it are in time too.
    while (!it->isEmpty() && nNow - it->first() > m_oConfig.nReplyWaitMs)
        it->removeFirst();
    if (it->isEmpty()) {
        m_hashAwaitedReplies.erase(it);
        return false;
    }
    // Each reply uses up one request. After two requests two replies pass, and a third is refused
    // until another request is sent.
    it->removeFirst();
    return true;
}

void CMXRuntime::logRefused(const QString &strReason, const QString &strLine, ELogAs eLevel)
{
    // strReason is the key the lines are counted under and strLine is what gets written. A reason
    // holding a name or number from the datagram would open a new count for each value.
    const int nCount = m_oRefusals.note(g_strLinkSource, strReason, nowMs(), strLine, eLevel);
    if (nCount > 0)
        writeRefused(strLine, nCount, eLevel);
}

void CMXRuntime::writeRefused(const QString &strLine, int nCount, ELogAs eLevel)
{
    // The line may carry names taken from a datagram, as the refusal in reply451 does, so it goes
    // through printableText. A count of 1 adds nothing; 3 adds " (3 times)".
    const std::string strText
        = platform::printableText(nCount == 1 ? strLine
                                              : strLine + QStringLiteral(" (%1 times)").arg(nCount))
              .toStdString();
    if (eLevel == LogWarn)
        LOG4CPLUS_WARN(runtimeLogger(), strText);
    else if (eLevel == LogInfo)
        LOG4CPLUS_INFO(runtimeLogger(), strText);
    else if (eLevel == LogFatal)
        LOG4CPLUS_FATAL(runtimeLogger(), strText);
    else
        LOG4CPLUS_DEBUG(runtimeLogger(), strText);
}

bool CMXRuntime::replyFor(int nType, const CVtdsxDatagram &oParser, QString &strRelay)
{
    switch (nType) {
    case 450:
        return reply450(oParser, strRelay);
    case 451:
        return reply451(oParser, strRelay);
    case 483:
        strRelay = field(oParser, 3);
        return true;
    case 452:
        return reply452(oParser, strRelay);
    case 453:
    case 454:
    case 456:
    case 457:
    case 458:
    case 459:
    case 460:
    case 461:
    case 469:
        return replyStatus(nType, oParser, strRelay);
    case 470:
    case 471:
    case 474:
    case 475:
    case 476:
    case 477:
    case 478:
    case 479:
    case 486:
    case 492:
    case 493:
        return replyDisplay(nType, oParser, strRelay);
    default:
        // A type without a handler is accepted with an empty text, so nothing is relayed for it.
        return true;
    }
}

bool CMXRuntime::reply450(const CVtdsxDatagram &oParser, QString &strRelay)
{
    const QString strVessel = m_strCurrentVessel;
    QStringList &lstNotStarted = m_mapVesselNotStarted[strVessel];
    // The sounder noted as started leaves the list before field 4 is merged in.
    lstNotStarted.removeOne(m_strStartedSounder);
    // The sounder lists are read by other threads (vesselSounders): changed under the lock.
    QStringList *plstSounders = nullptr;
    {
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        plstSounders = &m_mapVesselSounders[strVessel];
        mergeSounderList(*plstSounders, field(oParser, 5).split(QLatin1Char(':')), false);
    }
    QStringList &lstSounders = *plstSounders;
    const QString strJoined = lstSounders.join(QLatin1Char(':'));
    registerEchoSounders(strJoined, strVessel);
    const QString strField4 = field(oParser, 4);
    mergeSounderList(lstNotStarted, strField4.split(QLatin1Char(':')), true);
    // The relayed text is the joined sounders, a semicolon, then those not started, as in
    // "S1:S2;S2". When the merged list is empty, field 4 is passed on as it came.
    strRelay = strJoined + QLatin1Char(';')
               + (lstNotStarted.isEmpty() ? strField4 : lstNotStarted.join(QLatin1Char(':')));
    return true;
}

int CMXRuntime::sounderIndex(const QString &strVessel, const QString &strSounder) const
{
    if (m_mapEchoSounders.isEmpty()) {
        qDebug() << "ES Map is empty";
        return 0;
    }
    const auto it = m_mapEchoSounders.constFind(strVessel + QLatin1Char(':') + strSounder);
    // Index 0 also stands for a sounder that is not registered, so a caller cannot tell the two
    // apart.
    return it == m_mapEchoSounders.constEnd() ? 0 : it->nIndex;
}

bool CMXRuntime::reply451(const CVtdsxDatagram &oParser, QString &strRelay)
{
    const QString strField3 = field(oParser, 3);
    if (strField3 == QLatin1String("Unknown"))
        return false;
    QString strVessel;
    QString strSounder;
    splitVesselSounder(strField3, strVessel, strSounder);
    // The check applies to the current vessel only. It runs before doSetActiveSounder and before
    // the datagram to the sounder service, so a refused selection changes neither; the window
    // learns of it by the relay below.
    if (strVessel == m_strCurrentVessel && !vesselHasSounder(strVessel, strSounder)) {
        // Taken, every request would go to a sounder the window cannot show.
        logRefused(QStringLiteral("selection of a sounder the vessel does not have"),
                   QStringLiteral("Selection of sounder %1 refused: vessel %2 has no such sounder")
                       .arg(strSounder, strVessel));
        Q_EMIT relayToMapView(CRuntimeLink::kRelaySelectionRefused, strSounder);
        return false;
    }
    if (strVessel == m_strCurrentVessel)
        doSetActiveSounder(strSounder);
    const int nIndex = sounderIndex(m_strCurrentVessel, strSounder);
    strRelay = QStringLiteral("%1;%2;%3;%4;%5")
                   .arg(strSounder, QString::number(nIndex), field(oParser, 4), field(oParser, 5),
                        field(oParser, 6));
    sendDatagram(QByteArray("$SETSOUNDER,") + strSounder.toLatin1(), m_oConfig.oLocalHost,
                 m_oConfig.nSounderServicePort);
    return true;
}

// A vessel whose sounders were never listed has none to hold against the selection.
bool CMXRuntime::vesselHasSounder(const QString &strVessel, const QString &strSounder) const
{
    const QStringList lstSounders = m_mapVesselSounders.value(strVessel);
    // Splitting an empty field leaves a list with one empty name. Such a list counts as never
    // listed, so the selection passes.
    const bool bListed = std::any_of(lstSounders.cbegin(), lstSounders.cend(),
                                     [](const QString &strName) { return !strName.isEmpty(); });
    return !bListed || lstSounders.contains(strSounder);
}

bool CMXRuntime::reply452(const CVtdsxDatagram &oParser, QString &strRelay)
{
    // A peer decides how often: a line a minute, and the count of the rest.
    logRefused(QStringLiteral("start message received"),
               QStringLiteral("CMXRuntime::start message received"), LogInfo);
    QString strVessel;
    QString strSounder;
    splitVesselSounder(field(oParser, 3), strVessel, strSounder);
    const QString strCode = field(oParser, 4);
    // Read before any state is touched: a code that is not a number throws here and leaves the
    // lists, the active sounder and the started flag as they were.
    const int nCode = codeField(oParser, 4);
    if (nCode != 0) {
        // A refused start only relays its code and field 5. The sounder stays among those not
        // started, and a noted start request is not used up.
        strRelay = QStringLiteral("%1;%2;%3").arg(strSounder, strCode, field(oParser, 5));
    } else {
        m_mapVesselNotStarted[m_strCurrentVessel].removeOne(strSounder);
        checkProjection(strVessel);
        // The unit answers every station's start: another station's must not move this
        // station's requests away from the sounder its window shows and its buttons answer for.
        if (strVessel == m_strCurrentVessel && takeStartAsked(strSounder))
            doSetActiveSounder(strSounder);
        strRelay = QStringLiteral("%1;%2").arg(strSounder, strCode);
        setStartedFlag(m_strCurrentVessel + QLatin1Char(':') + strSounder);
        m_strStartedSounder.clear();
    }
    logRefused(QStringLiteral("start message done"),
               QStringLiteral("CMXRuntime::start message done"), LogInfo);
    return true;
}

void CMXRuntime::setStartedFlag(const QString &strKey)
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    // find is used rather than operator[], so a key that is not registered does not create an
    // empty entry.
    const auto it = m_mapEchoSounders.find(strKey);
    if (it != m_mapEchoSounders.end())
        it->bStarted = true;
}

bool CMXRuntime::matchesActive(const QString &strField3, QString &strSounder) const
{
    QString strVessel;
    // strSounder is filled in even when the result is false; replyStatus uses it for the relayed
    // text after a match.
    splitVesselSounder(strField3, strVessel, strSounder);
    return strSounder == m_strActiveSounder && strVessel == m_strCurrentVessel;
}

bool CMXRuntime::replyStatus(int nType, const CVtdsxDatagram &oParser, QString &strRelay)
{
    const QString strField3 = field(oParser, 3);
    QString strSounder;
    if (nType == 453) {
        // With no active sounder, the one named in the reply is adopted. The vessel is checked
        // only afterwards by matchesActive, so a reply for another vessel can set the active
        // sounder and still not be relayed.
        if (m_strActiveSounder.isEmpty()) {
            QString strVessel;
            splitVesselSounder(strField3, strVessel, strSounder);
            setActiveSounderLocked(strSounder);
        }
        if (!matchesActive(strField3, strSounder))
            return false;
        const int nCode = codeField(oParser, 4);
        const QString strField5 = field(oParser, 5);
        // Code 2 gives "FAIL;S1;x;x" with field 5 written twice; any other code gives "S1;4;1" for
        // code 4 and field 5 "1". A failure is not noted as a state, so the stored set-up keeps
        // the last one answered.
        strRelay = nCode == 2
                       ? QStringLiteral("FAIL;%1;%2;%3").arg(strSounder, strField5, strField5)
                       : QStringLiteral("%1;%2;%3").arg(strSounder, field(oParser, 4), strField5);
        if (nCode != 2)
            noteAnsweredState(nType, strSounder, nCode, leadingInt(strField5) != 0);
        return true;
    }
    if (nType == 454 || nType == 469) {
        const int nCode = codeField(oParser, 4);
        if (!matchesActive(strField3, strSounder))
            return false;
        // Field 4 has two meanings. From 1 to 3 it is a result code and the state is in field 6:
        // fields 4 = 2 and 6 = 7 relay "S1;7;2" and note state 7 as enabled. Otherwise it is the
        // state itself and field 5 tells whether it is enabled: 7 and 0 relay "S1;7;0".
        const bool bCoded = nCode >= 1 && nCode <= 3;
        strRelay
            = bCoded
                  ? QStringLiteral("%1;%2;%3").arg(strSounder, field(oParser, 6), field(oParser, 4))
                  : QStringLiteral("%1;%2;%3")
                        .arg(strSounder, field(oParser, 4), field(oParser, 5));
        noteAnsweredState(nType, strSounder, bCoded ? leadingInt(field(oParser, 6)) : nCode,
                          bCoded || leadingInt(field(oParser, 5)) != 0);
        return true;
    }
    if (!matchesActive(strField3, strSounder))
        return false;
    if (nType == 461) {
        // Field 3 is relayed whole here, vessel included, unlike the other status replies. The
        // folder in field 5 is not relayed but goes to updateSurveyFolder.
        strRelay = QStringLiteral("%1;%2;%3").arg(strField3, field(oParser, 4), field(oParser, 6));
        QString strVessel;
        splitVesselSounder(strField3, strVessel, strSounder);
        updateSurveyFolder(strVessel, field(oParser, 5));
        return true;
    }
    strRelay = QStringLiteral("%1;%2;%3").arg(strSounder, field(oParser, 4), field(oParser, 5));
    return true;
}

// The stored set-up is what a later replay relays: it follows every state the unit answered
// for its sounder, so the replay never brings back one the unit has left.
void CMXRuntime::noteAnsweredState(int nType, const QString &strSounder, int nState, bool bEnabled)
{
    const auto it = m_mapVesselSetup.find(m_strCurrentVessel);
    // The stored sounder may have more parts after a colon, so only its first part is compared.
    // With no set-up for the vessel, or one for another sounder, nothing is noted.
    if (it == m_mapVesselSetup.end()
        || it->strSounder.section(QLatin1Char(':'), 0, 0) != strSounder)
        return;
    // Only these states may replace a stored one: 4 and 5 for type 453, 6 and 7 for 454, 6 to 9
    // for 469. Any other leaves the previous value in place.
    const bool bKnown = nType == 453   ? nState == 4 || nState == 5
                        : nType == 454 ? nState == 6 || nState == 7
                                       : nState >= 6 && nState <= 9;
    if (!bKnown)
        return;
    // The sign carries the enabled flag: state 7 is stored as 7 when enabled and as -7 when not.
    const qint16 nStored = static_cast<qint16>(bEnabled ? nState : -nState);
    if (nType == 453)
        it->nPingState = nStored;
    else if (nType == 454)
        it->nLogState = nStored;
    else
        it->nWcLogState = nStored;
}

void CMXRuntime::updateSurveyFolder(const QString &strVessel, const QString &strFolder)
{
    if (strFolder == m_strLastSurveyFolder)
        return;
    QString strStored = strFolder;
    if (m_nMode == ModeRemoteOperator) {
        const QString strToken
            = m_oServices.fnTokenText
                  ? m_oServices.fnTokenText(QStringLiteral("HELM_GRID_PATH"))
                  : QString::fromStdString(
                      CGlobalTokenStore::instance().getTokValueStr("HELM_GRID_PATH"));
        // The folder is moved under the local data root only for a remote operator whose token is
        // exactly one character long; otherwise it is stored as received.
        if (strToken.size() == 1)
            strStored = platform::rerootToDataRoot(strFolder);
    }
    // The folder is remembered as received, not as rerooted, because the next reply is compared in
    // that form.
    m_strLastSurveyFolder = strFolder;
    // A rerooting that yields nothing keeps the vessel's earlier folder. An empty folder from the
    // reply itself is stored as empty.
    if (strStored.isEmpty() && !strFolder.isEmpty())
        return;
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    m_mapVesselFolder[strVessel] = strStored.trimmed();
}

bool CMXRuntime::replyDisplay(int nType, const CVtdsxDatagram &oParser, QString &strRelay)
{
    switch (nType) {
    case 470:
        Q_EMIT configureWCDisp(field(oParser, 3) == QLatin1String("4"));
        return true;
    case 471: {
        // The leading "0" gives leadingInt a digit to read even when the field is empty. The max
        // keeps a negative number from turning into a huge unsigned one.
        const QString strText = QStringLiteral("0") + field(oParser, 3);
        Q_EMIT configureSonarDisp(static_cast<uint>(std::max(0, leadingInt(strText))));
        return true;
    }
    case 474:
    case 475:
    case 477:
        strRelay = field(oParser, 3);
        return true;
    case 476:
        strRelay = QStringLiteral("%1;%2").arg(intField(oParser, 3)).arg(intField(oParser, 4));
        return true;
    case 478:
        strRelay = QStringLiteral("%1;%2").arg(intField(oParser, 3)).arg(field(oParser, 4));
        return true;
    case 479:
        strRelay = QStringLiteral("%1;%2;%3;%4;%5")
                       .arg(field(oParser, 5), field(oParser, 6), field(oParser, 7),
                            field(oParser, 8), field(oParser, 9));
        return true;
    case 486:
        // Emitted here because the caller does not relay an empty text; returning false then keeps
        // the reply from going further.
        Q_EMIT relayToMapView(486, QString());
        return false;
    case 492: {
        float f3 = 0;
        float f4 = 0;
        oParser.getFloat(3, &f3);
        oParser.getFloat(4, &f4);
        // The sounder's name comes from m_strActiveSounder, not from the reply. It is placed
        // first: 1.5 and 20 give "S1;1.5;20". Passing all three texts in one arg call keeps a
        // percent sign in the name from being taken for a placeholder.
        strRelay = QStringLiteral("%3;%1;%2")
                       .arg(QString::number(static_cast<double>(f3), 'g', 6),
                            QString::number(static_cast<double>(f4), 'g', 6), m_strActiveSounder);
        return true;
    }
    case 493:
        strRelay = QStringLiteral("%3;%1;%2")
                       .arg(field(oParser, 3), QString::number(intField(oParser, 4)),
                            m_strActiveSounder);
        return true;
    default:
        return true;
    }
}
