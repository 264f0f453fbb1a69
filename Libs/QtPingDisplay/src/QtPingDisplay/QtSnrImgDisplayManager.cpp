/*
 * Keeps one process-wide manager, made on the first instance() call together with the interface it
 * owns. A set-up reaches setupDisplay(), which compares it with the interface's current one and,
 * if it differs or is forced, takes the chain down and brings it up again on the new sounder.
 */
#include "QtPingDisplay/QtSnrImgDisplayManager.h"

#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/QtLogger.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"

#include <QString>
#include <QtDebug>

namespace {

CQtSnrImgDisplayManager *g_poSonarManager = nullptr;

} // namespace

CQtSnrImgDisplayManager *CQtSnrImgDisplayManager::instance()
{
    if (!g_poSonarManager)
        g_poSonarManager = new CQtSnrImgDisplayManager(
            new CQtSnrImgDispIntrfac(CLoggingManager::instance()->logger(), 0));
    return g_poSonarManager;
}

CQtSnrImgDisplayManager *CQtSnrImgDisplayManager::existing() { return g_poSonarManager; }

void CQtSnrImgDisplayManager::deleteInstance()
{
    delete g_poSonarManager;
    g_poSonarManager = nullptr;
}

CQtSnrImgDisplayManager::CQtSnrImgDisplayManager(CQtSnrImgDispIntrfac *poInterface)
    : m_poInterface(poInterface)
{}

CQtSnrImgDisplayManager::~CQtSnrImgDisplayManager()
{
    if (m_poInterface) {
        m_poInterface->stop();
        m_poInterface->close();
        delete m_poInterface;
    }
}

void CQtSnrImgDisplayManager::setupDisplay(void *pData, bool bForce)
{
    if (!m_poInterface || !pData)
        return;
    // pData must not point to the interface's own set-up, because close() zeroes that one before
    // setSetup() reads the new values.
    const auto &oNew = *static_cast<const SSnrImgDispSetup *>(pData);
    const SSnrImgDispSetup &oOld = m_poInterface->setup();
    if (oNew.nModel == oOld.nModel && oNew.nSerial == oOld.nSerial && oNew.nKind == oOld.nKind
        && !bForce)
        return;
    qDebug().noquote()
        << QStringLiteral("CQtSnrImgDisplayManager::setupDisplays: Pingdisp using sounder: %1_%2")
               .arg(oNew.nModel)
               .arg(oNew.nSerial);
    // close() zeroes the stored model, serial number and kind, so the new set-up can be stored
    // only after it.
    m_poInterface->stop();
    m_poInterface->close();
    m_poInterface->clear();
    m_poInterface->setSetup(oNew);
    m_poInterface->restart();
    m_poInterface->start();
}
