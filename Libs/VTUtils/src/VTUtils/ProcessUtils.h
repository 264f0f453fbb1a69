#pragma once

#include <string>

// Finding, checking and ending helper processes and services. Helper names are the
// station's own ("Tavrix.exe"); the helper table of the configuration folder turns them into
// the process names that run here. Only processes of the same user are seen or ended.

// True when a process of that name runs; the name is compared without regard to case.
bool isProcessRunning(const wchar_t *szExeName);

// True when the service exists and is running.
bool isServiceRunning(const std::string &strServiceName);

// Ends (SIGKILL) every process whose name equals the name exactly, case included.
void killProcessByName(const wchar_t *szExeName);

// Ends one process; 0 when it cannot be signalled, else non-zero.
int killProcess(int nProcessId);
