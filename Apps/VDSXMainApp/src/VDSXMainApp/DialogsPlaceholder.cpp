#include "VDSXMainApp/DialogsPlaceholder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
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

CCombSounderDlg::CCombSounderDlg(QWidget *poParent)
    : QDialog(poParent), m_poFirst(new QComboBox(this)), m_poSecond(new QComboBox(this))
{
    setWindowTitle(tr("Combine sounders"));
    auto *poLayout = new QFormLayout(this);
    poLayout->addRow(tr("First sounder"), m_poFirst);
    poLayout->addRow(tr("Second sounder"), m_poSecond);
    auto *poButtons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    connect(poButtons, &QDialogButtonBox::accepted, this, [this] {
        emitApply();
        accept();
    });
    connect(poButtons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &CCombSounderDlg::emitApply);
    connect(poButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    poLayout->addRow(poButtons);
}

void CCombSounderDlg::setSounders(const QStringList &lstSounders)
{
    m_poFirst->clear();
    m_poSecond->clear();
    m_poFirst->addItems(lstSounders);
    m_poSecond->addItems(lstSounders);
    if (lstSounders.size() > 1)
        m_poSecond->setCurrentIndex(1);
}

void CCombSounderDlg::emitApply()
{
    QString strPair
        = QStringLiteral("%1,%2").arg(m_poFirst->currentText(), m_poSecond->currentText());
    Q_EMIT applyClicked(strPair);
}

CDiskDlg::CDiskDlg(QWidget *poParent) : QDialog(poParent)
{
    setWindowTitle(QStringLiteral("Storage location"));
    auto *poLayout = new QFormLayout(this);
    poLayout->addRow(new QLabel(tr("Raw and grid data are stored below the data root."), this));
    auto *poButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(poButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    poLayout->addRow(poButtons);
}
