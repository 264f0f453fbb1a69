#pragma once

// Runs the built station program as a separate process in a folder of its own: its own
// configuration folder, single-instance lock name, helper table and log file.

#include "Platform/Processes.h"
#include "MachineTurn.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPointer>
#include <QSettings>
#include <QTextStream>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Bounds for a station process on an idle machine, there only to end a run that hangs;
// stationWait() stretches them by vdsxtest::slowdown() (up to maxLoadSlowdown() times on a
// loaded machine, kSlowdown more when instrumented). A start takes a few seconds alone.
constexpr int kStationStartMs = 60000; // to a line of its start-up, a first window or ping
constexpr int kStationStepMs = 30000;  // a running station's next reaction
constexpr int kStationExitMs = 30000;  // from SIGTERM to its exit
// The station's own bounds for its viewer, which its tests stretch in the same way: to the
// viewer's pipes, and from the request to the viewer's confirmation.
constexpr int kViewerPipesMs = 30000;
constexpr int kViewerCreateMs = 20000;

// A station that starts its viewer first ends every viewer of ours left on its fixed pipe
// name "dsx5", and so would end the viewer of a station that another test run (ctest runs
// each test program twice, side by side) has just started: such stations take turns.
class CViewerPipeTurn : public vdsxtest::CMachineTurn
{
public:
    CViewerPipeTurn() : vdsxtest::CMachineTurn(QStringLiteral("vdsx-station-viewer-pipe.lock")) {}
};

// Every descendant of a process, from /proc/<pid>/task/*/children.
inline QList<qint64> descendantsOf(qint64 nPid)
{
    QList<qint64> lstAll;
    QList<qint64> lstTodo{nPid};
    while (!lstTodo.isEmpty()) {
        const qint64 nNext = lstTodo.takeFirst();
        QDirIterator oTasks(QStringLiteral("/proc/%1/task").arg(nNext),
                            QDir::Dirs | QDir::NoDotAndDotDot);
        while (oTasks.hasNext()) {
            QFile oChildren(oTasks.next() + QStringLiteral("/children"));
            if (!oChildren.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &baPid : oChildren.readAll().split(' '))
                if (const qint64 nChild = baPid.trimmed().toLongLong();
                    nChild > 0 && !lstAll.contains(nChild)) {
                    lstAll << nChild;
                    lstTodo << nChild;
                }
        }
    }
    return lstAll;
}

// Whatever a test does, nothing a started script started outlives it: while the script still
// runs when the guard goes, its descendants and then the script are ended.
class CScriptGuard
{
public:
    explicit CScriptGuard(QProcess &oScript) : m_oScript(oScript) {}
    ~CScriptGuard()
    {
        if (m_oScript.state() == QProcess::NotRunning)
            return;
        for (qint64 nPid : descendantsOf(m_oScript.processId()))
            platform::killProcessById(nPid);
        m_oScript.kill();
        m_oScript.waitForFinished(int(vdsxtest::scaledMs(5000)));
    }
    CScriptGuard(const CScriptGuard &) = delete;
    CScriptGuard &operator=(const CScriptGuard &) = delete;

private:
    QProcess &m_oScript;
};

class CStationRun
{
public:
    // What the configuration folder holds before the start: the test's own log configuration
    // writing logFile(), or nothing at all, not even the folder (a user's first start; the
    // run's whole folder starts empty).
    enum class EConfig { TestLog, Nothing };

    explicit CStationRun(const QString &strName, EConfig eConfig = EConfig::TestLog)
        : m_strRoot(vdsxtest::sandboxDir() + QLatin1Char('/') + strName),
          m_strLockName(QStringLiteral("vdsx-test-")
                        + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // A folder left by an earlier run of the same test would not be a first start.
        if (eConfig == EConfig::Nothing)
            QDir(m_strRoot).removeRecursively();
        QDir().mkpath(m_strRoot + QStringLiteral("/xdg"));
        // The settings database's driver stays loaded to the end, so that what it keeps for
        // the process is recognised as its own by leak checkers.
        QDir().mkpath(m_strRoot + QStringLiteral("/odbc"));
        QFile oDrivers(m_strRoot + QStringLiteral("/odbc/odbcinst.ini"));
        oDrivers.open(QIODevice::WriteOnly);
        QTextStream(&oDrivers)
            << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n"
            << "Setup=libsqlite3odbc.so\nDontDLClose=1\n";
        if (eConfig == EConfig::Nothing)
            return;
        QDir().mkpath(configDir());
        QFile oLog(configDir() + QStringLiteral("/log4cplus_configure.ini"));
        oLog.open(QIODevice::WriteOnly);
        QTextStream(&oLog) << "log4cplus.rootLogger=INFO, F\n"
                           << "log4cplus.appender.F=log4cplus::FileAppender\n"
                           << "log4cplus.appender.F.File=" << logFile() << "\n"
                           << "log4cplus.appender.F.layout=log4cplus::PatternLayout\n"
                           << "log4cplus.appender.F.layout.ConversionPattern=%m%n\n";
        // The viewer stand-in plays the viewer; a station without one ends at its set-up.
        mapViewerToStandIn();
    }

