#pragma once

// What may stand in place of a file the station reads: the table of bad inputs the readers'
// tests share, and a bounded wait for a reader that might block on a FIFO.
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <future>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdsxtest {

struct SBadInput {
    const char *pszName;
    // Puts the input at the path (given a good file's bytes); false when it could not.
    std::function<bool(const QString &strPath, const QByteArray &oGood)> fnMake;
    // A FIFO, a device or a link out of the folder: refused whatever the reader.
    bool bNeverRead;
};

inline bool makeLink(const QString &strTarget, const QString &strPath)
{
    return ::symlink(QFile::encodeName(strTarget).constData(),
                     QFile::encodeName(strPath).constData())
           == 0;
}

// nOversize: bytes just past the reader's limit (a sparse file, so it costs no disk).
inline std::vector<SBadInput> badInputs(qint64 nOversize)
{
    return {
        {"empty",
         [](const QString &s, const QByteArray &) { return QFile(s).open(QIODevice::WriteOnly); },
         false},
        {"truncated",
         [](const QString &s, const QByteArray &o) {
             writeBytes(s, o.left(o.size() / 2));
             return true;
         },
         false},
        {"random",
         [](const QString &s, const QByteArray &) {
             QRandomGenerator oGen(7);
             QByteArray o(4096, 0);
             for (char &c : o)
                 c = char(oGen.bounded(256));
             writeBytes(s, o);
             return true;
         },
         false},
        {"oversized",
         [nOversize](const QString &s, const QByteArray &o) {
             QFile oFile(s);
             return oFile.open(QIODevice::WriteOnly) && oFile.write(o) == o.size()
                    && oFile.resize(nOversize);
         },
         false},
        {"link to a device",
         [](const QString &s, const QByteArray &) {
             return makeLink(QStringLiteral("/dev/zero"), s);
         },
         true},
        {"FIFO",
         [](const QString &s, const QByteArray &) {
             return ::mkfifo(QFile::encodeName(s).constData(), 0600) == 0;
         },
         true},
    };
}

// What is no file of the station's whatever it holds, each refused by every reader: a FIFO, a
// link to a device, a link out of the file's folder (to a good file elsewhere) and a file past
// the reader's limit (the good file's bytes first).
inline std::vector<SBadInput> refusedInputs(qint64 nOversize)
{
    std::vector<SBadInput> aInputs;
    for (const SBadInput &oInput : badInputs(nOversize))
        if (oInput.bNeverRead || std::string(oInput.pszName) == "oversized")
            aInputs.push_back(oInput);
    aInputs.push_back({"link out of its folder",
                       [](const QString &strPath, const QByteArray &oGood) {
                           const QString strOther = sandboxDir() + QStringLiteral("/elsewhere/")
                                                    + QFileInfo(strPath).fileName();
                           QDir().mkpath(QFileInfo(strOther).absolutePath());
                           writeBytes(strOther, oGood);
                           return makeLink(strOther, strPath);
                       },
                       true});
    return aInputs;
}

// Runs fn in a thread of its own and waits for it with the suite's bound. A reader that
// hangs on a FIFO is released (a writer opens and closes the FIFO) so that the test can
// fail instead of hanging; false then. The bound is the suite's own, not a short one: only
// a reader that hangs ever waits it out, and a window built on a loaded machine may take
// seconds without blocking on anything.
inline bool finishesWithoutBlocking(const QString &strPath, const std::function<void()> &fn)
{
    std::promise<void> oDone;
    std::future<void> oFuture = oDone.get_future();
    std::thread oThread([&] {
        fn();
        oDone.set_value();
    });
    const bool bFinished = oFuture.wait_for(std::chrono::milliseconds(scaledMs(kEventuallyMs)))
                           == std::future_status::ready;
    // A writer that comes and goes gives a reader waiting on the FIFO its end of file; a
    // reader that comes and goes lets a writer waiting on it open (its write then fails).
    while (oFuture.wait_for(std::chrono::milliseconds(scaledMs(10))) != std::future_status::ready) {
        for (const int nMode : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
            const int nFd = ::open(QFile::encodeName(strPath).constData(), nMode);
            if (nFd >= 0)
                ::close(nFd);
        }
    }
    oThread.join();
    return bFinished;
}

// The same for a reader that must run in the calling thread (one that touches widgets): a
// watcher releases it from a FIFO once the bound has passed.
inline bool finishesHereWithoutBlocking(const QString &strPath, const std::function<void()> &fn)
{
    std::promise<void> oDone;
    std::future<void> oFuture = oDone.get_future();
    bool bReleased = false;
    std::thread oWatcher([&] {
        if (oFuture.wait_for(std::chrono::milliseconds(scaledMs(kEventuallyMs)))
            == std::future_status::ready)
            return;
        bReleased = true;
        while (oFuture.wait_for(std::chrono::milliseconds(scaledMs(10)))
               != std::future_status::ready) {
            const int nFd = ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_NONBLOCK);
            if (nFd >= 0)
                ::close(nFd);
        }
    });
    fn();
    oDone.set_value();
    oWatcher.join();
    return !bReleased;
}

} // namespace vdsxtest
