#pragma once

#include "Graphics/GfxSbHSVColorMap.h"
#include "RealTimeDisplay/RtdDecoder.h"
#include "RealTimeDisplay/RtdWaterColData.h"
#include "RealTimeDisplay/RtdWaterColLayout.h"

#include <cstdio>
#include <mutex>
#include <vector>

class CRtdDepthBuffer;
class CRtdInstallParamBuffer;
class CRtdInstallParamRecord;
class CRtdWaterColBuffer;
class CRtdWaterColDoubleBuffer;
class CRtdWaterColRecordNDF;

// An extra detection that the legacy worker hands to the record path.
struct SRtdWcExtraDetection {
    uint16_t nPingCounter = 0;
    uint16_t nWord = 0;
    float fX = 0.0f;
    float fY = 0.0f;
};

// The water-column datagrams of one ping into one image per head: every beam's samples at
// their across and depth position under the vessel, coloured by amplitude, with each
// beam's bottom detection and the newest depth record's extra detections. The display
// draws the buffer-path images; the legacy worker decodes records into the record path.
class CRtdWaterColDecoder : public CRtdDecoder
{
public:
    static constexpr uint32_t kRows = 1000;
    static constexpr uint32_t kCols = 800;
    static constexpr uint32_t kMaxBeams = 800;
    // A datagram more than this many seconds newer than the depth record is not drawn.
    static constexpr int64_t kTooNewSeconds = 100;
    static constexpr uint16_t kMissingPartsMark = 100;
    static constexpr uint16_t kAbortedBeamMark = 0x8080;
    static constexpr size_t kPingCounterAt = 26;
    static constexpr size_t kHeadMarkAt = 34;
    static constexpr size_t kSecondsAt = 12;

    CRtdWaterColDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags,
                        int nFormatFlag, int nPairSelector);

    using CRtdDecoder::decode;
    void reset() override;
    // True when at least one shown head was drawn.
    bool decode(uint32_t nConsumerBit, uint32_t nSelect) override;
    // The worker's path: the heads' datagrams (head2 may be null for a one-head ping).
    bool decode(CRtdWaterColRecordNDF *poHead1, CRtdWaterColRecordNDF *poHead2,
                CRtdInstallParamRecord *poInstall, std::vector<SRtdWcExtraDetection> *poExtras);
    bool isDirty(uint32_t nConsumerBit, uint32_t nSelect) override;
    using CRtdDecoder::makeDirty;
    void makeDirty(uint32_t nConsumerBit, uint32_t nSelect);

    // This decoder's buffer-path image of head 1 or 2.
    CRtdWaterColData *getData(unsigned nHead) const;
    // The record-path image of head 1 (nHead 1) or head 2.
    static CRtdWaterColData *getHeadData(unsigned nHead);
    // Whether "NOWCSKIP" turned the too-new check off for the process.
    static bool isSkipCheckOff();
    // Held while the record path's images are written (the workers) or read (the display's
    // forced redraw, the dock's resize, settings and picks).
    static std::recursive_mutex &recordDataMutex();
    // Every setting of oMap into this decoder's own colour map.
    void copyColorMap(const CGfxSbHSVColorMap &oMap);

    CRtdWaterColSettings m_oSettings;
    CRtdWaterColDoubleBuffer *m_poWaterColBuffer = nullptr;
    CRtdInstallParamBuffer *m_poInstallBuffer = nullptr;
    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    uint32_t m_nInstallCount = 0;
    int32_t m_nNumHeads = 1;
    uint32_t m_nPortHead = 0;
    uint32_t m_nStbdHead = 1;
    float m_fPortAngle[2] = {0, 0};
    float m_fStbdAngle[2] = {0, 0};
    uint8_t m_bHeadHasBeams[2] = {0, 0};
    float m_fCrossX = 0.0f;
    float m_fCrossY = 0.0f;
    float m_afHeadY[2] = {0, 0};
    float m_afHeadZ[2] = {0, 0};
    float m_fRoll[2] = {0, 0};
    float m_fWaterlineZ = 0.0f;
    CGfxSbHSVColorMap m_oColorMap;
    uint32_t m_nBackgroundColor = 0;
    uint8_t m_bInvertDepth = 0;
    uint8_t m_bQuickColors = 0;
    // Forward-looking sonar: the display's depth axis takes what both heads see.
    uint8_t m_bFlsEnabled = 0;
    int m_nFormatFlag;

private:
    struct STableBeam {
        SRtdWcBeam oBeam;
        const uint8_t *pSamples = nullptr;
        float fSin = 0.0f;
        float fCos = 1.0f;
    };
    struct SHead {
        std::vector<STableBeam> aoBeams;
        uint16_t nMaxSamples = 0;
        int nSoundSpeed = 0;
        int nSampleFreq = 0;
        int16_t nDepthOffset = 0;
        int8_t nTvgOffset = 0;
        bool bHaveFields = false;
        uint16_t nPingCounter = 0;
    };
    enum class ECollect { kDone, kTooNew };

    void geometryFromBuffer(const CRtdWaterColBuffer &oHalf);
    void geometryFromRecord(const CRtdInstallParamRecord *poRecord);
    bool isShown(unsigned h) const
    {
        return h == 0 ? m_oSettings.m_bShowHead1 : m_oSettings.m_bShowHead2;
    }
    void startHead(unsigned h);
    // Collects the record's beams into head h's table; false when the decode must stop.
    bool collectRecord(unsigned h, CRtdWaterColRecordNDF &r, bool bChecks, uint32_t nBit,
                       int64_t nDepthSeconds);
    void swathAndCrossing();
    // True when the head was drawn.
    bool drawHead(unsigned h, CRtdWaterColData &d, bool bRecordPath);
    void colourOf(float fValue, float &r, float &g, float &b) const;
    void extraDetectionsFromDepth(CRtdWaterColData *apImages[2]);
    int64_t newestDepthSeconds(bool &bHasExtra);
    void writeCsvLine(std::FILE *pFile, const SHead &oHead, uint32_t u, uint32_t i, float fValue,
                      int nRaw, float x, float y) const;
    std::FILE *openCsv(const SHead &oHead, bool bRecordPath);

    int m_nPair;
    SHead m_aoHeads[2];
    float m_fLargestY = 0.0f;
    std::vector<float> m_afValueRow;
    std::vector<CRtdWaterColData::SGridCell> m_aoCellRow;
    int m_nLastCsvPing = -1;
};
