#include "OrvidViewer/HeadingEstimator.h"

#include "RtdDgmBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One fix: time of day (ms), metres north and east of 60 N, 5 E, and the date.
struct SFix {
    uint32_t nTimeMs;
    double dNorth, dEast;
    uint32_t nDate = 20240315;
};

rtdtest::Bytes fixDatagram(const SFix &f)
{
    rtdtest::SPosition o;
    o.h.nType = 0x51;
    o.h.nDate = f.nDate;
    o.h.nTime = f.nTimeMs;
    const double dLat = 60.0 + f.dNorth / 111412.0;
    const double dLon = 5.0 + f.dEast / 55800.0;
    o.nLatitude = int32_t(std::lround(dLat * 20000000.0));
    o.nLongitude = int32_t(std::lround(dLon * 10000000.0));
    return rtdtest::buildPosition(o);
}

} // namespace

TEST(HeadingEstimator, Estimates)
{
    const uint32_t t0 = 43200000;
    const struct {
        const char *pszName;
        std::vector<SFix> vecFixes;
        float fCourse, fSpeed, fTolerance;
    } kCases[] = {
        {"10 m north in a second", {{t0, 0, 0}, {t0 + 1000, 10, 0}}, 0.0f, 10.0f, 0.2f},
        {"not moving", {{t0, 0, 0}, {t0 + 1000, 0, 0}, {t0 + 2000, 0, 0}}, 90.0f, 0.0f, 0.01f},
        {"east", {{t0, 0, 0}, {t0 + 1000, 0, 5}, {t0 + 2000, 0, 10}}, 90.0f, 5.0f, 0.2f},
        {"350 then 10 average to north",
         {{t0, 0, 0},
          {t0 + 1000, 10 * std::cos(10 * M_PI / 180), -10 * std::sin(10 * M_PI / 180)},
          {t0 + 2000, 20 * std::cos(10 * M_PI / 180), 0}},
         0.0f,
         10.0f,
         0.5f},
        {"a jump of 80 degrees is left out",
         {{t0, 0, 0}, {t0 + 1000, 10, 0}, {t0 + 2000, 20, 0}, {t0 + 3000, 20, 10}},
         0.0f,
         10.0f,
         0.5f},
        {"older than five seconds",
         {{t0, 0, 0}, {t0 + 1000, 0, 100}, {t0 + 7000, 10, 100}, {t0 + 8000, 20, 100}},
         0.0f,
         10.0f,
         0.3f},
        {"next day", {{86399000, 0, 0, 20240315}, {6000, 10, 0, 20240316}}, 0.0f, 1.4286f, 0.05f},
        {"first five seconds of the day", {{1000, 0, 0}, {4999, 10, 0}}, 0.0f, 0.0f, 0.0f},
        {"one fix", {{t0, 0, 0}}, 0.0f, 0.0f, 0.0f},
        // Time running back, or a second fix at the same time from another date.
        {"time runs back", {{t0 + 1000, 0, 0}, {t0, 10, 0}}, 0.0f, 0.0f, 0.0f},
    };
    for (const auto &c : kCases) {
        CHeadingEstimator o;
        for (const SFix &f : c.vecFixes) {
            const rtdtest::Bytes b = fixDatagram(f);
            o.addDatagram(reinterpret_cast<const char *>(b.data()), int(b.size()));
            o.estimate();
        }
        float fCourse = -1, fSpeed = -1, fLength = -1;
        o.getMotion(fCourse, fSpeed, fLength);
        const float fCourseError
            = std::fmin(std::fabs(fCourse - c.fCourse), 360.0f - std::fabs(fCourse - c.fCourse));
        EXPECT_LE(fCourseError, c.fTolerance * 10 + 0.01f) << c.pszName << ": " << fCourse;
        EXPECT_NEAR(fSpeed, c.fSpeed, c.fTolerance + 1e-4) << c.pszName;
        EXPECT_FLOAT_EQ(fLength, 60.0f * fSpeed) << c.pszName;
        EXPECT_TRUE(std::isfinite(fCourse) && std::isfinite(fSpeed)) << c.pszName;
    }
}

// A pair at the same time had no time step and gave a vector of no number; datagrams too
// short for the time field were read past their end.
TEST(HeadingEstimator, UnusableInputLeavesAFiniteEstimate)
{
    CHeadingEstimator o;
    const char acShort[11] = {0x02, 'Q'};
    o.addDatagram(acShort, int(sizeof(acShort)));
    o.addDatagram(nullptr, 40);
    o.estimate();
    float fCourse = -1, fSpeed = -1, fLength = -1;
    o.getMotion(fCourse, fSpeed, fLength);
    EXPECT_EQ(fSpeed, 0.0f);
    // A time field past the end of the day and the next day's fix: their time step is 0.
    const rtdtest::Bytes a = fixDatagram({90000000, 0, 0, 20240315});
    const rtdtest::Bytes b = fixDatagram({3600000, 0, 0, 20240316});
    for (const rtdtest::Bytes *p : {&a, &b}) {
        o.addDatagram(reinterpret_cast<const char *>(p->data()), int(p->size()));
        o.estimate();
    }
    o.getMotion(fCourse, fSpeed, fLength);
    EXPECT_TRUE(std::isfinite(fSpeed) && std::isfinite(fCourse) && std::isfinite(fLength));
    EXPECT_EQ(fSpeed, 0.0f);
}
