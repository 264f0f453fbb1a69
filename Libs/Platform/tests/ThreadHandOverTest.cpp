// Under the thread checker these are the cases it must see as ordered; in every build they
// must run where and when they say.
#include "Platform/ThreadHandOver.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A receiver living on a thread of its own; the thread is joined before the receiver goes.
struct SWorker {
    SWorker()
    {
        oThread.start();
        poReceiver->moveToThread(&oThread);
    }
    ~SWorker()
    {
        oThread.quit();
        oThread.wait();
    }
    QThread oThread;
    std::unique_ptr<QObject> poReceiver = std::make_unique<QObject>();
};

} // namespace

TEST(ThreadHandOver, CallAndWaitRunsOnTheTargetsThreadAndReturnsWhatItDid)
{
    SWorker oWorker;
    std::vector<std::string> vecSeen{"written before the call"};
    QThread *poRanOn = nullptr;
    for (int i = 0; i < 50; ++i)
        platform::callAndWait(oWorker.poReceiver.get(), [&] {
            poRanOn = QThread::currentThread();
            vecSeen.push_back(vecSeen.front() + " " + std::to_string(i));
        });
    EXPECT_EQ(poRanOn, &oWorker.oThread);
    ASSERT_EQ(vecSeen.size(), 51u);
    EXPECT_EQ(vecSeen.back(), "written before the call 49");
}
