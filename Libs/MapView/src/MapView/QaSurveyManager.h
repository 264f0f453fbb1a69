#pragma once

#include "MapView/QaProcMode.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <mutex>

class CProjection;
class COrvidDataManager;
class QColor;
class QMessageBox;

enum ESharedMemory { SharedMemoryTracks = 0, SharedMemoryPositions = 1, SharedMemoryDepths = 2 };

// The station's keeper of the survey side: the current survey, the grids loaded into the
// viewer through its data manager, the projection put in force before a grid opens and the
// hash of its file, and the colours the survey settings read.
//
// Threads: the GUI thread owns it. The runtime link's thread may call fileHash() and
// initProjection() (they run there; the projection switch is serialised and newProjection
// is delivered on the GUI thread), read the hash and write m_bRealTime; surveyLoadGrid(),
// surveyGridOpen() and closeAllSurveys() from another thread are posted to the GUI thread
// and report only that they were posted.
class CQaSurveyManager : public QObject
{
    Q_OBJECT
public:
    struct SSensor {
        int nColor = 0xffff00;
        bool bShow = false;
    };
    // What the manager reaches outside itself; empty members take the station's own.
    struct SParts {
        std::function<CProjection *()> fnProjection;
        std::function<COrvidDataManager *()> fnDataManager;
        // The survey settings group's value of a setting id.
        std::function<QVariant(int)> fnSurveySetting;
        // Applies the survey settings group with force; false when there is none.
        std::function<bool()> fnApplySurveySettings;
        std::function<int(QMessageBox &)> fnRunBox;
    };

    // The process-wide manager, made on the first call from the GUI thread; another thread
    // gets null until then.
    static CQaSurveyManager *instance(QObject *poParent = nullptr);
    // The manager when there is one; never makes it.
    static CQaSurveyManager *existing();
    static void destroyInstance();
    // Makes instance() return the given manager, which destroyInstance() then deletes.
    static void setInstance(CQaSurveyManager *poManager);

    explicit CQaSurveyManager(QObject *poParent = nullptr, SParts oParts = {});
    ~CQaSurveyManager() override;

    static int fileHash(const QString &strPath);
    // True on failure.
    virtual bool initProjection(const QString &strProjFile, const QString &strName,
                                const QString &strSurveyFolder);
    // True when the last initProjection() refused the same file, with the same content, as
    // the refusal before it, with no projection put in force in between: the operator was
    // told of it by whoever asked first.
    bool lastRefusalRepeated() const;
    void setCurrentSurvey(const QString &strPath);
    QString getCurrentSurvey() const { return m_strCurrentSurvey; }
    virtual QStringList getLoadedSurveys() const;
    virtual void closeAllSurveys();
    void setProcessingMode(Qa::EProcMode eMode, bool bNotify);
    Qa::EProcMode processingMode() const { return m_eProcessingMode; }
    QRgb getTrackLineColor() const { return m_nTrackLineColor; }
    void setTrackLineColor(QRgb nColor) { m_nTrackLineColor = nColor; }
    void updateTrackLineColor();
    // Colours as 0xRRGGBBTT codes; the found flag says whether the key was in the table.
    int getFlagColor(int nFlag, bool *pbFound = nullptr) const;
    int getSensorColor(int nSensor, bool *pbFound = nullptr) const;
    bool getSensorShowFlag(int nSensor, bool *pbFound = nullptr) const;
    void setFlagColor(int nFlag, int nColor);
    void setSensorColor(int nSensor, int nColor);
    void setSensorShowFlag(int nSensor, bool bShow);
    // A code 0xRRGGBBTT as an opaque colour.
    static QColor colorOfCode(int nCode);
    void sendQaSentence(const QString &strSentence);
    virtual void log(const QString &strText, int nType);
    QString pendingSurvey() const { return m_strPendingSurvey; }
    QString projectionSurvey() const { return m_strProjectionSurvey; }
    QStringList rawFiles() const { return m_lstRawFiles; }

    // Compatibility with the station's callers.
    int storedHash() const { return m_nProjFileHash.load(); }
    void setRealTimeMode(bool bOn) { m_bRealTime = bOn; }
    bool isRealTimeMode() const { return m_bRealTime.load(); }

    std::atomic<bool> m_bRealTime{false};
    std::atomic<int> m_nProjFileHash{0};

public Q_SLOTS:
    bool surveyLoadGrid(const QString &strGridPath) { return surveyLoadGrid(strGridPath, false); }
    virtual bool surveyLoadGrid(const QString &strGridPath, bool bRealTimeGrid);
    bool surveyGridOpen(const QString &strSurveyPath);
    virtual bool surveyGridClose(const QString &strSurveyPath);
    void openSurveyCompleted(bool bSuccess, bool bRealTime);
    QString getSurveyName();
    void onShowGrid(const QString &strGridPath) { surveyLoadGrid(strGridPath, false); }
    void surveyRawFiles(const QStringList &lstFiles) { m_lstRawFiles = lstFiles; }

