#include "Platform/BoundedCall.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A look at a file that does not answer, as on a share whose server is gone: the open of a
// FIFO waits until its other end is opened.
int openAndWait(const QString &strFifo)
{
    const int nFd = ::open(QFile::encodeName(strFifo).constData(), O_RDONLY | O_CLOEXEC);
    if (nFd >= 0)
        ::close(nFd);
    return nFd >= 0 ? 1 : 0;
}

} // namespace

// The caller gets its answer, or nothing once the bound has passed while the work still
// waits; the work then ends on its own when the file answers. Work held so never takes more
// than a few threads: beyond them new work is refused at once.
TEST(BoundedCall, WorkThatDoesNotAnswerIsGivenUpAndHoldsAtMostAFewThreads)
{
    ASSERT_EQ(CBoundedCall::running(), 0);
    EXPECT_EQ(CBoundedCall::run<int>([] { return 7; }, int(vdsxtest::scaledMs(10000))),
              std::optional<int>(7));

    const QString strFifo
        = vdsxtest::newFolder(QStringLiteral("bounded")) + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(strFifo).constData(), 0600), 0);
    for (int i = 0; i < CBoundedCall::kMaxThreads; ++i)
        EXPECT_EQ(CBoundedCall::run<int>([strFifo] { return openAndWait(strFifo); }, 50),
                  std::nullopt);
    EXPECT_EQ(CBoundedCall::running(), CBoundedCall::kMaxThreads);
    // Refused at once, though it would have answered.
    EXPECT_EQ(CBoundedCall::run<int>([] { return 7; }, int(vdsxtest::scaledMs(10000))),
              std::nullopt);

    // The file answers: every thread left waiting ends.
    const int nWriter = ::open(QFile::encodeName(strFifo).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(nWriter, 0);
    EXPECT_TRUE(vdsxtest::waitFor([] { return CBoundedCall::running() == 0; }));
    ::close(nWriter);
    EXPECT_EQ(CBoundedCall::run<int>([] { return 7; }, int(vdsxtest::scaledMs(10000))),
              std::optional<int>(7));
}
