/*
 * Builds a form of four text fields and a check box and turns their contents into a request
 * string. The buttons only close the dialog; the caller then picks the request builder that
 * matches the mode, and the builders read the fields as they stand at that moment.
 */
#include "OrvidViewer/ParallelsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

CParallelsDlg::CParallelsDlg() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("dlgParallels"));
    setWindowTitle(tr("Make Parallels"));
    resize(260, 162);
    auto *poGrid = new QGridLayout(this);
    linesPort = new QLineEdit(this);
    linesPort->setObjectName(QStringLiteral("linesPort"));
    distPort = new QLineEdit(this);
    distPort->setObjectName(QStringLiteral("distPort"));
    linesStbd = new QLineEdit(this);
    linesStbd->setObjectName(QStringLiteral("linesStbd"));
    distStbd = new QLineEdit(this);
    distStbd->setObjectName(QStringLiteral("distStbd"));
    poGrid->addWidget(new QLabel(tr("Lines to port:"), this), 0, 0);
    poGrid->addWidget(linesPort, 0, 1);
    poGrid->addWidget(new QLabel(tr("Distance:"), this), 0, 2);
    poGrid->addWidget(distPort, 0, 3);
    poGrid->addWidget(new QLabel(tr("Lines to stbd:"), this), 1, 0);
    poGrid->addWidget(linesStbd, 1, 1);
    poGrid->addWidget(new QLabel(tr("Distance:"), this), 1, 2);
    poGrid->addWidget(distStbd, 1, 3);
    cmbReverse = new QCheckBox(tr("Reverse Lines"), this);
    cmbReverse->setObjectName(QStringLiteral("cmbReverse"));
    poGrid->addWidget(cmbReverse, 2, 0, 1, 2);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    poGrid->addWidget(buttonBox, 3, 0, 1, 4);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// There is no way back to the parallels mode: nothing here enables the count fields again. The
// distances and the check box stay editable because fillPolygonRequest() reads them.
void CParallelsDlg::makeFillPolygon()
{
    setWindowTitle(tr("Fill polygon"));
    linesPort->setEnabled(false);
    linesStbd->setEnabled(false);
}

// Each arg() call belongs to the literal right before it, so the numbering restarts at %1 in the
// second one. With 2 lines at 50 to port and 3 at 40 to starboard, the values appear in the order
// 40, 50, 3, 2, then 0 or 1 for the reversal.
QString CParallelsDlg::parallelsRequest() const
{
    return QStringLiteral("__makeParallels__,__parallels_meters_starboard__=")
           + QStringLiteral("%1&__parallels_meters_port__=%2&")
                 .arg(distStbd->text(), distPort->text())
           + QStringLiteral("__no_parallels_starboard__=%1&__no_parallels_port__=%2&__reverse__=%3")
                 .arg(linesStbd->text(), linesPort->text(),
                      cmbReverse->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

// Starboard precedes port here too, and the disabled counts are left out.
QString CParallelsDlg::fillPolygonRequest() const
{
    return QStringLiteral("__createFilledPolygon__,__fill_polygon_meters_starboard__=")
           + QStringLiteral("%1&__fill_polygon_meters_port__=%2&__reverse__=%3")
                 .arg(distStbd->text(), distPort->text(),
                      cmbReverse->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}
