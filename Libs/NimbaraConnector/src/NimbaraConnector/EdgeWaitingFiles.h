#pragma once

#include <QHash>
#include <QString>

#include <set>
#include <utility>

// The files of the watched folders the service has not confirmed yet, by name, in the order
// they are next due for a look. Every operation costs the logarithm of the number waiting, so
// a folder's event or a service's answer costs no more with a hundred thousand files waiting
// than with one.
class CEdgeWaitingFiles
{
public:
    // Due at the time given (ms of the delivery's clock); a file already waiting is moved.
    void schedule(const QString &strPath, const QString &strFolder, qint64 nDueMs);
    // Due at the time given, or as soon as the service answers again, whichever comes first.
    void scheduleBackOff(const QString &strPath, const QString &strFolder, qint64 nDueMs);
    // Waits for an event rather than a time: a request's outcome, a writer's close.
    void park(const QString &strPath, const QString &strFolder);
    void remove(const QString &strPath);
    bool contains(const QString &strPath) const { return m_hashFiles.contains(strPath); }
    QString folderOf(const QString &strPath) const { return m_hashFiles.value(strPath).strFolder; }
    int size() const { return int(m_hashFiles.size()); }
    // The service answers again: every back-off ends now, without touching each file.
    void endBackOffs() { m_nEndedBelow = m_nNextBackOff; }
    // The file due first at the time given, or empty; *pnWaitMs then holds how long until the
    // next one is due, -1 when none is.
    QString nextDue(qint64 nNowMs, qint64 *pnWaitMs) const;

private:
    struct SEntry {
        QString strFolder;
        qint64 nDueMs = 0;
        bool bScheduled = false;
        quint64 nBackOff = 0; // its place among back-offs, 0: none
    };
    void unschedule(const SEntry &oEntry, const QString &strPath);

    QHash<QString, SEntry> m_hashFiles;
    std::set<std::pair<qint64, QString>> m_setDue;
    // By the order back-offs began in: those below m_nEndedBelow are due now.
    std::set<std::pair<quint64, QString>> m_setBackOffs;
    quint64 m_nNextBackOff = 1;
    quint64 m_nEndedBelow = 0;
};
