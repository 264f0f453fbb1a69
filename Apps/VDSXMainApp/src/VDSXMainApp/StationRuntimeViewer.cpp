/*
 * Carries the runtime link's calls over to the viewer object on the application's thread. Each
 * call copies its arguments into a closure and posts it; the closure looks up the viewer, and
 * where needed its ship model, only when it runs, since either may have gone in the meantime.
 * Dynamic objects take their own path, with a shared count that limits how many can be queued. The
 * two ship model queries need an answer at once and are therefore not posted.
 */
#include "VDSXMainApp/StationRuntimeViewer.h"

#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/ShipModel.h"
#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

namespace {

// Runs fnCall with the viewer object on the application's thread, after the calls posted
// before it.
template <typename Fn>
void onViewer(Fn fnCall)
{
    // Before the application is built or after it is gone there is no thread to post to, so the
    // call is dropped.
    QCoreApplication *poApp = QCoreApplication::instance();
    if (!poApp)
        return;
    platform::postTo(poApp, [fnCall = std::move(fnCall)] {
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            fnCall(*poViewer);
    });
}

void logDroppedDynObj(const QString &strName)
{
    // Allocated once and never deleted, so a link thread that still drops objects while the
    // program ends finds the log intact.
    static CNetworkLog &s_oLog = *new CNetworkLog("Dsx5Main", 1);
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the dynamic objects"),
                 QStringLiteral("dropped"),
                 QStringLiteral("Dynamic object %1 dropped: %2 wait for the viewer already")
                     .arg(strName)
                     .arg(CStationRuntimeViewer::kMaxWaitingDynObjs));
}

} // namespace

void CStationRuntimeViewer::addDynObj(const QString &strName, const QString &strText)
{
    QCoreApplication *poApp = QCoreApplication::instance();
    if (!poApp)
        return;
    // Counting first and checking the old value keeps the limit exact with several threads
    // calling: with 999 waiting, the call gets 999, is posted and makes it 1000; the next gets
    // 1000, takes its count back and is dropped.
    if (m_ptrWaitingDynObjs->fetch_add(1) >= kMaxWaitingDynObjs) {
        m_ptrWaitingDynObjs->fetch_sub(1);
        logDroppedDynObj(strName);
        return;
    }
    platform::postTo(poApp, [ptrWaiting = m_ptrWaitingDynObjs, strName, strText] {
        // The place is given back before the viewer is looked up, so it is freed even when there
        // is no viewer.
        ptrWaiting->fetch_sub(1);
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            poViewer->addDynObj(strName, strText);
    });
}

void CStationRuntimeViewer::updateHelmAddr(const QString &strGroup)
{
    onViewer([strGroup](COrvidViewer &oViewer) { oViewer.updateHelmAddr(strGroup); });
}

// A true answer holds only for the moment: the model may be gone when a call posted afterwards
// runs, which is why those calls test for it again.
bool CStationRuntimeViewer::hasShipModel() { return COrvidViewer::liveShipModel() != nullptr; }

int CStationRuntimeViewer::depthTailMode()
{
    const CShipModel *poModel = COrvidViewer::liveShipModel();
    return poModel ? poModel->tailMode() : 0;
}

void CStationRuntimeViewer::pushDepthTail(const std::vector<double> &vecPoints,
                                          const QString &strName)
{
    onViewer([vecPoints, strName](COrvidViewer &oViewer) {
        if (CShipModel *poModel = oViewer.getShipModel())
            poModel->pushDepthTail(vecPoints, strName);
    });
}

void CStationRuntimeViewer::updatePosition(int nEasting, int nNorthing, int nHeading,
                                           const QString &strId)
{
    onViewer([=](COrvidViewer &oViewer) {
        if (CShipModel *poModel = oViewer.getShipModel())
            poModel->updatePosition(nEasting, nNorthing, nHeading, strId);
    });
}

void CStationRuntimeViewer::onShipPosition(const QByteArray &baDatagram)
{
    onViewer([baDatagram](COrvidViewer &oViewer) {
        if (CShipModel *poModel = oViewer.getShipModel())
            poModel->onShipPosition(baDatagram);
    });
}

void CStationRuntimeViewer::openPlanJob(const QString &strPath)
{
    onViewer([strPath](COrvidViewer &oViewer) { oViewer.openPlanJob(strPath); });
}

void CStationRuntimeViewer::selectPlanObject(int nIndex)
{
    onViewer([nIndex](COrvidViewer &oViewer) { oViewer.selectPlanObject(nIndex); });
}

void CStationRuntimeViewer::setLoggingState(bool bLogging)
{
    onViewer([bLogging](COrvidViewer &oViewer) { oViewer.setLoggingState(bLogging); });
}

void CStationRuntimeViewer::setCorridorWidth(float fWidth)
{
    onViewer([fWidth](COrvidViewer &oViewer) { oViewer.setCorridorWidth(fWidth); });
}

void CStationRuntimeViewer::updateProj(const QString &strPath)
{
    onViewer([strPath](COrvidViewer &oViewer) { oViewer.updateProj(strPath); });
}

void CStationRuntimeViewer::projectionChanged()
{
    onViewer([](COrvidViewer &oViewer) {
        if (CShipModel *poModel = oViewer.getShipModel())
            poModel->restartInNewProjection();
    });
}
