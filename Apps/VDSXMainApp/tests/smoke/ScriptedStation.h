#pragma once

// The station started by its script as a user would, the stand-in playing the viewer, the
// simulator sending the sentences of simulator.sentences in the run's folder (when the test
// wrote one) and naming surveys below the run's "surveys" folder.
#include "../StationRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

class CScriptedStation
{
public:
    explicit CScriptedStation(const QString &strName) : m_oRun(strName)
    {
        QFile::remove(m_oRun.standInLog());
        m_oRun.mapViewerToStandIn({QStringLiteral("--x11-children=1")});
    }
    ~CScriptedStation() { stop(); }
    CScriptedStation(const CScriptedStation &) = delete;
    CScriptedStation &operator=(const CScriptedStation &) = delete;

    CStationRun &run() { return m_oRun; }
    const CStationRun &run() const { return m_oRun; }
    QString surveyRoot() const { return m_oRun.root() + QStringLiteral("/surveys"); }
    static bool writeFile(const QString &strPath, const QByteArray &baData)
    {
        QDir().mkpath(QFileInfo(strPath).path());
        QFile oFile(strPath);
        return oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && oFile.write(baData) == baData.size();
    }
    // The simulator's usual start-up sentences, then the given lines.
    bool setScript(const QString &strMore)
    {
        QFile oUsual(
            QStringLiteral(VDSX_SOURCE_ROOT "/Tools/PuSimulator/scripts/station.sentences"));
        return oUsual.open(QIODevice::ReadOnly)
               && writeFile(scriptPath(), oUsual.readAll() + '\n' + strMore.toUtf8());
    }
    bool start(const QStringList &lstArgs = QStringList())
    {
        QProcessEnvironment oEnv = m_oRun.environment();
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), QStringLiteral(VDSX_BUILD_ROOT));
        // Any box is acknowledged at once, as the operator would: it would otherwise lie over
        // what the tests read.
        oEnv.insert(QStringLiteral("VDSX_UNATTENDED"), QStringLiteral("1"));
        oEnv.insert(QStringLiteral("VDSX_SURVEY_ROOT"), surveyRoot());
        if (QFileInfo::exists(scriptPath()))
            oEnv.insert(QStringLiteral("VDSX_SIM_SCRIPT"), scriptPath());
        m_oScript.setProcessEnvironment(oEnv);
        m_oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_oScript.setStandardOutputFile(QProcess::nullDevice());
        m_oScript.start(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/start-station.sh"), lstArgs);
        return m_oScript.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
    }
    QString standInLog() const { return m_oRun.readFile(m_oRun.standInLog()); }
    QString stationLog() const { return m_oRun.readFile(m_oRun.logFile()); }
    qint64 processId() const { return m_oScript.processId(); }
    // Waits for an event of the running station with the station bounds.
    template <typename Pred>
    ::testing::AssertionResult wait(Pred pred, int nBoundMs, const char *pszWhat) const
    {
        return stationWait(m_oRun, pred, nBoundMs, pszWhat);
    }
    // Ends the station as a service manager would: it must end in the exit bound, normally
    // and with code 0.
    ::testing::AssertionResult stop()
    {
        if (m_bStopped || m_oScript.state() == QProcess::NotRunning)
            return m_oStopResult;
        m_bStopped = true;
        m_oScript.terminate();
        m_oStopResult = stationExit(m_oRun, m_oScript);
        if (m_oStopResult
            && (m_oScript.exitStatus() != QProcess::NormalExit || m_oScript.exitCode() != 0))
            m_oStopResult = ::testing::AssertionFailure()
                            << "the start script ended with status " << m_oScript.exitStatus()
                            << ", code " << m_oScript.exitCode() << "\n"
                            << qPrintable(m_oRun.progress());
        return m_oStopResult;
    }

private:
    QString scriptPath() const { return m_oRun.root() + QStringLiteral("/simulator.sentences"); }

    CStationRun m_oRun;
    QProcess m_oScript;
    bool m_bStopped = false;
    ::testing::AssertionResult m_oStopResult = ::testing::AssertionSuccess();
    // Declared last: ends whatever the script left before the run's folder goes.
    CScriptGuard m_oGuard{m_oScript};
};

// A station a whole suite shares (its cases read different effects of one run), with the
// viewer's pipe names held for the suite: the suite's SetUpTestSuite makes it with
// makeStation() and starts it, each case asserts it started, TearDownTestSuite ends it and
// checks the end.
struct SSharedStation {
    std::unique_ptr<CViewerPipeTurn> poTurn;
    std::unique_ptr<CScriptedStation> poStation;
    bool bStarted = false;

    void stop()
    {
        if (poStation && bStarted) {
            EXPECT_TRUE(poStation->stop());
        }
        poStation.reset();
        poTurn.reset();
        bStarted = false;
    }
};

// The fixture of such a suite; Suite is the fixture itself, so that each suite has a station
// of its own.
template <typename Suite>
class TSharedStationSuite : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { shared().stop(); }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
        ASSERT_TRUE(shared().bStarted) << "the station's start script did not start";
    }

    static SSharedStation &shared()
    {
        static SSharedStation s_oShared;
        return s_oShared;
    }
    // The suite's station, its pipe names held; the suite configures and starts it.
    static CScriptedStation &makeStation(const QString &strName)
    {
        shared().poTurn = std::make_unique<CViewerPipeTurn>();
        shared().poStation = std::make_unique<CScriptedStation>(strName);
        return *shared().poStation;
    }
    static CScriptedStation &station() { return *shared().poStation; }
};
