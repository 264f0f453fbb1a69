#pragma once

// Rendered displays against the golden images of tests/golden: at most 0.1 % of the pixels
// may differ by more than 16 in a channel. VDSX_UPDATE_GOLDEN=1 writes the images instead; on
// a mismatch the image goes to the temporary folder and the message says where.
#include "TestEnvironment.h"
#include "GfxGLRenderFixture.h"

#include <QDir>
#include <QImage>
#include <QString>

inline bool matchesGolden(const QImage &oImage, const QString &sName, QString &sMessage)
{
    const QString sGolden = QStringLiteral(VDSX_RTD_GOLDEN_DIR "/%1.png").arg(sName);
    if (qEnvironmentVariableIntValue("VDSX_UPDATE_GOLDEN") == 1) {
        oImage.save(sGolden);
        return true;
    }
    const int nMaxOffPixels = oImage.width() * oImage.height() / 1000;
    const QImage oExpected(sGolden);
    const QString sSaved
        = QDir(vdsxtest::failureFolder()).filePath(QStringLiteral("vdsx-gl-%1.png").arg(sName));
    const int nOff = oExpected.isNull() ? -1 : gfxCountDifferentPixels(oImage, oExpected, 16);
    if (nOff >= 0 && nOff <= nMaxOffPixels)
        return true;
    oImage.save(sSaved);
    sMessage = nOff < 0 ? QStringLiteral("no golden %1; the image is in %2").arg(sGolden, sSaved)
                        : QStringLiteral("%1 pixels differ from %2; the image is in %3")
                              .arg(nOff)
                              .arg(sGolden, sSaved);
    return false;
}
