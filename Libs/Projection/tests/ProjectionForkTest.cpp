// A process that projects on one thread while another forks (the web views start their helper
// processes so) must give children that run: PROJ's after-fork handler takes its handle-cache
// lock again in the child, and a fork in the middle of a transform's making left it held;
// the child's own fork (a detached start) must find our lock free as well.
#include "Projection/RuntimeProjection.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether the child ended on its own within the wait; a hung one is killed.
bool childEnds(pid_t nChild, std::chrono::milliseconds oWait)
{
    const auto oDeadline = std::chrono::steady_clock::now() + oWait;
    int nStatus = 0;
    while (std::chrono::steady_clock::now() < oDeadline) {
        if (::waitpid(nChild, &nStatus, WNOHANG) == nChild)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(nChild, SIGKILL);
    ::waitpid(nChild, &nStatus, 0);
    return false;
}

} // namespace

TEST(ProjectionFork, ChildrenRunWhileAnotherThreadMakesTransforms)
{
    QTemporaryDir oDir;
    ASSERT_TRUE(oDir.isValid());
    const QString strPath = QDir(oDir.path()).filePath(QStringLiteral("utm.txt"));
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.write("<DSX_Projection>\r\nEPSG:4326\r\n+proj=utm +zone=32 +datum=WGS84 +units=cm\r\n");
    oFile.close();

    std::atomic<bool> bStop{false};
    std::atomic<int> nMade{0};
    std::thread oMaker([&] {
        while (!bStop) {
            DSXProj::CProjection oProjection(oDir.path());
            oProjection.readProjFile(strPath);
            if (oProjection.initTransform() == 0)
                ++nMade;
        }
    });
    int nHung = 0;
    for (int i = 0; i < 50 && nHung == 0; ++i) {
        const pid_t nChild = ::fork();
        if (nChild == 0) {
            // A detached start forks once more from the child.
            const pid_t nGrandChild = ::fork();
            if (nGrandChild == 0)
                ::_exit(0);
            ::_exit(nGrandChild > 0 && ::waitpid(nGrandChild, nullptr, 0) == nGrandChild ? 0 : 1);
        }
        ASSERT_GT(nChild, 0);
        // A child that ends does so at once; only a hung one waits out the bound, which a busy
        // machine stretches.
        if (!childEnds(nChild, std::chrono::milliseconds(vdsxtest::scaledMs(10000))))
            ++nHung;
    }
    bStop = true;
    oMaker.join();
    EXPECT_EQ(nHung, 0) << "a child hung in PROJ's after-fork handler";
    EXPECT_GT(nMade.load(), 0);
}
