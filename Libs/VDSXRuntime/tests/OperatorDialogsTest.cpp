// The drives and combined-sounders dialogs, and the serial ports' stable "COMn" names.
#include "VDSXRuntime/CombSounderDlg.h"
#include "VDSXRuntime/DialogServices.h"
#include "VDSXRuntime/DiskDlg.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/MachineSettings.h"
#include "ComboItems.h"
#include "TestEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Copies the process-wide SDialogServices when built and writes the copy back when destroyed, so
// that a function or path a test replaces in current() does not reach the tests that run after it.
class CServicesGuard
{
public:
    CServicesGuard() : m_oSaved(SDialogServices::current()) {}
    ~CServicesGuard() { SDialogServices::current() = m_oSaved; }

private:
    SDialogServices m_oSaved;
};

// Gives an empty string both for a file that cannot be opened and for one without text, so a
// caller that polls can treat "not there yet" and "nothing written yet" alike.
QString readText(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(oFile.readAll()) : QString();
}
} // namespace

// Seeds number 2 for ttyUSB0. ttyS0 then takes 1 and ttyACM0 has to skip the taken 2 and gets 3.
// In the second call ttyUSB1 gets 4 although COM1 and COM2 are not in use at that moment: the
// numbers of absent devices stay reserved.
TEST(ComPortNamesTest, NewDevicesTakeTheNextFreeNumberAndKeepIt)
{
    const QString strIni = platform::getProgramDataDir() + QStringLiteral("comports.ini");
    QDir().mkpath(platform::getProgramDataDir());
    // Numbers kept from an earlier run would shift the ones expected below.
    QFile::remove(strIni);
    {
        // The block ends the life of the QSettings object, whose destructor writes the seeded
        // number to the file before comPortNames() is called.
        QSettings oIni(strIni, QSettings::IniFormat);
        oIni.setValue(QStringLiteral("Ports/ttyUSB0"), 2);
    }
    EXPECT_EQ(comPortNames({"ttyS0", "ttyUSB0", "ttyACM0"}), (QStringList{"COM1", "COM2", "COM3"}));
    // The numbers stay with their devices, whatever else is plugged in.
    EXPECT_EQ(comPortNames({"ttyACM0", "ttyUSB1"}), (QStringList{"COM3", "COM4"}));
    EXPECT_EQ(comPortNames({"ttyS0"}), QStringList{"COM1"});
}

