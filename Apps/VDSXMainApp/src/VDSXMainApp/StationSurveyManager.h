#pragma once

#include "VDSXRuntime/RuntimeServices.h"

// The runtime link's view of the station's survey manager. The link calls it on the GUI
// thread; without a manager the hash is 0, a load or close does nothing and a projection
// fails.
class CStationSurveyManager : public IRuntimeSurveyManager
{
public:
    int fileHash(const QString &strPath) override;
    int projectionHash() override;
    void closeAllSurveys() override;
    void surveyLoadGrid(const QString &strPath, bool bAsk) override;
    int initProjection(const QString &strFile, const QString &strName,
                       const QString &strSurveyFolder) override;
};
