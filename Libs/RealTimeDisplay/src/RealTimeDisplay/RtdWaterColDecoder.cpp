/*
 * Decodes water-column records into a coloured image per head and adds the bottom and extra
 * detections. Both decode calls take the same path: mounting geometry, startHead, collectRecord to
 * build a beam table per head, swathAndCrossing, then drawHead. The crossing depends on both
 * tables, so no head is drawn before all are collected. The tables point into the records' own
 * bytes, which must stay unchanged until drawing ends. The images belong to the process, not to a
 * decoder: buffered pings go to the image pair chosen at construction, single records to two
 * images guarded by recordDataMutex.
 */
#include "RealTimeDisplay/RtdWaterColDecoder.h"

#include "Logging/ILogger.h"
#include "Platform/CLocale.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "Platform/TraceFile.h"

#include <QDir>
#include <QString>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr uint16_t kFirstCsvPing = 24601;
constexpr uint16_t kLastCsvPing = 24609;

// Set once by any decoder that sees "NOWCSKIP"; read by every decoder on any thread.
std::atomic<bool> g_bSkipCheckOff{false};
// One CSV dump per path and process.
std::atomic<bool> g_abCsvWritten[2] = {{false}, {false}};

log4cplus::Logger decoderLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP_DEC"));
}

CRtdWaterColData *image(unsigned nIndex)
{
    // Pair A heads 1 and 2, pair B heads 1 and 2, then the record path's heads 1 and 2.
    // They live as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdWaterColData *const s_paoImages
        = new CRtdWaterColData[6]{{CRtdWaterColDecoder::kRows, CRtdWaterColDecoder::kCols},
                                  {CRtdWaterColDecoder::kRows, CRtdWaterColDecoder::kCols},
                                  {CRtdWaterColDecoder::kRows, CRtdWaterColDecoder::kCols},
                                  {CRtdWaterColDecoder::kRows, CRtdWaterColDecoder::kCols},
                                  {CRtdWaterColDecoder::kRows, CRtdWaterColDecoder::kCols},
                                  {CRtdWaterColDecoder::kRows, CRtdWaterColDecoder::kCols}};
    // The callers here pass 0 to 5; the modulo only keeps other values inside the array.
    return &s_paoImages[nIndex % 6];
}

bool envSet(const char *szName)
{
    // A variable that is set but empty counts as not set.
    const char *sz = std::getenv(szName);
    return sz && *sz;
}

// Colours and alphas of 0..1 as bytes; a value that is no number counts as 0.
uint8_t toByte(float f) { return f > 0.0f ? static_cast<uint8_t>(std::min(f, 1.0f) * 255.0f) : 0; }

} // namespace

CRtdWaterColData *CRtdWaterColDecoder::getData(unsigned nHead) const
{
    // Pair 1 with head 2 gives image 3; a head number other than 2 is taken as head 1.
    return image(static_cast<unsigned>(m_nPair) * 2 + (nHead == 2 ? 1 : 0));
}

CRtdWaterColData *CRtdWaterColDecoder::getHeadData(unsigned nHead)
{
    // Here a head number other than 1 is taken as head 2, the reverse of getData.
    return image(nHead == 1 ? 4 : 5);
}

bool CRtdWaterColDecoder::isSkipCheckOff() { return g_bSkipCheckOff.load(); }

std::recursive_mutex &CRtdWaterColDecoder::recordDataMutex()
{
    // Recursive, so a caller that already holds it to read the images can still call the record
    // decode, which locks it again.
    static std::recursive_mutex s_oMutex;
    return s_oMutex;
}

void CRtdWaterColDecoder::copyColorMap(const CGfxSbHSVColorMap &oMap)
{
    if (&oMap != &m_oColorMap)
        m_oColorMap = oMap;
}

CRtdWaterColDecoder::CRtdWaterColDecoder(const char *szName, gcn::ILogger *poLogger,
                                         uint32_t nDebugFlags, int nFormatFlag, int nPairSelector)
    : CRtdDecoder(szName, poLogger, nDebugFlags), m_nFormatFlag(nFormatFlag),
      m_nPair(nPairSelector == 1 ? 1 : 0), m_afValueRow(kMaxBeams), m_aoCellRow(kMaxBeams)
{
    m_oColorMap.setHueRange(120, 240);
    m_oColorMap.setDirection(1);
    m_oColorMap.setRange(0, 2);
    // Once per process: a worker that makes its decoder while the display decodes must not
    // touch the display's images.
    static std::once_flag s_oImagesMade;
    std::call_once(s_oImagesMade, [] {
        // Only the first head of each pair gets its memory here; drawHead allocates the other
        // images when it first needs them.
        image(0)->ensureAllocated();
        image(2)->ensureAllocated();
    });
    if (envSet("NOWCSKIP"))
        g_bSkipCheckOff.store(true);
    m_bQuickColors = envSet("QUICWCOL") ? 1 : 0;
    for (SHead &oHead : m_aoHeads)
        oHead.aoBeams.reserve(kMaxBeams);
}