    const QString &root() const { return m_strRoot; }
    QString configDir() const { return m_strRoot + QStringLiteral("/pd/Vantrel Zevozezi/vdsx"); }
    QString logFile() const { return m_strRoot + QStringLiteral("/station.log"); }
    QString recordFile(const QString &strHelper) const
    {
        return m_strRoot + QStringLiteral("/record-") + strHelper + QStringLiteral(".txt");
    }
    const QString &lockName() const { return m_strLockName; }
    // The station's process, or the script's that runs it: a wait begun while it runs ends
    // when it has ended, as nothing of the station's can come after.
    void watch(QProcess &oStation) { m_poStation = &oStation; }
    const QProcess *station() const { return m_poStation.data(); }

    // Maps a helper to the dummy, recording its starts; bExit makes it end at once.
    void mapHelperToDummy(const QString &strHelper, bool bExit)
    {
        QSettings oIni(configDir() + QStringLiteral("/helpers.ini"), QSettings::IniFormat);
        oIni.setValue(strHelper + QStringLiteral("/Program"), QStringLiteral(VDSX_HELPER_DUMMY));
        QStringList lstArgs{QStringLiteral("--record=") + recordFile(strHelper)};
        if (bExit)
            lstArgs << QStringLiteral("--exit=0");
        oIni.setValue(strHelper + QStringLiteral("/Arguments"), lstArgs);
    }
    void mapHelperToProgram(const QString &strHelper, const QString &strProgram)
    {
        QSettings oIni(configDir() + QStringLiteral("/helpers.ini"), QSettings::IniFormat);
        oIni.setValue(strHelper + QStringLiteral("/Program"), strProgram);
    }

    // The viewer stand-in as the station's viewer, logging each message with its bytes to
    // standInLog(); its options
    // come before those the station gives.
    void mapViewerToStandIn(const QStringList &lstOptions = QStringList())
    {
        QSettings oIni(configDir() + QStringLiteral("/helpers.ini"), QSettings::IniFormat);
        const QString strKey = QStringLiteral("Vantrel.Vorn.Orvid.exe");
        oIni.setValue(strKey + QStringLiteral("/Program"), QStringLiteral(VDSX_VIEWER_STAND_IN));
        oIni.setValue(
            strKey + QStringLiteral("/Arguments"),
            QStringList{QStringLiteral("--Log=") + standInLog(), QStringLiteral("--LogBytes")}
                + lstOptions);
    }
    QString standInLog() const { return m_strRoot + QStringLiteral("/viewer-standin.log"); }
    // The process id the stand-in logged first; 0 before it did.
    qint64 standInPid() const
    {
        const QString strLog = readFile(standInLog());
        const int nAt = strLog.indexOf(QLatin1String("\"pid\":"));
        return nAt < 0 ? 0 : strLog.mid(nAt + 6).section(QLatin1Char('}'), 0, 0).toLongLong();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("ProgramData"), m_strRoot + QStringLiteral("/pd"));
        for (const char *pszVar : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            oEnv.insert(QString::fromLatin1(pszVar), m_strRoot + QStringLiteral("/xdg"));
        oEnv.insert(QStringLiteral("HOME"), m_strRoot);
        // Under the leak checker the program skips the leaks of the libraries it uses, from
        // the file the test executables compile in; the caller's own options come after and
        // win. The caller's sanitizer options are otherwise passed on as they are.
        const QString strLsan = oEnv.value(QStringLiteral("LSAN_OPTIONS"));
        oEnv.insert(QStringLiteral("LSAN_OPTIONS"),
                    QStringLiteral("suppressions=" VDSX_SOURCE_ROOT "/tests/common/lsan.supp")
                        + (strLsan.isEmpty() ? QString() : QStringLiteral(":") + strLsan));
        oEnv.insert(QStringLiteral("ODBCSYSINI"), m_strRoot + QStringLiteral("/odbc"));
        oEnv.insert(QStringLiteral("ODBCINI"), m_strRoot + QStringLiteral("/odbc/odbc.ini"));
        oEnv.insert(QStringLiteral("VDSX_INSTANCE_LOCK"), m_strLockName);
        oEnv.insert(QStringLiteral("VDSX_UNATTENDED"), QStringLiteral("1"));
        oEnv.insert(QStringLiteral("VDSX_VIEWER_WAIT_MS"), QStringLiteral("0"));
        // The station's own wait for its viewer's confirmation, stretched like the tests'.
        oEnv.insert(QStringLiteral("VDSX_VIEWER_CREATE_MS"),
                    QString::number(vdsxtest::scaledMs(kViewerCreateMs)));
        oEnv.insert(QStringLiteral("VDSX_NO_SIMULATOR"), QStringLiteral("0"));
        oEnv.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        oEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        oEnv.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (!oEnv.contains(QStringLiteral("QT_QPA_PLATFORM")))
            oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return oEnv;
    }

