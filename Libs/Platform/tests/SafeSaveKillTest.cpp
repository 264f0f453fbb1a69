#include "Platform/ConfigFolder.h"

#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// What a close and a start save, as the probe saves it.
struct SSavedUnit {
    const char *pszFile;
    const char *pszGroup; // nullptr: a file written whole, compared by its bytes
    QStringList lstKeys;
};

const QStringList kKeys{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

const SSavedUnit kUnits[] = {
    {"Default.layout", nullptr, {}},
    {"DisplaySettings_Default.ini", "Display", kKeys},
    {"gui.ini", "RUNTIME", {QStringLiteral("LayoutFile"), QStringLiteral("PingDispFile")}},
    {"store.conf", "Store", kKeys},
    {"gui.ini", "START", {QStringLiteral("FirstRun")}},
    {"DSXTokens.json", nullptr, {}},
    {"SurveyInfo.ini", "Ostrea_40", kKeys},
};

QString valueOf(const QString &strGen) { return strGen + QString(6000, QLatin1Char('.')); }

QByteArray wholeFile(const QString &strFile, const QString &strGen)
{
    return strFile == QLatin1String("Default.layout")
               ? (QStringLiteral("layout ") + valueOf(strGen)).toUtf8()
               : (QStringLiteral("{\"tokens\": \"") + valueOf(strGen) + QStringLiteral("\"}"))
                     .toUtf8();
}

// The generation a unit holds whole ("g0" or "g1"), else what is wrong with it. Read
// through a copy: the settings class caches files by name.
QString generationOf(const QString &strDir, const SSavedUnit &oUnit)
{
    const QString strPath = strDir + QLatin1String(oUnit.pszFile);
    const QByteArray oBytes = vdsxtest::readBytes(strPath);
    if (!oUnit.pszGroup) {
        for (const char *pszGen : {"g0", "g1"})
            if (oBytes == wholeFile(QLatin1String(oUnit.pszFile), QLatin1String(pszGen)))
                return QLatin1String(pszGen);
        return QStringLiteral("neither old nor new (%1 bytes)").arg(oBytes.size());
    }
    static int s_nCopy = 0;
    const QString strCopy
        = vdsxtest::sandboxDir() + QStringLiteral("/killcopy%1.ini").arg(++s_nCopy);
    vdsxtest::writeBytes(strCopy, oBytes);
    QSettings oRead(strCopy, QSettings::IniFormat);
    oRead.beginGroup(QLatin1String(oUnit.pszGroup));
    for (const char *pszGen : {"g0", "g1"}) {
        bool bAll = true;
        for (const QString &strKey : oUnit.lstKeys)
            bAll &= oRead.value(strKey).toString()
                    == valueOf(QLatin1String(pszGen)) + QLatin1Char('-') + strKey;
        if (bAll)
            return QLatin1String(pszGen);
    }
    return QStringLiteral("neither old nor new");
}

struct SRun {
    bool bKilled = false;
    QString strLastStep;
};

SRun runProbe(const QStringList &lstArgs)
{
    QProcess oProbe;
    oProbe.start(QStringLiteral(VDSX_PLATFORM_PROBE), lstArgs);
    SRun oRun;
    if (!oProbe.waitForFinished(int(vdsxtest::scaledMs(30000)))) {
        oProbe.kill();
        oProbe.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
        oRun.strLastStep = QStringLiteral("did not finish");
        return oRun;
    }
    oRun.bKilled = oProbe.exitStatus() == QProcess::CrashExit;
    const QStringList lstLines = QString::fromUtf8(oProbe.readAllStandardOutput())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    oRun.strLastStep = lstLines.isEmpty() ? QString() : lstLines.last();
    return oRun;
}

} // namespace

// A close and the next start are killed after each file step in turn (the layout, the display
// settings, gui.ini, the settings store, the token cache, the survey set-up; each save's
// temporary file, its kept and checked second names). The start after the kill must find every
// file old or new and whole, and leave nothing of the killed save behind.
TEST(SafeSaveKill, AKillAtEveryFileStepOfACloseAndAStartLeavesWholeFilesAndNoLeftover)
{
    const QString strRoot = vdsxtest::sandboxDir() + QStringLiteral("/kill");
    const vdsxtest::CScopedEnv oData("ProgramData", strRoot);
    const QString strDir = platform::getProgramDataDir();
    QStringList lstExpected;
    for (const SSavedUnit &oUnit : kUnits)
        lstExpected << QLatin1String(oUnit.pszFile);
    lstExpected.removeDuplicates();
    lstExpected.sort();

    std::cout << "| kill after step | file | step | after the next start |\n";
    bool bFinished = false;
    int nKills = 0;
    for (int nKillAt = 1; !bFinished && nKillAt < 200; ++nKillAt) {
        QDir(strRoot).removeRecursively();
        ASSERT_FALSE(runProbe({QStringLiteral("saves"), QStringLiteral("g0")}).bKilled);
        const SRun oRun
            = runProbe({QStringLiteral("saves"), QStringLiteral("g1"), QString::number(nKillAt)});
        bFinished = !oRun.bKilled;
        nKills += oRun.bKilled ? 1 : 0;
        SCOPED_TRACE(oRun.strLastStep.toStdString());
        ASSERT_TRUE(oRun.bKilled || oRun.strLastStep.startsWith(QLatin1String("done")));
        const SRun oCleanUp = runProbe({QStringLiteral("clean-up")});
        ASSERT_FALSE(oCleanUp.bKilled);

        QStringList lstLeft = QDir(strDir).entryList(QDir::Files | QDir::Hidden | QDir::System);
        lstLeft.sort();
        EXPECT_EQ(lstLeft.join(QLatin1Char(' ')).toStdString(),
                  lstExpected.join(QLatin1Char(' ')).toStdString());
        QStringList lstStates;
        for (const SSavedUnit &oUnit : kUnits) {
            const QString strGen = generationOf(strDir, oUnit);
            EXPECT_TRUE(strGen == QLatin1String("g0") || strGen == QLatin1String("g1"))
                << oUnit.pszFile << " " << (oUnit.pszGroup ? oUnit.pszGroup : "") << ": "
                << strGen.toStdString();
            if (bFinished) {
                EXPECT_EQ(strGen.toStdString(), "g1") << oUnit.pszFile;
            }
            lstStates << (strGen == QLatin1String("g1")   ? QStringLiteral("new")
                          : strGen == QLatin1String("g0") ? QStringLiteral("old")
                                                          : strGen);
        }
        const QStringList lstStep = oRun.strLastStep.split(QLatin1Char(' '));
        std::cout << "| " << (bFinished ? "none" : std::to_string(nKillAt)) << " | "
                  << (lstStep.size() == 4 ? lstStep.at(2) + QStringLiteral(" | ") + lstStep.at(3)
                                          : QStringLiteral("- | -"))
                         .toStdString()
                  << " | " << lstStates.join(QLatin1Char(' ')).toStdString() << ", "
                  << oCleanUp.strLastStep.toStdString()
                  << ", left: " << (lstLeft == lstExpected ? "nothing" : "extra files") << " |\n";
    }
    EXPECT_TRUE(bFinished) << "the saves never ran to their end";
    // Each of the seven saves was cut short at four steps of its own at least.
    EXPECT_GE(nKills, 4 * 7);
}
