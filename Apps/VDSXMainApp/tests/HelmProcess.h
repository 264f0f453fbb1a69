#pragma once

// A helm station as a process of its own (RuntimeHost --mode 4 --print-calls with a home of
// its own), and free loopback ports for the helm exchange.

#include "LocalPorts.h"

#include "Platform/GuiIni.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QUdpSocket>
#include <QVariant>

#include <array>
#include <utility>

namespace helmtest {

// What both stations add to the helm ports they read from gui.ini.
constexpr int kHelmPortAdd = 10;

// Loopback UDP ports that were free a moment ago, all different: each is held until the
// last one is bound.
template <std::size_t N>
std::array<quint16, N> freeUdpPorts()
{
    std::array<QUdpSocket, N> aSockets;
    std::array<quint16, N> aPorts{};
    for (std::size_t i = 0; i < N; ++i) {
        aSockets[i].bind(QHostAddress(QHostAddress::LocalHost), 0);
        aPorts[i] = aSockets[i].localPort();
    }
    return aPorts;
}

// This process's station sends to the helm over loopback, without multicast.
inline void setVesselHelmPorts(quint16 nPosPort, quint16 nTailPort, int nPortAdd = kHelmPortAdd)
{
    for (const auto &oPair : {std::pair<const char *, QVariant>{"HelmPortAdd", nPortAdd},
                              {"HelmPosPort", nPosPort - nPortAdd},
                              {"HelmTailPort", nTailPort - nPortAdd},
                              {"HelmNoMCAST", true},
                              {"SendIP", QStringLiteral("127.0.0.1")}})
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QString::fromLatin1(oPair.first),
                                 oPair.second);
}

// The helm station: RuntimeHost --mode 4 --print-calls with a home of its own whose gui.ini
// names the helm ports; every line it prints is kept.
class CHelmProcess
{
public:
    // Its "HelmPortAdd" is nPortAdd; the ports given are those it ends up on.
    CHelmProcess(const QString &strHome, quint16 nPosPort, quint16 nTailPort, quint16 nCtrlPort,
                 quint16 nDataPort, int nPortAdd = kHelmPortAdd)
    {
        const QString strConfig = configFolder(strHome);
        QDir().mkpath(strConfig);
        {
            QSettings oIni(strConfig + QStringLiteral("/gui.ini"), QSettings::IniFormat);
            oIni.beginGroup(QStringLiteral("RUNTIME"));
            oIni.setValue(QStringLiteral("HelmPortAdd"), nPortAdd);
            oIni.setValue(QStringLiteral("HelmPosPort"), nPosPort - nPortAdd);
            oIni.setValue(QStringLiteral("HelmTailPort"), nTailPort - nPortAdd);
            oIni.setValue(QStringLiteral("HelmNoMCAST"), true);
        }
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("ProgramData"), strHome + QStringLiteral("/pd"));
        oEnv.insert(QStringLiteral("VDSX_DATA_ROOT"), strHome + QStringLiteral("/data"));
        for (const char *pszVar : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            oEnv.insert(QString::fromLatin1(pszVar), strHome + QStringLiteral("/xdg"));
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_oProcess.setProcessEnvironment(oEnv);
        m_oProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its data client goes to nDataPort of the first station that sends it something.
        m_oProcess.start(QStringLiteral(VDSX_RUNTIME_HOST),
                         {"--mode", "4", "--bind", "127.0.0.1", "--helm-ctrl-port",
                          QString::number(nCtrlPort - nPortAdd), "--helm-port",
                          QString::number(nDataPort), "--print-calls"});
    }
    ~CHelmProcess()
    {
        if (m_oProcess.state() != QProcess::NotRunning) {
            m_oProcess.kill();
            m_oProcess.waitForFinished(int(vdsxtest::scaledMs(3000)));
        }
    }
    CHelmProcess(const CHelmProcess &) = delete;
    CHelmProcess &operator=(const CHelmProcess &) = delete;

    // Its configuration folder, and where it keeps the survey files a vessel station sends.
    static QString configFolder(const QString &strHome)
    {
        return strHome + QStringLiteral("/pd/Vantrel Zevozezi/vdsx");
    }
    static QString gridFolder(const QString &strHome)
    {
        return strHome + QStringLiteral("/data/Grids/default");
    }
    bool ready() { return lines().contains(QStringLiteral("ready")); }
    QStringList lines()
    {
        m_baOut += m_oProcess.readAllStandardOutput();
        return QString::fromUtf8(m_baOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList linesStarting(const QString &strStart)
    {
        QStringList lst;
        for (const QString &strLine : lines())
            if (strLine.startsWith(strStart))
                lst << strLine;
        return lst;
    }
    // Ends it as a service manager would; true when it quit cleanly in time.
    bool stop()
    {
        m_oProcess.terminate();
        return m_oProcess.waitForFinished(int(vdsxtest::scaledMs(4000)))
               && m_oProcess.exitStatus() == QProcess::NormalExit && m_oProcess.exitCode() == 0;
    }

private:
    QProcess m_oProcess;
    QByteArray m_baOut;
};

} // namespace helmtest