void CRtdWaterColDecoder::reset()
{
    // Clears the images of both pairs, not just this decoder's own. The record images 4 and 5 are
    // left alone, as recordDataMutex is not held here.
    for (unsigned i = 0; i < 4; ++i)
        image(i)->clear(true, m_nBackgroundColor);
    // With 0 noted, the next geometryFromBuffer reads the installation parameters again as soon as
    // any have been stored.
    m_nInstallCount = 0;
}

bool CRtdWaterColDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    if (!m_poWaterColBuffer)
        return false;
    // A forced decode ignores the consumer bits, so it reports work even when this consumer has
    // seen every record.
    if (m_bForce)
        return true;
    return m_poWaterColBuffer->isDirty(CRtdDoubleBuffer::eBufferA, nConsumerBit);
}

void CRtdWaterColDecoder::makeDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    if (m_poWaterColBuffer) {
        guardedVoid(RTD_SITE, [&] {
            CRtdWaterColDoubleBuffer::CReadLock oLock(*m_poWaterColBuffer);
            // Half A is the one that isDirty and decode look at, so only its records need their
            // bits cleared.
            if (CRtdWaterColBuffer *poHalf = oLock.getHalf(CRtdDoubleBuffer::eBufferA))
                poHalf->makeDirty(nConsumerBit);
        });
    }
    CRtdDecoder::makeDirty();
}

void CRtdWaterColDecoder::geometryFromRecord(const CRtdInstallParamRecord *poRecord)
{
    // Zeroed before reading, so that without a record no offset of an earlier installation stays
    // in use.
    for (unsigned h = 0; h < 2; ++h)
        m_afHeadY[h] = m_afHeadZ[h] = m_fRoll[h] = 0.0f;
    m_fWaterlineZ = 0.0f;
    if (poRecord) {
        const std::string strVersion = poRecord->getVersionText();
        // Two systems keep their head mounting in groups TRAI_HD1 and TRAI_HD2, the others in
        // TRAI_RX1 and TRAI_RX2.
        const std::string strPrefix
            = strVersion == "OstreaP" || strVersion == "OstreaC" ? "TRAI_HD" : "TRAI_RX";
        for (unsigned h = 0; h < 2; ++h) {
            const std::string strGroup = strPrefix + char('1' + h);
            guardedVoid(RTD_SITE, [&] {
                poRecord->getGroupFloatParam(strGroup.c_str(), ";Y", &m_afHeadY[h]);
                poRecord->getGroupFloatParam(strGroup.c_str(), ";Z", &m_afHeadZ[h]);
                poRecord->getGroupFloatParam(strGroup.c_str(), ";R", &m_fRoll[h]);
            });
        }
        guardedVoid(RTD_SITE,
                    [&] { poRecord->getGroupFloatParam("MXXI", ";SWLZ", &m_fWaterlineZ); });
    }
    // Y grows to starboard, so the head with the smaller Y is the port head: -0.4 and 0.4 make it
    // head 0. Equal values, as with no parameters at all, also give head 0.
    m_nPortHead = m_afHeadY[0] > m_afHeadY[1] ? 1 : 0;
    m_nStbdHead = 1 - m_nPortHead;
    m_bHeadHasBeams[0] = m_bHeadHasBeams[1] = 0;
}

void CRtdWaterColDecoder::geometryFromBuffer(const CRtdWaterColBuffer &oHalf)
{
    if (!m_poInstallBuffer) {
        geometryFromRecord(nullptr);
        return;
    }
    // Held to the end of the method, because the record that the lookup returns belongs to the
    // buffer.
    CRtdBufferLock oLock(*m_poInstallBuffer);
    const CRtdSonarConfig &oConfig = oHalf.getSonarConfig();
    const uint32_t nCount = m_poInstallBuffer->getStoreCount();
    if (m_poInstallBuffer->getCount() == 0) {
        geometryFromRecord(nullptr);
    } else if (nCount != m_nInstallCount) {
        // The text parameters are parsed again only after something new was stored; otherwise the
        // offsets of the last ping stay and only the beam flags are reset.
        geometryFromRecord(m_poInstallBuffer->getInstallParam(oConfig.m_nModel, oConfig.m_nSerial));
    } else {
        m_bHeadHasBeams[0] = m_bHeadHasBeams[1] = 0;
    }
    m_nInstallCount = nCount;
}

