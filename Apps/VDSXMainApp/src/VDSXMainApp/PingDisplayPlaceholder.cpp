/*
 * Creates the two display managers on first use and keeps them until deleteInstance(). Their
 * set-up calls copy the structure they are handed and count it, so the last one can be read back.
 * The docks write their visibility and palette to a shared ini file, one group per dock.
 */
#include "VDSXMainApp/PingDisplayPlaceholder.h"

#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QSettings>

int g_nDockTitleOffset = 0;
QString g_strDisplaySettingsFile;

namespace {
CQtPingDisplayManager *s_poPingManager = nullptr;
CQtSnrImgDisplayManager *s_poSnrManager = nullptr;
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
    // Cleared after the delete so that a later instance() builds a fresh manager, its counts back
    // at zero.
    delete s_poPingManager;
    s_poPingManager = nullptr;
}

void CQtPingDisplayManager::setupDisplays(void *pData, bool bForce)
{
    if (!pData)
        return;
    // The untyped pointer must point to an SPingDispSetup; the copy lets the caller's structure go
    // afterwards.
    m_oSetup = *static_cast<const SPingDispSetup *>(pData);
    m_bForce = bForce;
    ++m_nSetups;
}

CQtSnrImgDisplayManager *CQtSnrImgDisplayManager::instance()
{
    if (!s_poSnrManager)
        s_poSnrManager = new CQtSnrImgDisplayManager;
    return s_poSnrManager;
}

void CQtSnrImgDisplayManager::deleteInstance()
{
    delete s_poSnrManager;
    s_poSnrManager = nullptr;
}

int CQtSnrImgDisplayManager::setupDisplay(void *pData, bool)
{
    if (!pData)
        return 0;
    m_oSetup = *static_cast<const SSnrImgDispSetup *>(pData);
    ++m_nSetups;
    // The port comes straight from the set-up just copied; a null pointer gives 0 and leaves the
    // last set-up as it was.
    return m_oSetup.nRecvPort;
}

CGfxDockWidget::CGfxDockWidget(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                               Qt::DockWidgetAreas eAreas)
    : CAppDockWidget(strTitle, poParent, eFlags, eAreas)
{}

// A dock without an object name saves nothing, as its group would be empty.
void CGfxDockWidget::saveSettings() { saveSettings(objectName(), true); }

void CGfxDockWidget::saveSettings(const QString &strGroup, bool)
{
    if (g_strDisplaySettingsFile.isEmpty() || strGroup.isEmpty())
        return;
    QSettings oIni(QDir(platform::getProgramDataDir()).filePath(g_strDisplaySettingsFile),
                   QSettings::IniFormat);
    // A group "Scope" gives the keys "Scope/Visible" and "Scope/Palette".
    oIni.setValue(strGroup + QStringLiteral("/Visible"), isVisible());
    oIni.setValue(strGroup + QStringLiteral("/Palette"), m_nPaletteMode);
}
