#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class COrvidGrid;

// The survey grids in the viewer. Until the survey content lands it holds none.
class COrvidDataManager : public QObject
{
    Q_OBJECT
public:
    explicit COrvidDataManager(QObject *poParent = nullptr);
    ~COrvidDataManager() override;

    // The loaded grid with that numeric id, or null.
    virtual COrvidGrid *getSurvey(int nGridId);
    virtual COrvidGrid *getActiveSurvey();
    // The loaded grid registered under that survey id, or null.
    virtual COrvidGrid *getSurvey(const QString &strSurveyId);
    // The survey ids of the loaded grids.
    virtual QStringList getSurveys();
    // The active grid's terrain object id; 0 without an active grid in the viewer.
    uint64_t getActiveSurveyObjectId();
    // The survey the manager was last asked to open.
    virtual QString openingSurveyPath() const;
    virtual void setPropertyRange(uint64_t nTerrainId, float fMin, float fMax,
                                  const std::string &strProperty);
    virtual void setSurveyCentre(int nGridId, double dX, double dY);
    virtual void attachTiffOverlay(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId);

public Q_SLOTS:
    virtual void openSurveyCompleted(bool bDone, bool bSame);

Q_SIGNALS:
    void onNewValtynConn();
};
