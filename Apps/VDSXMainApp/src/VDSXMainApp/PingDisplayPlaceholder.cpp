#include "VDSXMainApp/PingDisplayPlaceholder.h"

#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QSettings>

int g_nDockTitleOffset = 0;
QString g_strDisplaySettingsFile;

namespace {
CQtPingDisplayManager *s_poPingManager = nullptr;
} // namespace

CQtWebSocketServer::CQtWebSocketServer(int nPort, QObject *poParent)
    : QObject(poParent), m_nPort(nPort)
{
    setObjectName(QStringLiteral("Socket Server"));
}

void CQtWebSocketServer::dataToWebSockets(QByteArray) {}

CQtPingDisplayManager *CQtPingDisplayManager::instance()
{
    if (!s_poPingManager)
        s_poPingManager = new CQtPingDisplayManager;
    return s_poPingManager;
}

void CQtPingDisplayManager::deleteInstance()
{
    delete s_poPingManager;
    s_poPingManager = nullptr;
}

void CQtSnrImgDisplayManager::deleteInstance() {}

CGfxDockWidget::CGfxDockWidget(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                               Qt::DockWidgetAreas eAreas)
    : CAppDockWidget(strTitle, poParent, eFlags, eAreas)
{}

void CGfxDockWidget::saveSettings()
{
    if (g_strDisplaySettingsFile.isEmpty() || objectName().isEmpty())
        return;
    QSettings oIni(QDir(platform::getProgramDataDir()).filePath(g_strDisplaySettingsFile),
                   QSettings::IniFormat);
    oIni.setValue(objectName() + QStringLiteral("/Visible"), isVisible());
    oIni.setValue(objectName() + QStringLiteral("/Palette"), m_nPaletteMode);
}
