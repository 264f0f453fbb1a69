#include "VDSXMainApp/DialogsPlaceholder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CExportDlg::CExportDlg(QWidget *poParent)
    : QDialog(poParent), m_poRawPath(new QLineEdit(this)), m_poOutput(new QLineEdit(this)),
      m_poProjection(new QCheckBox(tr("Projection coordinates"), this)),
      m_poNegative(new QCheckBox(tr("Negative depths"), this))
{
    setWindowTitle(tr("Create ASCII XYZ data"));
    auto *poLayout = new QFormLayout(this);
    poLayout->addRow(tr("Raw files"), m_poRawPath);
    poLayout->addRow(tr("Output folder"), m_poOutput);
    poLayout->addRow(m_poProjection);
    poLayout->addRow(m_poNegative);
    auto *poButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(poButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(poButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    poLayout->addRow(poButtons);
}
