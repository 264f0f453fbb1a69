/*
 * Builds the form for a map centre and a scale in its constructor. Three rows sit in a framed grid
 * with the OK and Cancel box below it, and both buttons end the dialog directly. Nothing is
 * computed or checked here on OK: the fields keep their contents, and the caller reads them
 * through the accessors once the dialog has ended.
 */
#include "MapView/ZoomDlg.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpacerItem>
#include <QSpinBox>

namespace {
QLabel *makeLabel(const char *pszName, const QString &strText, QWidget *poParent)
{
    auto *poLabel = new QLabel(strText, poParent);
    poLabel->setObjectName(QLatin1String(pszName));
    return poLabel;
}

// Degrees with a point as decimal separator, whatever the operator's locale.
QDoubleValidator *degreeValidator(double dLimit, QObject *poParent)
{
    auto *poValidator = new QDoubleValidator(-dLimit, dLimit, 6, poParent);
    // Standard notation keeps exponents such as 1e1 out. For a limit of 90 the text 900 is then
    // refused while typing, whereas 91 counts as unfinished and stays in the field.
    poValidator->setNotation(QDoubleValidator::StandardNotation);
    poValidator->setLocale(QLocale::c());
    return poValidator;
}
} // namespace

CZoomDlg::CZoomDlg(QWidget *poParent) : QDialog(poParent)
{
    setObjectName(QStringLiteral("ZoomDlg"));
    resize(334, 136);
    setWindowTitle(tr("Zoom To Area"));
    auto *poOuter = new QGridLayout(this);
    poOuter->setObjectName(QStringLiteral("gridLayout_2"));
    auto *poFrame = new QFrame(this);
    poFrame->setObjectName(QStringLiteral("verticalFrame"));
    poFrame->setFrameShape(QFrame::Box);
    auto *poGrid = new QGridLayout(poFrame);
    poGrid->setObjectName(QStringLiteral("gridLayout"));
    poGrid->addWidget(makeLabel("label_4", tr("Enter Center Coordinate and Scale"), poFrame), 0, 0);

    auto *poScaleRow = new QHBoxLayout();
    poScaleRow->setObjectName(QStringLiteral("horizontalLayout"));
    poScaleRow->addWidget(makeLabel("label", tr("Scale:"), poFrame));
    m_poScale = new QSpinBox(poFrame);
    m_poScale->setObjectName(QStringLiteral("spnScale"));
    m_poScale->setMinimumWidth(100);
    poScaleRow->addWidget(m_poScale);
    poScaleRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    poGrid->addLayout(poScaleRow, 1, 0);

    auto *poPosRow = new QHBoxLayout();
    poPosRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    poPosRow->addWidget(makeLabel("label_2", tr("Latitude (North:)"), poFrame));
    m_poLat = new QLineEdit(poFrame);
    m_poLat->setObjectName(QStringLiteral("edtLat"));
    m_poLat->setToolTip(tr("Latitude in dec. degrees (59.10)"));
    m_poLat->setPlaceholderText(QString());
    poPosRow->addWidget(m_poLat);
    poPosRow->addWidget(makeLabel("label_3", tr("Longitude (East)"), poFrame));
    m_poLon = new QLineEdit(poFrame);
    m_poLon->setObjectName(QStringLiteral("edtLon"));
    m_poLon->setToolTip(tr("Longitude in dec. degrees (10.25)"));
    m_poLon->setPlaceholderText(QString());
    poPosRow->addWidget(m_poLon);
    poGrid->addLayout(poPosRow, 2, 0);
    poOuter->addWidget(poFrame, 0, 0);

    m_poButtons = new QDialogButtonBox(Qt::Horizontal, this);
    m_poButtons->setObjectName(QStringLiteral("buttonBox"));
    m_poButtons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    poOuter->addWidget(m_poButtons, 1, 0);
    // OK does not ask the validators: an empty field, or 91 in the latitude, still closes the
    // dialog as accepted.
    connect(m_poButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_poButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The range has to come before the value: a new spin box ends at 99 and would cut 10000 down
    // to that.
    m_poScale->setRange(10, 1000000);
    m_poScale->setValue(10000);
    // A line edit does not own its validator, so the edit is passed as its parent and deletes it.
    m_poLat->setValidator(degreeValidator(90.0, m_poLat));
    m_poLon->setValidator(degreeValidator(180.0, m_poLon));
    // The style sheet's rule for status fields gives both their font.
    m_poLat->setObjectName(QStringLiteral("edtStatus"));
    // Both edits now share one object name, so a lookup by name cannot tell latitude from
    // longitude; the accessors can.
    m_poLon->setObjectName(QStringLiteral("edtStatus"));
}
