/*
 * Depth and position datagrams wait in two maps, positions ordered by time and depths by a key
 * pair, until doInterpol2 places a depth between its two neighbouring positions. A pass writes
 * latitude and longitude into the buffered bytes, then passOn and emitCopy send out a heap copy.
 * checkBuffers removes entries too far from the current time and still emits old depths that fit
 * the size limit. Both slots hold the class-wide mutex for their whole run, so the helpers they
 * call do not lock it again.
 */
#include "VTUtils/CalcPingPos.h"

#include "VTUtils/PingxUtils.h"

#include <QtDebug>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

// QMutex is not recursive: a method reached from doInterpol2 or checkBuffers would deadlock if it
// locked this one again.
QMutex CCalcPingPos::s_oClassMutex;

namespace {
log4cplus::Logger logger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CCalcPingPos"));
}

constexpr std::size_t nPosLatOffset = 40;
constexpr std::size_t nPosLonOffset = 48;
constexpr std::size_t nPingCounterOffset = 26;
constexpr double dDegPerRad = 57.29577951308232;

const CPingxUtils &utils() { return *CPingxUtils::instance(); }

// Folds negative and zero times into 0, so callers test one value for "no valid time".
uint64_t timeOf(const std::string &strDgm)
{
    const int64_t n = utils().getTimeNs(strDgm.data(), strDgm.size());
    return n > 0 ? uint64_t(n) : 0;
}

// Absolute difference; a plain a - b of unsigned values would wrap to a huge number when b is the
// later time.
uint64_t timeDiff(uint64_t a, uint64_t b) { return a > b ? a - b : b - a; }

double readDouble(const std::string &strDgm, std::size_t nOffset)
{
    // Copied bytewise because the field need not be aligned for a double. The caller must have
    // checked that nOffset + 8 bytes are present, as calcPingPos does for both position datagrams.
    double d;
    std::memcpy(&d, strDgm.data() + nOffset, sizeof d);
    return d;
}

// Offset of the ping-info record when all of its fields used here arrived, else -1.
long pingInfoOffset(const std::string &strDgm)
{
    const uint8_t *p = utils().getPingInfo(strDgm.data(), strDgm.size());
    if (!p)
        return -1;
    // An offset rather than a pointer, so that the same value serves the buffered string and the
    // heap copy made from it.
    const std::size_t nOffset = std::size_t(p - reinterpret_cast<const uint8_t *>(strDgm.data()));
    const std::size_t nEnd = CPingxUtils::usableSize(strDgm.data(), strDgm.size());
    return nOffset + CCalcPingPos::nPingInfoMinSize <= nEnd ? long(nOffset) : -1;
}

// Serves the log texts alone, so a datagram too short to hold the counter simply gives 0.
unsigned pingCounter(const std::string &strDgm)
{
    if (CPingxUtils::usableSize(strDgm.data(), strDgm.size()) < nPingCounterOffset + 2)
        return 0;
    uint16_t n;
    std::memcpy(&n, strDgm.data() + nPingCounterOffset, sizeof n);
    return n;
}

uint32_t lengthField(const std::string &strDgm)
{
    // The size the datagram claims for itself, which may differ from the bytes that arrived; fewer
    // than four bytes give 0.
    uint32_t n = 0;
    if (strDgm.size() >= sizeof n)
        std::memcpy(&n, strDgm.data(), sizeof n);
    return n;
}
} // namespace

CCalcPingPos::CCalcPingPos(QObject *poParent) : QObject(poParent) {}

CCalcPingPos::~CCalcPingPos() = default;

void CCalcPingPos::setEllipsoid(double dSemiMajorAxis, double dInverseFlattening)
{
    QMutexLocker lock(&s_oClassMutex);
    m_dSemiMajorAxis = dSemiMajorAxis;
    m_dInverseFlattening = dInverseFlattening;
}

bool CCalcPingPos::addPosition(const std::string &strDgm)
{
    const uint64_t t = timeOf(strDgm);
    if (t == 0 || !utils().isDgmType(strDgm, "#SPO"))
        return false;
    QMutexLocker lock(&s_oClassMutex);
    // A second position with the same time replaces the first, so no two neighbours in the map
    // share a time.
    m_mapPositions[t] = strDgm;
    return true;
}

