/*
 * Checks the map view's panes and its zoom dialog as bare widgets that are not put on the screen.
 * The status tests feed texts and progress to a pane and follow its label, bar and hide timer
 * through the countdown; the form tests compare names, sizes, texts and validator answers with
 * fixed values. The colour mapping tests depend on the process-wide viewer instance, so they set
 * it themselves before building the pane.
 */
#include "MapView/ColorMappingPane.h"
#include "MapView/MapViewPane.h"
#include "MapView/ZoomDlg.h"

#include "OrvidViewer/OrvidViewer.h"
#include "TestEnvironment.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The widgets are children of the pane, which deletes them, so the bare pointers need no cleanup.
// They come after oPane because members are initialised in declaration order.
struct SStatusPane {
    SStatusPane()
    {
        // A tick of 5 ms runs the countdown of five in about 25 ms.
        oPane.setHideTickMs(5);
        oPane.setStatusWidgets(poLabel, poProgress);
        poLabel->hide();
        poProgress->hide();
    }
    CMapViewPane oPane;
    QLabel *poLabel = new QLabel(&oPane);
    QProgressBar *poProgress = new QProgressBar(&oPane);
};

} // namespace

TEST(MapViewPaneTest, StatusTextsAreFilteredShownAndHiddenAfterTheCountdown)
{
    struct SCase {
        const char *pszText;
        int nCompleted;
        int nTotal;
        bool bShown;
        bool bHideStarts;
    };
    // The rows pin three rules. A listed work text, or error as the whole text, is not shown,
    // while "an error" is. A shown text starts the countdown when completed equals total, 0 of 0
    // included. The text ready, with or without spaces around it, starts it even at 3 of 10.
    const SCase aCases[] = {
        {"Generating normals for grid", 3, 10, false, false},
        {"Waiting for Grid Engine", 10, 10, false, false},
        {"Parsing data", 0, 0, false, false},
        {"Extracting coordinates", 0, 0, false, false},
        {"Generating geometry", 0, 0, false, false},
        {"Creating node", 0, 0, false, false},
        {"Grid Ready", 10, 10, false, false},
        {"error", 0, 0, false, false},
        {"Loading", 3, 10, true, false},
        {"Loading", 10, 10, true, true},
        {"Loading", 0, 0, true, true},
        {"ready", 3, 10, true, true},
        {"  ready ", 3, 10, true, true},
        {"an error", 3, 10, true, false},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(QStringLiteral("%1 %2/%3")
                         .arg(QLatin1String(c.pszText))
                         .arg(c.nCompleted)
                         .arg(c.nTotal)
                         .toStdString());
        // A fresh pane per row, so no running timer or shown label carries over.
        SStatusPane o;
        o.oPane.updateStatus(QLatin1String(c.pszText), c.nCompleted, c.nTotal);
        // isHidden reads the widget's own flag; isVisible would be false throughout, as the pane
        // is not shown.
        EXPECT_EQ(!o.poLabel->isHidden(), c.bShown);
        EXPECT_EQ(!o.poProgress->isHidden(), c.bShown);
        if (c.bShown) {
            EXPECT_EQ(o.poLabel->text(), QLatin1String(c.pszText));
            EXPECT_EQ(o.poProgress->maximum(), c.nTotal);
            // A bar from 0 to 0 is Qt's busy indicator, so for a total of 0 the maximum is what
            // counts.
            EXPECT_EQ(o.poProgress->value(), c.nTotal > 0 ? c.nCompleted : o.poProgress->value());
        }
        // The timer may not exist until a finished report has come, hence the null test.
        const bool bRunning = o.oPane.hideTimer() && o.oPane.hideTimer()->isActive();
        EXPECT_EQ(bRunning, c.bHideStarts);
        if (c.bHideStarts) {
            EXPECT_EQ(o.oPane.hideTimer()->interval(), 5);
            EXPECT_TRUE(QTest::qWaitFor([&] { return o.poLabel->isHidden(); },
                                        int(vdsxtest::scaledMs(5000))));
            EXPECT_TRUE(o.poProgress->isHidden());
            EXPECT_FALSE(o.oPane.hideTimer()->isActive());
        }
    }
}