// Gives each drives dialog a made-up volume list, a dummy program in place of the real script and
// a clean set of output files, so that whatever a test finds afterwards was written by its own
// dialog.
class DiskDlgTest : public ::testing::Test
{
protected:
    // Can be run more than once in a test: it removes the earlier output and sets the helper
    // entries and the mode again. The test with several rows relies on this.
    void SetUp() override
    {
        // Reads m_lstVolumes at the time of the call, so a test may replace the list after SetUp()
        // and before it builds its dialog. The lambda holds this; m_oGuard takes it out of the
        // services again when the fixture goes.
        SDialogServices::current().fnVolumes = [this] { return m_lstVolumes; };
        m_strRecord = vdsxtest::sandboxDir() + QStringLiteral("/update-locations.txt");
        // A record left from an earlier start would satisfy scriptArguments() at once, with the
        // old arguments.
        QFile::remove(m_strRecord);
        QDir().mkpath(platform::getProgramDataDir());
        QSettings oHelpers(platform::getProgramDataDir() + QStringLiteral("helpers.ini"),
                           QSettings::IniFormat);
        oHelpers.setValue(QStringLiteral("UpdateLocations.cmd/Program"),
                          QStringLiteral(VDSX_HELPER_DUMMY));
        // The dummy gets these two arguments from the helper entry. The first tells it the file to
        // write its record to, which scriptArguments() reads back.
        oHelpers.setValue(
            QStringLiteral("UpdateLocations.cmd/Arguments"),
            QStringList{QStringLiteral("--record=") + m_strRecord, QStringLiteral("--exit=0")});
        // Puts the entries into the file now, before a dialog looks up its helper there.
        oHelpers.sync();
        QDir(platform::getVendorDataDir() + QStringLiteral("tavrix")).removeRecursively();
        QFile::remove(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"));
        QFile::remove(platform::getGuiIniPath());
        // In mode 0 OK writes the files and starts the script;
        // ModeOneWritesNothingAndCancelSignals sets 1 to see the opposite.
        platform::setMachineValue(QStringLiteral("V-DSX_Mode"), 0);
    }

    // What the script was started with, once it has written it.
    QString scriptArguments()
    {
        // The script runs as a process of its own, so its record comes some time after the click.
        // The closing line feed tells a complete record from one still being written.
        vdsxtest::waitFor([this] { return readText(m_strRecord).endsWith(QLatin1Char('\n')); });
        // Drops the first word of the record and keeps the rest: "x a|b|c|0" gives "a|b|c|0".
        return readText(m_strRecord).trimmed().section(QLatin1Char(' '), 1);
    }

    // As a member it is built before SetUp() runs, so it saves the services as they were before
    // the fixture changed them.
    CServicesGuard m_oGuard;
    // The first three volumes are to be offered. Each of the last three differs from them in just
    // one flag (the second for /media/cdrom, the third for /proc, the first for /mnt/gone), which
    // shows that each flag alone is enough to keep a volume out.
    QList<SVolume> m_lstVolumes{
        {"/", "root", true, false, true, ""},     {"/mnt/raw", "Raw-Disk", true, false, true, ""},
        {"/mnt/grid", "", true, false, true, ""}, {"/media/cdrom", "CD", true, true, true, ""},
        {"/proc", "", true, false, false, ""},    {"/mnt/gone", "x", false, false, true, ""}};
    QString m_strRecord;
};

TEST_F(DiskDlgTest, FormListsWritableLocalAndNetworkVolumes)
{
    CDiskDlg oDialog;
    EXPECT_EQ(oDialog.objectName(), "DrivesDlg");
    EXPECT_EQ(oDialog.windowTitle(), "Storage Location");
    // comboItems() joins the entries with commas and puts a star before the current one. A volume
    // without a name keeps its separator, hence the "- " at the end.
    EXPECT_EQ(comboItems(oDialog.form().comboBox), "*/ - root,/mnt/raw - Raw-Disk,/mnt/grid - ");
    EXPECT_EQ(comboItems(oDialog.form().comboBox_2), "*/ - root,/mnt/raw - Raw-Disk,/mnt/grid - ");
    // The entry's text is "path - name"; the bare path, which is what gets stored, is kept as item
    // data.
    EXPECT_EQ(oDialog.form().comboBox->itemData(1).toString(), "/mnt/raw");
    EXPECT_EQ(oDialog.form().chkMulti->text(), "Enable Multi Raw Disk support");
    EXPECT_TRUE(oDialog.form().buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    // The dialog built next asks for the volumes again and finds none.
    m_lstVolumes.clear();
    CDiskDlg oEmpty;
    EXPECT_FALSE(oEmpty.form().buttonBox->button(QDialogButtonBox::Ok)->isEnabled())
        << "no drive, nothing to store";
}

// Removable disks (a stick, a card, an optical drive), whole or by partition, are never
// offered, as the kernel's block-device tree tells them; fixed disks are.
TEST_F(DiskDlgTest, RemovableDrivesAreNotOffered)
{
    // Stands in for the kernel's /sys tree, so the result does not depend on the disks of the
    // machine the test runs on.
    QTemporaryDir oSys;
    ASSERT_TRUE(oSys.isValid());
    // Lays out block/<disk>/<partition> with the removable flag beside the partition, not in it,
    // as the kernel does. The flag of a partition is therefore found through its disk. An empty
    // partition name, as for sr0, makes the disk's directory alone.
    const auto fnDisk = [&](const char *pszDisk, const char *pszFlag, const char *pszPart) {
        const QString strDisk = oSys.path() + QStringLiteral("/block/") + QLatin1String(pszDisk);
        ASSERT_TRUE(QDir().mkpath(strDisk + QLatin1Char('/') + QLatin1String(pszPart)));
        QFile oFlag(strDisk + QStringLiteral("/removable"));
        ASSERT_TRUE(oFlag.open(QIODevice::WriteOnly));
        oFlag.write(pszFlag);
    };
    fnDisk("sda", "0\n", "sda1");
    fnDisk("sdb", "1\n", "sdb1");
    fnDisk("nvme0n1", "0\n", "nvme0n1p2");
    fnDisk("sr0", "1\n", "");
    SDialogServices::current().strSysRoot = oSys.path();
    // /dev/sdb1 falls out through its parent sdb, /dev/sdb and /dev/sr0 through their own flag.
    // nvme0n1p2 belongs to nvme0n1, so cutting the digits off the end would not find its disk. The
    // network share has no entry in the tree and is still offered.
    m_lstVolumes = {{"/", "root", true, false, true, "/dev/sda1"},
                    {"/mnt/stick", "STICK", true, false, true, "/dev/sdb1"},
                    {"/mnt/data", "data", true, false, true, "/dev/nvme0n1p2"},
                    {"/media/disc", "DVD", true, false, true, "/dev/sr0"},
                    {"/mnt/card", "whole", true, false, true, "/dev/sdb"},
                    {"/mnt/share", "nas", true, false, true, "server:/share"}};
    CDiskDlg oDialog;
    EXPECT_EQ(comboItems(oDialog.form().comboBox), "*/ - root,/mnt/data - data,/mnt/share - nas");
    EXPECT_EQ(comboItems(oDialog.form().comboBox_2), "*/ - root,/mnt/data - data,/mnt/share - nas");
}

// The raw drive is always entry 1 and the grid drive entry 2; the check box decides where the
// common data goes. Off, it follows the raw drive (/mnt/raw), on, the grid drive (/mnt/grid). The
// script gets the same choice as its first field, then raw, grid and the flag as 0 or 1.
TEST_F(DiskDlgTest, OkWritesSurveyControllerAndGuiFilesAndStartsTheScript)
{
    const struct {
        const char *pszName;
        bool bMulti;
        const char *pszArgs;
        const char *pszCommon;
    } aRows[] = {
        {"multi-disk off", false, "/mnt/raw|/mnt/raw|/mnt/grid|0", "/mnt/raw/dsxdata/common/"},
        {"multi-disk on", true, "/mnt/grid|/mnt/raw|/mnt/grid|1", "/mnt/grid/dsxdata/common/"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Clears what the row before wrote. Otherwise the second row could read the first row's
        // script record and settings.
        SetUp();
        CDiskDlg oDialog;
        QSignalSpy oApplied(&oDialog, &CDiskDlg::applyClicked);
        oDialog.form().comboBox->setCurrentIndex(1);
        oDialog.form().comboBox_2->setCurrentIndex(2);
        oDialog.form().chkMulti->setChecked(oRow.bMulti);
        oDialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(oDialog.result(), QDialog::Accepted);
        EXPECT_EQ(oApplied.count(), 1);
        EXPECT_EQ(oDialog.rawDrive(), "/mnt/raw");
        EXPECT_EQ(scriptArguments(), oRow.pszArgs);
        QSettings oSurvey(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"),
                          QSettings::IniFormat);
        EXPECT_EQ(oSurvey.value("Common/RawDataRoot").toString(), "/mnt/raw/dsxdata/raw/");
        EXPECT_EQ(oSurvey.value("Common/GridDataRoot").toString(), "/mnt/grid/dsxdata/grids/");
        EXPECT_EQ(oSurvey.value("Common/CommonDataPath").toString(), oRow.pszCommon);
        // Lies below the vendor folder and not on a chosen drive, so both rows expect the same
        // path. The dialog also has to create the folder, which is checked below.
        const QString strSvp
            = platform::getVendorDataDir() + QStringLiteral("dsxdata/svp_abscoeff");
        QSettings oController(platform::getVendorDataDir() + QStringLiteral("tavrix/settings.ini"),
                              QSettings::IniFormat);
        EXPECT_EQ(oController.value("TAVRIX/InitialDir").toString(), strSvp);
        QSettings oAbs(platform::getVendorDataDir() + QStringLiteral("tavrix/AbsCoeff.ini"),
                       QSettings::IniFormat);
        for (const char *pszKey : {"absLoc/szSalDir", "absLoc/szCTDDir", "absLoc/szbrowse_dir"})
            EXPECT_EQ(oAbs.value(QLatin1String(pszKey)).toString(), strSvp) << pszKey;
        EXPECT_TRUE(QDir(strSvp).exists());
        EXPECT_EQ(QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
                      .value("RUNTIME/MultiDiskSupport")
                      .toBool(),
                  oRow.bMulti);
    }
}

// A script that cannot be started is the operator's to know; the drives are stored all the
// same.
TEST_F(DiskDlgTest, AScriptThatDoesNotStartIsReported)
{
    // Replaces just the program of the entry SetUp() wrote; the arguments stay.
    QSettings oHelpers(platform::getProgramDataDir() + QStringLiteral("helpers.ini"),
                       QSettings::IniFormat);
    const QString strMissing = vdsxtest::sandboxDir() + QStringLiteral("/no-such-script");
    oHelpers.setValue(QStringLiteral("UpdateLocations.cmd/Program"), strMissing);
    oHelpers.sync();
    QStringList lstBoxes;
    // Answers the message box in place of an operator, as a real one would block the test, and
    // keeps its title and text as "title|text".
    SDialogServices::current().fnRunBox = [&](QMessageBox &oBox) {
        lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
        return int(QMessageBox::Ok);
    };
    CDiskDlg oDialog;
    QSignalSpy oApplied(&oDialog, &CDiskDlg::applyClicked);
    oDialog.form().comboBox->setCurrentIndex(1);
    oDialog.form().comboBox_2->setCurrentIndex(2);
    oDialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
    // Must stop the test when no box came, because at(0) below needs an entry.
    ASSERT_EQ(lstBoxes.size(), 1);
    // Compares the beginning only; what follows the path in the message is left open.
    EXPECT_TRUE(
        lstBoxes.at(0).startsWith(QStringLiteral("Storage Location|Could not start ") + strMissing))
        << lstBoxes.at(0).toStdString();
    EXPECT_EQ(oApplied.count(), 1);
    QSettings oSurvey(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini"),
                      QSettings::IniFormat);
    EXPECT_EQ(oSurvey.value("Common/RawDataRoot").toString(), "/mnt/raw/dsxdata/raw/");
}

TEST_F(DiskDlgTest, ModeOneWritesNothingAndCancelSignals)
{
    platform::setMachineValue(QStringLiteral("V-DSX_Mode"), 1);
    {
        // The block destroys the dialog before the files are looked for, so a write on its way out
        // would be noticed too.
        CDiskDlg oDialog;
        QSignalSpy oApplied(&oDialog, &CDiskDlg::applyClicked);
        oDialog.form().buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(oDialog.result(), QDialog::Accepted);
        EXPECT_EQ(oApplied.count(), 1);
    }
    // These checks mean something because SetUp() removed the files first.
    EXPECT_FALSE(QFile::exists(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini")));
    EXPECT_FALSE(QFile::exists(platform::getGuiIniPath()));
    EXPECT_FALSE(
        QFile::exists(platform::getVendorDataDir() + QStringLiteral("tavrix/settings.ini")));
    EXPECT_FALSE(QFile::exists(m_strRecord)) << "no script";
    CDiskDlg oDialog;
    QSignalSpy oCancelled(&oDialog, &CDiskDlg::cancelClicked);
    oDialog.form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(oDialog.result(), QDialog::Rejected);
    EXPECT_EQ(oCancelled.count(), 1);
}

// The dialog starts with the first two names, P and Q. When a pick meets the name in the other
// box, the other box moves away, but this is no plain swap: with P and R shown, picking R for
// sounder 1 leaves Q, not the former P, in sounder 2. With two names there is one other choice, so
// the result looks like a swap.
TEST(CombSounderDlgTest, TheTwoChoicesNeverShowTheSameSounder)
{
    // Each step picks an index in one of the two combo boxes (1 or 2).
    const struct {
        const char *pszName;
        QStringList lstNames;
        QList<QPair<int, int>> lstSteps;
        const char *pszFirst;
        const char *pszSecond;
    } aRows[] = {
        {"R over R moves sounder 2 to Q", {"P", "Q", "R"}, {{2, 2}, {1, 2}}, "P,Q,*R", "P,*Q,R"},
        {"P over P moves sounder 2 to Q", {"P", "Q", "R"}, {{2, 0}, {1, 0}}, "*P,Q,R", "P,*Q,R"},
        {"two names swap", {"P", "Q"}, {{1, 1}}, "P,*Q", "*P,Q"},
        {"a free pick", {"P", "Q", "R"}, {{2, 2}}, "*P,Q,R", "P,Q,*R"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CCombSounderDlg oDialog([&] { return oRow.lstNames; }, nullptr);
        Ui_ConfCombSoundersDlg &ui = *oDialog.form();
        EXPECT_EQ(ui.cmbSounder2->currentIndex(), 1);
        // A changed index emits the combo box's signal just as a pick by hand does, so the
        // dialog's own handling of equal names runs after each step.
        for (const auto &oStep : oRow.lstSteps)
            (oStep.first == 1 ? ui.cmbSounder1 : ui.cmbSounder2)->setCurrentIndex(oStep.second);
        EXPECT_EQ(comboItems(ui.cmbSounder1), oRow.pszFirst);
        EXPECT_EQ(comboItems(ui.cmbSounder2), oRow.pszSecond);
    }
}

TEST(CombSounderDlgTest, OkCancelAndTooFewNames)
{
    CCombSounderDlg oDialog([] { return QStringList{"P", "Q", "R"}; }, nullptr);
    EXPECT_EQ(oDialog.windowTitle(), "Combine Sounder Configuration");
    EXPECT_EQ(oDialog.size(), QSize(396, 152));
    QStringList lstPairs;
    // The signal passes the pair by reference, so the lambda stores a copy of the text while the
    // signal is being delivered.
    QObject::connect(&oDialog, &CCombSounderDlg::applyClicked,
                     [&](QString &strPair) { lstPairs << strPair; });
    oDialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(lstPairs, QStringList{"P,Q"});
    EXPECT_EQ(oDialog.result(), QDialog::Accepted);

    CCombSounderDlg oCancel([] { return QStringList{"P", "Q"}; }, nullptr);
    QSignalSpy oCancelled(&oCancel, &CCombSounderDlg::cancelClicked);
    oCancel.form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(oCancelled.count(), 1);
    EXPECT_EQ(oCancel.result(), QDialog::Rejected);

    CCombSounderDlg oFrame([] { return QStringList{"P", "Q"}; }, nullptr);
    QSignalSpy oFrameCancel(&oFrame, &CCombSounderDlg::cancelClicked);
    QSignalSpy oFrameApply(&oFrame, &CCombSounderDlg::applyClicked);
    oFrame.show();
    oFrame.close();
    // Closing by the frame is neither OK nor Cancel. Counts cannot be negative, so a sum of 0
    // means that neither signal came.
    EXPECT_EQ(oFrameCancel.count() + oFrameApply.count(), 0) << "the frame emits nothing";

    // With fewer than two names OK would report "P," or ",": it is disabled.
    CCombSounderDlg oOne([] { return QStringList{"P"}; }, nullptr);
    // No star: a list of one name has no second entry, so nothing is selected in the second box.
    EXPECT_EQ(comboItems(oOne.form()->cmbSounder2), "P");
    EXPECT_FALSE(oOne.form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    // The cast picks the constructor that takes a runtime, since a bare nullptr could also mean
    // the function that lists the names. Without a runtime there are no names.
    CCombSounderDlg oNone(static_cast<CMXRuntime *>(nullptr), nullptr);
    EXPECT_EQ(oNone.form()->cmbSounder1->count() + oNone.form()->cmbSounder2->count(), 0);
    EXPECT_FALSE(oNone.form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
}
