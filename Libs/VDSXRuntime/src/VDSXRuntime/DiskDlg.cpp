/*
 * Lets the operator pick the volumes for raw and grid data and spreads that choice to the places
 * that need it. The constructor fills both selectors with the same filtered volumes. A click on OK
 * runs apply(), which starts the location script, sets the three survey folders and then has
 * writeControllerFiles() update the ini files. Both outcomes end in a signal, applyClicked or
 * cancelClicked, for the owner of the dialog to act on.
 */
#include "VDSXRuntime/DiskDlg.h"

#include "VDSXRuntime/DialogServices.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/HelperPrograms.h"
#include "Platform/MachineSettings.h"
#include "Platform/Processes.h"
#include "VTUtils/SurveyData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>

// The grid layout and the widgets get poDialog as parent, so the dialog deletes them and the
// struct's pointers are valid only while it lives.
void Ui_DrivesDlg::setupUi(QDialog *poDialog)
{
    poDialog->setObjectName(QStringLiteral("DrivesDlg"));
    poDialog->resize(348, 157);
    auto *poGrid = new QGridLayout(poDialog);
    poGrid->setObjectName(QStringLiteral("gridLayout"));
    label = new QLabel(poDialog);
    label->setObjectName(QStringLiteral("label"));
    poGrid->addWidget(label, 0, 0);
    label_4 = new QLabel(poDialog);
    label_4->setObjectName(QStringLiteral("label_4"));
    poGrid->addWidget(label_4, 1, 0);
    label_2 = new QLabel(poDialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    poGrid->addWidget(label_2, 5, 0);
    comboBox = new QComboBox(poDialog);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    poGrid->addWidget(comboBox, 5, 1);
    poGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 5, 2);
    label_3 = new QLabel(poDialog);
    label_3->setObjectName(QStringLiteral("label_3"));
    poGrid->addWidget(label_3, 7, 0);
    comboBox_2 = new QComboBox(poDialog);
    comboBox_2->setObjectName(QStringLiteral("comboBox_2"));
    poGrid->addWidget(comboBox_2, 7, 1);
    chkMulti = new QCheckBox(poDialog);
    chkMulti->setObjectName(QStringLiteral("chkMulti"));
    poGrid->addWidget(chkMulti, 8, 0);
    buttonBox = new QDialogButtonBox(poDialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    poGrid->addWidget(buttonBox, 9, 0);
    retranslateUi(poDialog);
    // The button box emits clicked before accepted, so the work done in
    // CDiskDlg::handleButtonClick() is finished when accept() closes the dialog.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
}

void Ui_DrivesDlg::retranslateUi(QDialog *poDialog)
{
    poDialog->setWindowTitle(QDialog::tr("Storage Location"));
    label->setText(QDialog::tr("Select default drives for Raw data and Grid data files"));
    label_4->setText(
        QDialog::tr("Note: Raw Data and Grid Data should be stored to separate drives."));
    label_2->setText(QDialog::tr("Raw Data Disk:"));
    label_3->setText(QDialog::tr("Grid Data Disk:"));
    chkMulti->setText(QDialog::tr("Enable Multi Raw Disk support"));
}

CDiskDlg::CDiskDlg(QWidget *poParent, Qt::WindowFlags eFlags) : QDialog(poParent, eFlags)
{
    m_oUi.setupUi(this);
    m_nMode = platform::getMachineValue(QStringLiteral("V-DSX_Mode"), 0).toInt();
    const SDialogServices &oServices = SDialogServices::current();
    // An unset volume function gives an empty list, which leaves the selectors empty and OK
    // disabled.
    for (const SVolume &oVolume : oServices.fnVolumes ? oServices.fnVolumes() : QList<SVolume>()) {
        if (!oVolume.bReady || oVolume.bReadOnly || !oVolume.bLocalOrNetwork)
            continue;
        // Survey data must not follow a stick or a disc out of the machine.
        if (isRemovableDevice(oVolume.strDevice, oServices.strSysRoot))
            continue;
        const QString strText = oVolume.strRoot + QStringLiteral(" - ") + oVolume.strLabel;
        // The visible text is for the operator only; apply() reads the mount root from the item
        // data. Both selectors get the same entries, so counting one of them is enough to decide
        // on the OK button.
        m_oUi.comboBox->addItem(strText, oVolume.strRoot);
        m_oUi.comboBox_2->addItem(strText, oVolume.strRoot);
    }
    // Without a drive there is nothing to store: the folders would be relative to wherever
    // the script and the controller happen to run.
    m_oUi.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_oUi.comboBox->count() > 0);
    connect(m_oUi.buttonBox, &QDialogButtonBox::clicked, this, &CDiskDlg::handleButtonClick);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    setWindowState(windowState() | Qt::WindowActive);
    activateWindow();
}