void CRtdWaterColDecoder::startHead(unsigned h)
{
    SHead &oHead = m_aoHeads[h];
    oHead.aoBeams.clear();
    oHead.nMaxSamples = 0;
    // Makes the next record collected for this head supply sound speed, sample frequency, heave
    // and offset for the whole ping.
    oHead.bHaveFields = false;
}

// Time of the newest depth datagram, or 0 when there is none, which collectRecord takes as no age
// check. bHasExtra tells whether either head has extra detections.
int64_t CRtdWaterColDecoder::newestDepthSeconds(bool &bHasExtra)
{
    bHasExtra = false;
    if (!m_poDepthBuffer)
        return 0;
    CRtdBufferLock oLock(*m_poDepthBuffer);
    const CRtdDepthRecord *r = m_poDepthBuffer->getNewest();
    if (!r)
        return 0;
    bHasExtra = r->getHead(0).nNumExtraDetections > 0 || r->getHead(1).nNumExtraDetections > 0;
    // Heads are numbered from 1 in the record and from 0 here: 2 becomes 1, while 1 and 0 both
    // become 0.
    const unsigned nFirst = r->getFirstHead() > 0 ? r->getFirstHead() - 1 : 0;
    return r->getHead(nFirst).nSeconds;
}

// Appends one record's beams to the table of head h, so several records of a head add up in the
// order they are given. False means only that the datagram is too new and the whole decode should
// stop; a damaged beam ends the walk, but the beams before it are kept and the result is true.
bool CRtdWaterColDecoder::collectRecord(unsigned h, CRtdWaterColRecordNDF &r, bool bChecks,
                                        uint32_t nBit, int64_t nDepthSeconds)
{
    const CRtdWaterColLayout oLayout = r.layout();
    const CRtdByteReader &oDgm = oLayout.reader();
    SHead &oHead = m_aoHeads[h];
    oHead.nPingCounter = oDgm.u16(kPingCounterAt);
    const bool bIncomplete = oDgm.u16(CRtdWaterColLayout::kMissingPartsAt) == kMissingPartsMark;
    if (bChecks && bIncomplete)
        LOG4CPLUS_DEBUG(decoderLogger(), LOG4CPLUS_TEXT("Datagram with missing parts. PingNo ")
                                             << oHead.nPingCounter);
    if (bChecks && nDepthSeconds > 0) {
        // The difference is signed: a datagram at 1000 s against a depth time of 1010 s gives -10
        // and passes, however old it is.
        const int64_t nDiff = int64_t(oDgm.u32(kSecondsAt)) - nDepthSeconds;
        if (nDiff > kTooNewSeconds) {
            LOG4CPLUS_DEBUG(decoderLogger(), LOG4CPLUS_TEXT("WCDecode: MWC is too new. Diff is ")
                                                 << nDiff);
            // With the check switched off the datagram is still logged as too new, but decoded.
            if (!g_bSkipCheckOff.load())
                return false;
        }
    }
    // A hidden head counts as handled: the caller marks the record as consumed, and the empty
    // table makes drawHead show only background.
    if (!isShown(h) || !oLayout.hasRxInfo())
        return true;
    const SRtdWcRxInfo &oRx = oLayout.getRxInfo();
    if (!oHead.bHaveFields) {
        oHead.nSoundSpeed = static_cast<int>(rtdTruncate(oRx.fSoundSpeed, INT32_MIN, INT32_MAX));
        oHead.nSampleFreq = static_cast<int>(rtdTruncate(oRx.fSampleFreq, INT32_MIN, INT32_MAX));
        // Kept in hundredths and without its sign: a heave of -0.25 is stored as 25, and drawHead
        // adds 0.25 to the depth.
        oHead.nDepthOffset = static_cast<int16_t>(
            rtdTruncate(double(std::fabs(oLayout.getTxHeave()) * 100.0f), INT32_MIN, INT32_MAX));
        oHead.nTvgOffset = oRx.nAmpOffset;
        oHead.bHaveFields = true;
    }
    size_t nAt = oLayout.getFirstBeamOffset();
    for (unsigned b = 0; oLayout.hasBeams() && b < oRx.nNumBeams; ++b) {
        STableBeam oEntry;
        // A beam the sounder aborted announces 0x8080 samples, which would run past the end:
        // its mark is read before the samples are bounded, so it is told apart from damage.
        const bool bHeader = oLayout.readBeamHeader(nAt, oEntry.oBeam);
        if (bHeader && bChecks && bIncomplete
            && (oEntry.oBeam.nMark == kAbortedBeamMark
                || oEntry.oBeam.nNumSamples == kAbortedBeamMark)) {
            LOG4CPLUS_DEBUG(decoderLogger(), LOG4CPLUS_TEXT("Aborting decoding at beam ") << b);
            break;
        }
        // The start of a beam is known only from the length of the one before, so after a bad beam
        // the rest of the datagram cannot be found.
        if (!bHeader || !oLayout.readBeam(nAt, oEntry.oBeam)) {
            m_oRefusals.refuse(m_poLogger, m_nDebugFlags, getName(), "Decoder",
                               "\n INVALID POINTER: Decode Aborted.");
            break;
        }
        // Beams past the table are not drawn but still walked, so they count in nMaxSamples.
        if (oHead.aoBeams.size() < kMaxBeams) {
            // Points at the samples without copying them. Sine and cosine are taken once here
            // because drawHead needs them for every sample of the beam.
            oEntry.pSamples = oDgm.data() + oEntry.oBeam.nSamplesOffset;
            oEntry.fSin = std::sin(oEntry.oBeam.fAngle * kDegToRad);
            oEntry.fCos = std::cos(oEntry.oBeam.fAngle * kDegToRad);
            oHead.aoBeams.push_back(oEntry);
        }
        oHead.nMaxSamples = std::max(oHead.nMaxSamples, oEntry.oBeam.nNumSamples);
        nAt = oEntry.oBeam.nNextOffset;
    }
    (void)nBit;
    return true;
}

