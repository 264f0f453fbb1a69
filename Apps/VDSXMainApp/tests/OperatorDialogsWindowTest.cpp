// The operator dialogs the window runs: export and storage locations on their own, and the
// external-sensors dialog from the Tools menu of a window on the real runtime link, with the
// processing-unit simulator as the sensor receiver, a logger listener and the demo settings
// database behind the sandbox's data source.

#include "../../../Libs/VDSXRuntime/tests/ExtSensFixture.h"
#include "SimulatorWindow.h"

#include "VDSXMainApp/ExportDlg.h"
#include "VDSXMainApp/StorLocDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
class CChooser
{
public:
    explicit CChooser(QStringList lstAnswers) : m_oSaved(SDialogServices::current())
    {
        SDialogServices::current().fnChooseFolder
            = [this, lstAnswers](QWidget *, const QString &strTitle, const QString &) mutable {
                  lstTitles << strTitle;
                  return lstAnswers.isEmpty() ? QString() : lstAnswers.takeFirst();
              };
    }
    ~CChooser() { SDialogServices::current() = m_oSaved; }
    QStringList lstTitles;

private:
    SDialogServices m_oSaved;
};
} // namespace

TEST(ExportDlg, FolderFromTheFieldOrTheChooser)
{
    {
        CExportDlg oDialog;
        EXPECT_EQ(oDialog.objectName(), "dlgExport");
        EXPECT_EQ(oDialog.windowTitle(), "Create ASCII XYZ data");
        EXPECT_EQ(oDialog.ui.edtRawPath->toolTip(), "Path to folder with Pingx files to export");
        oDialog.ui.edtFolder->setText(QStringLiteral("/typed"));
        oDialog.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(oDialog.result(), 1);
        EXPECT_EQ(oDialog.m_strFolder, "/typed") << "a typed folder counts without the chooser";
    }
    {
        CChooser oChooser({QStringLiteral("/chosen"), QString()});
        CExportDlg oDialog;
        oDialog.ui.btnBrowse->click();
        EXPECT_EQ(oDialog.ui.edtFolder->text(), "/chosen");
        oDialog.ui.btnBrowse->click();
        EXPECT_EQ(oDialog.ui.edtFolder->text(), "");
        EXPECT_EQ(oDialog.m_strFolder, "");
        EXPECT_EQ(oChooser.lstTitles,
                  (QStringList{"Select export folder", "Select export folder"}));
    }
    CChooser oChooser({QStringLiteral("/kept")});
    CExportDlg oDialog;
    oDialog.ui.btnBrowse->click();
    oDialog.show();
    oDialog.close();
    EXPECT_EQ(oDialog.result(), 0);
    EXPECT_EQ(oDialog.m_strFolder, "/kept");
}

