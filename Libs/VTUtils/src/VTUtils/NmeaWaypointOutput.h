#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QHostAddress;
class QUdpSocket;

// Waypoint sentences ("PVBWR", "PVWPL") to an external chart display over UDP. The
// destination is the settings token "RERUDAZ_CSI2_IPADDR" ("address:port"); without it the
// output is disabled and nothing is sent.
class CNmeaWaypointOutput
{
public:
    CNmeaWaypointOutput();
    // For a destination given directly ("address:port").
    explicit CNmeaWaypointOutput(const std::string &strDestination);
    ~CNmeaWaypointOutput();
    CNmeaWaypointOutput(const CNmeaWaypointOutput &) = delete;
    CNmeaWaypointOutput &operator=(const CNmeaWaypointOutput &) = delete;

    bool isEnabled() const { return m_poSocket != nullptr; }

    void sendPVBWR(uint32_t nTime, double dLatitude, double dLongitude, double dBearing,
                   double dDistanceNm, const std::string &strWaypointId);
    void sendPVWPL(double dLatitude, double dLongitude);

    // Splits "address:port" (at the last colon) into a numeric address and a port 1-65535;
    // false, leaving both alone, for anything else.
    static bool parseDestination(const std::string &strDestination, QHostAddress &rAddress,
                                 uint16_t &rPort);

    // "$" body "*" two hexadecimal digits of the XOR of the body, CR LF.
    static std::string frameSentence(const std::string &strBody);

private:
    void configure(const std::string &strDestination);
    void send(const std::string &strBody);

    std::unique_ptr<QUdpSocket> m_poSocket;
    std::unique_ptr<QHostAddress> m_poAddress;
    uint16_t m_nPort = 0;
};