    QString readFile(const QString &strPath) const
    {
        QFile oFile(strPath);
        return oFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(oFile.readAll()) : QString();
    }

    // What the station had done so far, for the message of a wait that timed out: the last
    // nLines lines of its log and of the viewer stand-in's.
    QString progress(int nLines = 40) const
    {
        return QStringLiteral("--- last lines of the station's log (%1):\n%2\n"
                              "--- last lines of the viewer stand-in's log (%3):\n%4\n---")
            .arg(logFile(), lastLines(readFile(logFile()), nLines), standInLog(),
                 lastLines(readFile(standInLog()), nLines));
    }

    static QString lastLines(const QString &strText, int nLines)
    {
        if (strText.isEmpty())
            return QStringLiteral("(nothing)");
        QStringList lst = strText.split(QLatin1Char('\n'));
        if (lst.last().isEmpty())
            lst.removeLast();
        // A stand-in line carries a whole message: its start tells which one it was.
        for (QString &strLine : lst)
            if (strLine.size() > 400)
                strLine = strLine.left(400) + QStringLiteral(" ...");
        return lst.mid(qMax(0, lst.size() - nLines)).join(QLatin1Char('\n'));
    }

private:
    QString m_strRoot;
    QString m_strLockName;
    QPointer<QProcess> m_poStation; // none once the process object is gone
};

// Waits for an event of the station's (a log line, a window, a ping, a stand-in message)
// with a station bound stretched by the suite's slowdown; when it does not come, the
// failure says what was awaited and what the station had done so far.
template <typename Pred>
::testing::AssertionResult stationWait(const CStationRun &oRun, Pred pred, int nBoundMs,
                                       const char *pszWhat)
{
    QElapsedTimer oClock;
    oClock.start();
    const QProcess *poStation = oRun.station();
    const bool bWatched = poStation && poStation->state() != QProcess::NotRunning;
    const auto fnEnded = [&] { return bWatched && poStation->state() == QProcess::NotRunning; };
    // The predicate is asked once a step and its answer kept: it may act on the station (ask
    // for a size again) and the state it looks at may have moved on since. Once the station
    // has ended, it is asked once more, so that what the station did just before its end
    // still counts.
    bool bMet = false;
    vdsxtest::waitFor(
        [&] {
            const bool bEnded = fnEnded();
            bMet = pred();
            return bMet || bEnded;
        },
        nBoundMs);
    if (bMet)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult oFailure = ::testing::AssertionFailure();
    if (fnEnded())
        oFailure << "no " << pszWhat << " before the station ended after " << oClock.elapsed()
                 << " ms ("
                 << (poStation->exitStatus() == QProcess::NormalExit ? "exit code " : "signal ")
                 << poStation->exitCode() << ")\n";
    else
        oFailure << "no " << pszWhat << " within " << oClock.elapsed() << " ms (bound " << nBoundMs
                 << " ms on an idle machine, slowdown now " << vdsxtest::slowdown() << ")\n";
    return oFailure << qPrintable(oRun.progress());
}

// The script or station process has ended, within the exit bound.
inline ::testing::AssertionResult stationExit(const CStationRun &oRun, const QProcess &oProcess)
{
    return stationWait(
        oRun, [&] { return oProcess.state() == QProcess::NotRunning; }, kStationExitMs,
        "exit of the station");
}