void CRtdWaterColDecoder::swathAndCrossing()
{
    const float afPortLimit[2] = {m_oSettings.m_fPortLimit1, m_oSettings.m_fPortLimit2};
    const float afStbdLimit[2] = {m_oSettings.m_fStbdLimit1, m_oSettings.m_fStbdLimit2};
    for (unsigned h = 0; h < 2; ++h) {
        const std::vector<STableBeam> &a = m_aoHeads[h].aoBeams;
        m_bHeadHasBeams[h] = a.empty() ? 0 : 1;
        if (a.empty()) {
            m_fPortAngle[h] = m_fStbdAngle[h] = 0.0f;
            continue;
        }
        // Angles are positive to port, and the table is taken to run from the port-most beam to
        // the starboard-most. The limits turn with the head's roll: with beams from 65 to -65,
        // limits of 60 and a roll of 2, the edges become min(65, 62) = 62 and max(-65, -58) = -58.
        m_fPortAngle[h] = std::min(a.front().oBeam.fAngle, afPortLimit[h] + m_fRoll[h]);
        m_fStbdAngle[h] = std::max(a.back().oBeam.fAngle, m_fRoll[h] - afStbdLimit[h]);
    }
    // The point stays at the origin when no crossing can be computed. With beams on both heads the
    // cut mode then cuts at across 0; with beams on one head only, drawHead does not cut.
    m_fCrossX = m_fCrossY = 0.0f;
    if (!m_bHeadHasBeams[0] || !m_bHeadHasBeams[1])
        return;
    // The port head's starboard edge and the starboard head's port edge, each a line from
    // the head along its beam direction (-sin, cos) in (across, depth).
    const unsigned p = m_nPortHead;
    const unsigned s = m_nStbdHead;
    const float a1 = m_fStbdAngle[p] * kDegToRad;
    const float a2 = m_fPortAngle[s] * kDegToRad;
    if (a1 == 0.0f && a2 == 0.0f)
        return;
    const float d1x = -std::sin(a1), d1y = std::cos(a1);
    const float d2x = -std::sin(a2), d2y = std::cos(a2);
    // Cross product of two unit directions, thus the sine of the angle between the edges. Near 0
    // they are parallel and the division below would give a meaningless distance.
    const float fDen = d1x * d2y - d1y * d2x;
    if (std::fabs(fDen) < 1e-9f)
        return;
    const float ex = m_afHeadY[s] - m_afHeadY[p];
    const float ey = m_afHeadZ[s] - m_afHeadZ[p];
    // Distance from the port head along its edge to the crossing. Heads at across -1 and 1 with
    // equal depth and edges of -45 and 45 degrees give fDen = 1, ex = 2 and t = 1.414, so the
    // crossing lies at across 0, 1 below the heads.
    const float t = (ex * d2y - ey * d2x) / fDen;
    m_fCrossX = m_afHeadY[p] + t * d1x;
    m_fCrossY = m_afHeadZ[p] + t * d1y;
}

