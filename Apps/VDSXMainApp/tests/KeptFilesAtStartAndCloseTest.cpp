// The files the window reads at its start besides gui.ini (the settings store, the sounder
// controller's settings, the edge connector's settings in remote operation) and the files its
// close names as not saved.
#include "BadInputs.h"
#include "LogRecorder.h"
#include "MainWindowFixture.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include "VDSXMainApp/SettingsApplication.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const QString kOrganisation = QStringLiteral("Vantrel Zevozezi AS");

// Where the toolkit keeps the user's settings of an application of the organisation.
QString nativeFile(const QString &strApplication)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1Char('/') + kOrganisation + QLatin1Char('/') + strApplication
           + QStringLiteral(".conf");
}

struct SStartReader {
    const char *pszName;
    QString strFile;
    // A good file, whose value the window must take; without the file it takes another.
    QByteArray oGood;
    QStringList lstArgs;
    // What the window made of the file.
    std::function<QString(CMainWindow &, CMainWindowFixture &)> fnOutcome;
};

std::vector<SStartReader> startReaders()
{
    return {
        {"settings store", nativeFile(QStringLiteral("V-DSX MainApp")),
         "[Application]\nVesselRemote=true\n", QStringList(),
         // Vessel remote mode set in the store: without edge settings the window says it
         // cannot read them.
         [](CMainWindow &, CMainWindowFixture &oFixture) {
             return oFixture.lstBoxes.filter(QStringLiteral("Read error|")).isEmpty()
                        ? QStringLiteral("vessel mode")
                        : QStringLiteral("vessel remote mode");
         }},
        {"controller settings", nativeFile(QStringLiteral("Tavrix")),
         "[General]\nVersion=\"10,1,0\"\n", QStringList(),
         [](CMainWindow &oWindow, CMainWindowFixture &) {
             return oWindow.webPageName(QStringLiteral("runtime"));
         }},
        // Remote operation over a connector set to vessel mode: the window offers to switch
        // it, and with the file read asks for the vessels to use.
        {"edge settings in remote operation", CNimbaraConnector::settingsFilePath(),
         "{\"MQTT\": {\"FlipPublishSubscribe\": false, \"VesselTopicId\": \"v1\"}}\n",
         QStringList{QStringLiteral("-remote")},
         [](CMainWindow &, CMainWindowFixture &oFixture) {
             return oFixture.lstBoxes.filter(QStringLiteral("Set remote vessels to use")).isEmpty()
                        ? QStringLiteral("vessels not asked")
                        : QStringLiteral("vessels asked");
         }},
    };
}

QString startAndRead(const SStartReader &oReader)
{
    QString strOutcome;
    EXPECT_TRUE(vdsxtest::finishesHereWithoutBlocking(oReader.strFile, [&] {
        CMainWindowFixture oFixture;
        if (CMainWindow *poWindow = oFixture.build(oReader.lstArgs))
            strOutcome = oReader.fnOutcome(*poWindow, oFixture);
    }));
    return strOutcome;
}

} // namespace

// A FIFO in the store's place held the start before any window (and a termination request
// with it), as one in place of the controller's settings or of the edge settings in remote
// operation did; a link out of the folder was read as the file, the edge settings were read
// whole however big. Each reader gets through at once and takes what it takes without the file.
TEST(KeptFilesAtStart, WhatIsNoFileInPlaceOfTheStoreControllerOrEdgeSettingsIsNotRead)
{
    for (const SStartReader &oReader : startReaders()) {
        SCOPED_TRACE(oReader.pszName);
        QDir().mkpath(QFileInfo(oReader.strFile).absolutePath());
        QFile::remove(oReader.strFile);
        const QString strAbsent = startAndRead(oReader);
        vdsxtest::writeBytes(oReader.strFile, oReader.oGood);
        const QString strGood = startAndRead(oReader);
        QFile::remove(oReader.strFile);
        ASSERT_NE(strGood.toStdString(), strAbsent.toStdString());
        for (const vdsxtest::SBadInput &oInput :
             vdsxtest::refusedInputs(CRegularFile::kMaxSettingsBytes + 1)) {
            SCOPED_TRACE(oInput.pszName);
            ASSERT_TRUE(oInput.fnMake(oReader.strFile, oReader.oGood));
            EXPECT_EQ(startAndRead(oReader).toStdString(), strAbsent.toStdString());
            QFile::remove(oReader.strFile);
        }
    }
}

// Files whose last save failed are named by the close's box however the window came to save
// them: the store whose save at the close the full disk refused ("Do not show again" ticked in
// the exit box was lost; a second save found nothing to write and the close said nothing), and
// gui.ini, whose save failed at the start, before the window listened.
TEST(KeptFilesAtClose, EveryFileWhoseLastSaveFailedIsNamed)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const struct {
        const char *pszName;
        const char *pszOnDisk; // the variable whose folder is on the full disk
    } kRows[] = {{"settings store at the close", "XDG_CONFIG_HOME"},
                 {"gui.ini at the start", "ProgramData"}};
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        oDisk.releaseFill();
        const QString strFolder = oDisk.path() + QLatin1Char('/') + QLatin1String(oRow.pszOnDisk);
        ASSERT_TRUE(QDir().mkpath(strFolder));
        const vdsxtest::CScopedEnv oOnDisk(oRow.pszOnDisk, strFolder);
        QDir().mkpath(platform::getProgramDataDir());
        const bool bStore = std::string(oRow.pszOnDisk) == "XDG_CONFIG_HOME";
        const QString strFile
            = bStore ? nativeFile(QCoreApplication::applicationName()) : platform::getGuiIniPath();
        QDir().mkpath(QFileInfo(strFile).absolutePath());
        vdsxtest::writeBytes(strFile, bStore ? "[Application]\nExitConfirm=true\n"
                                             : "[RUNTIME]\nFirstRun=true\n");
        if (!bStore) {
            ASSERT_TRUE(oDisk.leaveFreePages(0));
        }
        CMainWindowFixture oFixture;
        g_nLiteLevel = 2;
        CMainWindow *poWindow = oFixture.build();
        ASSERT_TRUE(poWindow);
        CSettingsManager::instance()->setValue(CSettingsGroup::Application,
                                               CSettingsApplication::ExitConfirm, true, false);
        ASSERT_TRUE(oDisk.leaveFreePages(0));
        oFixture.lstAnswers.push_back({int(QMessageBox::Yes), true});
        poWindow->close();
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
        oFixture.settle();
        oDisk.releaseFill();
        const QStringList lstNotSaved
            = oFixture.lstBoxes.filter(QStringLiteral("Files not saved|"));
        ASSERT_EQ(lstNotSaved.size(), 1) << qPrintable(oFixture.lstBoxes.join(QLatin1Char('\n')));
        EXPECT_TRUE(lstNotSaved.first().split(QLatin1Char('\n')).contains(strFile))
            << qPrintable(lstNotSaved.first());
        EXPECT_TRUE(CSafeSave::unsavedFiles().contains(strFile));
        if (bStore) {
            EXPECT_TRUE(vdsxtest::readBytes(strFile).contains("ExitConfirm=true"));
        }
    }
}