void CCalcPingPos::addDepth(int nKey1, int nKey2, const std::string &strDgm)
{
    QMutexLocker lock(&s_oClassMutex);
    m_mapDepths[DepthKey(nKey1, nKey2)] = strDgm;
}

std::size_t CCalcPingPos::positionCount() const
{
    QMutexLocker lock(&s_oClassMutex);
    return m_mapPositions.size();
}

std::size_t CCalcPingPos::depthCount() const
{
    QMutexLocker lock(&s_oClassMutex);
    return m_mapDepths.size();
}

uint64_t CCalcPingPos::lastPingTime() const
{
    QMutexLocker lock(&m_oMutex);
    return m_nLastPingTime;
}

// Scales the differences in latitude and longitude to centimetres with the ellipsoid's radii of
// curvature at the starting latitude, then turns the mathematical angle into a compass heading.
// Due east gives 450 - 0 = 450, reduced to 90; due north gives 450 - 90 = 360, which stays 360
// rather than becoming 0. Two equal positions give 90, because atan2(0, 0) is 0.
double CCalcPingPos::heading(double dLatFrom, double dLonFrom, double dLatTo, double dLonTo) const
{
    const double dInvF = m_dInverseFlattening;
    const double dE2 = (2.0 - 1.0 / dInvF) / dInvF;
    const double dSinLat = std::sin(dLatFrom / dDegPerRad);
    const double dW = 1.0 - dE2 * dSinLat * dSinLat;
    const double dCmNorth
        = (1.0 - dE2) * m_dSemiMajorAxis / (std::sqrt(dW * dW * dW) * dDegPerRad * 0.01);
    const double dCmEast
        = std::cos(dLatFrom / dDegPerRad) * m_dSemiMajorAxis / (std::sqrt(dW) * dDegPerRad * 0.01);
    const double dNorth = (dLatTo - dLatFrom) * dCmNorth;
    const double dEast = (dLonTo - dLonFrom) * dCmEast;
    double dHeading = 450.0 - std::atan2(dNorth, dEast) * dDegPerRad;
    if (dHeading < 0.0)
        dHeading += 360.0;
    if (dHeading > 360.0)
        dHeading -= 360.0;
    return dHeading;
}

// Returns 0 with all three outputs set, or -1. Takes no lock, since interpolatePass calls it with
// the class mutex held. Latitude and longitude are written on success alone, but the heading is
// already stored when the ping's own distance from the positions is tested.
int CCalcPingPos::calcPingPos(const std::string *pDepth, const std::string *pPosFrom,
                              const std::string *pPosTo, double *pdLat, double *pdLon,
                              double *pdHeading) const
{
    if (!pdLat || !pdLon || !pdHeading || !pDepth || !pPosFrom || !pPosTo) {
        LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("Bad input."));
        return -1;
    }
    const uint64_t tA = timeOf(*pPosFrom), tB = timeOf(*pPosTo), tP = timeOf(*pDepth);
    if (tA == 0 || tB == 0 || tP == 0) {
        LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("Invalid time"));
        return -1;
    }
    if (tB < tA) {
        LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("formPosTime > toPosTime"));
        return -1;
    }
    const std::size_t nPosNeeded = nPosLonOffset + sizeof(double);
    if (!utils().isDgmType(*pPosFrom, "#SPO") || !utils().isDgmType(*pPosTo, "#SPO")
        || CPingxUtils::usableSize(pPosFrom->data(), pPosFrom->size()) < nPosNeeded
        || CPingxUtils::usableSize(pPosTo->data(), pPosTo->size()) < nPosNeeded) {
        LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("Invalid pos-datagram"));
        return -1;
    }
    // Kept below 2^63 so that the product with 1e9 cannot wrap.
    const uint64_t nMaxGapNs
        = m_nMaxPosGapSec > 9000000000ULL ? UINT64_MAX : m_nMaxPosGapSec * 1000000000ULL;
    // Positions too far apart in time say little about the course between them. With the default
    // of 10 s, a gap of exactly 10 s still passes.
    if (tB - tA > nMaxGapNs)
        return -1;
    const double dLatFrom = readDouble(*pPosFrom, nPosLatOffset);
    const double dLonFrom = readDouble(*pPosFrom, nPosLonOffset);
    if (std::isnan(dLatFrom) || std::isnan(dLonFrom)) {
        LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("Pos-datagram is NaN"));
        return -1;
    }
    const double dLatTo = readDouble(*pPosTo, nPosLatOffset);
    const double dLonTo = readDouble(*pPosTo, nPosLonOffset);
    *pdHeading = heading(dLatFrom, dLonFrom, dLatTo, dLonTo);
    const uint64_t nC = timeDiff(tA, tP), nD = timeDiff(tB, tP);
    if (nC > nMaxGapNs || nD > nMaxGapNs)
        return -1;
    // The weight of the older position grows as the ping nears it. With positions at 1 s and 3 s
    // and a ping at 1.5 s, nC is 0.5 s and nD 1.5 s, so the weight is 0.75; latitudes 10 and 20
    // then give 20 - 10 * 0.75 = 12.5. When all three times are equal the weight is set to 1,
    // which avoids 0 / 0.
    const double dW = nC + nD == 0 ? 1.0 : double(nD) / double(nC + nD);
    *pdLat = dLatTo + (dLatFrom - dLatTo) * dW;
    *pdLon = dLonTo + (dLonFrom - dLonTo) * dW;
    return 0;
}

