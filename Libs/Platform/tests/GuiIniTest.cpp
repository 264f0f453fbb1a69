#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"

#include "BadInputs.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <string>

// The one reader of gui.ini that the libraries and the window share: what is no settings file
// in gui.ini's place gives the caller's default at once, never a blocked thread or a file read
// for ever; an empty or garbled file gives the default too, and a cut-short one what it still
// holds.
TEST(GuiIni, ReaderGivesDefaultsForWhatIsNoSettingsFileWithoutBlocking)
{
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/guiini-bad");
    const vdsxtest::CScopedEnv oData("ProgramData", strDir);
    const QByteArray oGood = "[RUNTIME]\nWcolMax=-3\n[PARAMSETUP]\nPresentCoord=ENU\n";
    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxSettingsBytes + 1)) {
        SCOPED_TRACE(oInput.pszName);
        QDir(strDir).removeRecursively();
        QDir().mkpath(platform::getProgramDataDir());
        const QString strPath = platform::getGuiIniPath();
        ASSERT_TRUE(oInput.fnMake(strPath, oGood));
        QString strCoord;
        QString strMax;
        EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(strPath, [&] {
            strCoord
                = platform::getGuiIniValue(QStringLiteral("PARAMSETUP"),
                                           QStringLiteral("PresentCoord"), QStringLiteral("NED"))
                      .toString();
            strMax = platform::openGuiIni()
                         ->value(QStringLiteral("RUNTIME/WcolMax"), QStringLiteral("0"))
                         .toString();
        }));
        // The first half of the good file holds the first value whole.
        const bool bCut = std::string(oInput.pszName) == "truncated";
        EXPECT_EQ(strMax.toStdString(), bCut ? "-3" : "0");
        EXPECT_EQ(strCoord.toStdString(), "NED");
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }
}
