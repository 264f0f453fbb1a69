// The object-edit and parallels dialogs offscreen, over a real projection.
#include "OrvidViewer/EditObjDlg.h"
#include "OrvidViewer/ParallelsDlg.h"

#include "Projection/Projection.h"
#include "VTUtils/NmeaUtils.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own projection in a temporary folder and three points stored as (east,
// north) in float metres. The dialogs only borrow the projection, so a dialog must not outlive the
// fixture.
class PlanningDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ptrProjection = std::make_unique<CProjection>(m_oDir.path() + QStringLiteral("/"));
        // A fatal failure here keeps the test body from running, so no test works with a
        // projection that did not start.
        ASSERT_EQ(m_ptrProjection->init(), 0);
        // Three points near 59.5 N 10.5 E in the projection in force.
        for (const auto &o :
             {std::pair<double, double>{59.5, 10.5}, {59.51, 10.52}, {59.49, 10.53}}) {
            double dNorth = 0.0;
            double dEast = 0.0;
            ASSERT_EQ(m_ptrProjection->forward(o.first, o.second, dNorth, dEast), 0);
            // forward() gives north before east and in centimetres, while the dialog's points are
            // east first and in metres. The narrowing to float loses digits, so later checks
            // compare with m_vecPoints or allow a tolerance instead of expecting the exact
            // degrees.
            m_vecPoints.emplace_back(float(dEast / 100.0), float(dNorth / 100.0));
        }
    }

    std::unique_ptr<CEditObjDlg> make()
    {
        auto ptr = std::make_unique<CEditObjDlg>(int(m_vecPoints.size()), m_ptrProjection.get());
        ptr->fillPoints(m_vecPoints, false);
        return ptr;
    }
    // Reads column 0, which is East only in the projected view. A row without an item yields "-",
    // so the list is as long as the table.
    QStringList shownEast(const CEditObjDlg &o) const
    {
        QStringList lst;
        for (int n = 0; n < o.table()->rowCount(); ++n)
            lst << (o.table()->item(n, 0) ? o.table()->item(n, 0)->text() : QStringLiteral("-"));
        return lst;
    }

    // Declared before the projection so that the folder is removed only after the projection is
    // gone.
    QTemporaryDir m_oDir;
    std::unique_ptr<CProjection> m_ptrProjection;
    CEditObjDlg::Points m_vecPoints;
};

TEST_F(PlanningDialogsTest, ProjectedPointsComeBackAsShown)
{
    auto ptr = make();
    EXPECT_EQ(ptr->windowTitle(), QStringLiteral("Edit object"));
    EXPECT_EQ(ptr->table()->horizontalHeaderItem(0)->text(), QStringLiteral("East"));
    ptr->accept();
    // The result is one flat list, two texts per row: row n has its east at 2 * n and its north at
    // 2 * n + 1. Three points therefore give six entries, with six decimals each.
    QStringList lstExpected;
    for (const auto &o : m_vecPoints)
        lstExpected << QString::number(double(o.first), 'f', 6)
                    << QString::number(double(o.second), 'f', 6);
    EXPECT_EQ(ptr->result(), lstExpected);
}

