#pragma once

// Stand-in for the viewer-process launcher until the viewer integration lands. It starts the
// viewer through the helper table (never a shell) with the pipe name and switches on the
// argument list, and ends it when deleted: SIGTERM, a bounded wait, then SIGKILL.

#include <QString>
#include <QtGlobal>

class COrvidServerLauncher
{
public:
    // The executable path's file name selects the helper program; a path whose folder holds
    // that file starts it from there instead.
    COrvidServerLauncher(const char *szExePath, bool bKillOld, bool bShow, const char *szPipeName,
                         int nClientConnectTimeoutMs, bool bPreferNvidia);
    ~COrvidServerLauncher();
    COrvidServerLauncher(const COrvidServerLauncher &) = delete;
    COrvidServerLauncher &operator=(const COrvidServerLauncher &) = delete;

    QString getExeName() const { return m_strExeName; }
    // The started process, 0 when no start succeeded.
    qint64 processHandle() const { return m_nPid > 0 ? m_nPid : 0; }

    static constexpr int nStopGraceMs = 3000;

private:
    QString m_strExeName;
    qint64 m_nPid = -1;
};

// Ends every viewer process of ours with one argument exactly equal to the switch (our pipe
// name): SIGTERM, a bounded wait, then SIGKILL. Returns how many were found.
int endViewerProcessesByPipeSwitch(const QString &strSwitch, int nGraceMs);
