/*
 * Builds a small dialog that asks where a GeoTIFF overlay is to lie and turns the answer into a
 * terrain height. The constructor lays out three radio buttons and an offset box in code and wires
 * OK and Cancel to accept and reject. The choice is stored nowhere else: layerHeight reads the
 * widgets, so the dialog object must still exist when it is called.
 */
#include "OrvidViewer/TiffDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Looks texts up under the fixed context "TiffDlg", not under the class name that tr() would use.
QString tiffText(const char *psz) { return QCoreApplication::translate("TiffDlg", psz); }

// Both heights are negative, so the top is the larger number: -12000 lies 100 above -12100.
constexpr double kBottomHeight = -12100.0;
constexpr double kTopHeight = -12000.0;

} // namespace

CTiffDlg::CTiffDlg(QWidget *poParent) : QDialog(poParent)
{
    setObjectName(QStringLiteral("TiffDlg"));
    resize(255, 175);
    setWindowTitle(tiffText("GeoTIFF position"));

    auto *poGrid = new QGridLayout(this);
    poGrid->setObjectName(QStringLiteral("gridLayout"));
    auto *poGroup = new QGroupBox(tiffText("GroupBox"), this);
    poGroup->setObjectName(QStringLiteral("groupBox"));
    auto *poGroupGrid = new QGridLayout(poGroup);
    poGroupGrid->setObjectName(QStringLiteral("gridLayout_2"));

    m_poTop = new QRadioButton(tiffText("Send to top"), poGroup);
    m_poTop->setObjectName(QStringLiteral("radioTop"));
    m_poBottom = new QRadioButton(tiffText("Send to bottom"), poGroup);
    m_poBottom->setObjectName(QStringLiteral("radioBottom"));
    // One button is checked from the start; radio buttons with the same parent exclude each other,
    // so layerHeight finds a choice even if the user touches nothing.
    m_poBottom->setChecked(true);
    m_poCustom = new QRadioButton(tiffText("Custom location"), poGroup);
    m_poCustom->setObjectName(QStringLiteral("radioCust"));
    auto *poLabel = new QLabel(tiffText("Offset from top layer"), poGroup);
    poLabel->setObjectName(QStringLiteral("label"));
    m_poSpin = new QSpinBox(poGroup);
    m_poSpin->setObjectName(QStringLiteral("spinBox"));
    m_poSpin->setMinimumWidth(90);

    poGroupGrid->addWidget(m_poTop, 0, 0);
    poGroupGrid->addWidget(m_poBottom, 1, 0);
    poGroupGrid->addWidget(m_poCustom, 2, 0);
    poGroupGrid->addWidget(poLabel, 3, 0);
    poGroupGrid->addWidget(m_poSpin, 3, 1);
    poGrid->addWidget(poGroup, 0, 0, 1, 2);

    auto *poButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                           Qt::Horizontal, this);
    poButtons->setObjectName(QStringLiteral("buttonBox"));
    poGrid->addWidget(poButtons, 1, 0, 1, 2);
    connect(poButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(poButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

double CTiffDlg::layerHeight() const
{
    if (m_poBottom->isChecked())
        return kBottomHeight;
    if (m_poTop->isChecked())
        return kTopHeight;
    // The offset counts downwards from the top: 30 gives -12030. With QSpinBox's default range of
    // 0 to 99 the lowest result is -12099, still above the bottom height.
    return kTopHeight - m_poSpin->value();
}
