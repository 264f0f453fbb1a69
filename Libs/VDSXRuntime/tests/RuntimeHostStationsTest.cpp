#include "RuntimeDatagrams.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace runtimetest;

// One RuntimeHost with folders of its own, as a station on a computer of its own; every line
// it prints is kept.
class CHostProcess
{
public:
    CHostProcess(const QString &strHome, const QStringList &lstArgs)
    {
        // The copy of the system environment is changed for the child only. Each folder variable
        // points below strHome, so two hosts on one machine share neither settings nor data.
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("ProgramData"), strHome + QStringLiteral("/ProgramData"));
        oEnv.insert(QStringLiteral("VDSX_DATA_ROOT"), strHome + QStringLiteral("/data"));
        oEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), strHome + QStringLiteral("/config"));
        oEnv.insert(QStringLiteral("XDG_DATA_HOME"), strHome + QStringLiteral("/share"));
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_oProcess.setProcessEnvironment(oEnv);
        // Errors go straight to the test's own error output, which leaves standard output to
        // lines() alone.
        m_oProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_oProcess.start(QStringLiteral(VDSX_RUNTIME_HOST), lstArgs);
    }
    ~CHostProcess()
    {
        // A failed ASSERT leaves the test early without stop(). Killing the process here keeps it
        // from outliving the test and holding its ports.
        if (m_oProcess.state() != QProcess::NotRunning) {
            m_oProcess.kill();
            m_oProcess.waitForFinished(suiteBoundMs());
        }
    }
    // start() returns before the program runs, so a missing executable shows up here first.
    bool started() { return m_oProcess.waitForStarted(suiteBoundMs()); }
    QStringList lines()
    {
        // The process hands over each byte once, so the output is collected and split anew on each
        // call. The last entry may be a line still being printed: after "rea" an exact count of
        // "ready" is 0, and a later call finds it.
        m_baOut += m_oProcess.readAllStandardOutput();
        return QString::fromUtf8(m_baOut).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    int count(const QString &strLine) { return lines().count(strLine); }
    bool hasLineStarting(const QString &strStart)
    {
        for (const QString &strLine : lines())
            if (strLine.startsWith(strStart))
                return true;
        return false;
    }
    // Ends it as a service manager would; true when it quit cleanly in time.
    bool stop()
    {
        // On Unix this sends SIGTERM. A process that dies of the signal reports a crash exit, so
        // true requires that the host handles it and returns 0 by itself.
        m_oProcess.terminate();
        return m_oProcess.waitForFinished(suiteBoundMs())
               && m_oProcess.exitStatus() == QProcess::NormalExit && m_oProcess.exitCode() == 0;
    }

private:
    // The suite's bound for a wait on the process, stretched by the run's slowdown.
    static int suiteBoundMs() { return int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)); }

    QProcess m_oProcess;
    // Kept as raw bytes, so that a UTF-8 character split between two reads is still decoded whole.
    QByteArray m_baOut;
};

