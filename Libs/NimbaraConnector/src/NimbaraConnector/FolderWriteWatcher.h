#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QSocketNotifier;

// Watches folders for files coming and going and, where the system tells it (Linux), for a
// writer closing a file it wrote: only then is a file known to be whole. Elsewhere a file is
// taken as whole once it has been quiet for a while (see SEdgeDeliveryTiming).
class CFolderWriteWatcher : public QObject
{
    Q_OBJECT
public:
    explicit CFolderWriteWatcher(QObject *poParent = nullptr);
    ~CFolderWriteWatcher() override;

    // False when the folder cannot be watched.
    bool addFolder(const QString &strFolder);
    void clear();
    QStringList folders() const { return m_hashFolders.values(); }
    // True when fileClosed comes: a writer's close, not a pause, ends a file.
    bool seesCloses() const { return m_nInotify >= 0; }

Q_SIGNALS:
    // Files came or went in the folder that no event named (the system lost events, or it
    // names none): the folder is to be listed again.
    void folderChanged(const QString &strFolder);
    // A writer changed the file and may still hold it open.
    void fileWritten(const QString &strPath);
    // A writer closed the file after writing it, or it was moved in whole.
    void fileClosed(const QString &strPath);
    // The file was deleted or renamed away.
    void fileGone(const QString &strPath);

private:
    void readEvents();

    int m_nInotify = -1;
    QSocketNotifier *m_poNotifier = nullptr;
    QFileSystemWatcher *m_poFallback = nullptr;
    QHash<int, QString> m_hashFolders; // by watch descriptor (fallback: by a running number)
};
