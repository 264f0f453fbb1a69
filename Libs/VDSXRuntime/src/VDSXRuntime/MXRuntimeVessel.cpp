// Depth tails and vessel positions: what the viewer draws behind and under the own vessel,
// and the relays of both to a helm station and to the local planning service.
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/GetToken.h"
#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpClient.h"
#include "VTUtils/NmeaUtils.h"
#include "VTUtils/NmeaWaypointOutput.h"
#include "VTUtils/VtdsxDatagram.h"

#include "Platform/GuiIni.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTimer>
#include <QtEndian>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace {
// One line per hand-over of tail points to the viewer, so that what the viewer received can
// be matched with what the link handed it.
void logTailHandOver(std::size_t nValues, const QString &strName)
{
    // The count is of single values, three to a point, so 300 values are logged as 100 points.
    if (runtimeLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        LOG4CPLUS_DEBUG(runtimeLogger(), QStringLiteral("Depth tail hand-over: %1 points to %2")
                                             .arg(nValues / 3)
                                             .arg(strName)
                                             .toStdString());
}

// Binary tail record as the ping-display input builds it.
namespace tail {
constexpr int nTagOffset = 4;
// The sequence number and the count after it are 16-bit little-endian words.
constexpr int nSeqOffset = 24;
constexpr int nCountOffset = 26;
constexpr int nPointsOffset = 32;
// Distance from one point to the next. Only the first 20 bytes are read: two doubles of 8 bytes
// and a 4-byte depth.
constexpr int nPointSize = 40;
constexpr int nPointReadSize = 20; // latitude, longitude, depth
constexpr int nLonOffset = 8;
constexpr int nDepthOffset = 16;
// The largest accepted record needs 32 + 1198 * 40 + 20 = 47972 bytes.
constexpr int nMaxBinaryPoints = 1199;
// "$VTDSX,30," points: x, y, depth (int32 cm) and 16 unread bytes.
constexpr int nSentencePointSize = 28;
// Two limits work together: a sentence with more than 1600 points is ignored without a word, and
// one with 1200 to 1600 is logged as invalid.
constexpr int nMaxSentencePoints = 1199;
constexpr int nMaxSentenceCount = 1600;
} // namespace tail

// Binary position datagram 'Q'.
namespace pos {
constexpr int nModelOffset = 2;
constexpr int nSerialOffset = 14;
// Latitude counts 20000000 to the degree and longitude 10000000, so 90 and 180 degrees both give
// 1800000000, which fits a signed 32-bit word.
constexpr int nLatOffset = 16;
constexpr int nLonOffset = 20;
constexpr int nAttitudeOffset = 24;
constexpr int nHeadingOffset = 30;
constexpr int nDescriptorOffset = 32;
// The name runs to a zero byte or, without one, to the end of the datagram.
constexpr int nNameOffset = 34;
constexpr int nMaxDatagram = 288;
// Leaves 288 - 34 = 254 bytes for the name.
constexpr int nMaxName = nMaxDatagram - nNameOffset;
} // namespace pos

// Copies the bytes because the offset need not be aligned for the type. There is no bounds check
// here: the caller must have compared the datagram's size with the offsets it reads.
template <typename T>
T readLe(const QByteArray &baData, int nOffset)
{
    T value;
    std::memcpy(&value, baData.constData() + nOffset, sizeof(T));
    return qFromLittleEndian(value);
}

// Runs a handler's body and keeps its exceptions from reaching the calling thread's loop. A return
// inside the body leaves only the body, and locks taken there are released as the exception
// unwinds.
template <typename Fn>
void guardedTail(const char *szHandler, Fn fnBody)
{
    const std::string strWhere = std::string("Exeption in CMXRuntime::") + szHandler;
    try {
        fnBody();
    } catch (const std::exception &oError) {
        LOG4CPLUS_FATAL(runtimeLogger(), strWhere << " " << oError.what());
        qDebug().noquote() << QString::fromStdString(strWhere) << oError.what();
    } catch (...) {
        LOG4CPLUS_FATAL(runtimeLogger(), strWhere);
        qDebug().noquote() << QString::fromStdString(strWhere);
    }
}

// An invalid value means the key is not set; a key that is set to an empty text still wins over
// the default.
QVariant iniValue(const QString &strKey, const QVariant &oDefault)
{
    const QVariant oValue = platform::getGuiIniValue(g_strRuntimeGroup, strKey);
    return oValue.isValid() ? oValue : oDefault;
}

// "SendIP" of the group, found and stored when not set yet.
QHostAddress sendIp()
{
    // The same marker serves as default and as stored value. If the host has no IPv4 address, the
    // marker is written back and the next call looks again.
    QString strIp = iniValue(QStringLiteral("SendIP"), QStringLiteral("NOT_SET")).toString();
    if (strIp == QLatin1String("NOT_SET")) {
        // This lookup blocks the calling thread until the resolver answers.
        const QHostInfo oInfo = QHostInfo::fromName(QHostInfo::localHostName());
        for (const QHostAddress &oAddress : oInfo.addresses())
            if (oAddress.protocol() == QAbstractSocket::IPv4Protocol) {
                strIp = oAddress.toString();
                break;
            }
        // Once an address is stored, later calls use it and skip the lookup, even if the host's
        // address has changed since.
        platform::setGuiIniValue(g_strRuntimeGroup, QStringLiteral("SendIP"), strIp);
    }
    return QHostAddress(strIp);
}

// "HelmPortAdd" shifts the tail and position relays alike: port 25130 with an addition of 10 gives
// 25140.
quint16 relayPort(const char *szKey, int nDefault)
{
    const int nPort = iniValue(QString::fromLatin1(szKey), nDefault).toInt();
    const int nAdd = iniValue(QStringLiteral("HelmPortAdd"), 0).toInt();
    return static_cast<quint16>(nPort + nAdd);
}

// When set, both relays go to the local host instead of the helm group.
bool noMcast() { return iniValue(QStringLiteral("HelmNoMCAST"), false).toBool(); }

// Halves round up, as the viewer's tail expects whole centimetres.
double roundCm(double dValue)
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round()
    // would give -3.
    const double dFloor = std::floor(dValue);
    return dValue - dFloor >= 0.5 ? dFloor + 1.0 : dFloor;
}

