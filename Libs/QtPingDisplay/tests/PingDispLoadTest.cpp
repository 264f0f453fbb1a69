// The ping displays' whole chain under a steady sounder: the simulator sends 60 pings a
// second over loopback, the state machine stores them, the interface hands jobs over every
// 10 ms and a dock reads the workers' record-path data in its slots. Built with the thread
// checker, this is the run that must stay silent.
#include "LoopbackPingSetup.h"
#include "OwnReceivePort.h"
#include "PingTestPorts.h"
#include "PingWait.h"
#include "PingWcolNewSetting.h"
#include "RecordingDisplayFactory.h"

#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdWaterColData.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace pingtest;

namespace {

constexpr int kDeliveryMs = 30000;

// What a dock does with a result: read the data the worker just wrote, on the GUI thread.
struct SFakeDock {
    int nDepthReads = 0;
    int nWcReads = 0;
    uint64_t nSum = 0;

    void connectTo(CPingDispGenerator *g, QObject *poContext)
    {
        QObject::connect(g, &CPingDispGenerator::signalCrossImg, poContext, [this](void *) {
            const CRtdCrossTrackData *d = CRtdCrossTrackDecoder::getRecordData();
            nSum += d->getNumBeams() + d->getNumDetections();
            ++nDepthReads;
        });
        QObject::connect(g, &CPingDispGenerator::signalBeamIntImg, poContext, [this](void *) {
            uint16_t nMin = 0, nMax = 0;
            CRtdBeamIntensityDecoder::getRecordData()->getQualityRange(nMin, nMax);
            nSum += nMin + nMax;
        });
        QObject::connect(g, &CPingDispGenerator::signalWaterColumnImageLeg, poContext,
                         [this](void *) {
                             const CRtdWaterColData *d = CRtdWaterColDecoder::getHeadData(1);
                             nSum += d->getSampleCount(0) + (d->getCell(10, 10) ? 1 : 0);
                             ++nWcReads;
                         });
        QObject::connect(g, &CPingDispGenerator::signalWaterColumnImage, poContext,
                         [this](QImage o) {
                             nSum += uint64_t(o.width());
                             ++nWcReads;
                         });
    }
};

} // namespace

TEST(PingDispLoad, SimulatorAtSixtyPingsWithJobsEveryTenMilliseconds)
{
    for (bool bWcolNew : {true, false}) {
        SCOPED_TRACE(bWcolNew ? "fan image" : "legacy water column");
        CWcolNewSetting oSetting(bWcolNew);
        CRecordingDisplayFactory oFactory;
        auto poIf
            = std::make_unique<CQtPingDisplayInterface>(nullptr, 0, false, &oFactory, freePort());
        SSounderConfig c;
        c.nBeams = 64;
        c.nSamples = 64;
        c.nMwcParts = 3;
        c.bLegacyKinds = false;
        c.dPingRateHz = 60.0;
        c.nPingPort = setUpOnOwnPort([&](uint16_t nPort) {
            const SPingDispSetup s = pingtest::loopbackSetup(c.nModel, c.nSerial, nPort);
            poIf->stopFsm();
            poIf->closeSockets();
            poIf->openSockets(&s);
            poIf->updateSonarConfig();
            poIf->startFsm();
        });
        ASSERT_NE(c.nPingPort, 0);

        QObject oContext;
        SFakeDock oDock;
        oDock.connectTo(poIf->generator(), &oContext);
        QTimer oJobs;
        QObject::connect(&oJobs, &QTimer::timeout, poIf.get(), [&] {
            poIf->timeoutDepthData();
            poIf->updateWaterColumn();
            poIf->updateCrosstrack();
        });
        oJobs.start(10);

        CDatagramSounder oSim(c);
        ASSERT_TRUE(oSim.open()) << oSim.error();
        oSim.start();
        // A busy machine (software GL of other tests) may hold the first pings back for
        // seconds; the bound only ends a run that never delivers.
        EXPECT_TRUE(
            waitUntil([&] { return oDock.nDepthReads >= 3 && oDock.nWcReads >= 3; }, kDeliveryMs))
            << oDock.nDepthReads << " depth and " << oDock.nWcReads << " water-column reads";
        oSim.stop();
        oJobs.stop();
        poIf->stopFsm();
        EXPECT_TRUE(
            waitUntil([&] { return poIf->generator()->runningThreads() == 0; }, kDeliveryMs));
        EXPECT_GT(oDock.nSum, 0u);
    }
}
