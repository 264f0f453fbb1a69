// One datagram into one real-time buffer, then the decoders that read that buffer: each
// display's buffer path, and the ping-image workers' record paths on the newest depth record
// or on the bytes themselves as water-column records. The first byte picks the buffer (and
// with it the framing) from EKind; the rest is the datagram. A datagram valid for one buffer
// is refused by the others, so one buffer an input keeps the fuzzer's work on the parser it
// reaches, and only the decoders of that buffer redraw their display-size grids.
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"
#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "FuzzEntry.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kAllDebug = 0x97;
constexpr uint32_t kImageRows = 64;
constexpr uint32_t kImageCols = 32;

// The ring-buffer decoders of one framing, on that framing's buffers.
struct SFraming {
    CRtdDepthBuffer oDepth;
    CRtdAttitudeBuffer oAttitude;
    CRtdInstallParamBuffer oInstall;
    CRtdSVPBuffer oSvp;
    CRtdBeamIntensityDecoder oBeamIntensity;
    CRtdCCDDecoder oCcd;
    CRtdCrossTrackDecoder oCrossTrack;
    CRtdWaterfallDecoder oWaterfall;
    CRtdSVPDecoder oSvpDecoder;
    CRtdTimeSeriesDecoder oTimeSeries;

    SFraming(gcn::ILogger *l, int bNdf)
        : oDepth(3, "DPT", l, int(kAllDebug), bNdf), oAttitude(3, "ATT", l, int(kAllDebug), bNdf),
          oInstall(2, "IP", l, int(kAllDebug), bNdf), oSvp(2, "SVP", l, int(kAllDebug), bNdf),
          oBeamIntensity("BID", l, kAllDebug), oCcd("CCD", l, kAllDebug),
          oCrossTrack("CTD", l, kAllDebug), oWaterfall("WFD", l, kAllDebug),
          oSvpDecoder("SVD", l, kAllDebug), oTimeSeries("TSD", l, kAllDebug)
    {}
};

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    CRtdHeightBuffer oHeight{3, "HGT", &oLog, int(kAllDebug)};
    CRtdSingleDepthBuffer oSingle{3, "SGL", &oLog, int(kAllDebug)};
    CRtdPingInfoBuffer oPingInfo{2, "PIF", &oLog, int(kAllDebug)};
    CRtdScopeBuffer oScope{2, "SCP", &oLog, int(kAllDebug)};
    CRtdSonarImageBuffer oImage{4, "SID", &oLog, int(kAllDebug)};
    CRtdStaveDoubleBuffer oStave{3, "STV", &oLog, kAllDebug};
    CRtdWaterColDoubleBuffer oWaterCol{3, "WCD", &oLog, kAllDebug};
    SFraming aoFramings[2] = {{&oLog, 0}, {&oLog, 1}};
    CRtdScopeDecoder oScopeDecoder{"SCD", &oLog, kAllDebug};
    CRtdSonarImageDecoder oImageDecoder{"SID", &oLog, kAllDebug};
    CRtdStaveDecoder oStaveDecoder{"STV", &oLog, kAllDebug};
    CRtdWaterColDecoder oWaterColDecoder{"WCD", &oLog, kAllDebug, 0, 0};
    // The workers' own decoders, without buffers.
    CRtdBeamIntensityDecoder oBeamWorker{"BIW", &oLog, kAllDebug};
    CRtdCrossTrackDecoder oCrossWorker{"CTW", &oLog, kAllDebug};
    CRtdWaterfallDecoder oWaterfallWorker{"WFW", &oLog, kAllDebug};
    CRtdWaterColDecoder oWaterColWorker{"WCW", &oLog, kAllDebug, 0, 0};

    SAll()
    {
        for (SFraming &f : aoFramings) {
            f.oBeamIntensity.m_poDepthBuffer = &f.oDepth;
            f.oCcd.m_poDepthBuffer = &f.oDepth;
            f.oCrossTrack.m_poDepthBuffer = &f.oDepth;
            f.oCrossTrack.m_poPingInfoBuffer = &oPingInfo;
            f.oWaterfall.m_poDepthBuffer = &f.oDepth;
            f.oSvpDecoder.m_poSVPBuffer = &f.oSvp;
            f.oTimeSeries.m_poDepthBuffer = &f.oDepth;
            f.oTimeSeries.m_poAttitudeBuffer = &f.oAttitude;
            f.oTimeSeries.m_poHeightBuffer = &oHeight;
            f.oTimeSeries.m_poSingleDepthBuffer = &oSingle;
        }
        oScopeDecoder.m_poScopeBuffer = &oScope;
        oImageDecoder.m_poSonarBuffer = &oImage;
        oStaveDecoder.m_poStaveBuffer = &oStave;
        oWaterColDecoder.m_poWaterColBuffer = &oWaterCol;
        oWaterColDecoder.m_poInstallBuffer = &aoFramings[1].oInstall;
        oWaterColDecoder.m_poDepthBuffer = &aoFramings[1].oDepth;
        // Small images keep an input short: a display-size grid is cleared on every draw,
        // which took most of the run, and the drawing is the same at any size.
        oStaveDecoder.m_nRows = kImageRows;
        oStaveDecoder.m_nCols = kImageCols;
        for (unsigned h = 0; h < 2; ++h)
            CRtdStaveDecoder::getData(h)->setSize(kImageRows, kImageCols, true);
    }
};

