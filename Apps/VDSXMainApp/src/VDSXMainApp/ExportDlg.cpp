/*
 * Builds the export form and keeps the output folder for the caller. The dialog's constructor has
 * setupUi create, name and connect the widgets, then connects the browse button itself. The folder
 * can be typed or picked, and accept takes whatever the field holds at that moment as the final
 * choice.
 */
#include "VDSXMainApp/ExportDlg.h"

#include "VDSXRuntime/DialogServices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QToolButton>

// The widgets get the dialog as their Qt parent, which deletes them; the struct keeps plain
// pointers and frees nothing. Call it before any member is used, as they are null until then.
void Ui_dlgExport::setupUi(QDialog *poDialog)
{
    poDialog->setObjectName(QStringLiteral("dlgExport"));
    poDialog->resize(354, 144);
    gridLayout = new QGridLayout(poDialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    label_2 = new QLabel(poDialog);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout->addWidget(label_2, 0, 0);
    edtRawPath = new QLineEdit(poDialog);
    edtRawPath->setObjectName(QStringLiteral("edtRawPath"));
    gridLayout->addWidget(edtRawPath, 0, 2);
    label = new QLabel(poDialog);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 1, 0);
    edtFolder = new QLineEdit(poDialog);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    gridLayout->addWidget(edtFolder, 1, 2);
    btnBrowse = new QToolButton(poDialog);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    gridLayout->addWidget(btnBrowse, 1, 3);
    chkProj = new QCheckBox(poDialog);
    chkProj->setObjectName(QStringLiteral("chkProj"));
    gridLayout->addWidget(chkProj, 2, 0, 1, 3);
    chkNegDpts = new QCheckBox(poDialog);
    chkNegDpts->setObjectName(QStringLiteral("chkNegDpts"));
    gridLayout->addWidget(chkNegDpts, 3, 0, 1, 3);
    buttonBox = new QDialogButtonBox(poDialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    gridLayout->addWidget(buttonBox, 4, 0, 1, 4);
    // Must follow the creation of the widgets, because it dereferences their pointers.
    retranslateUi(poDialog);
    // QDialog::accept is virtual, so OK reaches the override in CExportDlg, which stores the
    // folder first.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, poDialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, poDialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(poDialog);
}

void Ui_dlgExport::retranslateUi(QDialog *poDialog)
{
    poDialog->setWindowTitle(QDialog::tr("Create ASCII XYZ data"));
    label_2->setText(QDialog::tr("Raw file path"));
    edtRawPath->setToolTip(QDialog::tr("Path to folder with Pingx files to export"));
    label->setText(QDialog::tr("Output folder:"));
    btnBrowse->setText(QDialog::tr("..."));
    chkProj->setText(QDialog::tr("Projection coordinates"));
    chkNegDpts->setText(QDialog::tr("Negative depths"));
}

CExportDlg::CExportDlg(QWidget *poParent, Qt::WindowFlags eFlags) : QDialog(poParent, eFlags)
{
    ui.setupUi(this);
    // The automatic connection by name in setupUi looks for slots called on_<object>_<signal>;
    // onBrowse does not fit that pattern and needs this explicit connect.
    connect(ui.btnBrowse, &QToolButton::clicked, this, &CExportDlg::onBrowse);
}

void CExportDlg::onBrowse()
{
    const auto &fnChoose = SDialogServices::current().fnChooseFolder;
    // The chooser comes from the dialog services; when none is set, nothing is called and the path
    // is empty.
    m_strFolder = fnChoose ? fnChoose(this, tr("Select export folder"), QString()) : QString();
    ui.edtFolder->setText(m_strFolder);
}

void CExportDlg::accept()
{
    // Copied before the base call, which ends the dialog, so the caller finds typed edits in
    // m_strFolder too.
    m_strFolder = ui.edtFolder->text();
    QDialog::accept();
}