TEST(MapViewPaneTest, ASecondFinishedReportRestartsTheCountdownWithoutASecondTimer)
{
    SStatusPane o;
    o.oPane.setHideTickMs(1000000); // the test ticks by hand
    o.oPane.updateStatus(QStringLiteral("Loading"), 10, 10);
    QTimer *poTimer = o.oPane.hideTimer();
    ASSERT_NE(poTimer, nullptr);
    o.oPane.timeout();
    o.oPane.timeout();
    EXPECT_EQ(o.oPane.countdown(), 3);
    o.oPane.updateStatus(QStringLiteral("Loading"), 10, 10);
    // Two ticks had taken the countdown from 5 to 3; the second report starts again at 5 on the
    // same timer. A second timer would make it run twice as fast.
    EXPECT_EQ(o.oPane.countdown(), 5);
    EXPECT_EQ(o.oPane.hideTimer(), poTimer);
    EXPECT_EQ(o.oPane.findChildren<QTimer *>().size(), 1);
    for (int i = 0; i < 4; ++i)
        o.oPane.timeout();
    // Four ticks leave 1, so the label is still there; the fifth reaches 0, hides it and stops the
    // timer.
    EXPECT_FALSE(o.poLabel->isHidden());
    o.oPane.timeout();
    EXPECT_TRUE(o.poLabel->isHidden());
    EXPECT_FALSE(poTimer->isActive());
}

