/*
 * Writes a 2 x 2, 8-bit grey TIFF through libtiff and libgeotiff. The image tags go in first, then
 * the optional key directory, then the pixel rows, because libtiff wants its tags set before the
 * first scanline.
 */
#include "GeoTiffWriter.h"

#include <QFile>

#include <geotiffio.h>
#include <xtiffio.h>

#include <cstdint>

namespace orvidviewertest {

bool writeGeoTiff(const QString &strPath, const std::vector<SGeoKey> &vecKeys, bool bGeoTiff)
{
    TIFF *poTiff = XTIFFOpen(QFile::encodeName(strPath).constData(), "w");
    if (!poTiff)
        return false;
    TIFFSetField(poTiff, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(poTiff, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(poTiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(poTiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(poTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(poTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(poTiff, TIFFTAG_ROWSPERSTRIP, 2);
    bool bOk = true;
    if (bGeoTiff) {
        GTIF *poKeys = GTIFNew(poTiff);
        bOk = poKeys != nullptr;
        if (poKeys) {
            for (const SGeoKey &o : vecKeys) {
                // GTIFKeySet is variadic, so the type code must match the argument: a double as it
                // is, a short passed as int.
                if (o.bDouble)
                    GTIFKeySet(poKeys, geokey_t(o.nKey), TYPE_DOUBLE, 1, o.dValue);
                else
                    GTIFKeySet(poKeys, geokey_t(o.nKey), TYPE_SHORT, 1, int(o.dValue));
            }
            bOk = GTIFWriteKeys(poKeys) != 0;
            GTIFFree(poKeys);
        }
    }
    uint8_t anRow[2] = {10, 200};
    // Failed keys skip the rows, yet the file is still closed.
    for (uint32_t nRow = 0; nRow < 2 && bOk; ++nRow)
        bOk = TIFFWriteScanline(poTiff, anRow, nRow, 0) == 1;
    XTIFFClose(poTiff);
    return bOk;
}

bool writeUtm33Tiff(const QString &strPath)
{
    // Both go out as shorts, bDouble being false.
    return writeGeoTiff(strPath, {{1024, 1}, {3072, 32633}});
}

} // namespace orvidviewertest
