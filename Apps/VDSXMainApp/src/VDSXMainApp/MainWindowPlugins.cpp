// Decode plugins: Qt plugin libraries in the "plugins" folder of the working folder whose
// root object offers the decode interface. A library runs with the station's rights as soon as
// it loads, so one that somebody else could have put or changed there is refused, by the rule
// the viewer's launcher applies to the program it starts.

#include "VDSXMainApp/DecodeInterface.h"
#include "VDSXMainApp/MainWindow.h"

#include "OrvidViewer/OrvidServerLauncher.h"
#include "Platform/ConfigFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPluginLoader>

void CMainWindow::loadPlugins()
{
    // Once per process: a plugin loaded again would be handed every projection twice.
    if (m_bPluginsLoaded)
        return;
    m_bPluginsLoaded = true;
    const QDir oDir(QStringLiteral("./plugins"));
    qDebug().noquote() << "CMainWindow::loadPlugins - INFO - loading plugins from"
                       << oDir.absolutePath();
    // By name without regard to case, as the folder lists them.
    const QStringList lstFiles = oDir.entryList({QStringLiteral("*plugin.so")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
    for (const QString &strFile : lstFiles) {
        const QString strProjection
            = platform::getProgramDataDir() + QStringLiteral("dsx_projv6.txt");
        const QString strPath = oDir.absoluteFilePath(strFile);
        const std::string strWhy = untrustedProgramReason(QFile::encodeName(strPath).toStdString());
        if (!strWhy.empty()) {
            // A warning: the operator must learn at the shipped log level why a plugin
            // the installation holds does not decode.
            qWarning().noquote() << "CMainWindow::loadPlugins - WARN - Plugin refused:"
                                 << QString::fromLocal8Bit(strWhy.c_str()) << strFile;
            continue;
        }
        // The loader may go: the library stays loaded until the process ends.
        QPluginLoader oLoader(strPath);
        QObject *poRoot = oLoader.instance();
        auto *poPlugin = poRoot ? qobject_cast<DecodeInterface *>(poRoot) : nullptr;
        if (!poPlugin) {
            qDebug().noquote() << "CMainWindow::loadPlugins - WARN - Plugin failed to load."
                               << strFile;
            continue;
        }
        m_lstPlugins << poPlugin;
        qDebug().noquote() << "CMainWindow::loadPlugins - INFO - Plugin loaded succesfully."
                           << strFile;
        poPlugin->setProjectionFile(strProjection);
    }
}
