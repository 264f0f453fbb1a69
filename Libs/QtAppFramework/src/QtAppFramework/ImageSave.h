#pragma once

#include "Platform/SafeSave.h"

#include <QString>

class QImage;

// Pictures the station writes (ping images, screenshots) kept as every other file is: encoded
// in memory, then written through the checked save, so that a full disk leaves the old file
// whole and the failure is told where every other save failure is.
class CImageSave
{
public:
    // oImage encoded as pszFormat ("PNG", "JPG"; nQuality -1 for the format's default) and
    // saved to strPath. False, with the reason in *pstrError when given, when it could not be
    // encoded or saved whole.
    // eReport: FirstInFolder for a stream of pictures, whose failures are told once per folder.
    static bool save(const QImage &oImage, const QString &strPath, const char *pszFormat,
                     int nQuality = -1, QString *pstrError = nullptr,
                     CSafeSave::EReport eReport = CSafeSave::EReport::EachFile);
};