TEST(MapViewPaneTest, WithoutStatusWidgetsTheStatusCallsChangeNothingVisible)
{
    CMapViewPane oPane;
    // Neither status call has a label or bar to write to, and both must still return normally. The
    // rest checks the layout of the bare pane.
    oPane.setStatusText(QStringLiteral("x"));
    oPane.updateStatus(QStringLiteral("Loading"), 10, 10);
    EXPECT_TRUE(oPane.toolBar()->isHidden());
    EXPECT_EQ(oPane.frame()->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(oPane.frame()->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(oPane.frame()->cursor().shape(), Qt::ArrowCursor);
    auto *poGrid = qobject_cast<QGridLayout *>(oPane.layout());
    ASSERT_NE(poGrid, nullptr);
    EXPECT_EQ(poGrid->spacing(), 0);
    int nRow = -1, nColumn = -1, nRowSpan = -1, nColumnSpan = -1;
    // getItemPosition fills the four numbers; a -1 left in them would show that the frame is not
    // in the grid.
    poGrid->getItemPosition(poGrid->indexOf(oPane.frame()), &nRow, &nColumn, &nRowSpan,
                            &nColumnSpan);
    EXPECT_EQ(nRow, 1);
    EXPECT_EQ(nColumnSpan, 2);
}

TEST(ZoomDlgTest, OpensWithItsDefaultsAndKeepsCoordinatesInRange)
{
    CZoomDlg oDlg;
    EXPECT_EQ(oDlg.objectName(), QStringLiteral("ZoomDlg"));
    EXPECT_EQ(oDlg.windowTitle(), QStringLiteral("Zoom To Area"));
    EXPECT_EQ(oDlg.size(), QSize(334, 136));
    EXPECT_EQ(oDlg.scaleBox()->objectName(), QStringLiteral("spnScale"));
    EXPECT_EQ(oDlg.scaleBox()->value(), 10000);
    EXPECT_EQ(oDlg.scaleBox()->minimum(), 10);
    EXPECT_EQ(oDlg.scaleBox()->maximum(), 1000000);
    EXPECT_TRUE(oDlg.latitudeEdit()->text().isEmpty());
    EXPECT_TRUE(oDlg.longitudeEdit()->text().isEmpty());
    EXPECT_EQ(oDlg.latitudeEdit()->objectName(), QStringLiteral("edtStatus"));
    EXPECT_EQ(oDlg.longitudeEdit()->objectName(), QStringLiteral("edtStatus"));
    EXPECT_EQ(oDlg.latitudeEdit()->toolTip(), QStringLiteral("Latitude in dec. degrees (59.10)"));
    EXPECT_EQ(oDlg.longitudeEdit()->toolTip(), QStringLiteral("Longitude in dec. degrees (10.25)"));
    QStringList lstLabels;
    // A label that is not found is left out, so it shows as a shorter list in the comparison and
    // not as a crash.
    for (const char *pszName : {"label_4", "label", "label_2", "label_3"})
        if (auto *poLabel = oDlg.findChild<QLabel *>(QLatin1String(pszName)))
            lstLabels << poLabel->text();
    EXPECT_EQ(lstLabels, QStringList({QStringLiteral("Enter Center Coordinate and Scale"),
                                      QStringLiteral("Scale:"), QStringLiteral("Latitude (North:)"),
                                      QStringLiteral("Longitude (East)")}));
    auto *poButtons = oDlg.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(poButtons, nullptr);
    EXPECT_EQ(poButtons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    struct SCase {
        const char *pszName;
        QLineEdit *poEdit;
        const char *pszText;
        QValidator::State eState;
    };
    // Intermediate means that typing may go on, Invalid that the input is refused. 91 has as many
    // digits as the limit 90 and is only intermediate; 900 has one more and is invalid, as is a
    // seventh decimal.
    const SCase aCases[] = {
        {"latitude 59.10", oDlg.latitudeEdit(), "59.10", QValidator::Acceptable},
        {"latitude -90", oDlg.latitudeEdit(), "-90", QValidator::Acceptable},
        {"latitude 91", oDlg.latitudeEdit(), "91", QValidator::Intermediate},
        {"latitude 900", oDlg.latitudeEdit(), "900", QValidator::Invalid},
        // Never acceptable: the point is the decimal separator whatever the locale.
        {"latitude with a comma", oDlg.latitudeEdit(), "59,1", QValidator::Intermediate},
        {"seven decimals", oDlg.latitudeEdit(), "59.1234567", QValidator::Invalid},
        {"longitude -180", oDlg.longitudeEdit(), "-180", QValidator::Acceptable},
        {"longitude 181", oDlg.longitudeEdit(), "181", QValidator::Intermediate},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.pszName);
        // validate takes the text and the cursor position by non-const reference, so both need a
        // variable.
        QString strText = QLatin1String(c.pszText);
        int nPos = 0;
        EXPECT_EQ(c.poEdit->validator()->validate(strText, nPos), c.eState);
    }
    // Typing keeps the field out of range: 91 cannot be accepted.
    oDlg.latitudeEdit()->clear();
    QTest::keyClicks(oDlg.latitudeEdit(), QStringLiteral("91"));
    EXPECT_FALSE(oDlg.latitudeEdit()->hasAcceptableInput());
}

TEST(ColorMappingPaneTest, FormHasItsNamedPartsAndAnEmptyModelWithoutAViewer)
{
    // The instance is process-wide; it is set to null first so that the pane finds no viewer
    // whatever ran before.
    COrvidViewer::setInstance(nullptr);
    CColorMappingPane oPane;
    EXPECT_EQ(oPane.objectName(), QStringLiteral("m_poPaneColorMapping"));
    EXPECT_EQ(oPane.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(oPane.size(), QSize(250, 439));
    auto *poOuter = qobject_cast<QHBoxLayout *>(oPane.layout());
    ASSERT_NE(poOuter, nullptr);
    EXPECT_EQ(poOuter->objectName(), QStringLiteral("m_poHorizontalLayoutForm"));
    EXPECT_EQ(poOuter->contentsMargins(), QMargins(0, 0, 1, 2));
    auto *poBox = oPane.findChild<QGroupBox *>(QStringLiteral("groupBox"));
    ASSERT_NE(poBox, nullptr);
    EXPECT_EQ(poBox->title(), QStringLiteral("Survey Items"));
    auto *poGrid = qobject_cast<QGridLayout *>(poBox->layout());
    ASSERT_NE(poGrid, nullptr);
    EXPECT_EQ(poGrid->objectName(), QStringLiteral("m_poGridLayoutGroupBox"));
    EXPECT_EQ(poGrid->spacing(), 6);
    EXPECT_EQ(poGrid->contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(oPane.treeView()->objectName(), QStringLiteral("m_poTreeViewSurveyItems"));
    EXPECT_TRUE(oPane.treeView()->header()->isHidden());
    auto *poButton = oPane.findChild<QPushButton *>(QStringLiteral("m_poPushButtonColorMap"));
    ASSERT_NE(poButton, nullptr);
    EXPECT_EQ(poButton->text(), QStringLiteral("Edit Colour Map..."));
    // Without a viewer there is no colour map to edit: the click only has to return.
    poButton->click();

    oPane.updateModel();
    // updateModel sets a model even without a viewer, an empty one, so users of the tree need no
    // null check.
    ASSERT_NE(oPane.treeView()->model(), nullptr);
    EXPECT_EQ(oPane.treeView()->model()->rowCount(), 0);
}

TEST(ColorMappingPaneTest, ShowsTheViewersLayerModel)
{
    COrvidViewer oViewer;
    // The instance must be set before updateModel, which takes the model from it. oPane is
    // declared after oViewer and so is destroyed first, before the model its tree shows.
    COrvidViewer::setInstance(&oViewer);
    oViewer.getDataModel()->appendRow(new QStandardItem(QStringLiteral("Grid")));
    CColorMappingPane oPane;
    oPane.updateModel();
    EXPECT_EQ(oPane.treeView()->model(), oViewer.getDataModel());
    oPane.expandAll();
    oPane.collapseAll();
    // oViewer dies with this scope; leaving the pointer set would hand later tests a dead object.
    COrvidViewer::setInstance(nullptr);
}