CDiskDlg::~CDiskDlg() = default;

// Sorts by role rather than by button, so the handler does not depend on button texts or their
// order.
void CDiskDlg::handleButtonClick(QAbstractButton *poButton)
{
    const QDialogButtonBox::ButtonRole eRole = m_oUi.buttonBox->buttonRole(poButton);
    if (eRole == QDialogButtonBox::AcceptRole)
        apply();
    else if (eRole == QDialogButtonBox::RejectRole)
        cancel();
}

void CDiskDlg::apply()
{
    m_strRawDrive = m_oUi.comboBox->currentData().toString();
    m_strGridDrive = m_oUi.comboBox_2->currentData().toString();
    // In mode 1, or without a drive in either selector, nothing is started or written, but
    // applyClicked is still emitted below and the chosen drives can still be read from the dialog.
    if (m_nMode != 1 && !m_strRawDrive.isEmpty() && !m_strGridDrive.isEmpty()) {
        const bool bMulti = m_oUi.chkMulti->isChecked();
        // Common data goes to the grid drive with multi-disk support and to the raw drive without
        // it. With raw "/mnt/a", grid "/mnt/b" and the box checked, the script's own arguments are
        // followed by "/mnt/b", "/mnt/a", "/mnt/b" and "1".
        const QString strCommon = bMulti ? m_strGridDrive : m_strRawDrive;
        const platform::SHelperProgram oScript
            = platform::helperProgram(QStringLiteral("UpdateLocations.cmd"));
        const QStringList lstArgs
            = oScript.lstArguments
              + QStringList{strCommon, m_strRawDrive, m_strGridDrive,
                            bMulti ? QStringLiteral("1") : QStringLiteral("0")};
        // The drives are stored whatever the script does; the operator learns that the
        // installation's own locations were not updated.
        if (platform::startDetachedProcess(oScript.strProgram, lstArgs,
                                           oScript.strWorkingDir.isEmpty() ? QStringLiteral("./")
                                                                           : oScript.strWorkingDir)
            < 0) {
            // The box is modal, so the survey folders and controller files below are written only
            // after the operator has closed it.
            QMessageBox oBox(QMessageBox::Warning, windowTitle(),
                             tr("Could not start %1. The drives are stored, but the locations "
                                "of the installation were not updated.")
                                 .arg(oScript.strProgram),
                             QMessageBox::Ok, this);
            const auto &fnRun = SDialogServices::current().fnRunBox;
            if (fnRun)
                fnRun(oBox);
            else
                oBox.exec();
        }
        {
            CSurveyData oSurvey;
            // filePath() puts in a separator only where one is needed: "/mnt/a" gives
            // "/mnt/a/dsxdata/raw/" and the root "/" gives "/dsxdata/raw/". The trailing slash is
            // kept.
            oSurvey.setRawDataRoot(
                QDir(m_strRawDrive).filePath(QStringLiteral("dsxdata/raw/")).toStdString());
            oSurvey.setGridDataRoot(
                QDir(m_strGridDrive).filePath(QStringLiteral("dsxdata/grids/")).toStdString());
            oSurvey.setCommonDataPath(
                QDir(strCommon).filePath(QStringLiteral("dsxdata/common/")).toStdString());
        }
        writeControllerFiles(bMulti);
    }
    Q_EMIT applyClicked();
}

// The folder names are appended directly to the vendor folder, so that path must end with a
// separator. The same svp_abscoeff folder goes into both controller files.
void CDiskDlg::writeControllerFiles(bool bMulti)
{
    const QString strVendor = platform::getVendorDataDir();
    const QString strSvp = strVendor + QStringLiteral("dsxdata/svp_abscoeff");
    {
        CSettingsFile oSettings(strVendor + QStringLiteral("tavrix/settings.ini"));
        oSettings.setValue(QStringLiteral("TAVRIX/InitialDir"), strSvp);
        CSafeSave::syncSettings(oSettings);
    }
    {
        CSettingsFile oAbs(strVendor + QStringLiteral("tavrix/AbsCoeff.ini"));
        for (const char *pszKey : {"szSalDir", "szCTDDir", "szbrowse_dir"})
            oAbs.setValue(QStringLiteral("absLoc/") + QLatin1String(pszKey), strSvp);
        CSafeSave::syncSettings(oAbs);
        // mkpath() also creates the missing parent folders, so the folder named in the two files
        // can be made on a fresh installation.
        if (!QDir(strSvp).exists())
            QDir().mkpath(strSvp);
    }
    CSettingsFile oGui(platform::getGuiIniPath());
    oGui.setValue(QStringLiteral("RUNTIME/MultiDiskSupport"), bMulti);
    CSafeSave::syncSettings(oGui);
}

void CDiskDlg::cancel() { Q_EMIT cancelClicked(); }