// Sends a private copy and leaves the buffered datagram unchanged. A negative nPositionStatus
// keeps the status byte as it arrived. The signal goes out under the class mutex, so a directly
// connected slot must not call a method that locks it; lastPingTime uses the other mutex and may
// be called.
bool CCalcPingPos::emitCopy(const std::string &strDgm, int nPositionStatus)
{
    // Never more than arrived, whatever the length field claims.
    const std::size_t nBytes = CPingxUtils::usableSize(strDgm.data(), strDgm.size());
    // The receiver frees the array, so without one nothing may be allocated.
    if (receivers(SIGNAL(processFinished(char *, int))) <= 0)
        return true;
    char *pCopy = new char[nBytes ? nBytes : 1];
    std::memcpy(pCopy, strDgm.data(), nBytes);
    const long nInfo = nPositionStatus >= 0 ? pingInfoOffset(strDgm) : -1;
    if (nInfo >= 0)
        pCopy[std::size_t(nInfo) + nPosStatusOffset] = char(nPositionStatus);
    Q_EMIT processFinished(pCopy, int(nBytes));
    return true;
}

// Tells interpolatePass what to do with the entry: eEmitted removes it, eKeep leaves it buffered
// and goes on, eEndPass leaves it and stops the pass. The limit is tested against the claimed
// length. eEmitted is also the answer when no receiver is connected, so the entry leaves the
// buffer all the same.
CCalcPingPos::EPassOn CCalcPingPos::passOn(const std::string &strDgm, bool bPositioned)
{
    if (lengthField(strDgm) > nMaxPassOnBytes) {
        LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("Message is too large"));
        return bPositioned ? EPassOn::eKeep : EPassOn::eEndPass;
    }
    emitCopy(strDgm, -1);
    QMutexLocker lock(&m_oMutex);
    m_nLastPingTime = timeOf(strDgm);
    return EPassOn::eEmitted;
}

