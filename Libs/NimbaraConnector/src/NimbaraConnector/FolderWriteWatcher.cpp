#include "NimbaraConnector/FolderWriteWatcher.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {
log4cplus::Logger watchLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CFolderWriteWatcher"));
}
} // namespace

CFolderWriteWatcher::CFolderWriteWatcher(QObject *poParent) : QObject(poParent)
{
#ifdef Q_OS_LINUX
    m_nInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nInotify >= 0) {
        m_poNotifier = new QSocketNotifier(m_nInotify, QSocketNotifier::Read, this);
        connect(m_poNotifier, &QSocketNotifier::activated, this, &CFolderWriteWatcher::readEvents);
        return;
    }
    LOG4CPLUS_WARN(watchLogger(), "No close-after-write events: files go after a quiet period");
#endif
    m_poFallback = new QFileSystemWatcher(this);
    connect(m_poFallback, &QFileSystemWatcher::directoryChanged, this,
            &CFolderWriteWatcher::folderChanged);
}

CFolderWriteWatcher::~CFolderWriteWatcher()
{
#ifdef Q_OS_LINUX
    // The notifier goes before its descriptor: the event loop never polls a closed or reused one.
    delete m_poNotifier;
    if (m_nInotify >= 0)
        ::close(m_nInotify);
#endif
}

bool CFolderWriteWatcher::addFolder(const QString &strFolder)
{
    const QString strPath = QDir(strFolder).absolutePath();
#ifdef Q_OS_LINUX
    if (m_nInotify >= 0) {
        const int nWatch = inotify_add_watch(m_nInotify, QFile::encodeName(strPath).constData(),
                                             IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO
                                                 | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR);
        if (nWatch < 0)
            return false;
        m_hashFolders.insert(nWatch, strPath);
        return true;
    }
#endif
    if (!m_poFallback->addPath(strPath))
        return false;
    m_hashFolders.insert(m_hashFolders.size(), strPath);
    return true;
}

void CFolderWriteWatcher::clear()
{
#ifdef Q_OS_LINUX
    if (m_nInotify >= 0) {
        for (auto it = m_hashFolders.cbegin(); it != m_hashFolders.cend(); ++it)
            inotify_rm_watch(m_nInotify, it.key());
    }
#endif
    if (m_poFallback && !m_poFallback->directories().isEmpty())
        m_poFallback->removePaths(m_poFallback->directories());
    m_hashFolders.clear();
}

// One read's worth of events at a time: a folder that thousands of files arrive in at once
// is taken in slices, and the event loop runs between them (the notifier fires again while
// events are left). Each event names its file, so only that file is looked at; the folder is
// listed again only when the system lost events.
void CFolderWriteWatcher::readEvents()
{
#ifdef Q_OS_LINUX
    alignas(struct inotify_event) char aBuffer[16 * 1024];
    const ssize_t nRead = ::read(m_nInotify, aBuffer, sizeof(aBuffer));
    QStringList lstLost;
    for (ssize_t nAt = 0; nAt + ssize_t(sizeof(struct inotify_event)) <= nRead;) {
        const auto *pEvent = reinterpret_cast<const struct inotify_event *>(aBuffer + nAt);
        nAt += ssize_t(sizeof(struct inotify_event)) + pEvent->len;
        if (pEvent->mask & IN_Q_OVERFLOW) {
            lstLost << folders();
            continue;
        }
        const QString strFolder = m_hashFolders.value(pEvent->wd);
        if (strFolder.isEmpty() || pEvent->len == 0 || (pEvent->mask & IN_ISDIR))
            continue;
        const QString strPath = strFolder + QLatin1Char('/') + QFile::decodeName(pEvent->name);
        if (pEvent->mask & (IN_MODIFY | IN_CREATE))
            Q_EMIT fileWritten(strPath);
        if (pEvent->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
            Q_EMIT fileClosed(strPath);
        if (pEvent->mask & (IN_MOVED_FROM | IN_DELETE))
            Q_EMIT fileGone(strPath);
    }
    lstLost.removeDuplicates();
    for (const QString &strFolder : lstLost)
        Q_EMIT folderChanged(strFolder);
#endif
}