void CRtdWaterColDecoder::colourOf(float fValue, float &r, float &g, float &b) const
{
    // Quick colours replace the table only for the maps with id 0 and 1; other maps are looked up
    // in their table even then.
    int nScheme = CGfxSbHSVColorMap::kSchemeTable;
    if (m_bQuickColors && m_oColorMap.getId() == 0)
        nScheme = CGfxSbHSVColorMap::kSchemeRainbow;
    else if (m_bQuickColors && m_oColorMap.getId() == 1)
        nScheme = CGfxSbHSVColorMap::kSchemeGrey;
    m_oColorMap.lookupColor(fValue, r, g, b, nScheme);
}

std::FILE *CRtdWaterColDecoder::openCsv(const SHead &oHead, bool bRecordPath)
{
    // Null means no dump, and drawHead then writes no lines. Both ends of the ping range are
    // included.
    if (!(m_nDebugFlags & RTD_DBG_CSV) || g_abCsvWritten[bRecordPath ? 1 : 0].load()
        || oHead.nPingCounter < kFirstCsvPing || oHead.nPingCounter > kLastCsvPing)
        return nullptr;
    const QString strPath
        = QDir(QDir::tempPath())
              .filePath(QStringLiteral("CRtdWaterColDecoder_%1.csv").arg(oHead.nPingCounter));
    // The buffered and the record path each have their own written flag, so one decoder can dump
    // the same ping twice; the second dump is appended without a new heading.
    const bool bNew = m_nLastCsvPing != oHead.nPingCounter;
    std::FILE *pFile = platform::openTraceStream(strPath, !bNew);
    if (!pFile)
        return nullptr;
    if (bNew)
        std::fputs("Pingnum;Sample;Beam;Amp;RawAmp;X;Y\n", pFile);
    m_nLastCsvPing = oHead.nPingCounter;
    return pFile;
}

void CRtdWaterColDecoder::writeCsvLine(std::FILE *pFile, const SHead &oHead, uint32_t u, uint32_t i,
                                       float fValue, int nRaw, float x, float y) const
{
    // The dump is read by tools, not people: '.' decimals whatever the operator's locale.
    const platform::CCLocaleScope oCLocale;
    std::fprintf(pFile, "%u;%u;%u;%f;%d;%f;%f\n", unsigned(oHead.nPingCounter), u, i,
                 double(fValue), nRaw, double(x), double(y));
}