SAll &all()
{
    static SAll *s_poAll = new SAll;
    return *s_poAll;
}

// One of the displays that read a framing's depth buffer, or one of the workers' record
// paths on its newest record.
void decodeDepth(SAll &s, SFraming &f, uint32_t nSelect, unsigned nDecoder)
{
    switch (nDecoder) {
    case 0:
        f.oBeamIntensity.decode(0x1, 0xFFFFFFFF);
        f.oBeamIntensity.dump();
        return;
    case 1:
        f.oCcd.decode(0x2, 0xFFFFFFFF);
        return;
    case 2:
        f.oCrossTrack.decode(0x4, 0xFFFFFFFF);
        f.oCrossTrack.dump();
        return;
    case 3:
        f.oWaterfall.decode(0x200, 0xFFFFFFFF, nullptr);
        return;
    case 4:
        f.oTimeSeries.decode(0x100, nSelect);
        return;
    default:
        break;
    }
    CRtdBufferLock oLock(f.oDepth);
    CRtdDepthRecord *r = f.oDepth.getNewest();
    if (!r)
        return;
    if (nDecoder == 5)
        s.oBeamWorker.decodeRecord(r);
    else if (nDecoder == 6)
        s.oCrossWorker.decode(r);
    else
        s.oWaterfallWorker.decode(0x200, 0, r);
}

// The legacy worker's path, with the bytes as the ping's datagrams; only bytes with beams
// are handed over, as the worker collects whole pings.
void waterColWorker(SAll &s, SFraming &f, const uint8_t *pData, size_t nSize)
{
    CRtdWaterColRecordNDF oHead1;
    CRtdWaterColRecordNDF oHead2;
    oHead1.setView(pData, unsigned(nSize));
    if (!oHead1.layout().hasBeams())
        return;
    oHead2.setView(pData, unsigned(nSize / 2));
    std::vector<SRtdWcExtraDetection> aoExtras = {{uint16_t(nSize), 0, 1.0f, 2.0f}};
    CRtdBufferLock oLock(f.oInstall);
    s.oWaterColWorker.decode(&oHead1, (nSize & 2) ? &oHead2 : nullptr, f.oInstall.getNewest(),
                             &aoExtras);
}

// The buffer an input goes to: the low four bits of its first byte. For a depth datagram
// the next three bits pick the decoder: a display's buffer path or a worker's record path.
enum EKind : uint8_t {
    eDepthLegacy,
    eDepthTagged,
    eAttitudeLegacy,
    eAttitudeTagged,
    eInstallLegacy,
    eInstallTagged,
    eSvpLegacy,
    eSvpTagged,
    eHeight,
    eSingleDepth,
    ePingInfo,
    eScope,
    eSonarImage,
    eStave,
    eWaterCol,
    eWaterColWorker,
    eKinds
};

// The time series select their channels from the first bytes of the datagram.
uint32_t timeSeriesSelect(const uint8_t *pData, size_t nSize)
{
    return nSize >= 4 ? uint32_t(pData[0]) << 24 | uint32_t(pData[1]) << 16
                            | uint32_t(pData[2]) << 8 | pData[3]
                      : 0xFFFFFFFF;
}

void decodeTimeSeries(SAll &s, uint32_t nSelect)
{
    for (SFraming &f : s.aoFramings)
        f.oTimeSeries.decode(0x100, nSelect);
}

// Each input starts from small images, however wide or deep the last one drew them: the
// waterfall shifts its whole grid on every ping, and a grid grown to the widest ping of the
// run made every later input pay for it.
void shrinkImages(SAll &s)
{
    for (bool bRecordPath : {false, true}) {
        CRtdWaterfallData &d = *CRtdWaterfallDecoder::getData(bRecordPath);
        if (d.m_nBeams > kImageCols)
            d.setSize(CRtdWaterfallDecoder::kRows, 1);
    }
    for (unsigned nHead : {1u, 2u}) {
        s.oWaterColDecoder.getData(nHead)->resize(kImageRows, kImageCols, true, false);
        CRtdWaterColDecoder::getHeadData(nHead)->resize(kImageRows, kImageCols, true, false);
    }
}