// A vessel station (mode 0) and a helm station (mode 4) as two processes, each with its own
// program data and data root, talking over loopback: "HelmPortAdd" 10, "SendIP" 127.0.0.1.
// The test plays the sounder side, the master and the planning service.
class HostStationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oVesselHome.isValid() && m_oHelmHome.isValid() && m_oSurvey.isValid());
        m_nBase = freeBlock();
        ASSERT_NE(m_nBase, 0);
        // Both processes get this TCP port as an argument, so it must be known before they start.
        // The system picks a free one and the probe closes again to leave it to a host.
        QTcpServer oProbe;
        ASSERT_TRUE(oProbe.listen(QHostAddress::LocalHost, 0));
        m_nTcpPort = oProbe.serverPort();
        oProbe.close();
        // This socket stays bound for the whole test; the datagrams of the vessel to the planning
        // service collect in it.
        ASSERT_TRUE(m_oPlanning.bind(QHostAddress(QHostAddress::LocalHost), 0));
        for (const QTemporaryDir *pHome : {&m_oVesselHome, &m_oHelmHome}) {
            const QString strConfig
                = pHome->path() + QStringLiteral("/ProgramData/Vantrel Zevozezi/vdsx/");
            QDir().mkpath(strConfig);
            // QSettings writes the file when it goes out of scope, at the end of each pass and so
            // well before a host starts.
            QSettings oIni(strConfig + QStringLiteral("gui.ini"), QSettings::IniFormat);
            oIni.beginGroup(QStringLiteral("RUNTIME"));
            oIni.setValue(QStringLiteral("HelmPortAdd"), 10);
            oIni.setValue(QStringLiteral("HelmPosPort"), m_nBase);
            oIni.setValue(QStringLiteral("HelmTailPort"), m_nBase + 5);
            oIni.setValue(QStringLiteral("HelmNoMCAST"), true);
            oIni.setValue(QStringLiteral("SendIP"), QStringLiteral("127.0.0.1"));
        }
        writeFile(m_oSurvey.filePath(QStringLiteral("Survey7/dsx_projv6.txt")), "proj");
        writeFile(m_oSurvey.filePath(QStringLiteral("Survey7/GridIndex.properties")), "index");
        // Folder 2 holds two tiles and folder 1 an older one. The test expects two tiles at the
        // helm, so "old.tiff" has to stay behind.
        for (const char *szTile : {"2/0/a.tiff", "2/0/b.tiff", "1/0/old.tiff"})
            writeFile(m_oSurvey.filePath(QStringLiteral("Survey7/Terrain/zMedian/"))
                          + QLatin1String(szTile),
                      szTile);
        // The helm's converter stand-in writes its arguments, one a line.
        m_strArgs = m_oHelmHome.filePath(QStringLiteral("args.txt"));
        const QString strScript = m_oHelmHome.filePath(QStringLiteral("converter.sh"));
        // The script appends, so a second run would add lines to those of the first and not hide
        // them.
        writeFile(strScript, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> \""
                                 + m_strArgs.toUtf8() + "\"\n");
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(strScript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(
            m_oHelmHome.filePath(QStringLiteral("ProgramData/Vantrel Zevozezi/vdsx/helpers.ini")),
            "[Vantrel.Quarn.Converter.exe]\nProgram=" + strScript.toUtf8() + "\n");
    }
    static int freeBlock()
    {
        // The test uses offsets up to 31 from the base, which is why 40 ports in a row are probed.
        for (int nTry = 0; nTry < 50; ++nTry) {
            const int nBase = 20000 + int(QRandomGenerator::global()->bounded(40000));
            bool bFree = true;
            for (int nPort = nBase; nPort < nBase + 40 && bFree; ++nPort) {
                QUdpSocket oProbe;
                bFree = oProbe.bind(QHostAddress(QHostAddress::AnyIPv4), quint16(nPort));
            }
            if (bFree)
                return nBase;
        }
        return 0;
    }
    static void writeFile(const QString &strPath, const QByteArray &baData)
    {
        // QFile::open does not create folders, so the path is made first.
        QDir().mkpath(QFileInfo(strPath).path());
        QFile oFile(strPath);
        // A failure here leaves only this function; it is recorded, but the caller carries on.
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(baData);
    }
    void send(int nPort, const QByteArray &baData)
    {
        m_oSender.writeDatagram(baData, QHostAddress(QHostAddress::LocalHost), quint16(nPort));
    }
    // Sends until the helm prints the line start, as a sounder sends on and on.
    bool sendUntil(int nPort, const QByteArray &baData, CHostProcess &oHelm,
                   const QString &strStart)
    {
        // UDP gives no sign of loss, and a datagram may come before a station is ready for it,
        // hence the repetition. The helm may thus print the same call many times, so callers look
        // for a line and do not count.
        return vdsxtest::waitFor([&] {
            send(nPort, baData);
            return oHelm.hasLineStarting(strStart);
        });
    }
    QStringList helmGrids() const
    {
        // "data" is the folder that CHostProcess passes as VDSX_DATA_ROOT. While the folder does
        // not exist yet the list is simply empty, which suits polling.
        const QString strRoot = m_oHelmHome.filePath(QStringLiteral("data/Grids/default"));
        QStringList lstFiles;
        QDirIterator oIt(strRoot, QDir::Files, QDirIterator::Subdirectories);
        while (oIt.hasNext())
            lstFiles.append(QDir(strRoot).relativeFilePath(oIt.next()));
        // The iterator promises no order. Sorting goes by character code, capitals first, so
        // "GridIndex" and "Process" come before "dsx_projv6.txt", as the expected list has it.
        lstFiles.sort();
        return lstFiles;
    }

    // The folders belong to the fixture and the processes are locals of the test, so the processes
    // are gone before the folders are deleted.
    QTemporaryDir m_oVesselHome;
    QTemporaryDir m_oHelmHome;
    QTemporaryDir m_oSurvey;
    QUdpSocket m_oPlanning;
    QUdpSocket m_oSender;
    QString m_strArgs;
    int m_nBase = 0;
    quint16 m_nTcpPort = 0;
};

