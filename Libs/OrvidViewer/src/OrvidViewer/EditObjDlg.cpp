/*
 * Shows the points of one object as editable rows and turns the rows back into pairs of east and
 * north texts in metres. The points stored by fillPoints() stay the reference: a switch of the
 * coordinate system discards the rows and rebuilds them from those points, so edits made before
 * the switch are lost. Each filled cell carries the index of its point and its unrounded value,
 * which accept() uses to keep rounding and projection from moving unedited points. Callers fill
 * the points, run the dialog and then read the result, which accept() alone writes.
 */
#include "OrvidViewer/EditObjDlg.h"

#include "Projection/Projection.h"
#include "VTUtils/NmeaUtils.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger dialogLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CEditObjDlg"));
    return s_oLogger;
}

// A shown cell remembers the given point it shows, its text as shown and the full value behind
// that text: an unedited row of a degree view gives back the given point, and an unedited cell
// of an edited row its own value, not the six decimals shown (nor a float, whose degrees and
// minutes near 60 degrees move a point by up to half a metre).
constexpr int kPointRole = Qt::UserRole;
constexpr int kShownRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;

QString numberText(double dValue) { return QString::number(dValue, 'f', 6); }

// The table takes over the item through setItem(). The index stays with the item when rows above
// it are removed, so it can differ from the row number.
QTableWidgetItem *numberItem(double dValue, int nPoint)
{
    auto *poItem = new QTableWidgetItem(numberText(dValue));
    poItem->setData(kPointRole, nPoint);
    poItem->setData(kShownRole, poItem->text());
    poItem->setData(kValueRole, dValue);
    return poItem;
}

// A cell typed into a blank row has no point role and so counts as edited. Text that was changed
// and then typed back exactly counts as unedited.
bool unedited(const QTableWidgetItem &oItem)
{
    return oItem.data(kPointRole).isValid() && oItem.text() == oItem.data(kShownRole).toString();
}

double cellValue(const QTableWidgetItem &oItem)
{
    return unedited(oItem) ? oItem.data(kValueRole).toDouble() : oItem.text().toDouble();
}

} // namespace

CEditObjDlg::CEditObjDlg(int nPoints, CProjection *poProjection)
    : QDialog(nullptr), m_poProjection(poProjection ? poProjection : CProjection::instance()),
      m_nPoints(nPoints)
{
    setWindowTitle(tr("Edit object"));
    auto *poLayout = new QVBoxLayout(this);

    auto *poGroup = new QGroupBox(tr("Coordinate system"), this);
    auto *poRadios = new QHBoxLayout(poGroup);
    m_poButtons = new QButtonGroup(this);
    const char *const apszNames[] = {"DD.MMMMM", "DDMM.SSSS", "ProjCoord"};
    // The button ids are the values of m_nCoordSystem: 0 decimal degrees, 1 degrees and minutes, 2
    // projected metres. Reordering the names would change what onRadio() and accept() do with the
    // rows.
    for (int n = 0; n < 3; ++n) {
        auto *poRadio = new QRadioButton(QString::fromLatin1(apszNames[n]), poGroup);
        m_poButtons->addButton(poRadio, n);
        poRadios->addWidget(poRadio);
    }
    // setChecked() does not emit idClicked, so this only matches the default of m_nCoordSystem and
    // fills nothing.
    m_poButtons->button(2)->setChecked(true);
    poRadios->addStretch();
    connect(m_poButtons, &QButtonGroup::idClicked, this, &CEditObjDlg::onRadio);
    poLayout->addWidget(poGroup);

    auto *poFrame = new QFrame(this);
    auto *poFrameLayout = new QVBoxLayout(poFrame);
    m_poTable = new QTableWidget(nPoints, 3, poFrame);
    setHeaders(tr("East"), tr("North"));
    poFrameLayout->addWidget(m_poTable);
    auto *poAdd = new QPushButton(tr("Add"), poFrame);
    connect(poAdd, &QPushButton::clicked, this, &CEditObjDlg::onAddPoint);
    poFrameLayout->addWidget(poAdd);
    poFrameLayout->addWidget(new QLabel(tr("Runtime params"), poFrame));
    m_poRuntime = new QPlainTextEdit(poFrame);
    poFrameLayout->addWidget(m_poRuntime);
    auto *poButtons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, poFrame);
    connect(poButtons, &QDialogButtonBox::accepted, this, &CEditObjDlg::accept);
    connect(poButtons, &QDialogButtonBox::rejected, this, &CEditObjDlg::reject);
    poFrameLayout->addWidget(poButtons);
    poLayout->addWidget(poFrame);
}

CEditObjDlg::~CEditObjDlg() = default;

QString CEditObjDlg::runtimeParams() const { return m_poRuntime->toPlainText(); }

void CEditObjDlg::setRuntimeParams(const QString &strText) { m_poRuntime->setPlainText(strText); }

void CEditObjDlg::setHeaders(const QString &strFirst, const QString &strSecond)
{
    m_poTable->setHorizontalHeaderLabels({strFirst, strSecond, tr("Delete")});
}

void CEditObjDlg::fitTable()
{
    m_poTable->resizeRowsToContents();
    m_poTable->resizeColumnsToContents();
    updateGeometry();
}

void CEditObjDlg::fillPoints(const Points &vecPoints, bool bDisplayOnly)
{
    // onRadio() passes m_vecPoints itself back in for display, so the stored points are replaced
    // only when a caller hands over new ones.
    if (!bDisplayOnly)
        m_vecPoints = vecPoints;
    Values vecValues;
    for (const auto &oPoint : vecPoints)
        vecValues.emplace_back(double(oPoint.first), double(oPoint.second));
    fillValues(vecValues);
}

