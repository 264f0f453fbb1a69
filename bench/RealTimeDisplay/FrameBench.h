#pragma once

// What the display frame benchmarks share: the process's CPU clock (the GL driver's threads
// included) and the application object that the off-screen GL fixture needs.
#include <QGuiApplication>

#include <ctime>

inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Made once and never destroyed. Its destructor runs Qt's post routines, and the database
// one among them reads Qt's list of connections: a static made after the application (on a
// display's first settings-token read), so destroyed before it at exit.
inline void frameBenchApplication(const char *szName)
{
    static int nArgc = 1;
    static char *aArgv[] = {const_cast<char *>(szName), nullptr};
    static auto *s_poApp = new QGuiApplication(nArgc, aArgv);
    (void)s_poApp;
}
