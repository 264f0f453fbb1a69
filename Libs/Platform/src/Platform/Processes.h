#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

// Finding, starting and ending processes of the user who runs the station.
//
// A process's name is the file name of its executable (/proc/<pid>/exe); when that link
// cannot be read, or when it does not match, the file name of its first command-line
// argument counts as well, so that renamed links are found under the name they were started
// with. A script runs as its interpreter: its own file name (the argument after the
// interpreter and its options) and the kernel's short name (/proc/<pid>/comm, for names of
// at most 15 bytes) count too. Only processes of the same effective user are ever reported or
// signalled, and the calling process is never among them.
namespace platform {

// Process ids whose name equals strName (exactly, or ignoring case).
QList<qint64> findProcessesByName(const QString &strName,
                                  Qt::CaseSensitivity cs = Qt::CaseSensitive);

// True when at least one process of that name runs.
bool isProcessNameRunning(const QString &strName, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Sends SIGKILL to every process of that name; returns how many were signalled.
int killProcessesByName(const QString &strName, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Process ids whose command line (arguments joined by blanks) contains strPart.
QList<qint64> findProcessesByCommandLine(const QString &strPart);

// Starts strProgram with the arguments in strWorkingDir (empty: the current folder) without
// a shell, detached from the caller: nobody waits for it and it outlives the caller. It
// inherits the standard streams and nothing else of the caller's descriptors.
// Returns its process id, or -1 when it could not be started.
qint64 startDetachedProcess(const QString &strProgram, const QStringList &lstArguments,
                            const QString &strWorkingDir = QString());

// Opens the URL (a local file, a web page) in the desktop's handler for it: "xdg-open" with the
// URL as its one argument (a local file as its absolute path), started as above, so the
// handler and the browser it may start hold none of the caller's sockets. Returns the opener's
// process id, or -1 when the URL is empty or no opener could be started.
qint64 openUrlInDesktop(const QUrl &oUrl);

// For a child between fork and exec (async-signal-safe): every descriptor above standard
// error closes on exec, so the program it becomes holds none of the caller's sockets, FIFOs
// and files. What the child set up on 0 to 2, and its own report pipe, stay until the exec.
void closeDescriptorsOnExec();

// True while the process exists and is not a zombie.
bool isProcessAlive(qint64 nPid);

// SIGKILL to one process of the same user; false when it cannot be signalled.
bool killProcessById(qint64 nPid);

// SIGTERM, then waits up to nGraceMs for the process to go; SIGKILL when it has not, and
// waits briefly once more. True when the process is gone at the end.
bool terminateProcess(qint64 nPid, int nGraceMs = 3000);

} // namespace platform
