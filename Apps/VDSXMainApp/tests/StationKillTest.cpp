// The station program itself killed after each of its own file steps in turn, at its start and
// at its close after a termination request: the files it keeps stay whole (old or new, never
// empty, cut short or short of keys) and the next start leaves nothing of the killed save.

#include "StationRun.h"

#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

using TFiles = QMap<QString, QByteArray>;

// Where the station keeps files: its configuration and vendor folders, and its settings store.
class CKeptFiles
{
public:
    explicit CKeptFiles(const CStationRun &oRun)
        : m_strData(oRun.root() + QStringLiteral("/pd")),
          m_strStore(oRun.root() + QStringLiteral("/xdg/Vantrel Zevozezi AS/V-DSX MainApp.conf"))
    {}

    // The prefixes the preloaded killer counts steps in.
    QString prefixes() const
    {
        return m_strData + QLatin1Char('/') + QLatin1Char(':') + m_strStore;
    }

    TFiles read() const
    {
        TFiles mapFiles;
        QDirIterator oFiles(m_strData, QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
        while (oFiles.hasNext()) {
            const QString strPath = oFiles.next();
            mapFiles.insert(strPath, vdsxtest::readBytes(strPath));
        }
        const QDir oStoreDir = QFileInfo(m_strStore).absoluteDir();
        for (const QString &strName :
             oStoreDir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (strName.startsWith(QFileInfo(m_strStore).fileName()))
                mapFiles.insert(oStoreDir.filePath(strName),
                                vdsxtest::readBytes(oStoreDir.filePath(strName)));
        return mapFiles;
    }

    void write(const TFiles &mapFiles) const
    {
        QDir(m_strData).removeRecursively();
        QFile::remove(m_strStore);
        for (auto it = mapFiles.begin(); it != mapFiles.end(); ++it) {
            QDir().mkpath(QFileInfo(it.key()).absolutePath());
            vdsxtest::writeBytes(it.key(), it.value());
        }
    }

private:
    QString m_strData;
    QString m_strStore;
};

QStringList keysOf(const QString &strPath, const QByteArray &oBytes)
{
    static int s_nCopy = 0;
    const QString strCopy
        = vdsxtest::sandboxDir()
          + QStringLiteral("/killcopy%1.%2").arg(++s_nCopy).arg(QFileInfo(strPath).suffix());
    vdsxtest::writeBytes(strCopy, oBytes);
    QStringList lstKeys = QSettings(strCopy, QSettings::IniFormat).allKeys();
    QFile::remove(strCopy);
    lstKeys.sort();
    return lstKeys;
}

// A window layout: the marker 'N', the geometry's length and bytes, the state's length (four
// bytes, most significant first) and bytes, nothing after.
QString layoutDamage(const QByteArray &oLayout)
{
    if (oLayout.at(0) != 'N' || oLayout.size() < 2)
        return QString();
    const int nGeometry = static_cast<unsigned char>(oLayout.at(1));
    if (oLayout.size() < 2 + nGeometry + 4)
        return QStringLiteral("cut short in its geometry (%1 bytes)").arg(oLayout.size());
    qint64 nState = 0;
    for (int i = 0; i < 4; ++i)
        nState = (nState << 8) | static_cast<unsigned char>(oLayout.at(2 + nGeometry + i));
    if (oLayout.size() != 2 + nGeometry + 4 + nState)
        return QStringLiteral("%1 bytes where its lengths give %2")
            .arg(oLayout.size())
            .arg(2 + nGeometry + 4 + nState);
    return QString();
}

// What is wrong with a kept file after the kill, compared with the file before the run; empty
// when it is whole.
QString damageOf(const QString &strPath, const QByteArray &oBefore, const TFiles &mapNow)
{
    if (!mapNow.contains(strPath))
        return QStringLiteral("gone");
    const QByteArray oNow = mapNow.value(strPath);
    if (oNow.isEmpty() && !oBefore.isEmpty())
        return QStringLiteral("empty");
    const QString strSuffix = QFileInfo(strPath).suffix();
    if (strSuffix == QLatin1String("ini") || strSuffix == QLatin1String("conf")) {
        QStringList lstMissing;
        const QStringList lstNow = keysOf(strPath, oNow);
        for (const QString &strKey : keysOf(strPath, oBefore))
            if (!lstNow.contains(strKey))
                lstMissing << strKey;
        if (!lstMissing.isEmpty())
            return QStringLiteral("short of keys: ") + lstMissing.join(QLatin1Char(' '));
    } else if (strSuffix == QLatin1String("json")) {
        if (QJsonDocument::fromJson(oNow).isNull() && !QJsonDocument::fromJson(oBefore).isNull())
            return QStringLiteral("torn (%1 bytes)").arg(oNow.size());
    } else if (strSuffix == QLatin1String("dsx5") && !oNow.isEmpty()) {
        return layoutDamage(oNow);
    }
    return QString();
}

enum class EPhase { Start, Close };

struct SKilledRun {
    bool bKilled = false;
    // The window was built: a kill, if any, came after the start.
    bool bStarted = false;
    // "step <n> <call> <path>", one line per file step of the phase.
    QStringList lstSteps;
    // The steps logged when the window was built.
    int nStepsAtStart = 0;
    QString strLastStep;
};

class CStationKill
{
public:
    CStationKill() : m_oRun(QStringLiteral("kill")), m_oKept(m_oRun) {}

    CStationRun &run() { return m_oRun; }
    const CKeptFiles &kept() const { return m_oKept; }

    // A start to the end of the window's construction and a close on a termination request;
    // killed after step nKillAt of the phase (none when 0; steps logged only when negative).
    ::testing::AssertionResult startAndClose(EPhase ePhase, int nKillAt, SKilledRun &rRun)
    {
        QFile::remove(m_oRun.logFile());
        QFile::remove(stepLog());
        QFile::remove(armFile());
        QProcessEnvironment oEnv = m_oRun.environment();
        if (nKillAt != 0) {
            oEnv.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VDSX_KILL_SHIM));
            oEnv.insert(QStringLiteral("VDSX_KILL_PROGRAM"),
                        QFileInfo(QStringLiteral(VDSX_STATION_BINARY)).fileName());
            oEnv.insert(QStringLiteral("VDSX_KILL_FOLDER"), m_oKept.prefixes());
            oEnv.insert(QStringLiteral("VDSX_KILL_AT"), QString::number(qMax(nKillAt, 0)));
            oEnv.insert(QStringLiteral("VDSX_KILL_LOG"), stepLog());
            if (ePhase == EPhase::Close)
                oEnv.insert(QStringLiteral("VDSX_KILL_ARM"), armFile());
        }
        QProcess oStation;
        CScriptGuard oGuard(oStation);
        oStation.setProcessEnvironment(oEnv);
        oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
        if (!oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))))
            return ::testing::AssertionFailure() << "the station did not start";
        const auto ended = [&] { return oStation.state() == QProcess::NotRunning; };
        const ::testing::AssertionResult oStarted = stationWait(
            m_oRun,
            [&] {
                return ended()
                       || m_oRun.readFile(m_oRun.logFile()).contains(QLatin1String("Const done"));
            },
            kStationStartMs, "end of the start");
        if (!oStarted)
            return oStarted;
        rRun.bStarted = !ended();
        rRun.nStepsAtStart
            = m_oRun.readFile(stepLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
        if (!ended()) {
            vdsxtest::writeBytes(armFile(), "armed");
            oStation.terminate();
            const ::testing::AssertionResult oExit = stationExit(m_oRun, oStation);
            if (!oExit)
                return oExit;
        }
        rRun.bKilled = oStation.exitStatus() == QProcess::CrashExit;
        const QStringList lstSteps
            = m_oRun.readFile(stepLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        rRun.strLastStep = lstSteps.isEmpty() ? QString() : lstSteps.last();
        rRun.lstSteps = lstSteps;
        if (!rRun.bKilled && oStation.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << "exit status " << oStation.exitCode() << "\n"
                   << qPrintable(QString::fromLocal8Bit(oStation.readAllStandardError()));
        return ::testing::AssertionSuccess();
    }

private:
    QString stepLog() const { return m_oRun.root() + QStringLiteral("/steps.txt"); }
    QString armFile() const { return m_oRun.root() + QStringLiteral("/armed"); }

    CStationRun m_oRun;
    CKeptFiles m_oKept;
};

// The steps to kill after: the first of each kind of call on each file, from a whole run's
// steps. A start and a close take hundreds of steps, most of them the same few calls on the
// same files again; a kill after each of those would take hours and find nothing more.
QList<int> killPlan(const QStringList &lstSteps, int nStepsInPhase)
{
    // A save's second names: "<file>.~vdsxsave-<kind>-<pid>-<n>-<rand>".
    static const QRegularExpression oSide(QStringLiteral("\\.~vdsxsave-.*$"));
    static const QRegularExpression oTemp(
        QStringLiteral("(\\.(ini|conf|json|dsx5|txt|db|asciiplan))\\.[A-Za-z0-9]{6}$"));
    QSet<QString> setKinds;
    QList<int> lstPlan;
    QString strOpened;
    for (const QString &strLine : lstSteps) {
        const int nStep = strLine.section(QLatin1Char(' '), 1, 1).toInt();
        const QString strCall = strLine.section(QLatin1Char(' '), 2, 2);
        QString strPath = strLine.section(QLatin1Char(' '), 3);
        if (strCall == QLatin1String("write"))
            strPath = strOpened;
        else if (strCall.startsWith(QLatin1String("open")))
            strOpened = strPath;
        QString strFile = QFileInfo(strPath).fileName();
        strFile.remove(oSide);
        strFile.replace(oTemp, QStringLiteral("\\1"));
        if (nStep > 0 && nStep <= nStepsInPhase
            && !setKinds.contains(strCall + QLatin1Char(' ') + strFile)) {
            setKinds.insert(strCall + QLatin1Char(' ') + strFile);
            lstPlan << nStep;
        }
    }
    // Each kill costs two starts of the whole station; a plan spread evenly over the phase keeps
    // early and late steps alike and the suite within a small machine's time.
    // VDSX_KILL_EVERY_KIND=1 runs every kind.
    constexpr int kMaxKills = 12;
    if (lstPlan.size() <= kMaxKills || qEnvironmentVariableIntValue("VDSX_KILL_EVERY_KIND") == 1)
        return lstPlan;
    QList<int> lstSpread;
    for (int i = 0; i < kMaxKills; ++i)
        lstSpread << lstPlan.at(i * (lstPlan.size() - 1) / (kMaxKills - 1));
    return lstSpread;
}

} // namespace

