// Delayed reuse of ids and the errors of misuse, with the exact texts callers log.
#include "OrvidClient/ObjectIdAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Vorn::Orvid::QtClient;

namespace {

// Returns the exception's text so that a test can compare it in one line. A release that succeeds
// gives "no error", which matches none of the expected texts.
std::string releaseError(ObjectIdAllocator &oAllocator, uint64_t nId)
{
    try {
        oAllocator.release(nId);
    } catch (const std::invalid_argument &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ObjectIdAllocator, ReleasedIdsComeBackOnlyAfterTheReuseDelay)
{
    // An id returns once more than nDelay ids are waiting. With delay 5 and six released, 0 comes
    // back, five remain, and the next id is the fresh 6. With five released none returns, so 6 and
    // 7 follow. With delay 0 the latest release is taken first: 100 and 102 released give 102,
    // then 100, then the fresh 103.
    struct Row {
        const char *pszName;
        uint64_t nBase;
        uint64_t nDelay;
        int nAllocateFirst;
        std::vector<uint64_t> vecRelease;
        std::vector<uint64_t> vecThen;
    };
    const Row aRows[] = {
        {"delay 5, six released: oldest then fresh", 0, 5, 6, {0, 1, 2, 3, 4, 5}, {0, 6}},
        {"delay 5, five released: fresh", 0, 5, 6, {0, 1, 2, 3, 4}, {6, 7}},
        {"base 100 delay 0 reuses at once", 100, 0, 2, {100}, {100, 102}},
        {"delay 0 takes the most recent first", 100, 0, 3, {100, 102}, {102, 100, 103}},
        {"nothing released: 0, 1, 2", 0, 5, 2, {}, {2}},
    };
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        ObjectIdAllocator oAllocator(oRow.nBase, oRow.nDelay);
        // Fresh ids count up from the base without gaps, so base 100 gives 100, 101 and so on.
        for (int i = 0; i < oRow.nAllocateFirst; ++i)
            EXPECT_EQ(oAllocator.allocate(), oRow.nBase + static_cast<uint64_t>(i));
        for (uint64_t nId : oRow.vecRelease)
            oAllocator.release(nId);
        for (uint64_t nId : oRow.vecThen)
            EXPECT_EQ(oAllocator.allocate(), nId);
    }
}

TEST(ObjectIdAllocator, MisuseRaisesInvalidArgumentWithTheExactText)
{
    ObjectIdAllocator oAllocator(0, 5);
    // Hands out 0 to 3, so 4 is the first id that does not exist yet.
    for (int i = 0; i < 4; ++i)
        oAllocator.allocate();
    oAllocator.release(2);
    EXPECT_EQ(releaseError(oAllocator, 2),
              "ObjectIdAllocator::release - objectid already released: 2");
    // The number follows the word "range" directly, and the comparison is exact, so adding a blank
    // to the message would fail here.
    EXPECT_EQ(releaseError(oAllocator, 7), "ObjectIdAllocator::release - objectid out of range7");
    // The upper edge: 4 is the very next id to be handed out and still counts as out of range.
    EXPECT_EQ(releaseError(oAllocator, 4), "ObjectIdAllocator::release - objectid out of range4");

    ObjectIdAllocator oBased(100, 0);
    oBased.allocate();
    // The lower edge, one below the base.
    EXPECT_EQ(releaseError(oBased, 99), "ObjectIdAllocator::release - objectid out of range99");
    // A failed release changes nothing: the next id is still fresh.
    EXPECT_EQ(oBased.allocate(), 101u);
}

TEST(ObjectIdAllocator, ThreadsGetEveryIdOnceWhileOthersRelease)
{
    ObjectIdAllocator oAllocator(0, 3);
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    // Sized before the threads start, and thread t writes just to element t, so the held ids need
    // no lock of their own.
    std::vector<std::vector<uint64_t>> vecHeld(kThreads);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, because the loop changes it while the threads run.
        vecThreads.emplace_back([&oAllocator, &vecHeld, t] {
            for (int i = 0; i < kRounds; ++i) {
                const uint64_t nId = oAllocator.allocate();
                // Odd rounds give their id back, so ids circulate among the threads. Even rounds
                // keep theirs for good, so a kept id must not turn up a second time.
                if (i % 2)
                    oAllocator.release(nId);
                else
                    vecHeld[t].push_back(nId);
            }
        });
    }
    for (std::thread &oThread : vecThreads)
        oThread.join();
    std::vector<uint64_t> vecAll;
    for (const auto &vec : vecHeld)
        vecAll.insert(vecAll.end(), vec.begin(), vec.end());
    // Sorting puts equal ids next to each other, which is where adjacent_find looks for them.
    std::sort(vecAll.begin(), vecAll.end());
    EXPECT_EQ(std::adjacent_find(vecAll.begin(), vecAll.end()), vecAll.end())
        << "an id held by one thread was handed to another";
    // Half of the 4 * 500 rounds keep their id, which makes 1000.
    EXPECT_EQ(vecAll.size(), static_cast<size_t>(kThreads * kRounds / 2));
}
