#pragma once

// For an entry that feeds a parser over a loopback connection: the application object and a
// server on a free loopback port, made once and kept for the whole run; each input connects
// to it anew.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdlib>

namespace fuzzloopback {

// Far past what a loopback connection takes; only a hang waits it out.
constexpr int kBoundMs = 20000;

inline QTcpServer &server()
{
    static QCoreApplication *s_poApp = [] {
        static int nArgc = 1;
        static char szName[] = "vdsx-fuzz";
        static char *apszArgv[] = {szName, nullptr};
        return new QCoreApplication(nArgc, apszArgv);
    }();
    (void)s_poApp;
    static QTcpServer *s_poServer = [] {
        auto *poServer = new QTcpServer;
        if (!poServer->listen(QHostAddress::LocalHost, 0))
            std::abort();
        return poServer;
    }();
    return *s_poServer;
}

} // namespace fuzzloopback
