// The colour-map editor with the real colour triangles.
#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"
#include "PropertyBrowser/ColorTriangle.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by the argument's namespace. QColor is a global type, so the function must
// stay outside the unnamed namespace below, or failures would print raw bytes.
inline void PrintTo(const QColor &o, std::ostream *pOut)
{
    *pOut << o.name(QColor::HexArgb).toStdString();
}

namespace {
// The preview's pixel at a data value, on its middle row.
QColor previewAt(ColorMapDialog &oDialog, double dValue)
{
    // Reads back what the label really shows, so the checks cover the drawn pixels and not only
    // the map behind them.
    const QImage oImage = oDialog.form().gradientLabel->pixmap(Qt::ReturnByValue).toImage();
    // Maps data values 0 to 100 onto columns 0 to width - 1. In a preview 401 pixels wide, 25
    // falls on column 100 and 100 on the last column, never past it.
    const int x = int(dValue / 100.0 * (oImage.width() - 1));
    return oImage.pixelColor(x, oImage.height() / 2);
}

class CChooserGuard
{
public:
    explicit CChooserGuard(ColorMapDialog::FnChooseColor fn)
    {
        ColorMapDialog::setColorChooser(std::move(fn));
    }
    ~CChooserGuard() { ColorMapDialog::setColorChooser(nullptr); }
};
} // namespace

TEST(ColorMapDialogTest, FreshDialogEditsAMapFromRedToVioletOverTheMiddleHalf)
{
    ColorMapDialog oDialog;
    oDialog.resize(610, 764);
    oDialog.show();
    oDialog.updateGradient();
    ColorMap *poMap = oDialog.getGradient();
    ASSERT_NE(poMap, nullptr);
    EXPECT_EQ(oDialog.windowTitle(), "Colour Setup");
    EXPECT_EQ(poMap->startColor(), QColor::fromHsvF(0.0, 1.0, 1.0, 1.0));
    EXPECT_EQ(poMap->stopColor(), QColor::fromHsvF(0.75, 1.0, 1.0, 1.0));
    EXPECT_DOUBLE_EQ(poMap->getMin(), 25.0);
    EXPECT_DOUBLE_EQ(poMap->getMax(), 75.0);
    EXPECT_EQ(poMap->direction(), ColorMap::CW);
    EXPECT_EQ(poMap->endMode(), ColorMap::CUT);
    EXPECT_TRUE(oDialog.form().CWButton->isChecked());
    EXPECT_TRUE(oDialog.form().cutButton->isChecked());
    // isVisibleTo asks whether the widget itself is hidden within the dialog, so the answer does
    // not depend on the dialog being on screen.
    EXPECT_FALSE(oDialog.form().autoMaximum->isVisibleTo(&oDialog));
    EXPECT_FALSE(oDialog.form().dataMinimum->isEnabled());
    // Outside 25..75 the checkerboard shows through: black or white, not a map colour.
    for (double d : {2.0, 97.0}) {
        const QColor oOutside = previewAt(oDialog, d);
        EXPECT_TRUE(oOutside == Qt::black || oOutside == Qt::white)
            << d << " " << oOutside.name().toStdString();
    }
    const QColor oInside = previewAt(oDialog, 30.0);
    // Fully saturated map colours have a saturation of 255 and the checkerboard's black and white
    // have 0, so 200 separates them clearly.
    EXPECT_GT(oInside.saturation(), 200) << oInside.name().toStdString();
}

TEST(ColorMapDialogTest, BindingWritesTheControlsValuesBack)
{
    ColorMapDialog oDialog;
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<ColorMap> poOwn = oDialog.getGradient();
    ColorMap oFirst;
    // Has more decimals than the box can hold, so the rounded 0.12 found in the map later proves
    // that binding writes back as well as reads.
    oFirst.setMin(0.123456);
    oFirst.setMax(80.0);
    oFirst.setEndMode(ColorMap::WRAP);
    oFirst.setDirection(ColorMap::CCW);
    oFirst.setStartColor(QColor(0, 0, 255, 128));
    // Three parallel lists describe the ranges: entry 0 is 1 to 2 in green, entry 1 is 5 to 6 in
    // red. The table shows them as rows, with start, stop and colour as columns 0, 1 and 2.
    oFirst.setStartList({1.0, 5.0});
    oFirst.setStopList({2.0, 6.0});
    oFirst.setColorList(
        {QVariant::fromValue(QColor(Qt::green)), QVariant::fromValue(QColor(Qt::red))});
    oDialog.setGradient(&oFirst);
    EXPECT_TRUE(poOwn.isNull()) << "the dialog's own map goes";
    EXPECT_DOUBLE_EQ(oFirst.getMin(), 0.12) << "the box keeps two decimals";
    EXPECT_TRUE(oDialog.form().wrapButton->isChecked());
    EXPECT_TRUE(oDialog.form().CCWButton->isChecked());
    EXPECT_EQ(oDialog.form().startTransparency->value(), 128);
    EXPECT_EQ(oFirst.startColor().alpha(), 128);
    EXPECT_EQ(oDialog.form().staticRanges->rowCount(), 2);
    EXPECT_EQ(oDialog.form().staticRanges->item(1, 0)->text(), "5");
    EXPECT_EQ(oDialog.form().staticRanges->item(0, 2)->background().color(), QColor(Qt::green));
    {
        ColorMap oSecond;
        oDialog.setGradient(&oSecond);
        EXPECT_EQ(oDialog.getGradient(), &oSecond);
        // Bound again before oSecond leaves its scope, so the dialog is not left pointing at a
        // destroyed map. Both maps live on the stack; a dialog that deleted them as it did its own
        // would crash here.
        oDialog.setGradient(&oFirst);
    }
    EXPECT_EQ(oDialog.getGradient(), &oFirst) << "maps bound later stay the caller's";
}