// The viewer takes whole-number map coordinates; a projection that blows up far outside the
// zone cannot be handed on, and casting it would be undefined.
bool fitsViewerGrid(double dNorthing, double dEasting)
{
    // The bound of 2.0e9 lies below the largest 32-bit int, 2147483647, so the callers' casts stay
    // in range.
    return std::isfinite(dNorthing) && std::isfinite(dEasting) && std::fabs(dNorthing) < 2.0e9
           && std::fabs(dEasting) < 2.0e9;
}
} // namespace

// Intervals only: the wall clock may be set back an hour or on a day while the station runs,
// and a gap measured on it would stop the tail, the relays and the follow for that long.
qint64 CMXRuntime::nowMs() const
{
    if (m_oConfig.fnNowMs)
        return m_oConfig.fnNowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Epoch time, for the time stamps in outgoing sentences. Differences between two moments belong to
// nowMs().
qint64 CMXRuntime::wallMs() const
{
    return m_oConfig.fnWallMs ? m_oConfig.fnWallMs() : QDateTime::currentMSecsSinceEpoch();
}

// A configured token source takes the place of the global store; text from it that is no number
// counts as 0.
int CMXRuntime::tokenInt(const char *szToken) const
{
    if (m_oServices.fnTokenText)
        return m_oServices.fnTokenText(QString::fromLatin1(szToken)).toInt();
    return CGlobalTokenStore::instance().getTokValueInt(szToken);
}

// Called from the runtime thread and from the ping-display input thread; one lock keeps the
// two apart.
void CMXRuntime::processRTDepths(QByteArray &baDatagram)
{
    if (!m_oServices.pViewer || m_oConfig.nLiteLevel > 0)
        return;
    guardedTail("processRTDepths", [&] {
        // Held for the rest of the body, the hand-over to the viewer included, since both input
        // threads fill the same point lists.
        std::lock_guard<std::mutex> oLock(m_oTailMutex);
        const qint64 nNow = nowMs();
        // The interval is read again only until the first tail has been handed over; from then on
        // it stays fixed. A negative read time lets the first call read the token at once.
        if (m_nTailLastHandOver == 0
            && (m_nTailTokenReadAt < 0 || nNow - m_nTailTokenReadAt >= m_nTailUpdateMs)) {
            const int nToken = tokenInt("MAKEXYZ_UPDATE_COV_DEPTH");
            // A token that is missing or not positive leaves the present interval in force.
            if (nToken > 0)
                m_nTailUpdateMs = nToken;
            m_nTailTokenReadAt = nNow;
            LOG4CPLUS_DEBUG(runtimeLogger(), QString::asprintf("MAKEXYZ_UPDATE_COV_DEPTH is %d",
                                                               static_cast<int>(m_nTailUpdateMs))
                                                 .toStdString());
        }
        // Comes before the viewer's own conditions, so helm stations get the tail even when this
        // station draws none.
        if (m_nMode >= ModeVessel && m_nMode <= ModeVesselRemote)
            relayTail(baDatagram, nNow);
        const auto &pViewer = m_oServices.pViewer;
        if (!pViewer->hasShipModel() || pViewer->depthTailMode() == 0 || baDatagram.isEmpty())
            return;
        // Text sentences and binary records have separate readers, but both fill the same point
        // list and share the time of the last hand-over.
        if (baDatagram.contains("$VTDSX"))
            collectSentenceTail(baDatagram, nNow);
        else
            collectBinaryTail(baDatagram, nNow);
    });
}

// The relay socket belongs to the runtime thread and is made there: the record crosses over.
void CMXRuntime::takeDepthTail(const QByteArray &baRecord)
{
    if (queueIfForeign([this, baRecord] { takeDepthTail(baRecord); }))
        return;
    // processRTDepths() takes a changeable reference, which the const record cannot give.
    QByteArray baCopy = baRecord;
    processRTDepths(baCopy);
}

void CMXRuntime::relayTail(const QByteArray &baDatagram, qint64 nNow)
{
    // The settings are read with the first tail and then kept, so a later change of the ini file
    // or the environment has no effect on this object.
    if (!m_bTailRelayRead) {
        m_bTailRelayRead = true;
        m_nTailRelayPort = relayPort("HelmTailPort", 25130);
        m_bTailNoMcast = noMcast();
        m_oTailSendIp = sendIp();
        bool bOk = false;
        const int nEnv = qEnvironmentVariableIntValue("HELMTAIL", &bOk);
        // HELMTAIL gives the interval in milliseconds; when it is unset or no number, 4000
        // applies.
        m_nTailRelayMs = bOk ? nEnv : 4000;
    }
    // Tails in between are skipped, not queued: after a relay at 10000 with the default interval,
    // the next goes out at 14000 or later.
    if (nNow - m_nTailLastRelay < m_nTailRelayMs)
        return;
    m_nTailLastRelay = nNow;
    // The relay socket lives in the runtime thread; the ping-display thread posts to it.
    const QHostAddress oSendIp = m_oTailSendIp;
    // The settings are copied while the tail lock is held, because a posted call runs after it is
    // released.
    const quint16 nPort = m_nTailRelayPort;
    const bool bNoMcast = m_bTailNoMcast;
    auto fnSend = [this, baDatagram, oSendIp, nPort, bNoMcast] {
        sendTailRelay(baDatagram, oSendIp, nPort, bNoMcast);
    };
    if (inRuntimeThread())
        fnSend();
    else
        platform::postTo(this, fnSend);
}

// Runtime thread only; the settings come from the caller, which holds the tail lock.
void CMXRuntime::sendTailRelay(const QByteArray &baDatagram, const QHostAddress &oSendIp,
                               quint16 nPort, bool bNoMcast)
{
    // Made on first use, in the runtime thread, because a Qt socket belongs to the thread that
    // creates it. Port 0 lets the system choose the sending port, and a TTL of 2 lets the
    // multicast pass one router.
    if (!m_pTailRelaySocket) {
        m_pTailRelaySocket = new QUdpSocket(this);
        m_pTailRelaySocket->bind(oSendIp, 0);
        if (!bNoMcast)
            m_pTailRelaySocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
    }
    // The group is asked for at each send, so a change of group takes effect without a new socket.
    const QHostAddress oTarget
        = bNoMcast ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(helmGroup());
    m_pTailRelaySocket->writeDatagram(baDatagram, oTarget, nPort);
}

// A record must carry its tag and every point it counts; the builder cuts the last point
// short, so only the read part of it needs to be there.
void CMXRuntime::logInvalidTail(int nCount, ELogAs eLevel)
{
    logRefused(QStringLiteral("invalid tail"),
               QStringLiteral("CMXRuntime::processRTDepths - Invalid data. Cnt %1").arg(nCount),
               eLevel);
}

// Points pass through two stages: they are gathered as latitude, longitude and depth, projected as
// a batch once per interval, and handed to the viewer after twice the interval. The caller must
// hold the tail lock.
void CMXRuntime::collectBinaryTail(const QByteArray &baDatagram, qint64 nNow)
{
    // 28 bytes are enough to read the tag, the sequence number and the count; the points are
    // checked once the count is known.
    if (baDatagram.size() < tail::nCountOffset + 2
        || baDatagram.mid(tail::nTagOffset, 4) != QByteArrayLiteral("#TLD")) {
        logInvalidTail(-1);
        return;
    }
    const int nCount = readLe<quint16>(baDatagram, tail::nCountOffset);
    const quint16 nSeq = readLe<quint16>(baDatagram, tail::nSeqOffset);
    // A gap is only logged; the record is still used.
    if (nSeq != m_nTailExpectedSeq && m_nMode == ModeVessel)
        logRefused(QStringLiteral("out of sync"), QStringLiteral("Tail out of sync"), LogDebug);
    // The cast makes the number wrap as the 16-bit word does, so 65535 is followed by 0.
    m_nTailExpectedSeq = static_cast<quint16>(nSeq + 1);
    // Full distance for all points but the last, which needs only its read part: three points need
    // 32 + 2 * 40 + 20 = 132 bytes.
    const qint64 nNeeded = tail::nPointsOffset + static_cast<qint64>(nCount - 1) * tail::nPointSize
                           + tail::nPointReadSize;
    // Guards the loop below, as readLe() does not check bounds. A count of 0 is refused here as
    // well.
    if (nCount < 1 || nCount > tail::nMaxBinaryPoints || baDatagram.size() < nNeeded) {
        logInvalidTail(nCount);
        return;
    }
    m_vecTailPoints.reserve(m_vecTailPoints.size() + static_cast<size_t>(3 * nCount));
    for (int i = 0; i < nCount; ++i) {
        const int nPoint = tail::nPointsOffset + i * tail::nPointSize;
        m_vecTailLat.push_back(readLe<double>(baDatagram, nPoint));
        m_vecTailLon.push_back(readLe<double>(baDatagram, nPoint + tail::nLonOffset));
        // Centimetres become metres, so 1234 gives 12.34. The sign is turned when the batch is
        // projected.
        m_vecTailDepth.push_back(readLe<qint32>(baDatagram, nPoint + tail::nDepthOffset) / 100.0);
    }
    // Projection comes before the hand-over test, so points projected in this call can still go
    // out with it.
    if (nNow - m_nTailLastProjection > m_nTailUpdateMs) {
        projectTailBatch();
        m_nTailLastProjection = nNow;
    }
    // With an interval of 1000 ms, a hand-over needs more than 2000 ms since the one before. Until
    // then the projected points pile up in the list.
    if (nNow - m_nTailLastHandOver > 2 * m_nTailUpdateMs) {
        const QString strName = QStringLiteral("%1:%2").arg(currentVessel()).arg(0);
        logTailHandOver(m_vecTailPoints.size(), strName);
        m_oServices.pViewer->pushDepthTail(m_vecTailPoints, strName);
        // Cleared after each hand-over, so the next one brings only new points.
        m_vecTailPoints.clear();
        m_nTailLastHandOver = nNow;
    }
}

// A point the projection cannot place is left out: at 0, 0 it would draw a spike to the
// projection's origin.
void CMXRuntime::projectTailBatch()
{
    // The three input lists are emptied at the end in either case. Without a projection their
    // points are therefore dropped rather than kept for a later one.
    const std::size_t nCount = m_vecTailLat.size();
    if (m_pProjection && nCount > 0) {
        // forwardBatch() writes through plain pointers, so the result lists must have their full
        // size beforehand.
        m_vecTailNorthing.resize(nCount);
        m_vecTailEasting.resize(nCount);
        m_vecTailResult.resize(nCount);
        m_pProjection->forwardBatch(nCount, m_vecTailLat.data(), m_vecTailLon.data(),
                                    m_vecTailNorthing.data(), m_vecTailEasting.data(),
                                    m_vecTailResult.data());
        for (std::size_t i = 0; i < nCount; ++i) {
            const double dNorthing = m_vecTailNorthing[i];
            const double dEasting = m_vecTailEasting[i];
            if (m_vecTailResult[i] < 0 || !std::isfinite(dNorthing) || !std::isfinite(dEasting))
                continue;
            // Three values per point, easting first, in the order collectSentenceTail() uses. The
            // projection's centimetres are rounded and turned into metres: 12345.6 gives 123.46.
            m_vecTailPoints.push_back(roundCm(dEasting) / 100.0);
            m_vecTailPoints.push_back(roundCm(dNorthing) / 100.0);
            // Negated so that a greater depth lies lower.
            m_vecTailPoints.push_back(-m_vecTailDepth[i]);
        }
    }
    m_vecTailLat.clear();
    m_vecTailLon.clear();
    m_vecTailDepth.clear();
}

// Reads a text header followed by binary points. These are map coordinates already, so they skip
// the projection and go straight into the list for the viewer. The caller must hold the tail lock.
void CMXRuntime::collectSentenceTail(const QByteArray &baDatagram, qint64 nNow)
{
    if (!baDatagram.startsWith("$VTDSX,30,"))
        return;
    // Five tokens after the prefix; the points start after the comma that ends the count.
    int nPos = static_cast<int>(qstrlen("$VTDSX,30,"));
    QList<QByteArray> lstTokens;
    // Only five commas are looked for, since bytes of the binary part may happen to be commas. A
    // header "V,2,5,x,100," gives the tokens V, 2, 5, x and 100, and leaves nPos on the first byte
    // of the points.
    for (int i = 0; i < 5; ++i) {
        const int nComma = baDatagram.indexOf(',', nPos);
        if (nComma < 0)
            return;
        lstTokens.append(baDatagram.mid(nPos, nComma - nPos));
        nPos = nComma + 1;
    }
    bool bOkA = false;
    bool bOkB = false;
    bool bOkN = false;
    // The two numbers are added for the tail's name: with V, 2 and 5 it becomes "V:7". The fourth
    // token is not used.
    const int nA = lstTokens.at(1).toInt(&bOkA);
    const int nB = lstTokens.at(2).toInt(&bOkB);
    const int nCount = lstTokens.at(4).toInt(&bOkN);
    if (lstTokens.at(0).isEmpty() || !bOkA || !bOkB || !bOkN || nB <= 0 || nCount < 1
        || nCount > tail::nMaxSentenceCount)
        return;
    // The count must be covered by the bytes that follow the header: 100 points need 2800.
    if (nCount > tail::nMaxSentencePoints
        || baDatagram.size() - nPos < static_cast<qint64>(nCount) * tail::nSentencePointSize) {
        logInvalidTail(nCount, LogWarn);
        return;
    }
    m_vecTailPoints.reserve(m_vecTailPoints.size() + static_cast<size_t>(3 * nCount));
    for (int i = 0; i < nCount; ++i) {
        const int nPoint = nPos + i * tail::nSentencePointSize;
        // Each value is a 32-bit word in centimetres and becomes metres.
        m_vecTailPoints.push_back(readLe<qint32>(baDatagram, nPoint) / 100.0);
        m_vecTailPoints.push_back(readLe<qint32>(baDatagram, nPoint + 4) / 100.0);
        // Negated as a double: the most negative depth word has no negative int.
        m_vecTailPoints.push_back(-static_cast<double>(readLe<qint32>(baDatagram, nPoint + 8))
                                  / 100.0);
    }
    // One interval is enough here, where the binary path waits for two.
    if (nNow - m_nTailLastHandOver > m_nTailUpdateMs) {
        const QString strName
            = QStringLiteral("%1:%2").arg(QString::fromLatin1(lstTokens.at(0))).arg(nA + nB);
        logTailHandOver(m_vecTailPoints.size(), strName);
        m_oServices.pViewer->pushDepthTail(m_vecTailPoints, strName);
        m_vecTailPoints.clear();
        m_nTailLastHandOver = nNow;
    }
}

// Stores the datagram for measureDistance(), notes the vessel's place, moves it in the viewer,
// relays the datagram and makes the map follow. The relays come after the viewer because
// relayPosition() may change a byte of the datagram.
void CMXRuntime::processShipPosition(QByteArray &baDatagram, const QString &strSender)
{
    guardedTail("processShipPosition", [&] {
        QString strAddress = strSender;
        // An IPv4 sender seen through an IPv6 socket carries this prefix. Without it the text can
        // be compared with the station's own addresses and used to connect.
        strAddress.remove(QStringLiteral("::ffff:"));
        if (m_nMode == ModeHelmDisplay && !m_bHelmCheckDone) {
            // Set before the check, so only the first sender is looked at.
            m_bHelmCheckDone = true;
            checkHelmSender(strAddress);
        }
        // The name must end within the largest datagram the buffer takes.
        const int nNameEnd = baDatagram.indexOf('\0', pos::nNameOffset);
        // Negative for a datagram shorter than the name offset; the size test just below catches
        // that case, and also comes before at(1) is read.
        const int nNameLength = (nNameEnd < 0 ? baDatagram.size() : nNameEnd) - pos::nNameOffset;
        if (baDatagram.size() < pos::nNameOffset || baDatagram.at(1) != 'Q'
            || nNameLength > pos::nMaxName) {
            logRefused(
                QStringLiteral("invalid Q"),
                QStringLiteral("CMXRuntime::processShipPosition -- WARN: Invalid Q datagram"));
            return;
        }
        // An oversized datagram is not stored, which leaves measureDistance() without a starting
        // point. Its position is still used below.
        if (baDatagram.size() > pos::nMaxDatagram) {
            m_pPosDatagram.clear();
            logRefused(QStringLiteral("too long"),
                       QStringLiteral("CMXRuntime::processShipPosition - Error in memcpy"));
        } else {
            m_pPosDatagram = baDatagram;
        }
        const qint32 nRawLat = readLe<qint32>(baDatagram, pos::nLatOffset);
        const qint32 nRawLon = readLe<qint32>(baDatagram, pos::nLonOffset);
        // Noted before the test for a projection, so vesselRefusal() can judge a new projection by
        // it even when none is loaded. A raw latitude of 1200000000 is 60 degrees, and a raw
        // longitude of 100000000 is 10.
        noteVesselPosition(nRawLat / 20000000.0, nRawLon / 10000000.0);
        if (!m_pProjection) {
            logRefused(QStringLiteral("no projection"),
                       QStringLiteral("CMXRuntime::processShipPosition proj is NULL"), LogInfo);
            return;
        }
        double dNorthing = 0.0;
        double dEasting = 0.0;
        bool bProjected = m_pProjection->forward(nRawLat / 20000000.0, nRawLon / 10000000.0,
                                                 dNorthing, dEasting)
                          >= 0;
        // Infinite or huge results cannot be cast to centimetres; the vessel then stays put.
        bProjected = bProjected && fitsViewerGrid(dNorthing, dEasting);
        // No return here: the vessel is not moved in the viewer, but the relays and the map's
        // follow go on.
        if (!bProjected)
            logRefused(QStringLiteral("not projected"),
                       QStringLiteral("CMXRuntime::processShipPosition error in fwdProjection"),
                       LogInfo);
        // Ends the relays and the follow too, not just the drawing.
        if (!m_oServices.pViewer || m_oConfig.nLiteLevel > 0)
            return;
        const quint16 nModel = readLe<quint16>(baDatagram, pos::nModelOffset);
        if (nModel == 0) {
            logRefused(QStringLiteral("no sounder type"),
                       QStringLiteral("CMXRuntime::processShipPosition -- Sounder type is 0"));
            return;
        }
        // The arguments fill the lowest number first: model, serial, then name, giving
        // "V:7101_40". The name comes last, so a percent sign in it is not replaced.
        const QString strId
            = QStringLiteral("%3:%1_%2")
                  .arg(nModel)
                  .arg(readLe<quint16>(baDatagram, pos::nSerialOffset))
                  .arg(QString::fromLatin1(baDatagram.mid(pos::nNameOffset, nNameLength)));
        const auto &pViewer = m_oServices.pViewer;
        // Compared as raw integers, so no rounding can hide or invent a move. The first datagram
        // counts as a move.
        const bool bMoved = !m_bPrevPosSeen || nRawLat != m_nPrevRawLat || nRawLon != m_nPrevRawLon;
        if (pViewer->hasShipModel() && bMoved && bProjected)
            pViewer->updatePosition(static_cast<int>(dEasting), static_cast<int>(dNorthing),
                                    readLe<quint16>(baDatagram, pos::nHeadingOffset), strId);
        // Depends on the attitude word and not on a move, so a vessel lying still is passed on as
        // well.
        if (pViewer->hasShipModel() && readLe<quint16>(baDatagram, pos::nAttitudeOffset) == 0xFFFF)
            pViewer->onShipPosition(baDatagram);
        m_nPrevRawLat = nRawLat;
        m_nPrevRawLon = nRawLon;
        m_bPrevPosSeen = true;
        if (m_nMode >= ModeVessel && m_nMode <= ModeVesselRemote)
            relayPosition(baDatagram);
        followVessel();
    });
}

// The condition is written as a negated "within range" so that NaN, which fails every comparison,
// is turned away too.
void CMXRuntime::noteVesselPosition(double dLat, double dLon)
{
    // What is on no map places nothing, and must not keep out every projection after it.
    if (!(std::fabs(dLat) <= 90.0 && std::fabs(dLon) <= 180.0))
        return;
    m_bVesselSeen = true;
    m_dVesselLat = dLat;
    m_dVesselLon = dLon;
}

// Returns the reason the projection is not acceptable, or an empty text when there is none. Before
// a position has been noted there is nothing to test, and the projection passes.
QString CMXRuntime::vesselRefusal(IRuntimeProjection &oProjection) const
{
    if (!m_bVesselSeen)
        return QString();
    double dNorthing = 0.0;
    double dEasting = 0.0;
    if (oProjection.forward(m_dVesselLat, m_dVesselLon, dNorthing, dEasting) >= 0
        && fitsViewerGrid(dNorthing, dEasting))
        return QString();
    return QStringLiteral("it cannot place the vessel where it was last (%1, %2)")
        .arg(m_dVesselLat, 0, 'f', 6)
        .arg(m_dVesselLon, 0, 'f', 6);
}

// Looks for the sender among this machine's IPv4 addresses, loopback left out. A match means the
// data comes from this station, and no client is started.
void CMXRuntime::checkHelmSender(const QString &strSender)
{
    const auto lstAddresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &oAddress : lstAddresses) {
        if (oAddress.protocol() != QAbstractSocket::IPv4Protocol
            || oAddress == QHostAddress(QHostAddress::LocalHost))
            continue;
        qDebug().noquote() << oAddress.toString();
        if (oAddress.toString() == strSender) {
            qDebug() << "From my PC";
            return;
        }
    }
    LOG4CPLUS_INFO(
        runtimeLogger(),
        ("Connect to DSX TCP server on IP " + strSender + " for helm data...").toStdString());
    startHelmDataClient(strSender);
}

