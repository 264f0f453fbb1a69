#include "Platform/SignalPipe.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A hang-up (the terminal or the session that started the station went) asks the station to
// end just as a termination does: ended at once, it would lose its settings and its close. So
// does a quit (Ctrl+\), which a shell's background job would otherwise inherit as ignored.
constexpr int kaTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

int s_anPipe[2] = {-1, -1};
std::atomic<bool> s_bRequested{false};

extern "C" void onTerminationSignal(int nSignal)
{
    const int nSavedErrno = errno;
    s_bRequested = true;
    const unsigned char cSignal = static_cast<unsigned char>(nSignal);
    // A full pipe already holds a request; losing this byte loses nothing.
    if (s_anPipe[1] >= 0)
        (void)!::write(s_anPipe[1], &cSignal, 1);
    errno = nSavedErrno;
}
} // namespace

bool CSignalPipe::installHandlers()
{
    if (s_anPipe[0] < 0 && ::pipe2(s_anPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction oAction = {};
    oAction.sa_handler = onTerminationSignal;
    sigemptyset(&oAction.sa_mask);
    oAction.sa_flags = SA_RESTART;
    for (int nSignal : kaTerminationSignals)
        ::sigaction(nSignal, &oAction, nullptr);
    return true;
}

CSignalPipe::CSignalPipe(QObject *poParent) : QObject(poParent)
{
    if (!installHandlers())
        return;
    m_poNotifier = new QSocketNotifier(s_anPipe[0], QSocketNotifier::Read, this);
    connect(m_poNotifier, &QSocketNotifier::activated, this, &CSignalPipe::onReadable);
}

CSignalPipe::~CSignalPipe()
{
    struct sigaction oDefault = {};
    oDefault.sa_handler = SIG_DFL;
    sigemptyset(&oDefault.sa_mask);
    for (int nSignal : kaTerminationSignals)
        ::sigaction(nSignal, &oDefault, nullptr);
}

bool CSignalPipe::isRequested() { return s_bRequested; }

void CSignalPipe::onReadable()
{
    unsigned char acBytes[64];
    const ssize_t nRead = ::read(s_anPipe[0], acBytes, sizeof acBytes);
    if (nRead > 0)
        Q_EMIT terminationRequested(acBytes[nRead - 1]);
}