// A sample frequency of 0 gives no distance per sample: such a head is not drawn.
bool CRtdWaterColDecoder::drawHead(unsigned h, CRtdWaterColData &d, bool bRecordPath)
{
    SHead &oHead = m_aoHeads[h];
    const uint32_t nBeams = static_cast<uint32_t>(oHead.aoBeams.size());
    const uint32_t S = oHead.nMaxSamples;
    uint32_t nRows = d.m_nRows;
    uint32_t nCols = d.m_nCols;
    bool bResize = false;
    if (S > nRows) {
        // Grows in whole steps of kRowStep up to kMaxRows. From 1000 rows, 2300 samples need 1299
        // / 1000 + 1 = 2 steps and give 3000; the - 1 keeps exactly 2000 samples at 2000 rows.
        nRows = std::min(
            nRows + ((S - nRows - 1) / CRtdWaterColData::kRowStep + 1) * CRtdWaterColData::kRowStep,
            CRtdWaterColData::kMaxRows);
        bResize = true;
    } else if (nBeams > nCols) {
        nRows = std::min(nRows, CRtdWaterColData::kMaxRows);
        bResize = true;
    }
    if (bResize)
        d.resize(nRows, std::max(nCols, nBeams), true, false);
    // Also brings back an image that decode freed while the sonar had one head.
    d.ensureAllocated();
    // Comes after the allocation, since only an existing store can be filled, and before the test
    // for drawing, so a head that is hidden or has no beams loses its last ping.
    d.clear(true, m_nBackgroundColor);
    // Reversed start values, so the first sample sets both ends. A head without samples passes
    // them on as they are, with each minimum above its maximum.
    float fMinX = 100000.0f, fMaxX = -100000.0f, fMinY = 100000.0f, fMaxY = -100000.0f;
    const bool bDraw = isShown(h) && nBeams > 0 && oHead.nSampleFreq != 0;
    if (bDraw) {
        if (m_aoCellRow.size() < nBeams) {
            m_aoCellRow.resize(nBeams);
            m_afValueRow.resize(nBeams);
        }
        // The image does not grow past kMaxRows, so later samples are left out.
        const uint32_t nDraw = std::min(S, CRtdWaterColData::kMaxRows);
        // Metres per sample, halved because the sound travels out and back: 1500 m/s at 15000 Hz
        // gives 0.05 m.
        const float m = static_cast<float>(oHead.nSoundSpeed) / (2.0f * oHead.nSampleFreq);
        // Moves depths from the head to the waterline: a heave of 25, a head Z of 4 and a
        // waterline Z of 1 add 0.25 + 4 - 1 = 3.25 to each depth.
        const float fBaseY = oHead.nDepthOffset / 100.0f + m_afHeadZ[h] - m_fWaterlineZ;
        // A hidden head has an empty table, so the other head is then drawn whole, with no overlap
        // handling.
        const bool bBoth = m_bHeadHasBeams[0] && m_bHeadHasBeams[1];
        const int32_t nMode = m_oSettings.m_nOverlapMode;
        const bool bCut = bBoth && nMode == CRtdWaterColSettings::kCutAtCrossing;
        const bool bPort = h == m_nPortHead;
        float br, bg, bb;
        br = static_cast<float>((m_nBackgroundColor >> 24) & 0xFF) / 255.0f;
        bg = static_cast<float>((m_nBackgroundColor >> 16) & 0xFF) / 255.0f;
        bb = static_cast<float>((m_nBackgroundColor >> 8) & 0xFF) / 255.0f;
        for (uint32_t i = 0; i < nBeams; ++i)
            d.setSampleCount(i, oHead.aoBeams[i].oBeam.nNumSamples);
        // Samples are signed bytes: their 256 colours are looked up once per head.
        uint8_t aanLut[256][3];
        for (int nRaw = -128; nRaw < 128; ++nRaw) {
            float r = 0, g = 0, b = 0;
            // A raw step is half a unit: raw -40 with an offset of 10 is looked up as -30. The
            // table index is raw + 128, which takes -128 to 0 and 127 to 255.
            colourOf(static_cast<float>(nRaw) * 0.5f - oHead.nTvgOffset, r, g, b);
            aanLut[nRaw + 128][0] = toByte(r);
            aanLut[nRaw + 128][1] = toByte(g);
            aanLut[nRaw + 128][2] = toByte(b);
        }
        const uint8_t nBgR = toByte(br), nBgG = toByte(bg), nBgB = toByte(bb);
        std::FILE *pCsv = openCsv(oHead, bRecordPath);
        for (uint32_t u = 0; u < nDraw; ++u) {
            for (uint32_t i = 0; i < nBeams; ++i) {
                const STableBeam &e = oHead.aoBeams[i];
                // Rows count from the beam's own start sample: row 90 of a beam that starts at 10
                // lies at 100 * 0.05 = 5 m. At an angle of 30 degrees that is 2.5 m to port of the
                // head.
                const float fRange = static_cast<float>(u + e.oBeam.nStartSample) * m;
                float x = m_afHeadY[h] - e.fSin * fRange;
                float y = e.fCos * fRange + fBaseY;
                if (m_bInvertDepth)
                    y = -y;
                // A detected range of 0 stands for no detection: it matches in the first row,
                // where the point is placed but kept hidden. A range past the last drawn row never
                // matches and stays hidden from clear.
                const bool bDetection = u == e.oBeam.nDetectedRange;
                if (bDetection) {
                    d.setDetectionAcross(i, x);
                    d.setDetectionDepth(i, y);
                    d.setDetectionVisible(i, e.oBeam.nDetectedRange != 0);
                }
                const uint8_t *pColour = nullptr;
                float a = 1.0f;
                // Rows run to the longest beam's count, so a shorter beam must not be read past
                // its own samples. Its pColour stays null, which selects the background colour
                // below.
                if (u < e.oBeam.nNumSamples) {
                    // The byte is read as signed: 0xF6 is -10 and uses entry 118.
                    const int nRaw = static_cast<int8_t>(e.pSamples[u]);
                    pColour = aanLut[nRaw + 128];
                    if (bBoth && nMode == CRtdWaterColSettings::kOverlapBlended)
                        a = 0.85f;
                    else if (bBoth && nMode == CRtdWaterColSettings::kOverlapHidden)
                        a = 0.0f;
                    else if (bCut && ((bPort && x > m_fCrossX) || (!bPort && x < m_fCrossX))) {
                        // Beyond the crossing the other head's image takes over. The cell turns
                        // transparent and is pulled back to the crossing, so for a port head cut
                        // at 0.5 a cell at 0.8 moves to 0.5 and does not widen the across range.
                        a = 0.0f;
                        x = m_fCrossX;
                        if (bDetection)
                            d.setDetectionVisible(i, false);
                    }
                    // Only real samples count for the ranges; the padding under shorter beams does
                    // not.
                    fMinY = std::min(fMinY, y);
                    fMaxY = std::max(fMaxY, y);
                    fMinX = std::min(fMinX, x);
                    fMaxX = std::max(fMaxX, x);
                    m_fLargestY = std::max(m_fLargestY, y);
                    if (pCsv)
                        writeCsvLine(pCsv, oHead, u, i,
                                     static_cast<float>(nRaw) * 0.5f - oHead.nTvgOffset, nRaw, x,
                                     y);
                } else {
                    if (bDetection)
                        d.setDetectionVisible(i, false);
                    a = 0.5f;
                    // Padding cells keep to their side of the crossing as well, since the bands
                    // are drawn through their positions too.
                    if (bCut)
                        x = bPort ? std::min(x, m_fCrossX) : std::max(x, m_fCrossX);
                }
                m_aoCellRow[i]
                    = pColour ? CRtdWaterColData::SGridCell{pColour[0], pColour[1], pColour[2],
                                                            toByte(a),  x,          y}
                              : CRtdWaterColData::SGridCell{nBgR, nBgG, nBgB, toByte(a), x, y};
            }
            // One row per sample and one cell per beam, hidden cells included, so row and column
            // stay sample and beam index.
            d.addRow(m_aoCellRow.data(), nBeams);
        }
        if (pCsv) {
            std::fclose(pCsv);
            g_abCsvWritten[bRecordPath ? 1 : 0].store(true);
        }
    }
    d.m_fMinDepth = fMinY;
    d.m_fMaxDepth = fMaxY;
    d.m_fMinAcross = fMinX;
    d.m_fMaxAcross = fMaxX;
    return bDraw;
}