// One client per process, to the first foreign sender; it reconnects on its own. Its
// frames are handled on the helm I/O thread, which the runtime owns and joins.
void CMXRuntime::startHelmDataClient(const QString &strAddress)
{
    // A second call changes nothing, not even the remembered peer.
    if (m_pHelmClient)
        return;
    m_strHelmPeer = strAddress;
    try {
        const bool bNewIo = !m_pHelmIo;
        if (bNewIo)
            m_pHelmIo = std::make_unique<qv::hlmsocktcp::io_thread>();
        auto pClient = std::make_unique<qv::hlmsocktcp::client>(m_pHelmIo->context());
        // Set before connect(), so that the first frame already finds its handler. The frame is
        // copied with its length, because binary data may contain zero bytes.
        pClient->setDataCallback([this](std::string strFrame) {
            handlePUDataTCP(QByteArray(strFrame.data(), static_cast<int>(strFrame.size())));
        });
        pClient->connect(strAddress.toStdString() + ":" + std::to_string(m_oConfig.nHelmTcpPort));
        // Kept only once connect() has returned without throwing. The I/O thread is started after
        // that, and only by the call that created it.
        m_pHelmClient = std::move(pClient);
        m_bHelmClient = true;
        if (bNewIo)
            m_pHelmIo->start();
    } catch (const std::exception &oError) {
        LOG4CPLUS_ERROR(runtimeLogger(), "Helm data client for " << strAddress.toStdString() << ": "
                                                                 << oError.what());
    }
}

