/*
 * Keeps one shared survey manager and one shared track handler behind two file-level pointers,
 * creates a default on first use and lets a caller replace either.
 */
#include "VDSXMainApp/MapViewPlaceholder.h"

#include "Projection/RuntimeProjection.h"

#include <QFile>
#include <QVBoxLayout>

namespace {
CQaSurveyManager *s_poSurveyManager = nullptr;
CHandleTracks *s_poTracks = nullptr;
} // namespace

CQaSurveyManager *CQaSurveyManager::instance(QObject *poParent, int, int, bool)
{
    if (!s_poSurveyManager)
        s_poSurveyManager = new CQaSurveyManager(poParent);
    return s_poSurveyManager;
}

void CQaSurveyManager::destroyInstance()
{
    delete s_poSurveyManager;
    s_poSurveyManager = nullptr;
}

// Takes over poManager and deletes the one it replaces; passing the current one again leaves it
// alive.
void CQaSurveyManager::setInstance(CQaSurveyManager *poManager)
{
    if (s_poSurveyManager != poManager)
        delete s_poSurveyManager;
    s_poSurveyManager = poManager;
}

int CQaSurveyManager::fileHash(const QString &strPath)
{
    return DSXProj::CProjection::fileHash(strPath);
}

bool CQaSurveyManager::initProjection(const QString &strFile, const QString &, const QString &)
{
    // A hash of -1 returns true and leaves m_nStoredHash as it was.
    const int nHash = fileHash(strFile);
    if (nHash == -1)
        return true;
    m_nStoredHash = nHash;
    return false;
}

CHandleTracks *CHandleTracks::instance()
{
    static CHandleTracks s_oStandIn;
    return s_poTracks ? s_poTracks : &s_oStandIn;
}

// The handler is not deleted here; null brings back the built-in one.
void CHandleTracks::setInstance(CHandleTracks *poTracks) { s_poTracks = poTracks; }
