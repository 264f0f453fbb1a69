// The bridge against a real helm station: a RuntimeHost in helm mode on its own
// "HelmPortAdd", printing the calls its helm sentences make.
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"

#include "Platform/GuiIni.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// Owns one host process whose settings and data folders all lie below the given home folder. Its
// standard output collects in m_baOut, and only waitLine() reads from the process.
class CHelmHost
{
public:
    CHelmHost(const QString &strHome, int nPortAdd, quint16 nTcpPort)
    {
        const QString strConfig = strHome + QStringLiteral("/ProgramData/Vantrel Zevozezi/vdsx/");
        QDir().mkpath(strConfig);
        QSettings oIni(strConfig + QStringLiteral("gui.ini"), QSettings::IniFormat);
        oIni.setValue(QStringLiteral("RUNTIME/HelmPortAdd"), nPortAdd);
        oIni.setValue(QStringLiteral("RUNTIME/HelmNoMCAST"), true);
        oIni.setValue(QStringLiteral("RUNTIME/SendIP"), QStringLiteral("127.0.0.1"));
        // oIni lives until the constructor ends, so without this call the values could reach the
        // file only after the process has started.
        oIni.sync();
        // Begins with the test's own environment, so the child keeps what it needs to run, and
        // overrides only the folders and the display for the child.
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("ProgramData"), strHome + QStringLiteral("/ProgramData"));
        oEnv.insert(QStringLiteral("VDSX_DATA_ROOT"), strHome + QStringLiteral("/data"));
        oEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), strHome + QStringLiteral("/config"));
        oEnv.insert(QStringLiteral("XDG_DATA_HOME"), strHome + QStringLiteral("/share"));
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_oProcess.setProcessEnvironment(oEnv);
        // The child's errors go straight to the test's own error output, while its standard output
        // stays readable for waitLine().
        m_oProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_oProcess.start(QStringLiteral(VDSX_RUNTIME_HOST),
                         {"--mode", "4", "--bind", "127.0.0.1", "--helm-port",
                          QString::number(nTcpPort), "--print-calls"});
    }
    ~CHelmHost()
    {
        // kill() returns at once; the wait lets the process end before m_oProcess and, later, the
        // temporary home folder go.
        m_oProcess.kill();
        m_oProcess.waitForFinished(int(vdsxtest::scaledMs(3000)));
    }
    bool started() { return m_oProcess.waitForStarted(int(vdsxtest::scaledMs(3000))); }
    // Searches everything printed so far for a whole line, so a line that came before the call
    // counts too. "ready" does not match a longer line that contains it.
    bool waitLine(const QString &strLine, int nMs = 4000)
    {
        return vdsxtest::waitFor(
            [&] {
                // Appended and split again on each round, because one read can end in the middle
                // of a line.
                m_baOut += m_oProcess.readAllStandardOutput();
                return QString::fromUtf8(m_baOut).split(QLatin1Char('\n')).contains(strLine);
            },
            nMs);
    }
    QString output() const { return QString::fromUtf8(m_baOut); }

private:
    QProcess m_oProcess;
    QByteArray m_baOut;
};

TEST(HelmChainTest, ActivatedLineAndShownPlanReachTheHelmStation)
{
    QTemporaryDir oHelmHome;
    // Values left in the test's own ini by an earlier run must not reach the bridge.
    QFile::remove(platform::getGuiIniPath());
    // A UDP port and a TCP port nobody else uses now.
    quint16 nHelmPort = 0;
    {
        QUdpSocket oProbe;
        // Port 0 lets the system pick a free one. The probe frees it again at the end of this
        // block, so that the host can bind it.
        ASSERT_TRUE(oProbe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        nHelmPort = oProbe.localPort();
    }
    QTcpServer oTcpProbe;
    ASSERT_TRUE(oTcpProbe.listen(QHostAddress::LocalHost, 0));
    const quint16 nTcpPort = oTcpProbe.serverPort();
    oTcpProbe.close();
    // The ini holds an offset to 25135, not a port: a probe port of 40000 gives 14865, and a port
    // below 25135 gives a negative value.
    const int nPortAdd = int(nHelmPort) - 25135;
    // The bridge gets the same three values as the host, so that both work out the same port.
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd"), nPortAdd);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmNoMCAST"), true);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"),
                             QStringLiteral("127.0.0.1"));

    CHelmHost oHelm(oHelmHome.path(), nPortAdd, nTcpPort);
    ASSERT_TRUE(oHelm.started());
    // A datagram sent before the host listens would be lost, so nothing is sent until this line
    // has come.
    ASSERT_TRUE(oHelm.waitLine(QStringLiteral("ready"))) << oHelm.output().toStdString();

    SPlanningParts oParts;
    oParts.fnProjection = [] { return nullptr; };
    oParts.fnTokenInt = [](const char *) { return 0; };
    QStringList lstHandedOver;
    // Captures the list by reference, so the list has to be declared before the bridge and outlive
    // it.
    oParts.fnSendFileToHelm = [&](const QString &strPath) { lstHandedOver << strPath; };
    SPlanningTimings oTimings;
    oTimings.nPlanWriteWaitMs = 20;
    CPlanningInterf oBridge(0, oParts, oTimings);
    // Proves the link with one simple sentence first; the test stops here if it does not arrive.
    oBridge.sendToHelm(QStringLiteral("$PQDSX,HLM_LOGSTATE,1"));
    ASSERT_TRUE(oHelm.waitLine(QStringLiteral("call setLoggingState 1")))
        << oHelm.output().toStdString();

    // A planned line, selected and activated: the helm selects it.
    oBridge.requestNewObject(QStringLiteral("$VALTY_NEW_LINE,100,200,100,900"));
    const auto ptrLib = oBridge.getPlanningLib();
    // Has to stop the test on failure, as begin() of an empty container must not be dereferenced
    // below.
    ASSERT_EQ(ptrLib->objects().size(), 1u);
    const int nId = ptrLib->objects().begin()->first;
    ptrLib->selectPlanObject(nId);
    EXPECT_TRUE(oBridge.requestLineAction(6));
    EXPECT_TRUE(oHelm.waitLine(QStringLiteral("call selectPlanObject %1").arg(nId)))
        << oHelm.output().toStdString();

    // Grid and job sent: the helm opens the copy below its data root.
    const QString strFolder = oHelmHome.filePath(QStringLiteral("data/Survey1"));
    QDir().mkpath(strFolder);
    oBridge.setHelmFolder(strFolder);
    oBridge.setHelmOpened(true);
    oBridge.saveAndShowPlan(false);
    const QString strCopy = strFolder + QStringLiteral("/helm.asciiplan");
    EXPECT_TRUE(oHelm.waitLine(QStringLiteral("call openPlanJob ") + strCopy))
        << oHelm.output().toStdString();
    EXPECT_TRUE(QFile::exists(strCopy));
    // What is handed over is the bridge's own plan file, not the copy in the helm folder.
    EXPECT_EQ(lstHandedOver,
              QStringList{CPlanningInterf::plansDir() + QStringLiteral("_default.asciiplan")});

    // Action 7 reaches the helm as id -1, where action 6 sent the object's own id.
    oBridge.requestLineAction(7);
    EXPECT_TRUE(oHelm.waitLine(QStringLiteral("call selectPlanObject -1")))
        << oHelm.output().toStdString();
}

} // namespace