// Creates the helm and the planning socket together; relayPosition() tests just the first and
// relies on the second being there.
void CMXRuntime::openPositionRelays()
{
    m_pHelmRelaySocket = new QUdpSocket(this);
    m_nPosRelayPort = relayPort("HelmPosPort", 25125);
    m_bPosNoMcast = noMcast();
    const QHostAddress oSendIp = sendIp();
    LOG4CPLUS_INFO(runtimeLogger(),
                   ("Send data to helm from IP " + oSendIp.toString()).toStdString());
    m_pHelmRelaySocket->bind(oSendIp, 0);
    if (!m_bPosNoMcast) {
        const auto lstInterfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &oInterface : lstInterfaces) {
            const auto eFlags = oInterface.flags();
            // Multicast must leave through the interface that holds the sending address;
            // interfaces that are down or cannot multicast are passed over.
            if (!(eFlags & QNetworkInterface::IsRunning)
                || !(eFlags & QNetworkInterface::CanMulticast))
                continue;
            for (const QNetworkAddressEntry &oEntry : oInterface.addressEntries())
                if (oEntry.ip() == oSendIp)
                    m_pHelmRelaySocket->setMulticastInterface(oInterface);
        }
        m_pHelmRelaySocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
    }
    m_pPlanSocket = new QUdpSocket(this);
}

