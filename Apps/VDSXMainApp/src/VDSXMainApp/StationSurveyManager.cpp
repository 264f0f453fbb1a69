/*
 * Passes the runtime link's survey calls to the survey manager if one exists, and never makes one
 * itself.
 */
#include "VDSXMainApp/StationSurveyManager.h"

#include "MapView/QaSurveyManager.h"

int CStationSurveyManager::fileHash(const QString &strPath)
{
    return CQaSurveyManager::fileHash(strPath);
}

int CStationSurveyManager::projectionHash()
{
    const CQaSurveyManager *poManager = CQaSurveyManager::existing();
    return poManager ? poManager->storedHash() : 0;
}

void CStationSurveyManager::closeAllSurveys()
{
    if (CQaSurveyManager *poManager = CQaSurveyManager::existing())
        poManager->closeAllSurveys();
}

void CStationSurveyManager::surveyLoadGrid(const QString &strPath, bool bAsk)
{
    if (CQaSurveyManager *poManager = CQaSurveyManager::existing())
        poManager->surveyLoadGrid(strPath, bAsk);
}

// Answers only 0 or 1: any nonzero result of the manager becomes 1, and a missing manager gives 1
// as well, so a caller cannot tell these two cases apart.
int CStationSurveyManager::initProjection(const QString &strFile, const QString &strName,
                                          const QString &strSurveyFolder)
{
    CQaSurveyManager *poManager = CQaSurveyManager::existing();
    if (!poManager)
        return 1;
    return poManager->initProjection(strFile, strName, strSurveyFolder) ? 1 : 0;
}
