#pragma once

#include "VDSXRuntime/RuntimeServices.h"

#include <atomic>
#include <memory>

// The runtime link's viewer: the station's viewer object. The link calls it on its own
// threads; every call that reaches the viewer object is posted to the application's thread,
// in the order of the calls, and finds the object there (none in lite mode or after it was
// destroyed). Only the ship model's presence and tail mode are read on the calling thread.
// Dynamic objects come as fast as anyone sends them: at most kMaxWaitingDynObjs wait for the
// application's thread, and those past it are dropped and counted on the network log (the
// object's next datagram brings its position again).
class CStationRuntimeViewer : public IRuntimeViewer
{
public:
    static constexpr int kMaxWaitingDynObjs = 1000;

    void addDynObj(const QString &strName, const QString &strText) override;
    void updateHelmAddr(const QString &strGroup) override;
    bool hasShipModel() override;
    int depthTailMode() override;
    void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName) override;
    void updatePosition(int nEasting, int nNorthing, int nHeading, const QString &strId) override;
    void onShipPosition(const QByteArray &baDatagram) override;
    void openPlanJob(const QString &strPath) override;
    void selectPlanObject(int nIndex) override;
    void setLoggingState(bool bLogging) override;
    void setCorridorWidth(float fWidth) override;
    void updateProj(const QString &strPath) override;
    void projectionChanged() override;

private:
    // Shared with the calls posted: one may run after this object is gone.
    std::shared_ptr<std::atomic<int>> m_ptrWaitingDynObjs = std::make_shared<std::atomic<int>>(0);
};