// Places the extra detections of the newest depth datagram on the images. It has to run after
// drawHead, which clears the earlier ones and finds the largest depth used as the limit here.
void CRtdWaterColDecoder::extraDetectionsFromDepth(CRtdWaterColData *apImages[2])
{
    if (!m_poDepthBuffer)
        return;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*m_poDepthBuffer);
        const CRtdDepthRecord *r = m_poDepthBuffer->getNewest();
        if (!r)
            return;
        const unsigned nFirst = r->getFirstHead() > 0 ? r->getFirstHead() - 1 : 0;
        for (unsigned j = 0; j < r->getNumHeads() && j < 2; ++j) {
            const unsigned h = nFirst + j;
            if (h > 1)
                break;
            const SRtdDepthHead &oHead = r->getHead(h);
            if (oHead.nNumExtraDetections == 0)
                break;
            LOG4CPLUS_INFO(decoderLogger(), LOG4CPLUS_TEXT("WCD: Decoding extraping. EDs: ")
                                                << oHead.nNumExtraDetections << "  "
                                                << oHead.nSeconds << "." << oHead.nNanoSeconds);
            if (oHead.nNumBeams > kMaxBeams)
                break;
            // Extra detections follow the beams under the same index: with 256 beams and 10
            // extras, k runs from 256 to 265 and fills slots 0 to 9.
            const uint32_t nEnd = oHead.nNumBeams + oHead.nNumExtraDetections;
            for (uint32_t k = oHead.nNumBeams; k < nEnd; ++k) {
                if (r->getDetectionType(h, k) != 3)
                    continue;
                const float fRange = oHead.fMetersPerSample
                                     * static_cast<float>(r->getDetectionRangeSamples(h, k));
                const float fAngle = r->getBeamAngle(h, k) * kDegToRad;
                const float dz = std::cos(fAngle) * fRange;
                // Measured from the head, before its mounting depth is added, so points less than
                // 0.2 m below the head are dropped.
                if (dz < 0.2f)
                    continue;
                const float x = m_afHeadY[j] - std::sin(fAngle) * fRange;
                float y = dz + m_afHeadZ[j] - m_fWaterlineZ;
                // When no sample was drawn the limit is still -100000, so no point is placed.
                if (y == 0.0f || y > m_fLargestY)
                    continue;
                if (m_bInvertDepth)
                    y = -y;
                // Skipped entries leave their slot unused, and it stays hidden from the last
                // clear.
                apImages[j]->setExtraDetection(k - oHead.nNumBeams, x, y);
            }
        }
    });
}

