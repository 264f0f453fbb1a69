#pragma once

#include <cstdint>
#include <memory>

class CRtdPositionBuffer;

// The own vessel's course over ground and speed, from its last raw position datagrams alone
// (their course and speed fields are not used): the pairs of the last five seconds, averaged
// as they come, leaving out pairs whose bearing jumps by 80 degrees or more. Runs on the
// runtime link's thread, through the ship model.
class CHeadingEstimator
{
public:
    static constexpr int kCapacity = 40;
    static constexpr int kWindowMs = 5000;
    static constexpr int kMinDatagram = 12;

    CHeadingEstimator();
    ~CHeadingEstimator();
    CHeadingEstimator(const CHeadingEstimator &) = delete;
    CHeadingEstimator &operator=(const CHeadingEstimator &) = delete;

    // Keeps the datagram unless its time field repeats the last one kept; datagrams too
    // short to hold the time field are dropped.
    void addDatagram(const char *pData, int nLength);
    void estimate();
    // Course in degrees clockwise from north, speed in m/s, vector length (span x speed) in m.
    void getMotion(float &fCourse, float &fSpeed, float &fLength) const;
    void setSpan(int nSeconds) { m_nSpan = nSeconds; }
    int span() const { return m_nSpan; }

private:
    float m_fCourse = 0.0f;
    float m_fSpeed = 0.0f;
    int m_nSpan = 60;
    int32_t m_nLastTime = 0;
    std::unique_ptr<CRtdPositionBuffer> m_pRing;
};