// The ping displays decode when their decoder reports new records, as on screen.
void decodeStave(SAll &s, size_t nSize)
{
    if (nSize % 11 == 0) {
        CRtdSonarConfig oConfig;
        oConfig.m_nHeadCount = unsigned(nSize % 3);
        oConfig.m_nSerial2 = uint16_t(nSize);
        s.oStave.setSonarConfig(oConfig);
    }
    if (s.oStaveDecoder.isDirty(0x20, 0xFFFFFFFF))
        s.oStaveDecoder.decode(0x20, 0xFFFFFFFF);
    if (nSize % 5 == 0)
        s.oStaveDecoder.makeDirty();
}

void decodeWaterCol(SAll &s, size_t nSize)
{
    if (nSize % 11 == 0) {
        CRtdSonarConfig oConfig;
        oConfig.m_nHeadCount = unsigned(nSize % 3);
        oConfig.m_nSerial2 = uint16_t(nSize);
        s.oWaterCol.setSonarConfig(oConfig);
    }
    s.oWaterColDecoder.m_oSettings.m_nOverlapMode = int32_t(nSize % 5);
    s.oWaterColDecoder.m_bInvertDepth = uint8_t(nSize & 1);
    if (s.oWaterColDecoder.isDirty(0x400, 0xFFFFFFFF))
        s.oWaterColDecoder.decode(0x400, 0xFFFFFFFF);
    if (nSize % 5 == 0)
        s.oWaterColDecoder.makeDirty(0x400, 0);
}

int fuzzOne(const uint8_t *pInput, size_t nInput)
{
    if (nInput < 1)
        return 0;
    SAll &s = all();
    static_assert(eKinds == 16, "the kind is the low four bits");
    const EKind eKind = EKind(pInput[0] & 0x0F);
    const unsigned nDecoder = (pInput[0] >> 4) & 7;
    const uint8_t *pData = pInput + 1;
    const size_t nSize = nInput - 1;
    const uint32_t nSelect = timeSeriesSelect(pData, nSize);
    SFraming &f = s.aoFramings[eKind & 1];
    shrinkImages(s);
    switch (eKind) {
    case eDepthLegacy:
    case eDepthTagged:
        // A second copy publishes the first where the framing waits for the next ping.
        rtdfuzz::storeCopy(f.oDepth, pData, nSize);
        rtdfuzz::storeCopy(f.oDepth, pData, nSize);
        decodeDepth(s, f, nSelect, nDecoder);
        break;
    case eAttitudeLegacy:
    case eAttitudeTagged:
        rtdfuzz::storeCopy(f.oAttitude, pData, nSize);
        f.oTimeSeries.decode(0x100, nSelect);
        break;
    case eInstallLegacy:
    case eInstallTagged:
        // The water column reads the tagged framing's installation.
        rtdfuzz::storeCopy(f.oInstall, pData, nSize);
        s.oWaterColDecoder.makeDirty(0x400, 0);
        decodeWaterCol(s, nSize);
        break;
    case eSvpLegacy:
    case eSvpTagged:
        rtdfuzz::storeCopy(f.oSvp, pData, nSize);
        f.oSvpDecoder.decode(0x80, 0xFFFFFFFF);
        f.oSvpDecoder.dump();
        break;
    case eHeight:
        rtdfuzz::storeCopy(s.oHeight, pData, nSize);
        decodeTimeSeries(s, nSelect);
        break;
    case eSingleDepth:
        rtdfuzz::storeCopy(s.oSingle, pData, nSize);
        decodeTimeSeries(s, nSelect);
        break;
    case ePingInfo:
        rtdfuzz::storeCopy(s.oPingInfo, pData, nSize);
        for (SFraming &o : s.aoFramings)
            o.oCrossTrack.decode(0x4, 0xFFFFFFFF);
        break;
    case eScope:
        rtdfuzz::storeCopy(s.oScope, pData, nSize);
        s.oScopeDecoder.decode(0x10, 0xFFFFFFFF);
        s.oScopeDecoder.dump();
        break;
    case eSonarImage:
        rtdfuzz::storeCopy(s.oImage, pData, nSize);
        s.oImageDecoder.decode(0x40, 0xFFFFFFFF);
        s.oImageDecoder.dump();
        break;
    case eStave:
        rtdfuzz::storeCopy(s.oStave, pData, nSize);
        decodeStave(s, nSize);
        break;
    case eWaterCol:
        rtdfuzz::storeCopy(s.oWaterCol, pData, nSize);
        decodeWaterCol(s, nSize);
        break;
    case eWaterColWorker:
    case eKinds:
        waterColWorker(s, s.aoFramings[nSize & 1], pData, nSize);
        break;
    }
    return 0;
}

} // namespace

// The world's ring buffers keep what an input stored until later inputs push it out, so nearly
// every input grows the heap: leaks are checked at exit.
VDSX_FUZZ_LASTING_WORLD_ENTRY(all, fuzzOne)
