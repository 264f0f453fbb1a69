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

constexpr double kMetresPerDegree = 111320.0;
constexpr double kMetresPerNauticalMile = 1852.0;
// The highest latitude a track may start at; the vessel never sails beyond it either.
constexpr double kMaxLatitude = 89.0;

// Folds a latitude back into [-kMaxLatitude, kMaxLatitude] as a vessel that turns back at the
// edge would sail it; true when it came back an odd number of times (it now heads the other
// way). Near a pole the longitude step grows without bound and the datagram's fields overflow.
bool foldLatitude(double &dLatitude)
{
    const double dWidth = 2.0 * kMaxLatitude;
    double dRest = std::fmod(dLatitude + kMaxLatitude, 2.0 * dWidth);
    if (dRest < 0.0)
        dRest += 2.0 * dWidth;
    const bool bTurned = dRest > dWidth;
    dLatitude = (bTurned ? 2.0 * dWidth - dRest : dRest) - kMaxLatitude;
    return bTurned;
}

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
    QByteArray ba(qpos::kName + baName.size() + 1, '\0');
    ba[qpos::kStart] = 0x02;
    ba[qpos::kType] = 'Q';
    put<quint16>(ba, qpos::kModel, nModel);
    put<qint32>(ba, qpos::kTime, nTimeMs);
    put<quint16>(ba, qpos::kSerial, nSerial);
    put<qint32>(ba, qpos::kLatitude, qint32(std::lround(dLatitude * 20000000.0)));
    put<qint32>(ba, qpos::kLongitude, qint32(std::lround(dLongitude * 10000000.0)));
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
    for (int i = 0; bOk && i < 4; ++i)
        adValues[i] = lstParts.at(i).trimmed().toDouble(&bOk);
    if (bOk)
        bOk = std::fabs(adValues[0]) < kMaxLatitude && std::fabs(adValues[1]) <= 180.0
              && adValues[2] >= 0.0 && adValues[2] < 360.0 && adValues[3] >= 0.0
              && adValues[3] <= 60.0;
    if (!bOk) {
        if (pstrError)
            *pstrError = QStringLiteral("--track: expected <lat>,<lon>,<heading>,<knots> "
                                        "(|lat| < 89, heading 0-360, 0-60 knots), got %1")
                             .arg(strTrack);
        return false;
    }
    m_oFix.dLatitude = adValues[0];
    m_oFix.dLongitude = adValues[1];
    m_oFix.dHeading = adValues[2];
    m_dKnots = adValues[3];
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
    step(0);
    m_poTimer->start(nPeriodMs);
}

void CVesselTrack::stop() { m_poTimer->stop(); }

void CVesselTrack::step(int nMs)
{
    const double dMetres = m_dKnots * kMetresPerNauticalMile / 3600.0 * nMs / 1000.0;
    const double dHeading = m_oFix.dHeading * kPi / 180.0;
    m_oFix.dLatitude += dMetres * std::cos(dHeading) / kMetresPerDegree;
    if (foldLatitude(m_oFix.dLatitude))
        m_oFix.dHeading = std::fmod(540.0 - m_oFix.dHeading, 360.0);
    m_oFix.dLongitude += dMetres * std::sin(dHeading)
                         / (kMetresPerDegree * std::cos(m_oFix.dLatitude * kPi / 180.0));
    // A long step may go round the world more than once.
    m_oFix.dLongitude = std::remainder(m_oFix.dLongitude, 360.0);
    m_oFix.nTimeMs = QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay();
    if (m_fnSend)
        m_fnSend(m_oFix.datagram());
}
