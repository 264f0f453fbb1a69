// A small process for the platform tests to find, lock with and kill.
//   PlatformProbe sleep [seconds]     sleeps (default 60 s), then exits 0
//   PlatformProbe lock <name>          takes the instance lock, prints "locked" or "busy",
//                                      then sleeps 60 s while holding it
//   PlatformProbe term-ignore          ignores SIGTERM, prints "ready", sleeps 60 s
//   PlatformProbe fifo-folder          prints its FIFO folder, the folder's mode in octal and
//                                      whether VDSX_FIFO_DIR is in its environment, then ends
//                                      at the end of its input
//   PlatformProbe saves <gen> [killAt]  runs the file saves of a close and a start of the
//                                      station in $ProgramData, writing generation <gen>;
//                                      prints "step <n> <file> <step>" after each file step and
//                                      kills itself after step killAt
//   PlatformProbe clean-up             removes what killed saves left in $ProgramData, as a
//                                      start does, and prints how many files it removed
#include "Platform/ConfigFolder.h"
#include "Platform/Fifo.h"
#include "Platform/GuiIni.h"
#include "Platform/InstanceLock.h"
#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void sleepSeconds(int nSeconds)
{
    for (int i = 0; i < nSeconds * 50; ++i)
        ::usleep(20000);
}
// One settings file saved as the station saves it: several values, then a checked sync.
bool saveSettings(const QString &strPath, QSettings::Format eFormat, const QString &strGroup,
                  const QStringList &lstKeys, const QString &strValue)
{
    CSettingsFile oSettings(strPath, eFormat);
    oSettings.beginGroup(strGroup);
    for (const QString &strKey : lstKeys)
        oSettings.setValue(strKey, strValue + QLatin1Char('-') + strKey);
    oSettings.endGroup();
    return CSafeSave::syncSettings(oSettings);
}

// What a close saves (the layout, the display settings, where gui.ini points, the settings
// store) and then what a start saves (first run, the token cache, the survey set-up), each
// file holding generation strGen throughout.
int runSaves(const QString &strGen, int nKillAt)
{
    int nStep = 0;
    CSafeSave::setStepHook([&nStep, nKillAt](const QString &strPath, const char *pszStep) {
        std::printf("step %d %s %s\n", ++nStep,
                    QFile::encodeName(QFileInfo(strPath).fileName()).constData(), pszStep);
        std::fflush(stdout);
        if (nStep == nKillAt)
            ::kill(::getpid(), SIGKILL);
    });
    const QString strDir = platform::getProgramDataDir();
    QDir().mkpath(strDir);
    // Big enough to take several pages, so that a cut-short file shows.
    const QString strValue = strGen + QString(6000, QLatin1Char('.'));
    const QStringList lstKeys{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    bool bSaved = CSafeSave::writeFile(strDir + QStringLiteral("Default.layout"),
                                       (QStringLiteral("layout ") + strValue).toUtf8());
    bSaved &= saveSettings(strDir + QStringLiteral("DisplaySettings_Default.ini"),
                           QSettings::IniFormat, QStringLiteral("Display"), lstKeys, strValue);
    bSaved
        &= saveSettings(platform::getGuiIniPath(), QSettings::IniFormat, QStringLiteral("RUNTIME"),
                        {QStringLiteral("LayoutFile"), QStringLiteral("PingDispFile")}, strValue);
    bSaved &= saveSettings(strDir + QStringLiteral("store.conf"), QSettings::NativeFormat,
                           QStringLiteral("Store"), lstKeys, strValue);
    bSaved &= saveSettings(platform::getGuiIniPath(), QSettings::IniFormat, QStringLiteral("START"),
                           {QStringLiteral("FirstRun")}, strValue);
    bSaved &= CSafeSave::writeFile(
        strDir + QStringLiteral("DSXTokens.json"),
        (QStringLiteral("{\"tokens\": \"") + strValue + QStringLiteral("\"}")).toUtf8());
    bSaved &= saveSettings(strDir + QStringLiteral("SurveyInfo.ini"), QSettings::IniFormat,
                           QStringLiteral("Ostrea_40"), lstKeys, strValue);
    std::printf("done %d\n", bSaved ? 1 : 0);
    return bSaved ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "saves") == 0) {
        QCoreApplication oApp(argc, argv);
        return runSaves(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 0);
    }
    if (argc >= 2 && std::strcmp(argv[1], "clean-up") == 0) {
        QCoreApplication oApp(argc, argv);
        std::printf("removed %d\n",
                    int(CSafeSave::removeLeftovers(platform::getProgramDataDir()).size()));
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        sleepSeconds(argc >= 3 ? std::atoi(argv[2]) : 60);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "lock") == 0) {
        CInstanceLock lock(QString::fromLocal8Bit(argv[2]));
        std::puts(lock.tryLock() ? "locked" : "busy");
        std::fflush(stdout);
        sleepSeconds(60);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "term-ignore") == 0) {
        std::signal(SIGTERM, SIG_IGN);
        std::puts("ready");
        std::fflush(stdout);
        sleepSeconds(60);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "fifo-folder") == 0) {
        const std::string strFolder = platform::fifoFolder();
        struct stat st {};
        const unsigned nMode = ::stat(strFolder.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
        // Whether the folder's name went into this process's own environment, where every
        // program it starts would find it.
        std::printf("%s %o %s\n", strFolder.c_str(), nMode,
                    std::getenv("VDSX_FIFO_DIR") ? "in-environment" : "not-in-environment");
        std::fflush(stdout);
        while (std::getchar() != EOF) {}
        return 0;
    }
    return 2;
}
