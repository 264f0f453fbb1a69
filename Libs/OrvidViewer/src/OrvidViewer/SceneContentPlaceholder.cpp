// Bodies of the survey and planning neighbours the viewer object makes, until their own
// issues build them: they keep what they are given and send nothing to the viewer.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

#include <utility>

COrvidGrid::COrvidGrid(const QString &strSurveyPath, bool bRealTime)
    : m_strSurveyPath(strSurveyPath), m_bRealTime(bRealTime)
{}

COrvidGrid::~COrvidGrid() = default;

ColorMap *COrvidGrid::getColorMap(int, int, int) { return nullptr; }
uint64_t COrvidGrid::getTerrainId() const { return 0; }

COrvidDataManager::COrvidDataManager(QObject *poParent) : QObject(poParent) {}
COrvidDataManager::~COrvidDataManager() = default;
COrvidGrid *COrvidDataManager::getSurvey(int) { return nullptr; }
COrvidGrid *COrvidDataManager::getActiveSurvey() { return nullptr; }
uint64_t COrvidDataManager::getActiveSurveyObjectId()
{
    const COrvidGrid *poGrid = getActiveSurvey();
    return poGrid ? poGrid->getTerrainId() : 0;
}
QString COrvidDataManager::openingSurveyPath() const { return QString(); }
void COrvidDataManager::setPropertyRange(uint64_t, float, float, const std::string &) {}
void COrvidDataManager::setSurveyCentre(int, double, double) {}
void COrvidDataManager::attachTiffOverlay(uint64_t, uint64_t, uint64_t) {}
void COrvidDataManager::openSurveyCompleted(bool, bool) {}
