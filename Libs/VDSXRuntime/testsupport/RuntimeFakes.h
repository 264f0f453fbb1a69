#pragma once

#include "VDSXRuntime/RuntimeServices.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class QThread;

// One call made on a fake, with the thread that made it.
struct SFakeCall {
    QString strName;
    QStringList lstArgs;
    QThread *pThread = nullptr;
};

// The calls of every fake of one services record, in call order; safe from any thread.
class CFakeCallLog
{
public:
    void add(const QString &strName, const QStringList &lstArgs);
    QList<SFakeCall> calls() const;
    QList<SFakeCall> callsOf(const QString &strName) const;
    int count(const QString &strName) const;

private:
    mutable std::mutex m_oMutex;
    QList<SFakeCall> m_lstCalls;
};

class CFakeViewer : public IRuntimeViewer
{
public:
    explicit CFakeViewer(std::shared_ptr<CFakeCallLog> pLog) : m_pLog(std::move(pLog)) {}
    void addDynObj(const QString &strName, const QString &strText) override;
    void updateHelmAddr(const QString &strGroup) override;
    bool hasShipModel() override { return bShipModel; }
    int depthTailMode() override { return nTailMode; }
    void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName) override;
    void updatePosition(int nEasting, int nNorthing, int nHeading, const QString &strId) override;
    void onShipPosition(const QByteArray &baDatagram) override;
    void openPlanJob(const QString &strPath) override;
    void selectPlanObject(int nIndex) override;
    void setLoggingState(bool bLogging) override;
    void setCorridorWidth(float fWidth) override;
    void updateProj(const QString &strPath) override;
    void projectionChanged() override;

    bool bShipModel = true;
    int nTailMode = 1;
    // Every tail handed over, in order.
    std::vector<std::vector<double>> tails() const;

private:
    mutable std::mutex m_oTailMutex;
    std::vector<std::vector<double>> m_vecTails;
    std::shared_ptr<CFakeCallLog> m_pLog;
};

class CFakeSurveyManager : public IRuntimeSurveyManager
{
public:
    explicit CFakeSurveyManager(std::shared_ptr<CFakeCallLog> pLog) : m_pLog(std::move(pLog)) {}
    int fileHash(const QString &strPath) override;
    int projectionHash() override;
    void closeAllSurveys() override;
    void surveyLoadGrid(const QString &strPath, bool bAsk) override;
    int initProjection(const QString &strFile, const QString &strName,
                       const QString &strFolder) override;

    // What initProjection() answers; on success it stores the file's hash.
    int nInitResult = 0;
    int nStoredHash = 0;

private:
    std::shared_ptr<CFakeCallLog> m_pLog;
};

class CFakeMapView : public IRuntimeMapView
{
public:
    explicit CFakeMapView(std::shared_ptr<CFakeCallLog> pLog) : m_pLog(std::move(pLog)) {}
    void moveToVessel(bool bClicked, int nNorth, int nEast) override;
    void addValtyObject(const QString &strKind) override;
    void selectValtyObjects(const QString &strSentence) override;

private:
    std::shared_ptr<CFakeCallLog> m_pLog;
};

// A linear projection: 100 cm per millidegree. A file whose first line is "FAIL" cannot
// give a transform, and without one nothing is projected, as with the station's; a file
// tried whose first line is "FAR" places nothing either. bFailForward makes forward() fail.
class CFakeProjection : public IRuntimeProjection
{
public:
    explicit CFakeProjection(std::shared_ptr<CFakeCallLog> pLog) : m_pLog(std::move(pLog)) {}
    bool setFile(const std::string &strPath) override;
    QString adoptFile(const std::string &strPath, const FnRefusal &fnRefusal) override;
    int initTransform() override;
    int forward(double dLat, double dLon, double &dNorthing, double &dEasting) override;
    int inverse(double dNorthing, double dEasting, double &dLat, double &dLon) override;

    bool bFailForward = false;

private:
    std::shared_ptr<CFakeCallLog> m_pLog;
    QByteArray m_baContent;
    bool m_bTransform = true;
};

class CFakeNotifier : public IRuntimeNotifier
{
public:
    explicit CFakeNotifier(std::shared_ptr<CFakeCallLog> pLog) : m_pLog(std::move(pLog)) {}
    void warning(const QString &strTitle, const QString &strText) override;

private:
    std::shared_ptr<CFakeCallLog> m_pLog;
};

// A services record whose every member is a recording fake sharing one log.
struct SFakeServices {
    SFakeServices();
    std::shared_ptr<CFakeCallLog> pLog;
    std::shared_ptr<CFakeViewer> pViewer;
    std::shared_ptr<CFakeSurveyManager> pSurvey;
    std::shared_ptr<CFakeMapView> pMapView;
    std::shared_ptr<CFakeProjection> pProjection;
    std::shared_ptr<CFakeNotifier> pNotifier;
    SRuntimeServices services() const;
};