void CCalcPingPos::interpolatePass()
{
    if (m_mapPositions.size() < 2 || m_mapDepths.empty())
        return;
    std::vector<DepthKey> aDone;
    for (auto &entry : m_mapDepths) {
        std::string &strDgm = entry.second;
        const uint64_t t = timeOf(strDgm);
        // Both neighbours are strictly before and after the ping. With positions at 10, 12 and 14
        // and a ping at 12, lower_bound finds 12 and the step back gives 10, while upper_bound
        // gives 14. A datagram without a valid time has t = 0, finds no older position and is
        // passed on unpositioned.
        auto itOlder = m_mapPositions.lower_bound(t);
        const bool bOlder = itOlder != m_mapPositions.begin();
        const auto itNewer = m_mapPositions.upper_bound(t);
        EPassOn eResult;
        if (!bOlder) {
            LOG4CPLUS_WARN(logger(),
                           QStringLiteral("Could not find older pos for %1. Storing unprocessed")
                               .arg(pingCounter(strDgm))
                               .toStdString());
            eResult = passOn(strDgm, false);
        } else if (itNewer == m_mapPositions.end()) {
            LOG4CPLUS_DEBUG(logger(), QStringLiteral("Could not find newer pos for %1")
                                          .arg(pingCounter(strDgm))
                                          .toStdString());
            // Stays buffered: a later position may still close the bracket, and freeDepthBuff ends
            // the wait if none comes.
            continue;
        } else {
            --itOlder;
            const long nInfo = pingInfoOffset(strDgm);
            double dLat = 0, dLon = 0, dHeading = 0;
            // A method byte other than 0 means the datagram already carries a position, which is
            // then kept.
            bool bPositioned = nInfo >= 0 && strDgm[std::size_t(nInfo) + nPosMethodOffset] != 0;
            if (!bPositioned && nInfo >= 0
                && calcPingPos(&strDgm, &itOlder->second, &itNewer->second, &dLat, &dLon, &dHeading)
                       == 0) {
                std::memcpy(&strDgm[std::size_t(nInfo) + nLatOffset], &dLat, sizeof dLat);
                std::memcpy(&strDgm[std::size_t(nInfo) + nLonOffset], &dLon, sizeof dLon);
                // Written into the buffered datagram, so an entry that passOn keeps is not
                // calculated again in the next pass.
                strDgm[std::size_t(nInfo) + nPosMethodOffset] = 2;
                bPositioned = true;
            } else if (!bPositioned) {
                LOG4CPLUS_WARN(logger(), QStringLiteral("WARNING - ccalcPingPos failed %1/%2")
                                             .arg(entry.first.first)
                                             .arg(entry.first.second)
                                             .toStdString());
            }
            eResult = passOn(strDgm, bPositioned);
        }
        if (eResult == EPassOn::eEmitted)
            aDone.push_back(entry.first);
        else if (eResult == EPassOn::eEndPass)
            break;
    }
    // What was handed on leaves the buffer even when the pass ended early, so that no
    // datagram is handed on twice.
    for (const DepthKey &key : aDone)
        m_mapDepths.erase(key);
}

void CCalcPingPos::doInterpol2()
{
    QMutexLocker lock(&s_oClassMutex);
    // Exceptions must not leave a slot, because Qt does not support them passing through its
    // signal delivery.
    try {
        interpolatePass();
    } catch (const std::exception &e) {
        qCritical() << "::doInterpol - Standard exception: " << e.what();
    } catch (...) {
        qCritical() << "::doInterpol - Unknown exception";
    }
}

void CCalcPingPos::checkBuffers(qulonglong nCurrentTime)
{
    QMutexLocker lock(&s_oClassMutex);
    try {
        freePosBuff(nCurrentTime);
        freeDepthBuff(nCurrentTime);
    } catch (const std::exception &e) {
        qCritical() << "CCalcPingPos::checkBuffers(): Standard exception: " << e.what();
    } catch (...) {
        qCritical() << "CCalcPingPos::checkBuffers(): Unknown exception";
    }
}

int CCalcPingPos::freePosBuff(uint64_t nCurrentTimeNs)
{
    int nRemoved = 0;
    for (auto it = m_mapPositions.begin(); it != m_mapPositions.end();) {
        // The distance counts in both directions, so a position more than 10 s ahead of the
        // current time goes too; one exactly 10 s away stays.
        if (timeDiff(it->first, nCurrentTimeNs) > nPosKeepNs) {
            it = m_mapPositions.erase(it);
            ++nRemoved;
        } else {
            ++it;
        }
    }
    return nRemoved;
}

// Takes no lock itself; checkBuffers holds the class mutex around it. A depth without a valid time
// counts as time 0, so its age equals the whole current time. Oversized datagrams are dropped with
// a warning instead of being emitted, and the last ping time is not touched.
int CCalcPingPos::freeDepthBuff(uint64_t nCurrentTimeNs)
{
    int nRemoved = 0;
    for (auto it = m_mapDepths.begin(); it != m_mapDepths.end();) {
        if (timeDiff(timeOf(it->second), nCurrentTimeNs) <= m_nMaxDepthAgeNs) {
            ++it;
            continue;
        }
        if (lengthField(it->second) <= nMaxPassOnBytes) {
            LOG4CPLUS_INFO(logger(), QStringLiteral("Store unprocessed depth %1/%2")
                                         .arg(it->first.first)
                                         .arg(it->first.second)
                                         .toStdString());
            emitCopy(it->second, 3);
        } else {
            LOG4CPLUS_WARN(logger(), LOG4CPLUS_TEXT("Message is too large"));
        }
        it = m_mapDepths.erase(it);
        ++nRemoved;
    }
    return nRemoved;
}
