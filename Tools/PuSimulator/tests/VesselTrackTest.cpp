// The simulator's moving vessel: its track text, the position datagrams it sends and, over
// loopback, the runtime link placing the vessel through its own projection.
#include "PuSimulator/SimConstants.h"
#include "PuSimulator/VesselTrack.h"

#include "RuntimeFakes.h"
#include "RuntimeHarness.h"

#include "VDSXRuntime/LinkProjection.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

template <typename T>
T field(const QByteArray &ba, int nOffset)
{
    T value;
    std::memcpy(&value, ba.constData() + nOffset, sizeof(T));
    return qFromLittleEndian(value);
}

} // namespace

TEST(VesselTrack, TrackText)
{
    const struct {
        const char *pszText;
        bool bOk;
    } kCases[] = {
        {"60.39,5.32,45,8", true}, {"-33.9, 18.4, 359.5, 0", true},
        {"60,5,45", false},        {"60,5,45,8,1", false},
        {"91,5,45,8", false},      {"60,181,45,8", false},
        {"60,5,360,8", false},     {"60,5,45,-1", false},
        {"a,5,45,8", false},       {"", false},
    };
    for (const auto &c : kCases) {
        CVesselTrack oTrack;
        QString strError;
        EXPECT_EQ(oTrack.parse(QString::fromLatin1(c.pszText), &strError), c.bOk) << c.pszText;
        EXPECT_EQ(strError.isEmpty(), c.bOk) << c.pszText;
    }
}

TEST(VesselTrack, DatagramFieldsAndSailing)
{
    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("-10.5,20.25,0,10")));
    oTrack.setIdentity(7100, 41, QStringLiteral("Alpha"));
    QList<QByteArray> lstSent;
    oTrack.setSender([&](const QByteArray &ba) { lstSent << ba; });
    oTrack.step(3600 * 1000);
    ASSERT_EQ(lstSent.size(), 1);
    const QByteArray &ba = lstSent.front();
    EXPECT_EQ(ba.size(), 34 + 6);
    EXPECT_EQ(ba.at(0), 0x02);
    EXPECT_EQ(ba.at(1), 'Q');
    EXPECT_EQ(field<quint16>(ba, 2), 7100);
    EXPECT_EQ(field<quint16>(ba, 14), 41);
    // One hour north at 10 knots: 18520 m of latitude.
    const double dLat = -10.5 + 10.0 * kMetresPerNauticalMile / kMetresPerDegree;
    EXPECT_EQ(field<qint32>(ba, 16), qint32(std::lround(dLat * 20000000.0)));
    EXPECT_EQ(field<qint32>(ba, 20), 202500000);
    EXPECT_EQ(field<quint16>(ba, 30), 0);
    EXPECT_EQ(quint8(ba.at(32)) & 0x80, 0x80);
    EXPECT_EQ(ba.mid(34), QByteArray("Alpha", 6));
    EXPECT_GE(field<qint32>(ba, 8), 0);
    EXPECT_LT(field<qint32>(ba, 8), 86400000);
}

// However long it sails, the vessel stays where its datagram can say where it is: it turns
// back before a pole and its longitude stays within one turn of the world.
TEST(VesselTrack, StaysWithinTheFieldsRange)
{
    // An hour at 60 knots is this many degrees of latitude; from 88.5 that is past 89.
    constexpr double kHour = 60 * kMetresPerNauticalMile / kMetresPerDegree;
    // A heading of -1: only the range is checked.
    const struct {
        const char *pszTrack;
        int nHours;
        double dLatitude;
        double dHeading;
    } kCases[] = {
        {"88.5,0,0,60", 1, 178.0 - (88.5 + kHour), 180.0},
        {"-88.5,10,180,60", 1, -178.0 + (88.5 + kHour), 0.0},
        {"0,0,0,60", 1000, 0.0, -1.0},
        {"0,179,90,60", 1000, 0.0, 90.0},
        {"45,-179,225,60", 5000, 0.0, -1.0},
    };
    for (const auto &c : kCases) {
        CVesselTrack oTrack;
        ASSERT_TRUE(oTrack.parse(QString::fromLatin1(c.pszTrack))) << c.pszTrack;
        QByteArray baSent;
        oTrack.setSender([&](const QByteArray &ba) { baSent = ba; });
        // A step's milliseconds are an int: 500 hours is the longest whole number of them,
        // and at 60 knots it still goes round the world more than once.
        for (int nLeft = c.nHours; nLeft > 0; nLeft -= 500)
            oTrack.step(std::min(nLeft, 500) * 3600 * 1000);
        const SVesselFix &o = oTrack.fix();
        EXPECT_LE(std::fabs(o.dLatitude), 89.0) << c.pszTrack;
        EXPECT_LE(std::fabs(o.dLongitude), 180.0) << c.pszTrack;
        EXPECT_TRUE(o.dHeading >= 0.0 && o.dHeading < 360.0) << c.pszTrack;
        if (c.dHeading >= 0.0) {
            EXPECT_NEAR(o.dLatitude, c.dLatitude, 1e-9) << c.pszTrack;
            EXPECT_DOUBLE_EQ(o.dHeading, c.dHeading) << c.pszTrack;
        }
        EXPECT_EQ(field<qint32>(baSent, 16), qint32(std::lround(o.dLatitude * 20000000.0)))
            << c.pszTrack;
        EXPECT_EQ(field<qint32>(baSent, 20), qint32(std::lround(o.dLongitude * 10000000.0)))
            << c.pszTrack;
    }
}

// The track's datagram on the link's control port: the link projects it with its own
// projection (Mercator by default) and moves the vessel.
TEST(VesselTrack, LinkPlacesTheVesselThroughItsProjection)
{
    QTemporaryDir oFolder;
    SFakeServices oFakes;
    SRuntimeServices oServices = oFakes.services();
    oServices.pProjection = std::make_shared<CLinkProjection>(oFolder.path() + QLatin1Char('/'));
    SRuntimeConfig oConfig;
    oConfig.oBindAddress = QHostAddress(QHostAddress::LocalHost);
    oConfig.nCtrlPort = oConfig.nDepthPort = 0;
    oConfig.bHelmServer = false;
    CRuntimeHarness oHarness(CMXRuntime::ModeVessel, oConfig, oServices);
    quint16 nCtrlPort = 0;
    oHarness.call([&](CMXRuntime &o) { nCtrlPort = o.ctrlPort(); });
    ASSERT_NE(nCtrlPort, 0);

    QUdpSocket oSender;
    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("0,1,90,0")));
    oTrack.setIdentity(7100, 41, QStringLiteral("Alpha"));
    oTrack.setSender([&](const QByteArray &ba) {
        oSender.writeDatagram(ba, QHostAddress(QHostAddress::LocalHost), nCtrlPort);
    });
    oTrack.step(0);
    ASSERT_TRUE(oHarness.waitUntil([&] { return oFakes.pLog->count("updatePosition") >= 1; }));
    const SFakeCall oCall = oFakes.pLog->callsOf(QStringLiteral("updatePosition")).front();
    // 1 degree east on the equator: 11131949.08 cm of Mercator easting.
    EXPECT_EQ(oCall.lstArgs,
              QStringList({QStringLiteral("11131949"), QStringLiteral("0"), QStringLiteral("9000"),
                           QStringLiteral("Alpha:7100_41")}));
    EXPECT_TRUE(oHarness.stop());
}
