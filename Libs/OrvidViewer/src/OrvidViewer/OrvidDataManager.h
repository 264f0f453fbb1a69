#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class COrvidGrid;
class COrvidViewer;

// One GeoTIFF overlay: its terrain and raster source, and the outline and label made once the
// viewer reported the raster. 0: no object.
struct STiffOverlay {
    uint64_t nTerrainId = 0;
    uint64_t nRasterId = 0;
    QString strPath;
    uint64_t nOutlineId = 0;
    uint64_t nLabelId = 0;
    double dHeight = -12100.0; // the layer's height the operator chose
};

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

// What is loaded into the viewer: the survey grids by survey id (the folder path) with the
// one active survey, and the GeoTIFF overlays with the viewer objects made for them, which
// are remembered from one run to the next in "lastTiffs.txt". GUI thread only.
class COrvidDataManager : public QObject
{
    Q_OBJECT
public:
    using MessageDispatcher = Vorn::Orvid::QtClient::MessageDispatcher;

    explicit COrvidDataManager(QObject *poParent = nullptr);
    ~COrvidDataManager() override;

    // Where the grids send their messages and which viewer object they use; by default the
    // process-wide viewer object's. For tests.
    void setDispatcherSource(std::function<std::shared_ptr<MessageDispatcher>()> fn);
    void setViewerSource(std::function<COrvidViewer *()> fn);
    // "lastTiffs.txt" in the program's data folder unless set.
    void setLastTiffsPath(const QString &strPath) { m_strLastTiffsPath = strPath; }
    QString lastTiffsPath() const;

    uint64_t getActiveSurveyObjectId();
    // The survey being opened, which is the active one.
    virtual QString openingSurveyPath() const { return m_strActiveSurvey; }
    QString activeSurveyId() const { return m_strActiveSurvey; }
    virtual void addTiff(const STiffOverlay &oOverlay);
    // Appends the path of every overlay, in load order.
    virtual void getTiffPaths(QStringList &lstPaths) const;
    virtual void unloadTiff(const QString &strPath);
    void setTiffObjectIds(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId);
    // The images of the last run's list to load again now, each once: those whose files exist
    // and that are not shown already (the operator may have loaded one before the restore).
    // The others stay listed until a later start finds them (a drive not mounted yet), as do
    // all when their disks do not answer within nWaitMs (a share whose server is gone).
    QStringList takeTiffsToRestore(int nWaitMs = 10000);
    // Rewrites "lastTiffs.txt": the last run's images not unloaded, the images shown and
    // strExtra, each once. False (and told as a file not saved) when it could not be saved.
    bool writeLastTiffs(const QString &strExtra = QString());
    const QList<STiffOverlay> &tiffOverlays() const { return m_lstOverlays; }
    // The same images, in the same order, as a new viewer shows them (new object ids); the
    // list kept on disk does not change.
    void replaceTiffOverlays(const QList<STiffOverlay> &lstOverlays)
    {
        m_lstOverlays = lstOverlays;
    }
    void setSurveyPropertyRange(uint64_t nObjectId, float fMin, float fMax,
                                const QString &strProperty);
    void setSurveyCentre(uint64_t nObjectId, double dX, double dY);
    // Keeps the projection text for the planning connection.
    virtual bool setProjectionCommand(const QString &strCommand);
    QString projectionCommand() const { return m_strProjectionCommand; }
    QString realTimeSurveyPath() const { return m_strRealTimeSurvey; }

    // The viewer object's reports, by the terrain's object id.
    virtual void setPropertyRange(uint64_t nTerrainId, float fMin, float fMax,
                                  const std::string &strProperty);
    virtual void setSurveyCentre(int nGridId, double dX, double dY);
    // The viewer made the outline and label of raster nRasterId.
    virtual void attachTiffOverlay(uint64_t nRasterId, uint64_t nOutlineId, uint64_t nLabelId);

public Q_SLOTS:
    virtual COrvidGrid *getActiveSurvey();
    virtual COrvidGrid *getSurvey(const QString &strId);
    virtual COrvidGrid *getSurvey(int nID);
    virtual QStringList getSurveys() const;
    void setActiveSurvey(const QString &strId);
    void openSurvey(const QString &strPath, bool bMoveCamera, bool bRealTimeGrid,
                    bool bRealTimeMode, const QString &strOpVar);
    void openSurvey(const QString &strPath, bool bMoveCamera, bool bRealTimeGrid,
                    bool bRealTimeMode)
    {
        openSurvey(strPath, bMoveCamera, bRealTimeGrid, bRealTimeMode, QStringLiteral("zMin"));
    }
    void openSurvey(const QString &strPath, bool bMoveCamera, bool bRealTimeGrid)
    {
        openSurvey(strPath, bMoveCamera, bRealTimeGrid, false);
    }
    void openSurvey(const QString &strPath, bool bMoveCamera)
    {
        openSurvey(strPath, bMoveCamera, false);
    }
    void openSurvey(const QString &strPath) { openSurvey(strPath, true); }
    virtual void openSurveyCompleted(bool bValue, bool bIsRT);
    void closeSurvey(const QString &strPath);
    void closeAllSurveys();
    void refreshSurvey() {}

Q_SIGNALS:
    void openSurveyCompletedSig(bool value, bool bIsRT);
    void msgToFile(QString msg);
    void loadProgress(QString status, int loaded, int total);
    void surveyOpened(QRect rect);
    void gridChanged();
    void onNewValtynConn();

private:
    using GridEntry = std::pair<QString, std::unique_ptr<COrvidGrid>>;
    std::vector<GridEntry>::iterator findGrid(const QString &strId);
    void destroyGrid(std::unique_ptr<COrvidGrid> ptrGrid);
    void moveCameraToActive(COrvidGrid &oGrid);
    void readListedTiffs();
    COrvidViewer *viewer() const;
    void log(const QString &strText);

    QString m_strActiveSurvey;
    bool m_bMoveCamera = false;
    std::vector<GridEntry> m_vecGrids;
    QList<STiffOverlay> m_lstOverlays;
    QString m_strProjectionCommand;
    QString m_strRealTimeSurvey;
    QString m_strLastTiffsPath;
    // The last run's list as read at the first need, and what of it stays listed though it
    // may not be shown: all of it but what the operator unloads in this run.
    std::optional<QStringList> m_optListedTiffs;
    QStringList m_lstPendingTiffs;
    std::function<std::shared_ptr<MessageDispatcher>()> m_fnDispatcher;
    std::function<COrvidViewer *()> m_fnViewer;
};
