/*
 * Lets the operator choose three storage folders and keeps them in two settings files. The
 * constructor builds the form, then fills each field from its stored folder, or from the default
 * when that folder no longer exists. Browsing changes only the field's text; the files are written
 * in accept(), so Cancel leaves them as they were.
 */
#include "VDSXMainApp/StorLocDlg.h"

#include "VDSXRuntime/DialogServices.h"

#include "Platform/ConfigFolder.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The relative part is appended without a separator, so this and the other paths built here rely
// on the vendor folder ending in a slash.
QString absCoeffPath()
{
    return platform::getVendorDataDir() + QStringLiteral("tavrix/AbsCoeff.ini");
}
QString controllerSettingsPath()
{
    return platform::getVendorDataDir() + QStringLiteral("tavrix/settings.ini");
}

// Hands the new edit and button back through the reference parameters, which is how setupUi fills
// the form's members. The dialog owns the box, and the box owns the other two.
QGroupBox *folderBox(QDialog *poDialog, const char *pszBox, QLineEdit *&poEdit, const char *pszEdit,
                     QToolButton *&poButton, const char *pszButton)
{
    auto *poBox = new QGroupBox(poDialog);
    poBox->setObjectName(QLatin1String(pszBox));
    auto *poLayout = new QHBoxLayout(poBox);
    poEdit = new QLineEdit(poBox);
    poEdit->setObjectName(QLatin1String(pszEdit));
    poButton = new QToolButton(poBox);
    poButton->setObjectName(QLatin1String(pszButton));
    poLayout->addWidget(poEdit);
    poLayout->addWidget(poButton);
    return poBox;
}

// A stored folder that is gone shows the default instead.
QString existingOr(const QString &strFolder, const QString &strDefault)
{
    // The test for empty text is needed because QDir takes an empty path as the working folder,
    // which would pass as existing.
    return !strFolder.isEmpty() && QDir(strFolder).exists() ? strFolder : strDefault;
}
} // namespace

void Ui_dlgStorLoc::setupUi(QDialog *poDialog)
{
    poDialog->setObjectName(QStringLiteral("dlgStorLoc"));
    poDialog->resize(380, 218);
    auto *poLayout = new QVBoxLayout(poDialog);
    groupBox = folderBox(poDialog, "groupBox", edtSVP, "edtSVP", btnSVP, "btnSVP");
    groupBox_2 = folderBox(poDialog, "groupBox_2", edtBIST, "edtBIST", btnBist, "btnBist");
    groupBox_3 = folderBox(poDialog, "groupBox_3", edtParams, "edtParams", btnParams, "btnParams");
    poLayout->addWidget(groupBox);
    poLayout->addWidget(groupBox_2);
    poLayout->addWidget(groupBox_3);
    buttonBox = new QDialogButtonBox(poDialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    poLayout->addWidget(buttonBox);
    // Sets titles and button texts on the widgets directly, so it can run only after all of them
    // are made.
    retranslateUi(poDialog);
    // accept() is virtual, so OK reaches CStorLocDlg::accept() and saves, although the base class
    // is named here.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
}

void Ui_dlgStorLoc::retranslateUi(QDialog *poDialog)
{
    poDialog->setWindowTitle(QDialog::tr("Storage Locations"));
    groupBox->setTitle(QDialog::tr("SVP Location"));
    groupBox_2->setTitle(QDialog::tr("BIST Location"));
    groupBox_3->setTitle(QDialog::tr("PU Parameter Location"));
    for (QToolButton *poButton : {btnSVP, btnBist, btnParams})
        poButton->setText(QDialog::tr("..."));
}

QString CStorLocDlg::defaultSvpFolder()
{
    return platform::getVendorDataDir() + QStringLiteral("dsxdata/svp_abscoeff");
}

QString CStorLocDlg::defaultBistFolder()
{
    return platform::getVendorDataDir() + QStringLiteral("tavrix/bist");
}

QString CStorLocDlg::defaultParamsFolder()
{
    return platform::getVendorDataDir() + QStringLiteral("tavrix/PUParams");
}

CStorLocDlg::CStorLocDlg(QWidget *poParent, Qt::WindowFlags eFlags) : QDialog(poParent, eFlags)
{
    ui.setupUi(this);
    for (QToolButton *poButton : {ui.btnSVP, ui.btnBist, ui.btnParams})
        connect(poButton, &QToolButton::clicked, this, &CStorLocDlg::onBrowse);
    const CSettingsFile oAbs(absCoeffPath());
    const CSettingsFile oController(controllerSettingsPath());
    // Only InitialDir is read back, though accept() writes the same folder to four keys. A default
    // is given twice for a reason: the inner one covers a missing key, the outer one a stored
    // folder that is gone.
    ui.edtSVP->setText(
        existingOr(oAbs.value(QStringLiteral("absLoc/InitialDir"), defaultSvpFolder()).toString(),
                   defaultSvpFolder()));
    ui.edtBIST->setText(existingOr(
        oController.value(QStringLiteral("TAVRIX/BIST_FOLDER"), defaultBistFolder()).toString(),
        defaultBistFolder()));
    ui.edtParams->setText(existingOr(
        oController.value(QStringLiteral("TAVRIX/PARAMS_FOLDER"), defaultParamsFolder()).toString(),
        defaultParamsFolder()));
}

// One slot serves the three buttons and tells them apart by object name, so the names compared
// here have to match those given in setupUi. Called directly, without a sender, it changes
// nothing.
void CStorLocDlg::onBrowse()
{
    const QString strSender = sender() ? sender()->objectName() : QString();
    QLineEdit *poEdit = strSender == QLatin1String("btnSVP")      ? ui.edtSVP
                        : strSender == QLatin1String("btnBist")   ? ui.edtBIST
                        : strSender == QLatin1String("btnParams") ? ui.edtParams
                                                                  : nullptr;
    if (!poEdit)
        return;
    const auto &fnChoose = SDialogServices::current().fnChooseFolder;
    poEdit->setText(fnChoose ? fnChoose(this, tr("Select storage folder"), QString()) : QString());
}

// Stores the fields as they stand, without checking that the folders exist; existingOr does that
// when the dialog is next built. The inner block ends the life of both settings objects before the
// dialog reports that it was accepted.
void CStorLocDlg::accept()
{
    {
        // Each save is checked, and a failure told, as every save of the station's files.
        CSettingsFile oAbs(absCoeffPath());
        for (const char *pszKey : {"InitialDir", "szSalDir", "szCTDDir", "szbrowse_dir"})
            oAbs.setValue(QStringLiteral("absLoc/") + QLatin1String(pszKey), ui.edtSVP->text());
        CSafeSave::syncSettings(oAbs);
        CSettingsFile oController(controllerSettingsPath());
        oController.setValue(QStringLiteral("TAVRIX/BIST_FOLDER"), ui.edtBIST->text());
        oController.setValue(QStringLiteral("TAVRIX/PARAMS_FOLDER"), ui.edtParams->text());
        CSafeSave::syncSettings(oController);
    }
    QDialog::accept();
}