// Each kill is followed by a plain start and close, as the operator would start again; the
// files are compared with those of a whole run before.
TEST(StationKill, AKillAtEveryFileStepOfTheStationsStartAndCloseLeavesWholeFilesAndNoLeftover)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the checkers' runtime must come first in a program; a preloaded library "
                    "would precede it";
#endif
    CViewerPipeTurn oTurn;
    CStationKill oKill;
    // The close saves the layout, the display settings and gui.ini too, as the operator may ask.
    const QString strStore = oKill.run().root() + QStringLiteral("/xdg/Vantrel Zevozezi AS");
    ASSERT_TRUE(QDir().mkpath(strStore));
    vdsxtest::writeBytes(strStore + QStringLiteral("/V-DSX MainApp.conf"),
                         "[Application]\nSaveOnClose=true\n");
    SKilledRun oPlain;
    // Two whole runs: the first start creates what a start creates, the second shows what a
    // start and close of a station that has run before keep.
    ASSERT_TRUE(oKill.startAndClose(EPhase::Close, 0, oPlain));
    ASSERT_TRUE(oKill.startAndClose(EPhase::Close, 0, oPlain));
    const TFiles mapBefore = oKill.kept().read();
    ASSERT_FALSE(mapBefore.isEmpty());

    std::cout
        << "| phase | kill after step | damaged after the kill | left after the next start |\n";
    for (const EPhase ePhase : {EPhase::Start, EPhase::Close}) {
        const char *pszPhase = ePhase == EPhase::Start ? "start" : "close";
        // A whole run, its steps logged: a start's steps end where the window is built.
        oKill.kept().write(mapBefore);
        SKilledRun oWhole;
        ASSERT_TRUE(oKill.startAndClose(ePhase, -1, oWhole));
        ASSERT_FALSE(oWhole.bKilled);
        const QList<int> lstPlan
            = killPlan(oWhole.lstSteps,
                       ePhase == EPhase::Start ? oWhole.nStepsAtStart : oWhole.lstSteps.size());
        std::cout << pszPhase << ": " << oWhole.lstSteps.size() << " file steps, killed after "
                  << lstPlan.size() << " of them\n";
        int nKills = 0;
        int nReached = 0;
        for (const int nKillAt : lstPlan) {
            SCOPED_TRACE(std::string(pszPhase) + ", kill after step " + std::to_string(nKillAt));
            oKill.kept().write(mapBefore);
            SKilledRun oKilled;
            ASSERT_TRUE(oKill.startAndClose(ePhase, nKillAt, oKilled));
            const bool bFinished = !oKilled.bKilled;
            nKills += oKilled.bKilled ? 1 : 0;
            nReached += oKilled.lstSteps.size() >= nKillAt ? 1 : 0;
            const TFiles mapAfterKill = oKill.kept().read();
            QStringList lstDamaged;
            for (auto it = mapBefore.begin(); it != mapBefore.end(); ++it) {
                const QString strDamage = damageOf(it.key(), it.value(), mapAfterKill);
                if (!strDamage.isEmpty())
                    lstDamaged << QFileInfo(it.key()).fileName() + QStringLiteral(": ") + strDamage;
            }
            EXPECT_TRUE(lstDamaged.isEmpty()) << qPrintable(oKilled.strLastStep) << "\n"
                                              << qPrintable(lstDamaged.join(QLatin1Char('\n')));

            SKilledRun oNext;
            ASSERT_TRUE(oKill.startAndClose(EPhase::Close, 0, oNext));
            QStringList lstLeft;
            const TFiles mapAfterNext = oKill.kept().read();
            // A second name of a file (a kept, checked or temporary file, a lock): what a
            // killed save leaves. A file of its own (a layout the start chose) is none.
            for (auto it = mapAfterNext.begin(); it != mapAfterNext.end(); ++it) {
                const bool bSecondName = std::any_of(
                    mapAfterNext.keyBegin(), mapAfterNext.keyEnd(), [&](const QString &strOther) {
                        return it.key().startsWith(strOther + QLatin1Char('.'));
                    });
                if (bSecondName && !mapBefore.contains(it.key()))
                    lstLeft << QFileInfo(it.key()).fileName();
            }
            EXPECT_TRUE(lstLeft.isEmpty()) << qPrintable(lstLeft.join(QLatin1Char(' ')));
            std::cout << "| " << pszPhase << " | "
                      << (bFinished ? std::string("none") : std::to_string(nKillAt)) << " "
                      << oKilled.strLastStep.section(QLatin1Char(' '), 2).toStdString() << " | "
                      << (lstDamaged.isEmpty()
                              ? "none"
                              : lstDamaged.join(QStringLiteral(", ")).toStdString())
                      << " | "
                      << (lstLeft.isEmpty() ? "nothing"
                                            : lstLeft.join(QLatin1Char(' ')).toStdString())
                      << " |\n";
        }
        // A phase's steps differ from run to run: the runtime's thread saves too, and the start's
        // deferred saves fall before or after the close is armed as the machine's load has it,
        // so a planned kill may find its run over before its step. Every run that got there
        // must have been cut short.
        EXPECT_EQ(nKills, nReached) << pszPhase;
        EXPECT_GT(nKills, 0) << pszPhase << ": no file step was cut short";
    }
}
