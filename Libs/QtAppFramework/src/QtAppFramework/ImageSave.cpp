#include "QtAppFramework/ImageSave.h"

#include "Platform/SafeSave.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

bool CImageSave::save(const QImage &oImage, const QString &strPath, const char *pszFormat,
                      int nQuality, QString *pstrError, CSafeSave::EReport eReport)
{
    QByteArray oData;
    QBuffer oBuffer(&oData);
    // Encoded into memory (the image writer opens the buffer itself): its bytes reach the disk
    // only through the checked save below.
    if (oImage.isNull() || !oImage.save(&oBuffer, pszFormat, nQuality)) {
        if (pstrError)
            *pstrError = QStringLiteral("the image could not be encoded as %1")
                             .arg(QLatin1String(pszFormat));
        return false;
    }
    return CSafeSave::writeFile(strPath, oData, pstrError, eReport);
}