    // The processing companion's interface: sentences are composed and only logged.
    QString regionToFile(QRect area, QString path);
    QString fileToRegion(QString path);
    void hereIsTheRubberband(QList<int> rubberband);
    int writeTrackLineSet();
    int writeTrackLineSet(QString &rstrKey);
    int writePositionLineSet();
    int writePositionLineSet(QString &rstrKey);
    int writeSelectedDepths();
    int writeSelectedDepths(QString &rstrKey);
    void requestUpdatedProcPoints() { Q_EMIT updatePreviousRubberbandSectionSig(); }
    void writePositionLineSetSlot() { Q_EMIT rubberBandRequested(); }
    void onSharedMemoryInfo(QString strDatagram);
    QString getSharedMemoryKey(ESharedMemory eSharedMemory);
    int getSharedMemorySize(QString strKey);
    void sendSharedMemoryInfo() {}
    void sendSharedMemoryInfo(QString) {}
    void sendSharedMemoryInfoWithPolygon() {}
    void sendSharedMemoryInfoWithPolygon(QString) {}
    void surveyProcOpen(QString) {}
    void surveyProcUpdate() {}
    void surveyProcClose() {}
    void shutDown() {}
    void requestExtAppsDialog() {}
    void surveyProcDefine() {}
    void notifyZarovezToggledLine(int, QString) {}
    void onSurveyOpenCompleted(QString) {}
    void onSurveyUpdateCompleted(QString) {}
    void onSurveyCloseCompleted(QString) {}
    void onSharedMemoryAck(QString) {}
    void handleSharedMemoryInfoShipstracks(QString) {}
    void handleSharedMemoryInfoPositions(QString) {}
    void onPositionTrackSelection(qlonglong, qlonglong) {}
    void corvuReady() {}

Q_SIGNALS:
    void rubberBandRequested();
    void signalSurveyOpenCompleted(QString strSurveyPath);
    void signalSurveyUpdateCompleted(QString strSurveyPath);
    void signalSurveyCloseCompleted(QString strSurveyPath);
    void signalCurrentSurveyChanged(QString strSurveyPath);
    void signalRecentSurveyList(QStringList listSurveys);
    void updatePreviousRubberbandSectionSig();
    void toggleLine(bool onOrOff, QString lineName);
    void msgToFile(QString msg);
    void updateStatus(QString status, int curr, int max, bool on2D, bool on3D);
    void updateStatus(QString status, int curr, int max, bool on2D);
    void updateStatus(QString status, int curr, int max);
    void updateTaskProgress(QString taskName, int curr, int max, QString error, QString info);
    void updateTaskProgress(QString taskName, int curr, int max, QString error);
    void updateTaskProgress(QString taskName, int curr, int max);
    void updateTaskError(QString taskName, QString error);
    void updateTaskInfo(QString taskName, QString info);
    void showTaskProgress(bool bShow);
    void setGraticuleColorSignal(QColor &oColor);
    void setEnabledGeoSelection();
    void positionTrackSelection(qlonglong timeFrom, qlonglong timeTo);
    void newProjection(QString strFile);

private:
    bool tryInitProjection(const QString &strProjFile, const QString &strSurveyFolder);
    void noteProjectionOutcome(const QString &strProjFile, bool bFailed);
    bool onOwnThread() const;
    COrvidDataManager *dataManager() const;
    CProjection *projection() const;
    QString terrainProperty() const;
    void connectCompletion(COrvidDataManager *poManager);
    void applySurveySettings();
    // strText, with strValue in its place holder when one is given; a kind of line per text.
    void logText(const QString &strText, const QString &strValue = QString());
    static QString leaveSentence(int nMode);
    static QString enterSentence(int nMode);

    SParts m_oParts;
    QString m_strTrackKey;
    QString m_strPendingSurvey;
    QString m_strProjectionSurvey;
    Qa::EProcMode m_eProcessingMode = Qa::Undefined;
    QString m_strCurrentSurvey;
    QString m_strPositionKey;
    int m_nSelectedDepthsIndex = 0;
    QRgb m_nTrackLineColor = 0x7f7f7f00;
    QMap<int, int> m_mapFlagColors;
    QMap<int, SSensor> m_mapSensors;
    QStringList m_lstRawFiles;
    // The last refused projection file and its hash (any thread may ask for a projection).
    mutable std::mutex m_oRefusalMutex;
    QString m_strRefusedFile;
    int m_nRefusedHash = 0;
    bool m_bRefusalRepeated = false;
};
