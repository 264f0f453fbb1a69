#pragma once

// Counts what the kernel reports of the files in one folder (opens, creations), whoever acts
// on them and however: a test sees how often the code under test really read a file or made
// a folder, not what the code says it did.
#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

namespace vdsxtest {

class CFileEventCounter
{
public:
    // nMask: inotify's IN_OPEN, IN_CREATE, ...; the folder itself is watched, so that a file
    // replaced by a rename is still seen.
    CFileEventCounter(const QString &strFolder, uint32_t nMask)
        : m_nFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_nFd >= 0)
            m_nWatch = ::inotify_add_watch(m_nFd, QFile::encodeName(strFolder).constData(), nMask);
    }
    ~CFileEventCounter()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    CFileEventCounter(const CFileEventCounter &) = delete;
    CFileEventCounter &operator=(const CFileEventCounter &) = delete;

    bool valid() const { return m_nFd >= 0 && m_nWatch >= 0; }

    // Events since the last call on names that fnName takes. The kernel queues an event
    // before the call that caused it returns, so every one caused before this call is
    // counted; but it merges an event with the one before when both are alike and unread, so
    // repeated opens of one file are counted by taking after each action.
    int take(const std::function<bool(const char *szName)> &fnName)
    {
        int nEvents = 0;
        alignas(struct inotify_event) char acBuffer[16384];
        for (;;) {
            const ssize_t nRead = ::read(m_nFd, acBuffer, sizeof acBuffer);
            if (nRead <= 0)
                return nEvents;
            for (ssize_t i = 0; i < nRead;) {
                const auto *poEvent = reinterpret_cast<const struct inotify_event *>(acBuffer + i);
                if (poEvent->len > 0 && fnName(poEvent->name))
                    ++nEvents;
                i += ssize_t(sizeof(struct inotify_event)) + poEvent->len;
            }
        }
    }

private:
    int m_nFd;
    int m_nWatch = -1;
};

} // namespace vdsxtest