// Only the rows edited in a degree view are projected back; the others come back as given,
// not moved by a trip through the float table cells.
TEST_F(PlanningDialogsTest, GeographicSystemsProjectBackOnlyTheEditedRows)
{
    // Button 0 shows decimal degrees, button 1 degrees and minutes in one number.
    for (int nSystem : {0, 1}) {
        SCOPED_TRACE(nSystem);
        auto ptr = make();
        // Clicks the real button, so the connection from the button group to the table is tested
        // along with the conversion.
        ptr->coordinateButtons()->button(nSystem)->click();
        EXPECT_EQ(ptr->coordinateSystem(), nSystem);
        EXPECT_EQ(ptr->table()->horizontalHeaderItem(0)->text(), QStringLiteral("Lat"));
        // The given points are float metres: within a few centimetres of 59.5 N.
        EXPECT_NEAR(ptr->table()->item(0, 0)->text().toDouble(), nSystem == 0 ? 59.5 : 5930.0,
                    nSystem == 0 ? 1e-5 : 1e-3);
        // Row 1 moved to 59.505 N (5930.3 in degrees and minutes).
        ptr->table()->item(1, 0)->setText(nSystem == 0 ? QStringLiteral("59.505")
                                                       : QStringLiteral("5930.3"));
        ptr->accept();
        ASSERT_EQ(ptr->result().size(), 6);
        // The untouched rows are compared as text, to the sixth decimal, so even a tiny shift from
        // a projection there and back would show.
        for (int n : {0, 2}) {
            EXPECT_EQ(ptr->result().at(2 * n),
                      QString::number(double(m_vecPoints[size_t(n)].first), 'f', 6));
            EXPECT_EQ(ptr->result().at(2 * n + 1),
                      QString::number(double(m_vecPoints[size_t(n)].second), 'f', 6));
        }
        double dNorth = 0.0;
        double dEast = 0.0;
        // Only the latitude was typed; the longitude is still the 10.52 that row 1 was made from.
        ASSERT_EQ(m_ptrProjection->forward(59.505, 10.52, dNorth, dEast), 0);
        // An edited row comes back with two decimals, unlike the six of an untouched one, which
        // shows that it was projected anew. value(1) gives an empty text when there is no decimal
        // point, so that case fails the check without a crash.
        EXPECT_EQ(ptr->result().at(3).split('.').value(1).size(), 2);
        // Half a metre leaves room for the longitude, which was not typed but derived from a float
        // point.
        EXPECT_NEAR(ptr->result().at(3).toDouble(), dNorth / 100.0, 0.5);
        EXPECT_NEAR(ptr->result().at(2).toDouble(), dEast / 100.0, 0.5);
    }
}

// A degree view shows each coordinate from its full value, and a row of which only one cell
// was edited keeps the other one: near 60 N a float cell of degrees and minutes is off by up
// to half a metre.
TEST_F(PlanningDialogsTest, DegreeCellsShowAndGiveBackTheFullValue)
{
    // Both degree systems with each of the two columns edited. For system 1 the typed numbers are
    // row 1's nominal coordinates: 31.2 / 60 gives 10.52 and 30.6 / 60 gives 59.51.
    const struct {
        int nSystem;
        int nEditedColumn;
        const char *pszEdited;
    } aRows[] = {{0, 1, "10.5203"}, {0, 0, "59.5101"}, {1, 1, "1031.2"}, {1, 0, "5930.6"}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(QStringLiteral("system %1, column %2 edited")
                         .arg(oRow.nSystem)
                         .arg(oRow.nEditedColumn)
                         .toStdString());
        auto ptr = make();
        ptr->coordinateButtons()->button(oRow.nSystem)->click();
        std::vector<std::pair<double, double>> vecGiven;
        for (size_t n = 0; n < m_vecPoints.size(); ++n) {
            double dLat = 0.0;
            double dLon = 0.0;
            // The expected degrees are worked out from the float points the dialog received, not
            // from the round numbers in SetUp. inverse() wants north first and centimetres, hence
            // the swap and the factor of 100.
            ASSERT_EQ(m_ptrProjection->inverse(double(m_vecPoints[n].second) * 100.0,
                                               double(m_vecPoints[n].first) * 100.0, dLat, dLon),
                      0);
            vecGiven.emplace_back(dLat, dLon);
            double dShownLat = dLat;
            double dShownLon = dLon;
            if (oRow.nSystem == 1)
                degToNmeaDegMin(dLat, dLon, dShownLat, dShownLon);
            // A float near 5930 moves in steps of about 0.0005 minute, so a cell filled from one
            // would differ within the six decimals compared here.
            EXPECT_EQ(ptr->table()->item(int(n), 0)->text(), QString::number(dShownLat, 'f', 6));
            EXPECT_EQ(ptr->table()->item(int(n), 1)->text(), QString::number(dShownLon, 'f', 6));
        }
        ptr->table()->item(1, oRow.nEditedColumn)->setText(QString::fromLatin1(oRow.pszEdited));
        ptr->accept();
        ASSERT_EQ(ptr->result().size(), 6);
        std::vector<std::pair<double, double>> vecBack;
        for (int n = 0; n < 3; ++n) {
            double dLat = 0.0;
            double dLon = 0.0;
            // The metres are turned back into degrees so that each cell can be compared in the
            // unit it was edited in. North is the odd entry of each pair and goes first.
            ASSERT_EQ(m_ptrProjection->inverse(ptr->result().at(2 * n + 1).toDouble() * 100.0,
                                               ptr->result().at(2 * n).toDouble() * 100.0, dLat,
                                               dLon),
                      0);
            vecBack.emplace_back(dLat, dLon);
        }
        // 1e-9 degree is about a tenth of a millimetre, which rows returned with all their
        // decimals can meet.
        for (int n : {0, 2}) {
            EXPECT_NEAR(vecBack[size_t(n)].first, vecGiven[size_t(n)].first, 1e-9) << "row " << n;
            EXPECT_NEAR(vecBack[size_t(n)].second, vecGiven[size_t(n)].second, 1e-9) << "row " << n;
        }
        // The edited row comes back through metres with two decimals: within a centimetre.
        const double dKept = oRow.nEditedColumn == 0 ? vecBack[1].second : vecBack[1].first;
        const double dGiven = oRow.nEditedColumn == 0 ? vecGiven[1].second : vecGiven[1].first;
        // Rounding to two decimals moves a value by at most half a centimetre; 1e-7 degree is
        // about 1.1 cm of latitude and, near 60 N, about half that of longitude.
        EXPECT_NEAR(dKept, dGiven, 1e-7) << "the unedited cell of the edited row moved";
    }
}

