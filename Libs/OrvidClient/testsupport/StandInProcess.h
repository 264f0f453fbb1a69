#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace orvidtest {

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
