// GeoTIFF images over the 3D scene: importing one from the window's menu, unloading one, and
// the list of loaded images the next start restores.
#include "VDSXMainApp/MainWindow.h"

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidViewer.h"
#include "Platform/GuiIni.h"
#include "VTUtils/GetToken.h"

#include <QDebug>
#include <QFileInfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger tiffLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
    return s_oLogger;
}

} // namespace

void CMainWindow::onActionLoadTiff()
{
    LOG4CPLUS_INFO(tiffLogger(), "CMainWindow::onActionLoadTiff starting");
    const QString strDir = platform::getGuiIniValue(
                               QStringLiteral("RUNTIME"), QStringLiteral("TIFFPath"),
                               QString::fromStdString(g_oGetToken.getTokValueStr("STORAGE_DIR")))
                               .toString();
    const QString strFile = m_oServices.askFileName(this, tr("Open GeoTIFF"), strDir,
                                                    tr("Geotiff (*.tif *.tiff)"), false);
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (!strFile.isEmpty() && m_bViewerFeatures && poViewer) {
        poViewer->addTIFF(strFile, 1);
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("TIFFPath"),
                                 QFileInfo(strFile).absolutePath());
        rememberTiffs(strFile);
    }
    LOG4CPLUS_INFO(tiffLogger(), "CMainWindow::onActionLoadTiff done");
}

// The list keeps what the last run showed, also before the restore has loaded it again and
// for images whose drive is not there yet.
void CMainWindow::rememberTiffs(const QString &strNew)
{
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (COrvidDataManager *poData = poViewer ? poViewer->getDataManager() : nullptr)
        poData->writeLastTiffs(strNew);
}

void CMainWindow::onActionUnloadTiff()
{
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    if (!poViewer)
        return;
    QStringList lstNames;
    poViewer->getTiffPaths(lstNames);
    if (lstNames.isEmpty())
        return;
    const QString strName
        = askItem(QStringLiteral("Select file to unload"), QStringLiteral("Images"), lstNames);
    if (strName.isNull())
        return;
    poViewer->unloadTiff(strName);
    qDebug() << "Remove " << strName;
}
