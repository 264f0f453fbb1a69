/*
 * Saves queued images one at a time, and each process() call ends with finished(), also when the
 * queue was empty or the save failed.
 */
#include "QtPingDisplay/FileWriter.h"

#include "QtPingDisplay/PingImageLog.h"

#include "QtAppFramework/ImageSave.h"

#include <QElapsedTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

void CFileWriter::addImage(QString strFullFileName, QImage oImage)
{
    // A name that is already queued gets its image replaced, so only the latest one is written.
    m_aImages.insert(strFullFileName, oImage);
}

void CFileWriter::process()
{
    if (!m_aImages.isEmpty()) {
        QElapsedTimer oTimer;
        oTimer.start();
        const QString strName = m_aImages.firstKey();
        // Taken out before saving, so a failed image is not tried again.
        const QImage oImage = m_aImages.take(strName);
        if (oImage.isNull()) {
            LOG4CPLUS_DEBUG(pingImageLogger(),
                            "::process - failed to make image " << strName.toStdString());
        } else if (CImageSave::save(oImage, strName, "JPG", m_nQuality, nullptr,
                                    CSafeSave::EReport::FirstInFolder)) {
            LOG4CPLUS_DEBUG(pingImageLogger(), "::process - wrote " << strName.toStdString()
                                                                    << " in " << oTimer.elapsed()
                                                                    << " ms");
        }
    }
    Q_EMIT finished();
}
