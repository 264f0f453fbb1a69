#include "VDSXMainApp/DisplayDockPlaceholder.h"

namespace {
CQtSnrImgDisplayManager *s_poSnrManager = nullptr;

CPingDisplayDock::SFamily placeholderFamily(int nDisplayId, const char *pszGroup)
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = nDisplayId;
    oFamily.strGroup = QString::fromLatin1(pszGroup);
    return oFamily;
}
} // namespace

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
    return m_oSetup.nRecvPort;
}

CPlaceholderDisplayDock::CPlaceholderDisplayDock(const QString &strTitle, QWidget *poParent,
                                                 Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas,
                                                 int nDisplayId, const char *pszGroup)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, placeholderFamily(nDisplayId, pszGroup))
{}