// One dialog goes through all the cases in turn; the later ones need the table filled again by
// onRadio().
TEST_F(PlanningDialogsTest, RowsDeletedAddedAndUnprojectableAreLeftOut)
{
    auto ptr = make();
    qobject_cast<QPushButton *>(ptr->table()->cellWidget(0, 2))->click();
    // The first click removed row 0 and the others moved up, so the same index now deletes the
    // second given point. The button is looked up again because the first one went with its row.
    qobject_cast<QPushButton *>(ptr->table()->cellWidget(0, 2))->click();
    // The new row has no coordinates yet: it counts in the table but adds nothing to the result.
    ptr->onAddPoint();
    ASSERT_EQ(ptr->table()->rowCount(), 2);
    ptr->accept();
    EXPECT_EQ(ptr->result(), (QStringList{QString::number(double(m_vecPoints[2].first), 'f', 6),
                                          QString::number(double(m_vecPoints[2].second), 'f', 6)}));

    // A switch shows exactly the given points again, whatever was added or deleted.
    ptr->onRadio(2);
    EXPECT_EQ(shownEast(*ptr).size(), 3);
    EXPECT_EQ(shownEast(*ptr).first(), QString::number(double(m_vecPoints[0].first), 'f', 6));

    // A latitude beyond the pole cannot be projected: that row is left out, not zero.
    ptr->onRadio(0);
    ptr->table()->item(1, 0)->setText(QStringLiteral("95"));
    ptr->accept();
    // Three rows less the one that failed leaves two, at two texts each.
    EXPECT_EQ(ptr->result().size(), 4);
}

TEST_F(PlanningDialogsTest, ParallelsAndFillPolygonRequests)
{
    CParallelsDlg oDialog;
    EXPECT_EQ(oDialog.windowTitle(), QStringLiteral("Make Parallels"));
    EXPECT_EQ(oDialog.size(), QSize(260, 162));
    // Four different numbers, so that a mix-up of port with starboard or of count with distance
    // would show in the request.
    oDialog.linesPort->setText(QStringLiteral("2"));
    oDialog.distPort->setText(QStringLiteral("25"));
    oDialog.linesStbd->setText(QStringLiteral("3"));
    oDialog.distStbd->setText(QStringLiteral("30"));
    oDialog.cmbReverse->setChecked(true);
    EXPECT_EQ(
        oDialog.parallelsRequest(),
        QStringLiteral(
            "__makeParallels__,__parallels_meters_starboard__=30&__parallels_meters_port__=25&"
            "__no_parallels_starboard__=3&__no_parallels_port__=2&__reverse__=1"));
    // The same dialog is turned over to its second use. The distances stay as typed, while the
    // line counts are disabled and do not appear in the request.
    oDialog.makeFillPolygon();
    oDialog.cmbReverse->setChecked(false);
    EXPECT_EQ(oDialog.windowTitle(), QStringLiteral("Fill polygon"));
    EXPECT_FALSE(oDialog.linesPort->isEnabled());
    EXPECT_EQ(oDialog.fillPolygonRequest(),
              QStringLiteral("__createFilledPolygon__,__fill_polygon_meters_starboard__=30&"
                             "__fill_polygon_meters_port__=25&__reverse__=0"));
}

} // namespace