void CEditObjDlg::fillValues(const Values &vecValues)
{
    const int nRows = std::min<int>(m_nPoints, m_poTable->rowCount());
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (size_t(nRow) < vecValues.size() && !std::isnan(vecValues[size_t(nRow)].first)) {
            m_poTable->setItem(nRow, 0, numberItem(vecValues[size_t(nRow)].first, nRow));
            m_poTable->setItem(nRow, 1, numberItem(vecValues[size_t(nRow)].second, nRow));
        } else {
            // A point that cannot be shown in this system has no cells: accept() skips it.
            delete m_poTable->takeItem(nRow, 0);
            // takeItem() ends the table's ownership, so the item has to be deleted here; deleting
            // a null result does nothing.
            delete m_poTable->takeItem(nRow, 1);
        }
        auto *poDelete = new QPushButton(tr("Del"), m_poTable);
        // The button removes the row it stands in when pressed, wherever that row is then.
        connect(poDelete, &QPushButton::clicked, this, [this, poDelete] {
            for (int n = 0; n < m_poTable->rowCount(); ++n)
                if (m_poTable->cellWidget(n, 2) == poDelete) {
                    onDeletePoint(n);
                    // The rows below have moved up by now, so the search must stop here.
                    return;
                }
        });
        m_poTable->setCellWidget(nRow, 2, poDelete);
    }
    fitTable();
}

// The points are metres with east first, while inverse() is called with centimetres and north
// first: (1000.5, 2000.25) goes in as 200025, 100050. A return other than 0 means there are no
// degrees to show.
bool CEditObjDlg::toDegrees(const std::pair<double, double> &oPoint, double &dLat,
                            double &dLon) const
{
    return m_poProjection
           && m_poProjection->inverse(oPoint.second * 100.0, oPoint.first * 100.0, dLat, dLon) == 0;
}

void CEditObjDlg::onRadio(int nRadio)
{
    if (dialogLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        LOG4CPLUS_DEBUG(dialogLogger(), "Radio " << nRadio);
    m_nCoordSystem = nRadio;
    // The table always shows exactly the points the dialog was given, whatever rows were
    // added or deleted before the switch.
    m_poTable->setRowCount(0);
    // Going through zero rows removes the old items and buttons; setting the count alone would
    // keep edited cells.
    m_poTable->setRowCount(m_nPoints);
    if (nRadio == 2) {
        setHeaders(tr("East"), tr("North"));
        fillPoints(m_vecPoints, true);
        return;
    }
    setHeaders(tr("Lat"), tr("Lon"));
    Values vecShown;
    for (const auto &oPoint : m_vecPoints) {
        double dLat = 0.0;
        double dLon = 0.0;
        if (!toDegrees(oPoint, dLat, dLon)) {
            vecShown.emplace_back(std::nan(""), std::nan(""));
            continue;
        }
        if (nRadio == 1)
            degToNmeaDegMin(dLat, dLon, dLat, dLon);
        vecShown.emplace_back(dLat, dLon);
    }
    fillValues(vecShown);
}

void CEditObjDlg::onAddPoint()
{
    m_poTable->insertRow(m_poTable->rowCount());
    fitTable();
}

void CEditObjDlg::onDeletePoint(int nRow) { m_poTable->removeRow(nRow); }

void CEditObjDlg::accept()
{
    m_lstResult.clear();
    for (int nRow = 0; nRow < m_poTable->rowCount(); ++nRow) {
        // insertRow() creates no items, so a cell of an added row stays null until something is
        // typed into it.
        const QTableWidgetItem *poFirst = m_poTable->item(nRow, 0);
        const QTableWidgetItem *poSecond = m_poTable->item(nRow, 1);
        if (!poFirst || !poSecond)
            continue;
        if (m_nCoordSystem == 2) {
            m_lstResult << poFirst->text() << poSecond->text();
            continue;
        }
        // An item without the role gives 0 here, which would name the first point; the unedited()
        // tests below keep such a row from taking it.
        const size_t nPoint = size_t(poFirst->data(kPointRole).toInt());
        if (unedited(*poFirst) && unedited(*poSecond) && nPoint < m_vecPoints.size()) {
            m_lstResult << numberText(double(m_vecPoints[nPoint].first))
                        << numberText(double(m_vecPoints[nPoint].second));
            continue;
        }
        // One changed cell sends the whole row through the projection, but the other cell still
        // gives its full value: a longitude of 10.1234567 goes in as such, not as the 10.123457
        // shown.
        double dLat = cellValue(*poFirst);
        double dLon = cellValue(*poSecond);
        if (m_nCoordSystem == 1)
            nmeaDegMinToDeg(dLat, dLon, dLat, dLon);
        double dNorthing = 0.0;
        double dEasting = 0.0;
        if (!m_poProjection || m_poProjection->forward(dLat, dLon, dNorthing, dEasting) != 0) {
            LOG4CPLUS_WARN(dialogLogger(), "Edit object: row "
                                               << nRow + 1
                                               << " cannot be projected and is left out");
            continue;
        }
        // Converted back from centimetres, east first: an easting of 123456.7 gives "1234.57".
        m_lstResult << QString::number(dEasting / 100.0, 'f', 2)
                    << QString::number(dNorthing / 100.0, 'f', 2);
    }
    // Comes last, so that the pairs are complete when the accepted signal goes out.
    QDialog::accept();
}