TEST(StorLocDlg, MissingFoldersShowTheirDefaultsAndOkWritesTheFields)
{
    const QString strTavrix = platform::getVendorDataDir() + QStringLiteral("tavrix/");
    QDir(strTavrix).removeRecursively();
    const QString strSvp = vdsxtest::sandboxDir() + QStringLiteral("/svp");
    QDir().mkpath(strSvp);
    {
        QSettings oAbs(strTavrix + QStringLiteral("AbsCoeff.ini"), QSettings::IniFormat);
        oAbs.setValue(QStringLiteral("absLoc/InitialDir"), strSvp);
        QSettings oController(strTavrix + QStringLiteral("settings.ini"), QSettings::IniFormat);
        oController.setValue(QStringLiteral("TAVRIX/BIST_FOLDER"), QStringLiteral("/no/such/bist"));
    }
    CChooser oChooser({QString()});
    CStorLocDlg oDialog;
    EXPECT_EQ(oDialog.windowTitle(), "Storage Locations");
    EXPECT_EQ(oDialog.ui.edtSVP->text(), strSvp);
    EXPECT_EQ(oDialog.ui.edtBIST->text(), platform::getVendorDataDir() + "tavrix/bist");
    EXPECT_EQ(oDialog.ui.edtParams->text(), platform::getVendorDataDir() + "tavrix/PUParams");
    oDialog.ui.btnParams->click();
    EXPECT_EQ(oChooser.lstTitles, QStringList{"Select storage folder"});
    EXPECT_EQ(oDialog.ui.edtParams->text(), "") << "a cancelled chooser empties the field";
    oDialog.ui.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(oDialog.result(), 1);
    QSettings oAbs(strTavrix + QStringLiteral("AbsCoeff.ini"), QSettings::IniFormat);
    for (const char *pszKey :
         {"absLoc/InitialDir", "absLoc/szSalDir", "absLoc/szCTDDir", "absLoc/szbrowse_dir"})
        EXPECT_EQ(oAbs.value(QLatin1String(pszKey)).toString(), strSvp) << pszKey;
    QSettings oController(strTavrix + QStringLiteral("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(oController.value("TAVRIX/BIST_FOLDER").toString(),
              platform::getVendorDataDir() + "tavrix/bist");
    EXPECT_EQ(oController.value("TAVRIX/PARAMS_FOLDER").toString(), "");
}

// The window keeps values made from the temporary folder for the rest of the process, so
// it sees the process's own, not the database fixture's.
class ExtSensWindow : public exttest::ExtSensTest
{
protected:
    void SetUp() override
    {
        const QByteArray baTemp = qgetenv("TMPDIR");
        exttest::ExtSensTest::SetUp();
        if (baTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", baTemp);
    }
};

// Tools, "External Sensors": the tide on COM7 and the ATH logger changed, OK. The sensor
// receiver (the simulator) gets the tide sentence once, the logger listener the ATH and PPP
// sentences, and the settings database the rows.
TEST_F(ExtSensWindow, ToolsMenuDialogTellsTheReceiversAndStoresTheRows)
{
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    // The window's run removed gui.ini; the simulator stands in for the sensor receiver.
    SDialogServices::current().nSensorPort = oRun.oSimulator.closingPort();
    int nRuns = 0;
    const auto fnStandard = oRun.oFixture.services().runDialog;
    oRun.oFixture.services().runDialog = [&](QDialog &oDialog) {
        auto *poExt = qobject_cast<CExtSensDlg *>(&oDialog);
        if (!poExt)
            return fnStandard(oDialog);
        ++nRuns;
        Ui_DlgExtSens &ui = *poExt->form();
        ui.chkTideAvail->setChecked(true);
        ui.cmbPortTide->setCurrentText(QStringLiteral("COM7"));
        m_strChosen = QStringLiteral("/data/ath");
        ui.btnTrueHeaveBrowse->click();
        ui.checkBoxAppTrue->click();
        ui.buttonBox->button(QDialogButtonBox::Ok)->click();
        return poExt->result();
    };
    ASSERT_TRUE(oRun.open({}));
    QAction *poAction = nullptr;
    for (QAction *poCandidate : oRun.poWindow->findChildren<QAction *>())
        if (poCandidate->text() == QStringLiteral("External Sensors"))
            poAction = poCandidate;
    ASSERT_NE(poAction, nullptr);
    poAction->trigger();
    EXPECT_EQ(nRuns, 1);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oRun.oSimulator.recordedOn(oRun.oSimulator.closingPort())
            .contains(QByteArray("$VTDSX,71,1,\n\r"));
    }));
    EXPECT_EQ(oRun.oSimulator.recordedOn(oRun.oSimulator.closingPort())
                  .count(QByteArray("$VTDSX,71,1,\n\r")),
              1);
    const QList<QByteArray> lstLogger = m_oLogger.take();
    EXPECT_EQ(lstLogger, (QList<QByteArray>{"$VTDSX,150,/data/ath,,30\n\r", "$VTDSX,156\n\r"}));
    EXPECT_EQ(exttest::query("SELECT TideComParams FROM ship_parameters"), "7,9600,8,0,1;");
    EXPECT_EQ(exttest::query("SELECT logging_selected, dir_value FROM ath_param WHERE logger=10"),
              "1|/data/ath;");
}
