// A settings file of the configuration folder that is no regular file of its own is refused:
// File > Save Preferences names it as not saved, in the status bar and once in the log however
// often the operator saves, lists it for the close, and leaves what it points at alone.
#include "LogRecorder.h"
#include "MainWindowFixture.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/SafeSave.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

TEST(RefusedSettingsFile, SavePreferencesNamesTheFileOnceAndLeavesWhatItPointsAtAlone)
{
    const QString strOutside = vdsxtest::sandboxDir() + QStringLiteral("/outside-gui.ini");
    const QByteArray oOutside("[RUNTIME]\nLayoutFile=outside.dsx5\n");
    const struct {
        const char *pszName;
        std::function<bool(const QString &)> fnPutInPlace;
    } kRows[] = {
        {"a FIFO",
         [](const QString &strPath) {
             return ::mkfifo(QFile::encodeName(strPath).constData(), 0600) == 0;
         }},
        {"a link out of its folder",
         [&](const QString &strPath) { return QFile::link(strOutside, strPath); }},
    };
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        ASSERT_TRUE(poWindow);
        const QString strGui = platform::getGuiIniPath();
        vdsxtest::writeBytes(strOutside, oOutside);
        QFile::remove(strGui);
        ASSERT_TRUE(oRow.fnPutInPlace(strGui));
        vdsxtest::CLogRecorder oLog;
        oFixture.strFileAnswer
            = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("refused-prefs"));
        for (int i = 0; i < 3; ++i)
            poWindow->onActionLayoutSave();

        const QString strNotSaved
            = QStringLiteral("Not saved: ") + QDir::toNativeSeparators(strGui);
        EXPECT_TRUE(oFixture.strLastStatusMessage.startsWith(strNotSaved))
            << qPrintable(oFixture.strLastStatusMessage);
        EXPECT_EQ(oLog.text().count(strNotSaved), 1) << qPrintable(oLog.text());
        EXPECT_FALSE(oLog.text().contains(QStringLiteral("refused when opened")))
            << qPrintable(oLog.text());
        EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strGui));
        EXPECT_EQ(vdsxtest::readBytes(strOutside), oOutside);
        QFile::remove(strGui);
    }
}
