#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// Starting and ending the viewer process, which makes the FIFOs the viewer client opens.

// One attempt to start the viewer: the program (a path, or a bare name searched in PATH),
// the folder it starts in (empty: ours) and its whole argument list, program first.
struct SViewerStart {
    std::string strExecutable;
    std::string strWorkingDir;
    std::vector<std::string> vecArgs;
};

// Starts the process without a shell, its output going where ours goes; -1 on failure.
using ViewerStartFunction = std::function<pid_t(const SViewerStart &)>;

// The pieces between occurrences of cDelimiter; an empty or delimiter-ended text gives one
// empty piece at the end.
std::vector<std::string> splitString(const std::string &strText, char cDelimiter);

// The first PATH folder holding strFile, or empty. Folders that do not exist or that we
// may not search count as absent; other file-system errors raise std::system_error.
std::string findInPath(const std::string &strFile);

pid_t startViewerProcess(const SViewerStart &oStart);

// Why the program at strProgram (an absolute path) must not be started, or empty when it
// may: it, or a folder on its way or on the way of the file a link leads to, belongs to
// neither us nor root, or may be written by others (group or world), so somebody else could
// have put a program there. A folder above the program's own may be writable by all when it
// is sticky, as a shared temporary folder is. A path that does not exist raises nothing
// itself (its start fails by itself), but its folders are checked all the same.
std::string untrustedProgramReason(const std::string &strProgram);

// Starts the viewer from the first candidate that starts: the given folder (or PATH for a
// bare name), then $ORVIDDIR and $ORVIDDIR/bin, then $VORNDIR and $VORNDIR/bin. A relative
// folder is taken from our working folder, as the path was meant when it was given. A
// candidate in a folder others could have planted it in is refused (see refusals()).
// Deleting it ends the process: SIGTERM, a bounded wait, then SIGKILL, and reaps it.
class COrvidServerLauncher
{
public:
    struct SOptions {
        ViewerStartFunction fnStart = startViewerProcess;
        int nTermGraceMs = 2000;
    };

    COrvidServerLauncher(const std::string &strPath, bool bKillOld, bool bShowWindow,
                         const std::string &strPipeName, int nClientConnectTimeoutMs,
                         bool bPreferNvidia);
    COrvidServerLauncher(const std::string &strPath, bool bKillOld, bool bShowWindow,
                         const std::string &strPipeName, int nClientConnectTimeoutMs,
                         bool bPreferNvidia, SOptions oOptions);
    ~COrvidServerLauncher();
    COrvidServerLauncher(const COrvidServerLauncher &) = delete;
    COrvidServerLauncher &operator=(const COrvidServerLauncher &) = delete;

    std::string getExeName() const { return m_strExeName; }
    // Ends the process as the destructor does and starts the viewer again the same way (a
    // viewer that hangs is replaced); false when no candidate started.
    bool restart();
    // The viewer's process id; -1 when no candidate started, or once it was reaped.
    pid_t processId() const { return m_nPid; }
    // Reaps the viewer once it has ended (killed, crashed) and says how it ended; empty while
    // it runs, or when no process of ours is left to wait for.
    std::string reapIfEnded();
    // The candidates refused, each with the reason, for the owner to log.
    const std::vector<std::string> &refusals() const { return m_vecRefusals; }

private:
    void stop();
    void start(const std::string &strPath, bool bKillOld);
    bool tryStart(const std::string &strExecutable, const std::string &strWorkingDir);

    std::string m_strPath;
    std::string m_strPipeName;
    std::string m_strExeName;
    std::string m_strExeDir;
    bool m_bShowWindow;
    int m_nClientConnectTimeoutMs;
    bool m_bPreferNvidia;
    SOptions m_oOptions;
    pid_t m_nPid = -1;
    std::vector<std::string> m_vecRefusals;
};

// Kills (SIGKILL) every process of ours whose executable file name is exactly strName
// (case-sensitive; a name with a folder part matches nothing). False when a kill failed.
bool killProcessesByExeName(const std::string &strName);

// Ends the viewers of ours left from an earlier run on that pipe: executable name exactly
// strExeName and one argument exactly "--PipeName=<strPipeName>". SIGTERM, a bounded
// wait, SIGKILL. Returns how many were ended.
int killStaleViewers(const std::string &strExeName, const std::string &strPipeName,
                     int nGraceMs = 2000);
