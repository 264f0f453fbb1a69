// Importing a GeoTIFF image over the 3D scene from the window's menu.
#include "VDSXMainApp/MainWindow.h"

#include "OrvidViewer/OrvidViewer.h"
#include "Platform/ConfigFolder.h"
#include "VTUtils/GetToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger tiffLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMainWindow"));
    return s_oLogger;
}

// The first load of a run starts the list anew; later loads of the run add to it.
bool s_bTiffListStarted = false;

} // namespace

void CMainWindow::onActionLoadTiff()
{
    LOG4CPLUS_INFO(tiffLogger(), "CMainWindow::onActionLoadTiff starting");
    QSettings oIni(m_strGuiIniPath, QSettings::IniFormat);
    const QString strDir
        = oIni.value(QStringLiteral("RUNTIME/TIFFPath"),
                     QString::fromStdString(g_oGetToken.getTokValueStr("STORAGE_DIR")))
              .toString();
    const QString strFile = m_oServices.askFileName(this, tr("Open GeoTIFF"), strDir,
                                                    tr("Geotiff (*.tif *.tiff)"), false);
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (!strFile.isEmpty() && m_bViewerFeatures && poViewer) {
        poViewer->addTIFF(strFile, 1);
        oIni.setValue(QStringLiteral("RUNTIME/TIFFPath"), QFileInfo(strFile).absolutePath());
        QFile oList(QDir(platform::getProgramDataDir()).filePath(QStringLiteral("lastTiffs.txt")));
        const QIODevice::OpenMode eMode
            = s_bTiffListStarted ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate;
        s_bTiffListStarted = true;
        if (oList.open(eMode | QIODevice::Text))
            oList.write(strFile.toLocal8Bit() + '\n');
    }
    LOG4CPLUS_INFO(tiffLogger(), "CMainWindow::onActionLoadTiff done");
}