// Sends the datagram twice: unchanged to the helm, then with the descriptor adjusted to the
// planning service. The change is made in the caller's buffer, so nothing after this call should
// expect the original byte.
void CMXRuntime::relayPosition(QByteArray &baDatagram)
{
    if (!m_pHelmRelaySocket)
        openPositionRelays();
    const QHostAddress oTarget
        = m_bPosNoMcast ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(helmGroup());
    m_pHelmRelaySocket->writeDatagram(baDatagram, oTarget, m_nPosRelayPort);
    // Made unsigned first, as a plain char may be negative for values from 128 up.
    const auto nDescriptor = static_cast<quint8>(baDatagram.at(pos::nDescriptorOffset));
    // Takes off the top bit, so 130 becomes 2; a value of exactly 128 stays as it is.
    if (nDescriptor > 128)
        baDatagram[pos::nDescriptorOffset] = static_cast<char>(nDescriptor - 128);
    if (m_pPlanSocket->writeDatagram(baDatagram, m_oConfig.oLocalHost, m_oConfig.nPlanningPort) < 0)
        qWarning() << "Failed to send pos to planning";
}

void CMXRuntime::followVessel()
{
    // A negative interval means it has not been read yet. The token is in seconds, and one that
    // gives less than a second is replaced by 5 seconds.
    if (m_nFollowMs < 0) {
        m_nFollowMs = static_cast<qint64>(tokenInt("FOLLOW_VESSEL_INTERVAL")) * 1000;
        if (m_nFollowMs < 1000)
            m_nFollowMs = 5000;
        qDebug() << "FOLLOW_VESSEL_INTERVAL is " << m_nFollowMs / 1000;
    }
    const qint64 nNow = nowMs();
    // A last time of 0 stands for no follow so far and lets the first one through.
    if (m_nLastFollow != 0 && nNow - m_nLastFollow < m_nFollowMs)
        return;
    m_nLastFollow = nNow;
    auto pMapView = m_oServices.pMapView;
    // The view is captured by value, since the posted call runs later in the application's thread.
    auto fnMove = [pMapView](bool bClicked) {
        if (pMapView)
            platform::postTo(QCoreApplication::instance(),
                             [pMapView, bClicked] { pMapView->moveToVessel(bClicked, 0, 0); });
    };
    // Done once: the helm display and remote operator modes have following toggled, and a second
    // move with the clicked flag set comes after a delay. The ordinary move below still happens in
    // this same call.
    if (!m_bFirstFollowDone) {
        m_bFirstFollowDone = true;
        if (m_nMode == ModeHelmDisplay || m_nMode == ModeRemoteOperator)
            Q_EMIT sigToggleFollowShip();
        QTimer::singleShot(m_oConfig.nFirstFollowMs, this, [fnMove] { fnMove(true); });
    }
    fnMove(false);
}

