/*
 * Derives course and speed from the positions of successive datagrams. addDatagram() fills the
 * ring, estimate() walks its neighbouring records and stores a running mean, and getMotion() only
 * reads what the last estimate() left, so new datagrams take effect with the next estimate().
 * Fewer than two records, or no usable pair, give zero for both.
 */
#include "OrvidViewer/HeadingEstimator.h"

#include "OrvidViewer/ViewerShared.h"

#include "RealTimeDisplay/RtdPositionBuffer.h"
#include "VTUtils/NmeaUtils.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr int kTimeOffset = 8;
constexpr int kMsPerDay = 86400000;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84InvF = 298.257223563;

double distanceCm(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    if (dx == 0)
        return std::fabs(dy);
    if (dy == 0)
        return std::fabs(dx);
    const double r = std::fabs(dx / dy);
    if (r < 0.0001)
        return std::fabs(dy);
    if (r > 10000)
        return std::fabs(dx);
    return std::fabs(dx) * std::sqrt((dy / dx) * (dy / dx) + 1);
}

// Compass bearing of the offset: 0 north, clockwise; no movement gives 90.
double bearing(double dx, double dy)
{
    // Subtracting from 450 turns the counter-clockwise angle from east into a bearing: dx 0, dy 1
    // gives 360, wrapped to 0; dx 0, dy -1 gives 540, wrapped to 180.
    double b = 450.0 - std::atan2(dy, dx) * 180.0 / orvidviewer::kPi;
    if (b < 0)
        b += 360;
    if (b >= 360)
        b -= 360;
    return b;
}

} // namespace

CHeadingEstimator::CHeadingEstimator()
    : m_pRing(std::make_unique<CRtdPositionBuffer>(kCapacity, "HED_POS_BUF", nullptr, 0))
{}

CHeadingEstimator::~CHeadingEstimator() = default;

void CHeadingEstimator::addDatagram(const char *pData, int nLength)
{
    // The time field must lie within what arrived.
    if (!pData || nLength < kMinDatagram)
        return;
    int32_t nTime = 0;
    std::memcpy(&nTime, pData + kTimeOffset, sizeof(nTime));
    nTime = qFromLittleEndian(nTime);
    if (nTime == m_nLastTime)
        return;
    m_nLastTime = nTime;
    m_pRing->store(const_cast<char *>(pData), nLength);
}

void CHeadingEstimator::estimate()
{
    const uint32_t nCount = m_pRing->getCount();
    if (nCount < 2) {
        m_fCourse = m_fSpeed = 0.0f;
        return;
    }
    const CRtdPositionRecord *pNewest = m_pRing->getNewest();
    double dMlat = 0, dMlon = 0;
    calcCmPerDegree(pNewest->m_nLatitude / 20000000.0, pNewest->m_nLongitude / 10000000.0, kWgs84A,
                    kWgs84InvF, dMlat, dMlon);
    // The newest record sets the window, not the clock: at 20000 ms only pairs whose first time is
    // above 15000 count.
    const int64_t nSince = int64_t(pNewest->m_nTime) - kWindowMs;
    if (nSince <= 0) {
        m_fCourse = m_fSpeed = 0.0f;
        return;
    }
    float fC = 0, fV = 0, fM = 0;
    int n = 0;
    for (uint32_t j = 0; j + 1 < nCount; ++j) {
        const CRtdPositionRecord *s = m_pRing->getAt(j);
        const CRtdPositionRecord *p = m_pRing->getAt(j + 1);
        if (!s || !p || int64_t(s->m_nTime) <= nSince)
            continue;
        // Times restart at midnight: from 86399500 to 200 the difference is -86399300, and the
        // added day makes it 700 ms.
        int64_t dt = int64_t(p->m_nTime) - int64_t(s->m_nTime);
        if (p->m_nDate != s->m_nDate)
            dt += kMsPerDay;
        // A pair without time between them has no speed (it gave a NaN vector).
        if (dt <= 0)
            continue;
        ++n;
        const double dy = (p->m_nLatitude - double(s->m_nLatitude)) / 20000000.0 * dMlat;
        const double dx = (p->m_nLongitude - double(s->m_nLongitude)) / 10000000.0 * dMlon;
        const float b = float(bearing(dx, dy));
        // Centimetres per millisecond times 10 are metres per second: 50 cm in 100 ms give 5.
        const float v = float(distanceCm(dx, dy) / double(dt) * 10.0);
        // Shifted by a full turn when it and the mean lie on either side of north: 350 and 10 are
        // averaged as 350 and 370, giving 360, which wraps to 0 below; unshifted they would give
        // 180.
        float bu = b;
        if (b >= 0 && b < 90 && fC > 270 && fC <= 360)
            bu = b + 360;
        else if (fC >= 0 && fC < 90 && b > 270 && b <= 360)
            bu = b - 360;
        if (n == 1) {
            fC = bu;
            fV = v;
        } else if (n == 2) {
            fC = (bu + fC) * 0.5f;
            fV = (v + fV) * 0.5f;
        } else {
            // The jump is measured from the previous pair's bearing, not from the mean, and fM
            // moves on even after a rejected pair. A lasting turn from 10 to 100 degrees thus
            // loses just one pair.
            float fJump = std::fabs(b - fM);
            if (fM >= 0 && fM < 90 && b > 270 && b <= 360)
                fJump = std::fabs(b - 360 - fM);
            else if (b >= 0 && b < 90 && fM > 270 && fM <= 360)
                fJump = std::fabs(b + 360 - fM);
            if (fJump < 80) {
                // n counts rejected pairs too. At n = 3 the new pair weighs one half, at n = 4 one
                // third.
                fC = (float(n - 2) * fC + bu) / float(n - 1);
                fV = (float(n - 2) * fV + v) / float(n - 1);
            }
        }
        if (fC < 0)
            fC += 360;
        if (fC >= 360)
            fC -= 360;
        fM = b;
    }
    m_fCourse = fC;
    m_fSpeed = fV;
}

void CHeadingEstimator::getMotion(float &fCourse, float &fSpeed, float &fLength) const
{
    fCourse = m_fCourse;
    fSpeed = m_fSpeed;
    // With the default span of 60 s, 5 m/s gives 300 m.
    fLength = float(m_nSpan) * m_fSpeed;
}
