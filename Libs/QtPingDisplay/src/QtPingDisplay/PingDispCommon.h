#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>

#include "RealTimeDisplay/RtdByteReader.h"

#include <cstddef>
#include <cstdint>

class QImage;

// Where the image workers read a water-column datagram ("#MWC"). The transmit fields sit
// behind a 12-byte common part; the receive block is found with the announced lengths.
namespace mwc {
constexpr std::size_t kCommonLength = 24;
constexpr std::size_t kPingCounter = 26;
constexpr std::size_t kTxLength = 36;
constexpr std::size_t kNumTxSectors = 38;
constexpr std::size_t kBytesPerTxSector = 40;
// Receive block, from its start.
constexpr std::size_t kRxLength = 0;
constexpr std::size_t kRxNumBeams = 2;
constexpr std::size_t kRxBeamHeaderBytes = 4;
constexpr std::size_t kRxPhaseFlag = 5;
constexpr std::size_t kRxGainOffset = 7;
constexpr std::size_t kRxSampleFreq = 8;
constexpr std::size_t kRxSoundVelocity = 12;
constexpr std::size_t kRxFieldsSize = 16;
// Beam header, from the start of a beam block.
constexpr std::size_t kBeamAngle = 0;
constexpr std::size_t kBeamStartRange = 4;
constexpr std::size_t kBeamDetectedRange = 6;
constexpr std::size_t kBeamTxSector = 8;
constexpr std::size_t kBeamNumSamples = 10;
constexpr std::size_t kBeamFieldsSize = 12;
} // namespace mwc

// The receive block's fields; bValid false when the block does not lie inside the datagram.
struct SMwcRxInfo {
    bool bValid = false;
    std::size_t nOffset = 0;
    uint16_t nLength = 0;
    uint16_t nNumBeams = 0;
    uint8_t nHeaderBytes = 0;
    uint8_t nPhaseFlag = 0;
    int8_t nGainOffset = 0;
    float fSampleFreq = 0;
    float fSoundVelocity = 0;
};

// One beam block's header fields.
struct SMwcBeamHeader {
    float fAngle = 0; // degrees
    uint16_t nStartRange = 0;
    uint16_t nDetectedRange = 0;
    uint16_t nTxSector = 0;
    uint16_t nNumSamples = 0;
};

// A bounded view of a datagram's bytes.
inline CRtdByteReader readerOf(const QByteArray &o)
{
    return CRtdByteReader(o.constData(), size_t(o.size()));
}
// The reader keeps a pointer into the bytes: a temporary would be gone before the reads.
CRtdByteReader readerOf(QByteArray &&) = delete;

// The readers, colour ramps and line drawing the image workers share. Every reader is bounded
// by the bytes it is given: fields past the end read as 0 and blocks are cut to what remains.
class CPingDispCommon
{
public:
    static SMwcRxInfo readRxInfo(const QByteArray &oDgm);
    // The beam blocks, header and samples each; empty when the phase flag is not 0, 1 or 2
    // (no block length is known then, so the datagram has no usable beam).
    static QList<QByteArray> getRxDataList(const QByteArray &oDgm);
    static QByteArray getRxInfo(const QByteArray &oDgm);
    static QByteArray getBeamDataArea(const QByteArray &oDgm);
    static QByteArray getFirstDetectedBeam(const QByteArray &oDgm);
    static QByteArray getLastDetectedBeam(const QByteArray &oDgm);
    static QByteArray getBeamNearestAngle(const QByteArray &oDgm, float fAngle);

    static SMwcBeamHeader readBeamHeader(const QByteArray &oBeam);
    // Bytes of a beam block: the header and the amplitude and phase bytes; 0 for an unknown
    // phase flag.
    static std::size_t blockLength(uint8_t nHeaderBytes, uint16_t nNumSamples, uint8_t nPhaseFlag);
    // Amplitude i of a block (half-dB steps), read at nHeaderBytes + i; false (and 0) when that
    // lies outside the block.
    static bool sample(const QByteArray &oBeam, uint8_t nHeaderBytes, int i, int8_t &nValue);

    static QRgb jetColour(float fValue, float fLow, float fHigh);
    static QRgb greyColour(int nValue, int nStart, int nEnd);
    static QRgb blendColour(QRgb a, QRgb b, float t);
    static void setPixelChecked(QImage &oImage, int x, int y, QRgb c);
    // Joins the new point (x0, y0) in colour c to the earlier (x1, y1), the colour running to
    // what is already drawn there; the far end itself is not drawn.
    static void drawGradientLine(QImage &oImage, int x0, int y0, int x1, int y1, QRgb c);
};
