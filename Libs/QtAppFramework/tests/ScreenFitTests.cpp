// A dialog larger than the screen it opens on comes up inside the screen's free area, its
// content reachable by scrolling; one placed partly off the screen comes back onto it.
#include "QtAppFramework/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A dialog laid out as a form too tall for a laptop screen: a scroll area over a column of
// settings, the last one at the bottom.
struct STallDialog {
    QDialog oDialog;
    QScrollArea *poScroll = nullptr;
    QLabel *poLast = nullptr;

    explicit STallDialog(const QSize &oSize)
    {
        auto *poLayout = new QVBoxLayout(&oDialog);
        poScroll = new QScrollArea;
        poScroll->setWidgetResizable(true);
        auto *poContent = new QWidget;
        auto *poColumn = new QVBoxLayout(poContent);
        for (int i = 0; i < 40; ++i)
            poColumn->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i)));
        poLast = new QLabel(QStringLiteral("Set interface for output to helmsman"));
        poColumn->addWidget(poLast);
        poContent->setMinimumHeight(oSize.height() - 40);
        poScroll->setWidget(poContent);
        poLayout->addWidget(poScroll);
        oDialog.resize(oSize);
    }
    // The last setting can be brought into the scroll area's view.
    bool lastReachable()
    {
        poScroll->ensureWidgetVisible(poLast);
        const QRect oShown(poLast->mapTo(poScroll->viewport(), QPoint(0, 0)), poLast->size());
        return poScroll->viewport()->rect().contains(oShown);
    }
};

} // namespace

TEST(ScreenFit, TallDialogsFitTheScreenAndScroll)
{
    struct SRow {
        const char *pszName;
        QSize oDialog;
        QPoint oAt;
        QRect oAvailable;
    } const aRows[] = {
        {"taller than 1280x800", {1175, 933}, {50, 0}, {0, 0, 1280, 800}},
        {"taller and wider than 1024x600", {1175, 933}, {0, 0}, {0, 0, 1024, 600}},
        {"below a top panel", {600, 933}, {100, 0}, {0, 32, 1366, 736}},
        {"off the right edge", {600, 400}, {1000, 500}, {0, 0, 1280, 800}},
        {"fits already", {600, 400}, {100, 100}, {0, 0, 1280, 800}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        STallDialog oTall(oRow.oDialog);
        oTall.oDialog.move(oRow.oAt);
        CScreenFit::fit(oTall.oDialog, oRow.oAvailable);
        EXPECT_TRUE(oRow.oAvailable.contains(oTall.oDialog.geometry()))
            << oTall.oDialog.geometry().x() << "," << oTall.oDialog.geometry().y() << " "
            << oTall.oDialog.width() << "x" << oTall.oDialog.height();
        EXPECT_EQ(oTall.oDialog.size(), oRow.oDialog.boundedTo(oRow.oAvailable.size()));
        oTall.oDialog.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(oTall.lastReachable());
    }
}

TEST(ScreenFit, InstalledItFitsEveryDialogAsItIsShown)
{
    CScreenFit oFit;
    qApp->installEventFilter(&oFit);
    STallDialog oTall(QSize(3000, 3000));
    oTall.oDialog.show();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&oFit);
    ASSERT_NE(oTall.oDialog.screen(), nullptr);
    const QRect oAvailable = oTall.oDialog.screen()->availableGeometry();
    EXPECT_TRUE(oAvailable.contains(oTall.oDialog.frameGeometry()))
        << oTall.oDialog.width() << "x" << oTall.oDialog.height() << " on " << oAvailable.width()
        << "x" << oAvailable.height();
    EXPECT_TRUE(oTall.lastReachable());
}