// Places the vessel from a text sentence instead of a binary datagram. It does not store a
// datagram for measureDistance(), and it relays nothing.
void CMXRuntime::processGGAPosition(QByteArray &baDatagram)
{
    if (m_oConfig.nLiteLevel > 0)
        return;
    const CVtdsxDatagram oParser(baDatagram.constData(), true);
    if (!oParser.isValid())
        return;
    // getField() returns non-zero when the field cannot be had. That becomes an empty text, which
    // then fails the number conversion.
    auto fieldText = [&oParser](int nIndex) {
        std::string strValue;
        return oParser.getField(nIndex, strValue) ? QString() : QString::fromStdString(strValue);
    };
    bool bLatOk = false;
    bool bLonOk = false;
    double dLat = fieldText(2).toDouble(&bLatOk);
    double dLon = fieldText(4).toDouble(&bLonOk);
    if (!bLatOk || !bLonOk) {
        logRefused(QStringLiteral("GGA without position"),
                   QStringLiteral("Exeption in CMXRuntime::processGGAPosition"));
        return;
    }
    // The hemisphere letters only set the sign; a letter other than S or W leaves the value
    // positive.
    if (fieldText(3) == QLatin1String("S"))
        dLat = -dLat;
    if (fieldText(5) == QLatin1String("W"))
        dLon = -dLon;
    double dLatDeg = 0.0;
    double dLonDeg = 0.0;
    // The sentence writes degrees and minutes together: 6030.0 is 60 degrees 30 minutes, or 60.5
    // degrees.
    nmeaDegMinToDeg(dLat, dLon, dLatDeg, dLonDeg);
    noteVesselPosition(dLatDeg, dLonDeg);
    if (!m_pProjection)
        return;
    double dNorthing = 0.0;
    double dEasting = 0.0;
    if (m_pProjection->forward(dLatDeg, dLonDeg, dNorthing, dEasting) < 0
        || !fitsViewerGrid(dNorthing, dEasting))
        return;
    // No heading is read from this sentence, so 0 is passed, with a fixed text as the vessel's id.
    if (m_oServices.pViewer && m_oServices.pViewer->hasShipModel())
        m_oServices.pViewer->updatePosition(static_cast<int>(dEasting), static_cast<int>(dNorthing),
                                            0, QStringLiteral("127.0.0.1"));
    // Posted for each position that gets this far; the interval of followVessel() does not apply.
    if (auto pMapView = m_oServices.pMapView)
        platform::postTo(QCoreApplication::instance(),
                         [pMapView] { pMapView->moveToVessel(false, 0, 0); });
}

