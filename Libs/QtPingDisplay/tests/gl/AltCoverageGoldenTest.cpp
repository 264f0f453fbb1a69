// The alternative water-column dock's picture against its golden images: the water-column
// image scaled into the widget, and over it, when shown, the port line in red and the
// starboard line in green, each on a black edge, from the top centre.
// VDSX_UPDATE_GOLDEN=1 writes the images instead; a mismatch leaves the picture in the
// temporary folder.
#include "TestEnvironment.h"
#include "QtPingDisplay/PaintWidget.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"

#include "GfxGLRenderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QResizeEvent>

#include <gtest/gtest.h>

namespace {

// A fan-like ramp that the scaling and the lines must both leave recognisable.
QImage waterImage()
{
    QImage o(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < o.height(); ++y)
        for (int x = 0; x < o.width(); ++x)
            o.setPixel(x, y, qRgb((x * 255) / o.width(), (y * 255) / o.height(), 96));
    return o;
}

} // namespace

TEST(AltWaterColumnGolden, CoverageLinesOverTheImage)
{
    struct SRow {
        const char *szName;
        int nPort, nStarboard;
        bool bShown;
    } const aRows[] = {
        {"wc_alt_lines", 60, 30, true},
        // Hidden controls draw the image alone, wherever the lines stand.
        {"wc_alt_lines_hidden", 60, 30, false},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        CQtWaterColumnAltDisplay oDock(QStringLiteral("Water Column"));
        CPaintWidget *po = oDock.paintWidget();
        ASSERT_NE(nullptr, po);
        po->resize(400, 300);
        QResizeEvent oResize(QSize(400, 300), QSize());
        QCoreApplication::sendEvent(po, &oResize);
        oDock.setWaterColumnImage(waterImage());
        oDock.setPortCoverage(r.nPort);
        oDock.setStarbCoverage(r.nStarboard);
        oDock.showCoverageControls(r.bShown);
        // What a paint event puts on the screen: the canvas, drawn afresh.
        po->renderCanvas();
        const QImage oImage = po->canvas().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(QSize(400, 300), oImage.size());

        const QString strGolden = QStringLiteral(VDSX_PING_GOLDEN_DIR "/%1.png").arg(r.szName);
        if (qEnvironmentVariableIntValue("VDSX_UPDATE_GOLDEN") == 1) {
            ASSERT_TRUE(oImage.save(strGolden));
            continue;
        }
        const QImage oGolden = QImage(strGolden).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(oGolden.isNull()) << "no golden " << strGolden.toStdString();
        const int nOff = gfxCountDifferentPixels(oImage, oGolden, 16);
        if (nOff > oImage.width() * oImage.height() / 1000) {
            const QString strSaved = QDir(vdsxtest::failureFolder())
                                         .filePath(QStringLiteral("vdsx-gl-%1.png").arg(r.szName));
            oImage.save(strSaved);
            ADD_FAILURE() << nOff << " pixels differ from " << strGolden.toStdString()
                          << "; the picture is in " << strSaved.toStdString();
        }
    }
}
