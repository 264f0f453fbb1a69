// Datagrams as they come off the socket: classified, filtered by sounder, stored into the
// buffers the ping display registers, relayed and turned into depth tails, in both tail
// modes and both framing flags. The first byte picks the set-up; then each datagram is a
// 2-byte little-endian length and its bytes.
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "QtPingDisplay/PingTailSink.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class CCheckingSink : public IPingTailSink
{
public:
    void processRTDepths(const QByteArray &r) override
    {
        // Every record is whole and within what the link takes.
        if (r.size() < 22 + 40)
            std::abort();
        uint16_t n = 0;
        std::memcpy(&n, r.constData() + 26, 2);
        uint32_t nLen = 0;
        std::memcpy(&nLen, r.constData(), 4);
        if (n < 1 || n > 1199 || nLen != 22u + 40u * n || r.size() != int(nLen))
            std::abort();
    }
};

struct SChain {
    CRtdAttitudeBuffer oAttitude{16, "F_ATT", nullptr, 0, 1};
    CRtdDepthBuffer oDepth{16, "F_DEPTH", nullptr, 0, 1};
    CRtdInstallParamBuffer oInstall{4, "F_INST", nullptr, 0, 1};
    CRtdSVPBuffer oSvp{4, "F_SVP", nullptr, 0, 1};
    CRtdStaveDoubleBuffer oStave{8, "F_STV", nullptr, 0};
    CRtdWaterColDoubleBuffer oWaterCol{8, "F_WC", nullptr, 0};
    CCheckingSink oSink;
    CQtPingDisplayFsm oFsm;
    int64_t nNowMs = 1700000000000;

    SChain()
    {
        CQtPingDisplayFsm::setTailDecision(1);
        oFsm.setupFsm("FUZZ", nullptr, 0);
        oFsm.registerBuffer(&oAttitude, PingDgmSKM);
        oFsm.registerBuffer(&oDepth, PingDgmMPD);
        oFsm.registerBuffer(&oInstall, PingDgmIIP);
        oFsm.registerBuffer(&oSvp, PingDgmSVP);
        oFsm.registerDoubleBuffer(&oStave, PingDgmMST);
        oFsm.registerDoubleBuffer(&oWaterCol, PingDgmMWC);
        oFsm.setTailSink(&oSink);
        oFsm.tail().setClock([this] { return nNowMs += 300; });
        // Motion copies go to the discard port of the loopback interface.
        oFsm.setPorts(SPingInputPorts(), CQtPingDisplayFsm::kSendPort, 9);
    }
};

SChain &chain()
{
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
    // The state machine reads the settings tokens: keep the user's configuration folder out.
    static QTemporaryDir oConfig;
    static const bool bConfig = qputenv("ProgramData", oConfig.path().toUtf8());
    (void)bConfig;
    static SChain oChain;
    return oChain;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    SChain &c = chain();
    const uint8_t nSetup = pData[0];
    SPingDispSetup s;
    s.nModel = (nSetup & 0x03) == 0 ? 7300 : 2040;
    s.nSerial = (nSetup & 0x0C) == 0 ? 666 : ((nSetup & 0x0C) == 4 ? -1 : 101);
    s.nNewFormat = (nSetup & 0x10) ? 0 : 1;
    c.oFsm.open(&s); // never started: the set-up is taken, the signal dropped
    c.oFsm.setDirectTail((nSetup & 0x20) != 0);
    size_t i = 1;
    while (i + 2 <= nSize) {
        const size_t nLen = size_t(pData[i]) | size_t(pData[i + 1]) << 8;
        i += 2;
        const size_t nTake = nLen < nSize - i ? nLen : nSize - i;
        const SPingDgmClass k = classifyPingDgm(pData + i, nTake);
        if (k.nId != 0) {
            CPingDgmSignal oSignal(k.nId, nullptr, copyPingDgm(pData + i, nTake), nTake);
            c.oFsm.JobReceiveSignal(&oSignal);
        }
        i += nTake;
    }
    return 0;
}