bool CRtdWaterColDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    if (!m_poWaterColBuffer) {
        m_bForce = 0;
        return false;
    }
    bool bDrawn = false;
    bool bStopped = false;
    CRtdWaterColData *apImages[2] = {getData(1), getData(2)};
    m_fLargestY = -100000.0f;
    guardedVoid(RTD_SITE, [&] {
        // Held until both heads are drawn, because the beam tables point into the records of this
        // half.
        CRtdWaterColDoubleBuffer::CReadLock oLock(*m_poWaterColBuffer);
        CRtdWaterColBuffer *poHalf = oLock.getHalf(CRtdDoubleBuffer::eBufferA);
        if (!poHalf)
            return;
        geometryFromBuffer(*poHalf);
        // A sonar with one head does not need the second image, so its memory is given back.
        if (poHalf->getNumHeads() == 1 && apImages[1]->m_bAllocated)
            apImages[1]->free();
        bool bHasExtra = false;
        const int64_t nDepthSeconds = newestDepthSeconds(bHasExtra);
        const unsigned nHeads = std::min(poHalf->getNumHeads(), 2u);
        for (unsigned h = 0; h < 2; ++h)
            startHead(h);
        for (unsigned h = 0; h < nHeads; ++h) {
            for (unsigned i = 0; CRtdWaterColRecordNDF *r = poHalf->getRecord(h, i); ++i) {
                // A record is skipped only when all the requested bits are already set; a forced
                // decode takes it again.
                if (!r->hasData()
                    || ((r->m_nConsumerBits & nConsumerBit) == nConsumerBit && !m_bForce))
                    continue;
                // The age matters only when extra detections will be laid over the image; without
                // them 0 turns the check off.
                if (!collectRecord(h, *r, true, nConsumerBit, bHasExtra ? nDepthSeconds : 0)) {
                    // Leaves before this record is marked and before anything is drawn. m_bForce
                    // is kept as well, so a later call can take the record up again while the
                    // images still show the earlier ping.
                    bStopped = true;
                    return;
                }
                r->m_nConsumerBits |= nConsumerBit;
            }
        }
        swathAndCrossing();
        for (unsigned h = 0; h < nHeads; ++h) {
            // drawHead stands before the ||, so the second head is drawn even when the first
            // already returned true.
            bDrawn = drawHead(h, *apImages[h], false) || bDrawn;
        }
    });
    if (bStopped)
        return false;
    extraDetectionsFromDepth(apImages);
    m_bForce = 0;
    return bDrawn;
}

// Decodes one ping handed over as single records, whatever their consumer bits say. With no first
// record, or a two-head ping that lacks its second, nothing is drawn and the result is false.
bool CRtdWaterColDecoder::decode(CRtdWaterColRecordNDF *poHead1, CRtdWaterColRecordNDF *poHead2,
                                 CRtdInstallParamRecord *poInstall,
                                 std::vector<SRtdWcExtraDetection> *poExtras)
{
    // These images are shared by all decoders, so the lock covers the whole decode.
    const std::lock_guard<std::recursive_mutex> oLock(recordDataMutex());
    bool bDrawn = false;
    guardedVoid(RTD_SITE, [&] {
        geometryFromRecord(poInstall);
        if (!poHead1)
            return;
        const int nHeads = poHead1->reader().u8(kHeadMarkAt) == 2 ? 2 : 1;
        if (nHeads == 2 && !poHead2)
            return;
        m_nNumHeads = nHeads;
        m_fLargestY = -100000.0f;
        CRtdWaterColRecordNDF *apRecords[2] = {poHead1, nHeads == 2 ? poHead2 : nullptr};
        for (unsigned h = 0; h < 2; ++h) {
            // Both tables are emptied even for one head; beams left from an earlier two-head ping
            // would switch the overlap handling on.
            startHead(h);
            if (apRecords[h] && apRecords[h]->hasData()) {
                // With the checks off the result is always true and can be ignored.
                collectRecord(h, *apRecords[h], false, RTD_CONSUMER_WATER_COLUMN, 0);
                apRecords[h]->m_nConsumerBits |= RTD_CONSUMER_WATER_COLUMN;
            }
        }
        swathAndCrossing();
        for (unsigned h = 0; h < static_cast<unsigned>(nHeads); ++h) {
            bDrawn = drawHead(h, *getHeadData(h + 1), true) || bDrawn;
        }
        if (poExtras) {
            const CRtdWaterColRecordNDF *poLast = apRecords[nHeads - 1];
            const uint16_t nPing = poLast->reader().u16(kPingCounterAt);
            // Each taken entry gets its own slot; one slot for all kept only the last.
            uint32_t nTaken = 0;
            auto it = std::remove_if(poExtras->begin(), poExtras->end(),
                                     [&](const SRtdWcExtraDetection &e) {
                                         // Entries of other pings stay in the caller's list for
                                         // their own decode. The negated comparison also leaves a
                                         // depth that is not a number.
                                         if (e.nPingCounter != nPing || !(e.fY > 0.2f))
                                             return false;
                                         // The taken entries go on the first head's image,
                                         // whichever head saw them.
                                         getHeadData(1)->setExtraDetection(nTaken++, e.fX, e.fY);
                                         return true;
                                     });
            // remove_if only moves the kept entries to the front; this drops the rest, so a taken
            // detection is not placed twice.
            poExtras->erase(it, poExtras->end());
        }
    });
    m_bForce = 0;
    return bDrawn;
}
