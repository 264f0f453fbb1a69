#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class COrvidGrid;

// One GeoTIFF overlay: its terrain and raster source, and the outline and label made once the
// viewer reported the raster. 0: no object.
struct STiffOverlay {
    uint64_t nTerrainId = 0;
    uint64_t nRasterId = 0;
    QString strPath;
    uint64_t nOutlineId = 0;
    uint64_t nLabelId = 0;
};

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
    virtual void addTiff(const STiffOverlay &) {}
    // Appends the path of every overlay, in load order.
    virtual void getTiffPaths(QStringList &) {}
    virtual void unloadTiff(const QString &) {}
    // Keeps the projection text for the planning connection; false.
    virtual bool setProjectionCommand(const QString &) { return false; }

public Q_SLOTS:
    virtual void openSurveyCompleted(bool bDone, bool bSame);

Q_SIGNALS:
    void onNewValtynConn();
};
