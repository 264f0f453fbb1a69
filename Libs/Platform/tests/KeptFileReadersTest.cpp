// The readers of the files the station keeps or is handed (the helper table, the machine
// settings, the settings store, any kept file, the source of a copy) against what may stand in
// their files' place: each gets through at once and reads what it reads without the file.
#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Platform/MachineSettings.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "Platform/ServiceStatus.h"
#include "Platform/SettingsFile.h"

#include "BadInputs.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const QString kOrganisation = QStringLiteral("Vantrel Zevozezi AS");

QString storePath()
{
    return CSettingsFile::fileForNames(QSettings::NativeFormat, QSettings::UserScope, kOrganisation,
                                       QStringLiteral("V-DSX MainApp"));
}

QString keptPath() { return platform::getProgramDataDir() + QStringLiteral("kept.json"); }

struct SReader {
    const char *pszName;
    QString strFile;
    // A good file, whose value the reader must give; without the file it gives another.
    QByteArray oGood;
    std::function<QString()> fnRead;
};

std::vector<SReader> readers()
{
    const QByteArray oHelpers = "[Services]\nMxServer=mx-unit.service\n[DSXWeb.exe]\n"
                                "Program=/opt/good/dsxweb\n";
    return {
        {"helper program", platform::getHelpersIniPath(), oHelpers,
         [] { return platform::helperProgram(QStringLiteral("DSXWeb.exe")).strProgram; }},
        {"helper process name", platform::getHelpersIniPath(), oHelpers,
         [] { return platform::helperProcessName(QStringLiteral("DSXWeb.exe")); }},
        {"service unit", platform::getHelpersIniPath(), oHelpers,
         [] { return platform::serviceUnitName(QStringLiteral("MxServer")); }},
        {"machine value", platform::getMachineSettingsPath(), "[General]\nV-DSX_Mode=2\n",
         [] { return platform::getMachineValue(QStringLiteral("V-DSX_Mode"), 0).toString(); }},
        {"machine settings", platform::getMachineSettingsPath(), "[General]\nV-DSX_Mode=2\n",
         [] {
             return platform::openMachineSettings()
                 ->value(QStringLiteral("V-DSX_Mode"), 0)
                 .toString();
         }},
        {"settings store", storePath(), "[Application]\nVesselRemote=true\n",
         [] {
             return CSettingsFile::openNative(kOrganisation, QStringLiteral("V-DSX MainApp"))
                 ->value(QStringLiteral("Application/VesselRemote"), false)
                 .toString();
         }},
        {"kept file", keptPath(), "{\"MQTT\": {}}\n",
         [] {
             QByteArray oData;
             return CRegularFile::readKept(keptPath(), CRegularFile::kMaxSettingsBytes, oData)
                        ? QString::fromUtf8(oData)
                        : QStringLiteral("(not read)");
         }},
        {"source of a copy", keptPath(), "+proj=utm +zone=31\n",
         [] {
             const QString strCopy = keptPath() + QStringLiteral(".copy");
             QFile::remove(strCopy);
             return CSafeSave::copyFile(keptPath(), strCopy, CRegularFile::kMaxSettingsBytes)
                        ? QString::fromUtf8(vdsxtest::readBytes(strCopy))
                        : QStringLiteral("(not copied)");
         }},
    };
}

} // namespace

// A FIFO in the file's place would block the reader (the start of every helper, the viewer's
// first), /dev/zero would be read for ever, and a link out of the folder or a huge file would
// be taken for the table: each must give what no file gives, at once.
TEST(KeptFileReaders, HelperTableAndMachineSettingsRefuseWhatIsNoFileWithoutBlocking)
{
    QDir().mkpath(platform::getProgramDataDir());
    for (const SReader &oReader : readers()) {
        QDir().mkpath(QFileInfo(oReader.strFile).absolutePath());
        QFile::remove(oReader.strFile);
        const QString strAbsent = oReader.fnRead();
        vdsxtest::writeBytes(oReader.strFile, oReader.oGood);
        const QString strGood = oReader.fnRead();
        QFile::remove(oReader.strFile);
        ASSERT_NE(strGood.toStdString(), strAbsent.toStdString()) << oReader.pszName;
        for (const vdsxtest::SBadInput &oInput :
             vdsxtest::refusedInputs(CRegularFile::kMaxSettingsBytes + 1)) {
            SCOPED_TRACE(std::string(oReader.pszName) + " of " + oInput.pszName);
            ASSERT_TRUE(oInput.fnMake(oReader.strFile, oReader.oGood));
            QString strRead;
            EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(oReader.strFile,
                                                          [&] { strRead = oReader.fnRead(); }));
            EXPECT_EQ(strRead.toStdString(), strAbsent.toStdString());
            QFile::remove(oReader.strFile);
        }
    }
}