TEST_F(HostStationsTest, PositionsTailsCommandsAndSurveyReachTheHelmProcess)
{
    // These two ports lie in the same free block, above the ones the helm uses.
    const int nVesselCtrl = m_nBase + 30;
    const int nVesselDepth = m_nBase + 31;
    const int nHelmCtrl = m_nBase + 22; // 12 and "HelmPortAdd"
    // The stations meet at m_nTcpPort, given to both. Only the helm gets "--print-calls", as its
    // output is where the test looks for "call" lines.
    CHostProcess oVessel(m_oVesselHome.path(),
                         {"--mode", "0", "--bind", "127.0.0.1", "--ctrl-port",
                          QString::number(nVesselCtrl), "--depth-port",
                          QString::number(nVesselDepth), "--helm-port", QString::number(m_nTcpPort),
                          "--planning-port", QString::number(m_oPlanning.localPort()), "--survey",
                          m_oSurvey.filePath(QStringLiteral("Survey7")), "--grid-ms", "100"});
    CHostProcess oHelm(m_oHelmHome.path(), {"--mode", "4", "--bind", "127.0.0.1", "--helm-port",
                                            QString::number(m_nTcpPort), "--helm-ctrl-port",
                                            QString::number(m_nBase + 12), "--print-calls"});
    ASSERT_TRUE(oVessel.started());
    ASSERT_TRUE(oHelm.started());
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oVessel.count(QStringLiteral("ready")) == 1
               && oHelm.count(QStringLiteral("ready")) == 1;
    }));

    // The position goes to the vessel's control port, never to the helm directly, so the line at
    // the helm proves the way through both processes.
    ASSERT_TRUE(sendUntil(nVesselCtrl, positionDatagram(SPosition()), oHelm,
                          QStringLiteral("call updatePosition ")));
    EXPECT_TRUE(oHelm.hasLineStarting(
        QStringLiteral("call updatePosition 1025000|5950000|9000|Vessel:7100_12")));
    // Relays and calls reach the output by different routes: their order is not fixed.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        return oHelm.hasLineStarting(QStringLiteral("relay 22 127.0.0.1"));
    })) << oHelm.lines().join(QLatin1Char('\n')).toStdString();
    // Only the vessel was told the planning port, so what waits here shows that it passes data on
    // to that service as well.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return m_oPlanning.hasPendingDatagrams(); }));

    EXPECT_TRUE(sendUntil(nVesselDepth, tailRecord({{1.0, 2.0, 100}, {1.001, 2.001, 150}}), oHelm,
                          QStringLiteral("call pushDepthTail ")));
    // Unlike the position and the tail, this command is sent to the helm's own control port.
    EXPECT_TRUE(sendUntil(nHelmCtrl, "$PQDSX,HLM_CLOSE_GRID", oHelm,
                          QStringLiteral("call closeAllSurveys")));

    // The helm's client to the first foreign sender brings the survey and the newest tiles.
    const QStringList lstExpected = {"Survey7/GridIndex.properties", "Survey7/Process/1.tiff",
                                     "Survey7/Process/2.tiff", "Survey7/dsx_projv6.txt"};
    EXPECT_TRUE(vdsxtest::waitFor([&] { return helmGrids() == lstExpected; }))
        << helmGrids().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return oHelm.count(QStringLiteral("relay 494 default;HELM;Survey7;1")) == 1; }));
    // The file is missing until the converter has run, so a failed open means "not yet". Six lines
    // are the six arguments of one run.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        QFile oArgs(m_strArgs);
        return oArgs.open(QIODevice::ReadOnly) && oArgs.readAll().count('\n') == 6;
    }));
    // Output is complete once the processes have ended, so the count that follows would also catch
    // a relay repeated late.
    EXPECT_TRUE(oHelm.stop());
    EXPECT_TRUE(oVessel.stop());
    EXPECT_EQ(oHelm.count(QStringLiteral("relay 494 default;HELM;Survey7;1")), 1);
    // Nothing came twice while the stations ran on.
    EXPECT_EQ(helmGrids(), lstExpected);
}

} // namespace
