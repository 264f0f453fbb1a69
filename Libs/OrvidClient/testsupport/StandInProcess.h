#pragma once

#include "OrvidClient/Pipes.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orvidtest {

// A test's end of a stand-in's FIFOs tries to open them every 20 ms for nBoundMs. The
// stand-in makes them only once its libraries are loaded, which under the sanitizers on a
// busy machine takes seconds, so callers pass a bound stretched for the run; the attempts stop
// as soon as a FIFO opens, so a long bound costs a quick start nothing.
inline Vorn::Orvid::QtClient::SPipeTimings standInOpen(long long nBoundMs,
                                                       std::chrono::milliseconds writeTimeout)
{
    constexpr std::chrono::milliseconds kRetry{20};
    return {int(std::max<long long>(1, nBoundMs / kRetry.count())), kRetry, writeTimeout};
}

// The viewer stand-in as a child process under a pipe name of its own, with an optional
// script, logging every message it receives with its bytes; terminated and reaped on
// destruction.
class CStandInProcess
{
public:
    CStandInProcess(const QString &strProgram, const QString &strScript = QString(),
                    const QStringList &lstMoreArgs = QStringList());
    ~CStandInProcess();
    CStandInProcess(const CStandInProcess &) = delete;
    CStandInProcess &operator=(const CStandInProcess &) = delete;

    const std::string &pipeName() const { return m_strName; }
    qint64 processId() const { return m_oProcess.processId(); }
    // Asks the stand-in to end (it removes its FIFOs) and waits for it.
    void stop();
    // The wire type names the stand-in logged, in arrival order.
    QStringList loggedTypes() const;
    // The log lines of messages of that type.
    QStringList loggedLines(const QString &strType) const;
    // Header and body bytes of each logged message of that type.
    std::vector<std::vector<uint8_t>> loggedBytes(const QString &strType) const;
    // The X11 windows the stand-in made for viewers (--x11-children), in order.
    std::vector<uint32_t> loggedChildWindows() const;
    // True once at least nCount messages were logged, within a few seconds.
    bool waitForLogged(int nCount) const;
    // The log's whole lines written so far.
    QString logText() const;

private:
    QTemporaryDir m_oDir;
    QProcess m_oProcess;
    std::string m_strName;
};

} // namespace orvidtest