TEST(ColorMapDialogTest, OpacityChangesOnlyAlpha)
{
    ColorMapDialog oDialog;
    const QColor oTriangle = oDialog.form().startTriangle->color();
    oDialog.form().startTransparency->setValue(40);
    const QColor oStart = oDialog.getGradient()->startColor();
    EXPECT_EQ(oStart.alpha(), 40);
    // rgb() leaves alpha out, so this compares only the colour channels, which must still be pure
    // red.
    EXPECT_EQ(oStart.rgb(), QColor::fromHsvF(0.0, 1.0, 1.0).rgb());
    EXPECT_EQ(oDialog.form().startTriangle->color(), oTriangle);
    // A colour chosen in the colour dialog brings its alpha along; a cancelled choice nothing.
    CChooserGuard oGuard([](QWidget *, const QColor &, const QString &strTitle, bool bAlpha) {
        return strTitle == QLatin1String("Select stop colour") && bAlpha ? QColor(0, 200, 0, 99)
                                                                         : QColor();
    });
    oDialog.form().stopColor->click();
    // Compared through rgba() because QColor's own comparison also tells apart equal colours held
    // in different colour models.
    EXPECT_EQ(oDialog.getGradient()->stopColor().rgba(), QColor(0, 200, 0, 99).rgba());
    oDialog.form().startColor->click();
    // The cancelled choice must keep the alpha of 40 set above as well as the red.
    EXPECT_EQ(oDialog.getGradient()->startColor(), oStart);
}

TEST(ColorMapDialogTest, StaticRangesAddSelectEditDelete)
{
    ColorMapDialog oDialog;
    ColorMap *poMap = oDialog.getGradient();
    // Static colours are asked for without alpha, so a request that offered it would get the
    // invalid colour and the expected blue would be missing.
    CChooserGuard oGuard([](QWidget *, const QColor &, const QString &strTitle, bool bAlpha) {
        return strTitle == QLatin1String("Set static colour") && !bAlpha ? QColor(Qt::blue)
                                                                         : QColor();
    });
    Ui_ColorMapDialog &ui = oDialog.form();
    ui.startStaticRange->setValue(1.5);
    ui.endStaticRange->setValue(2.5);
    // This range takes the initial working colour, black. The click on the colour button then
    // makes the working colour blue, which the second range picks up, while the first must stay
    // black.
    ui.addButton->click();
    ui.staticColorButton->click(); // no current row yet: only the working colour changes
    ui.startStaticRange->setValue(10.0);
    ui.endStaticRange->setValue(20.123456);
    ui.addButton->click();
    EXPECT_EQ(poMap->startList(), (QVariantList{1.5, 10.0}));
    EXPECT_EQ(ui.staticRanges->item(1, 1)->text(), "20.12");
    EXPECT_EQ(poMap->colorList().at(0).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(poMap->colorList().at(1).value<QColor>(), QColor(Qt::blue));
    // Selecting a row loads its values into the controls: start 1.5 and black replace the 10 and
    // blue left over from adding.
    ui.staticRanges->selectRow(0);
    EXPECT_DOUBLE_EQ(ui.startStaticRange->value(), 1.5);
    EXPECT_EQ(ui.staticColorButton->styleSheet(), "background-color: #000000");
    // With a row selected, editing a box changes that range at once: the first stop goes from 2.5
    // to 3, the second stays at 20.12.
    ui.endStaticRange->setValue(3.0);
    EXPECT_EQ(poMap->stopList(), (QVariantList{3.0, 20.12}));
    // Must remove entry 0 from all three lists together; if one were missed, the remaining range
    // would pair with the wrong stop or colour.
    ui.deleteButton->click();
    EXPECT_EQ(poMap->startList(), QVariantList{10.0});
    EXPECT_EQ(poMap->stopList(), QVariantList{20.12});
    EXPECT_EQ(poMap->colorList().at(0).value<QColor>(), QColor(Qt::blue));
    ASSERT_EQ(ui.staticRanges->rowCount(), 1);
    EXPECT_EQ(ui.staticRanges->item(0, 0)->text(), "10");
}

// The clicks must reach the caller as one signal each. Different counts, one and two, would show
// the buttons being mixed up.
TEST(ColorMapDialogTest, OpenAndSaveOnlySignal)
{
    ColorMapDialog oDialog;
    QSignalSpy oOpen(&oDialog, &ColorMapDialog::openButtonClicked);
    QSignalSpy oSave(&oDialog, &ColorMapDialog::saveButtonClicked);
    oDialog.form().openButton->click();
    oDialog.form().saveButton->click();
    oDialog.form().saveButton->click();
    EXPECT_EQ(oOpen.count(), 1);
    EXPECT_EQ(oSave.count(), 2);
}
