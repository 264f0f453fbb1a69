/*
 * Formats waypoint sentences and sends them over UDP to one destination fixed at construction.
 * Both constructors pass their text to configure, which creates the address and the socket only
 * when parseDestination accepts it. The socket pointer then serves as the on/off switch that the
 * senders test, so the address is never dereferenced without it. Each sender builds a sentence
 * body; send frames it with the checksum and writes it as one datagram.
 */
#include "VTUtils/NmeaWaypointOutput.h"

#include "VTUtils/GetToken.h"
#include "VTUtils/NmeaUtils.h"
#include "Platform/CLocale.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUdpSocket>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
constexpr size_t kMaxDestinationChars = 250;

// Sentences carry '.' as the decimal separator whatever the operator's locale is.
using platform::formatInCLocale;

// The degree-minute numbers of the magnitudes and the hemisphere letters.
struct SNmeaPosition {
    double dLat;
    char cLat;
    double dLon;
    char cLon;
};

// The sign moves from the number into the letter: latitude -59.5125 becomes 5930.75 with 'S'.
// Exactly zero counts as 'N' or 'E'.
SNmeaPosition nmeaPosition(double dLatitude, double dLongitude)
{
    SNmeaPosition oPos{};
    degToNmeaDegMin(std::fabs(dLatitude), std::fabs(dLongitude), oPos.dLat, oPos.dLon);
    oPos.cLat = dLatitude >= 0.0 ? 'N' : 'S';
    oPos.cLon = dLongitude >= 0.0 ? 'E' : 'W';
    return oPos;
}

// The input holds whole seconds, so the fraction is a constant .000. Zero leaves the time field
// empty, as does a failed conversion.
std::string timeField(uint32_t nTime)
{
    if (nTime == 0)
        return std::string();
    const time_t nSeconds = static_cast<time_t>(nTime);
    std::tm oTm{};
    if (!::localtime_r(&nSeconds, &oTm))
        return std::string();
    return formatInCLocale("%02d%02d%02d.%03d", oTm.tm_hour, oTm.tm_min, oTm.tm_sec, 0);
}
} // namespace

CNmeaWaypointOutput::CNmeaWaypointOutput()
{
    configure(g_oGetToken.getTokValueStr("RERUDAZ_CSI2_IPADDR"));
}

CNmeaWaypointOutput::CNmeaWaypointOutput(const std::string &strDestination)
{
    configure(strDestination);
}

// Defined here because the unique_ptr members need the complete QUdpSocket and QHostAddress types
// to delete them, and the header only forward-declares both.
CNmeaWaypointOutput::~CNmeaWaypointOutput() = default;

bool CNmeaWaypointOutput::parseDestination(const std::string &strDestination,
                                           QHostAddress &rAddress, uint16_t &rPort)
{
    const QString strValue = QString::fromStdString(strDestination.substr(0, kMaxDestinationChars));
    const int nColon = strValue.lastIndexOf(QLatin1Char(':'));
    // -1 means there is no colon, and 0 means nothing stands before it to serve as an address.
    if (nColon <= 0)
        return false;
    bool bOk = false;
    const uint nPort = strValue.mid(nColon + 1).toUInt(&bOk, 10);
    // QHostAddress parses numeric addresses and looks up no names, so a host name ends up null and
    // is refused below.
    QHostAddress oAddress(strValue.left(nColon));
    if (!bOk || nPort == 0 || nPort > 65535 || oAddress.isNull())
        return false;
    rAddress = oAddress;
    rPort = static_cast<uint16_t>(nPort);
    return true;
}

void CNmeaWaypointOutput::configure(const std::string &strDestination)
{
    QHostAddress oAddress;
    uint16_t nPort = 0;
    // A destination that cannot be reached is the same as none.
    if (!parseDestination(strDestination, oAddress, nPort))
        return;
    m_poAddress = std::make_unique<QHostAddress>(oAddress);
    m_nPort = nPort;
    m_poSocket = std::make_unique<QUdpSocket>();
}

// The XOR covers the body alone, without the '$' and '*' added here. Body "AB" gives 0x41 ^ 0x42 =
// 0x03, so the sentence is "$AB*03" and CR LF.
std::string CNmeaWaypointOutput::frameSentence(const std::string &strBody)
{
    unsigned char nSum = 0;
    for (const char c : strBody)
        nSum ^= static_cast<unsigned char>(c);
    return "$" + strBody + formatInCLocale("*%02X\r\n", nSum);
}

void CNmeaWaypointOutput::send(const std::string &strBody)
{
    if (!m_poSocket)
        return;
    const std::string strSentence = frameSentence(strBody);
    m_poSocket->writeDatagram(QByteArray(strSentence.data(), static_cast<int>(strSentence.size())),
                              *m_poAddress, m_nPort);
}

void CNmeaWaypointOutput::sendPVBWR(uint32_t nTime, double dLatitude, double dLongitude,
                                    double dBearing, double dDistanceNm,
                                    const std::string &strWaypointId)
{
    if (!m_poSocket)
        return;
    const SNmeaPosition oPos = nmeaPosition(dLatitude, dLongitude);
    // The id is cut so that the sentence stays a sentence.
    const std::string strId = strWaypointId.substr(0, 64);
    // The widths count the point and six decimals, which leaves four digits before the point for
    // latitude and five for longitude: 530 is written 0530.000000 as a latitude and 00530.000000
    // as a longitude.
    send(formatInCLocale("PVBWR,%s,%011.6f,%c,%012.6f,%c,%.2f,T,0.0,M,%.4f,N,%s,M",
                         timeField(nTime).c_str(), oPos.dLat, oPos.cLat, oPos.dLon, oPos.cLon,
                         dBearing, dDistanceNm, strId.c_str()));
}

void CNmeaWaypointOutput::sendPVWPL(double dLatitude, double dLongitude)
{
    if (!m_poSocket)
        return;
    const SNmeaPosition oPos = nmeaPosition(dLatitude, dLongitude);
    send(formatInCLocale("PVWPL,%011.6f,%c,%012.6f,%c,WP1", oPos.dLat, oPos.cLat, oPos.dLon,
                         oPos.cLon));
}
