/*
 * Sails a simulated vessel and encodes its place as a little-endian position datagram. Parsing
 * fills the course and resets the sailed time; after that each timer tick adds its period to the
 * seconds, asks the course for the point at that total, copies it into the fix and hands the
 * encoded fix to the sender. The course keeps the starting point throughout, so a fix is computed
 * from the start and not from the fix before.
 */
#include "PuSimulator/VesselTrack.h"

#include "PuSimulator/SimConstants.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Offsets of the position datagram's fields.
namespace qpos {
constexpr int kStart = 0;
constexpr int kType = 1;
constexpr int kModel = 2;
constexpr int kTime = 8;
constexpr int kSerial = 14;
constexpr int kLatitude = 16;
constexpr int kLongitude = 20;
constexpr int kHeading = 30;
constexpr int kDescriptor = 32;
constexpr int kName = 34;
constexpr int kMaxName = 253;
} // namespace qpos

template <typename T>
void put(QByteArray &ba, int nOffset, T value)
{
    const T le = qToLittleEndian(value);
    std::memcpy(ba.data() + nOffset, &le, sizeof(T));
}

} // namespace

QByteArray SVesselFix::datagram() const
{
    const QByteArray baName = strVessel.toLatin1().left(qpos::kMaxName);
    // The zero fill also covers the bytes no field below writes and the one after the name, which
    // ends it.
    QByteArray ba(qpos::kName + baName.size() + 1, '\0');
    ba[qpos::kStart] = 0x02;
    ba[qpos::kType] = 'Q';
    put<quint16>(ba, qpos::kModel, nModel);
    put<qint32>(ba, qpos::kTime, nTimeMs);
    put<quint16>(ba, qpos::kSerial, nSerial);
    put<qint32>(ba, qpos::kLatitude, qint32(std::lround(dLatitude * 20000000.0)));
    put<qint32>(ba, qpos::kLongitude, qint32(std::lround(dLongitude * 10000000.0)));
    // The modulo comes after the rounding: 359.996 degrees rounds to 36000, which must go out as
    // 0.
    put<quint16>(ba, qpos::kHeading, quint16(std::lround(dHeading * 100.0) % 36000));
    // A valid fix of the first positioning system.
    ba[qpos::kDescriptor] = char(0x81);
    std::memcpy(ba.data() + qpos::kName, baName.constData(), size_t(baName.size()));
    return ba;
}

CVesselTrack::CVesselTrack(QObject *poParent) : QObject(poParent), m_poTimer(new QTimer(this))
{
    connect(m_poTimer, &QTimer::timeout, this, [this] { step(m_nPeriodMs); });
}

bool CVesselTrack::parse(const QString &strTrack, QString *pstrError)
{
    const QStringList lstParts = strTrack.split(QLatin1Char(','));
    double adValues[4] = {0, 0, 0, 0};
    bool bOk = lstParts.size() == 4;
    // bOk ends the loop at the first bad number; otherwise the next good one would set it true
    // again.
    for (int i = 0; bOk && i < 4; ++i)
        adValues[i] = lstParts.at(i).trimmed().toDouble(&bOk);
    if (bOk)
        bOk = std::fabs(adValues[0]) < SVesselCourse::kMaxLatitude
              && std::fabs(adValues[1]) <= 180.0 && adValues[2] >= 0.0 && adValues[2] < 360.0
              && adValues[3] >= 0.0 && adValues[3] <= 60.0;
    if (!bOk) {
        if (pstrError)
            *pstrError = QStringLiteral("--track: expected <lat>,<lon>,<heading>,<knots> "
                                        "(|lat| < 89, heading 0-360, 0-60 knots), got %1")
                             .arg(strTrack);
        return false;
    }
    // Members change only after all checks have passed, so refused text leaves the earlier course
    // in place.
    m_oFix.dLatitude = adValues[0];
    m_oFix.dLongitude = adValues[1];
    m_oFix.dHeading = adValues[2];
    m_dKnots = adValues[3];
    m_oCourse.dLatitude = adValues[0];
    m_oCourse.dLongitude = adValues[1];
    m_oCourse.dHeading = adValues[2];
    // Knots to metres per second: 8 knots gives about 4.1.
    m_oCourse.dSpeed = m_dKnots * kMetresPerNauticalMile / 3600.0;
    m_dSeconds = 0.0;
    return true;
}

void CVesselTrack::setIdentity(quint16 nModel, quint16 nSerial, const QString &strVessel)
{
    m_oFix.nModel = nModel;
    m_oFix.nSerial = nSerial;
    m_oFix.strVessel = strVessel;
}

void CVesselTrack::start(int nPeriodMs)
{
    m_nPeriodMs = nPeriodMs;
    // Sends a fix at once without moving the vessel; the timer's first tick comes a full period
    // later.
    step(0);
    m_poTimer->start(nPeriodMs);
}

void CVesselTrack::stop() { m_poTimer->stop(); }

void CVesselTrack::step(int nMs)
{
    // Counts the sailing asked for, not the time that passed; only nTimeMs below follows the
    // clock.
    m_dSeconds += nMs / 1000.0;
    const SCoursePoint oPoint = m_oCourse.at(m_dSeconds);
    m_oFix.dLatitude = oPoint.dLatitude;
    m_oFix.dLongitude = oPoint.dLongitude;
    m_oFix.dHeading = oPoint.dHeading;
    m_oFix.nTimeMs = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay();
    if (m_fnSend)
        m_fnSend(m_oFix.datagram());
}