// Runs in the runtime thread, where the stored position datagram and the projection live.
void CMXRuntime::measureDistance(const QPoint &oFirst, const QPoint &oSecond)
{
    if (queueIfForeign([this, oFirst, oSecond] { measureDistance(oFirst, oSecond); }))
        return;
    qDebug() << "Measure distance from " << oFirst << " to " << oSecond;
    // Created at the first measurement and kept, with the configured destination or, when that is
    // empty, the class's own default.
    if (!m_pWaypointOut)
        m_pWaypointOut = m_oConfig.strWaypointDestination.isEmpty()
                             ? std::make_unique<CNmeaWaypointOutput>()
                             : std::make_unique<CNmeaWaypointOutput>(
                                 m_oConfig.strWaypointDestination.toStdString());
    if (!m_pProjection)
        return;
    double dDistance = 0.0;
    double dHeading = 0.0;
    // A second point of 0, 0 counts as not given; the measurement then runs from the vessel to the
    // first point.
    if (!oSecond.isNull()) {
        // In these points y is the northing and x the easting, hence the swapped order.
        calcDistanceAndHeading(oFirst.y(), oFirst.x(), oSecond.y(), oSecond.x(), dDistance,
                               dHeading);
        double dLat1 = 0.0, dLon1 = 0.0, dLat2 = 0.0, dLon2 = 0.0;
        // Both points must convert before anything is sent, so a waypoint does not go out without
        // its bearing sentence.
        if (m_pProjection->inverse(oFirst.y(), oFirst.x(), dLat1, dLon1) < 0
            || m_pProjection->inverse(oSecond.y(), oSecond.x(), dLat2, dLon2) < 0)
            return;
        m_pWaypointOut->sendPVWPL(dLat1, dLon1);
        // The distance is in centimetres; dividing by 100 and by 1852 gives nautical miles, so
        // 185200 becomes 1.0.
        m_pWaypointOut->sendPVBWR(static_cast<uint32_t>(wallMs() / 1000), dLat2, dLon2, dHeading,
                                  dDistance / 100.0 / 1852.0, "WP1");
        return;
    }
    // True while no position has been stored or after an oversized one cleared it. 34 bytes cover
    // both words read below.
    if (m_pPosDatagram.size() < pos::nNameOffset)
        return;
    const double dLat = readLe<qint32>(m_pPosDatagram, pos::nLatOffset) / 20000000.0;
    const double dLon = readLe<qint32>(m_pPosDatagram, pos::nLonOffset) / 10000000.0;
    double dNorthing = 0.0;
    double dEasting = 0.0;
    // Finite values are enough here, because the result is not cast to a whole number.
    if (m_pProjection->forward(dLat, dLon, dNorthing, dEasting) < 0 || !std::isfinite(dNorthing)
        || !std::isfinite(dEasting))
        return;
    calcDistanceAndHeading(dNorthing, dEasting, oFirst.y(), oFirst.x(), dDistance, dHeading);
    // The datagram's time word counts milliseconds of the day, not the epoch seconds the
    // sentence carries: the time of the measurement is sent instead.
    m_pWaypointOut->sendPVBWR(static_cast<uint32_t>(wallMs() / 1000), dLat, dLon, dHeading,
                              dDistance / 100.0 / 1852.0, std::string());
}
