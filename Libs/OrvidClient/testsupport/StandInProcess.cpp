#include "StandInProcess.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace orvidtest {

namespace {
std::string uniqueName()
{
    static std::atomic<int> s_nNext{0};
    return "standin-client-" + std::to_string(::getpid()) + "-" + std::to_string(s_nNext++);
}
} // namespace

CStandInProcess::CStandInProcess(const QString &strProgram, const QString &strScript,
                                 const QStringList &lstMoreArgs)
    : m_strName(uniqueName())
{
    QStringList lstArgs{"--PipeName=" + QString::fromStdString(m_strName),
                        "--ClientConnectTimeoutMs=2000", "--Log=" + m_oDir.filePath("standin.log"),
                        "--LogBytes"};
    // A null script means none; an empty but non-null one is still written and passed on.
    if (!strScript.isNull()) {
        QFile oFile(m_oDir.filePath("script.txt"));
        if (oFile.open(QIODevice::WriteOnly))
            oFile.write(strScript.toUtf8());
        lstArgs << "--Script=" + oFile.fileName();
    }
    lstArgs << lstMoreArgs;
    m_oProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    m_oProcess.start(strProgram, lstArgs);
    m_oProcess.waitForStarted(int(vdsxtest::scaledMs(4000)));
}

CStandInProcess::~CStandInProcess() { stop(); }

void CStandInProcess::stop()
{
    // Makes a second call harmless, such as the destructor's after an explicit stop().
    if (m_oProcess.state() == QProcess::NotRunning)
        return;
    m_oProcess.terminate();
    // A process that does not end on the polite request in time is killed, and the last wait
    // collects it.
    if (!m_oProcess.waitForFinished(int(vdsxtest::scaledMs(3000))))
        m_oProcess.kill();
    m_oProcess.waitForFinished(int(vdsxtest::scaledMs(3000)));
}

QString CStandInProcess::logText() const
{
    QFile oFile(m_oDir.filePath("standin.log"));
    if (!oFile.open(QIODevice::ReadOnly))
        return QString();
    // The stand-in may be half-way through a line: a message is read only once it is whole,
    // or a cut hex field would decode as a broken message.
    QByteArray baText = oFile.readAll();
    // Without any newline lastIndexOf gives -1, so the text is cut to length 0.
    baText.truncate(baText.lastIndexOf('\n') + 1);
    return QString::fromUtf8(baText);
}

QStringList CStandInProcess::loggedTypes() const
{
    static const QRegularExpression re("\"type\":\"([^\"]*)\"");
    QStringList lst;
    // The text ends in a newline, so the split yields an empty last piece, which the pattern does
    // not match.
    for (const QString &strLine : logText().split('\n')) {
        const auto oMatch = re.match(strLine);
        if (oMatch.hasMatch())
            lst << oMatch.captured(1);
    }
    return lst;
}

QStringList CStandInProcess::loggedLines(const QString &strType) const
{
    QStringList lst;
    for (const QString &strLine : logText().split('\n'))
        if (strLine.contains("\"type\":\"" + strType + "\""))
            lst << strLine;
    return lst;
}

std::vector<uint32_t> CStandInProcess::loggedChildWindows() const
{
    static const QRegularExpression re("\"x11child\":([0-9]+)");
    std::vector<uint32_t> vec;
    for (const QString &strLine : logText().split('\n')) {
        const auto oMatch = re.match(strLine);
        if (oMatch.hasMatch())
            vec.push_back(oMatch.captured(1).toUInt());
    }
    return vec;
}

std::vector<std::vector<uint8_t>> CStandInProcess::loggedBytes(const QString &strType) const
{
    static const QRegularExpression re("\"hex\":\"([0-9a-f]*)\"");
    std::vector<std::vector<uint8_t>> vec;
    for (const QString &strLine : loggedLines(strType)) {
        // A line without a hex field adds an empty entry, so the result stays in step with
        // loggedLines().
        const QByteArray oBytes = QByteArray::fromHex(re.match(strLine).captured(1).toLatin1());
        vec.emplace_back(oBytes.begin(), oBytes.end());
    }
    return vec;
}

bool CStandInProcess::waitForLogged(int nCount) const
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(vdsxtest::scaledMs(4000));
    while (loggedTypes().size() < nCount && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // another process writes it
    // Counts once more after the loop, so a message logged just before the deadline still counts.
    return loggedTypes().size() >= nCount;
}

} // namespace orvidtest
