#pragma once

#include "RealTimeDisplay/RtdByteReader.h"

#include <cstddef>
#include <cstdint>

// The receiver information of a water-column datagram.
struct SRtdWcRxInfo {
    size_t nOffset = 0;  // of the receive block in the datagram
    uint16_t nBytes = 0; // the first beam block follows at this distance
    uint16_t nNumBeams = 0;
    uint8_t nBeamHeaderBytes = 0;
    uint8_t nPhaseFlag = 0; // 0 none, 1 one byte per sample, 2 two bytes per sample
    int8_t nAmpOffset = 0;  // dB, subtracted from every sample amplitude
    float fSampleFreq = 0;
    float fSoundSpeed = 0;
};

// One beam block as found in the datagram; every offset lies inside it.
struct SRtdWcBeam {
    size_t nOffset = 0;
    float fAngle = 0; // degrees from vertical
    uint16_t nStartSample = 0;
    uint16_t nDetectedRange = 0; // samples from the start sample
    uint16_t nMark = 0;          // 0x8080 in a beam of a datagram with missing parts
    uint16_t nNumSamples = 0;
    size_t nSamplesOffset = 0; // amplitudes, one signed byte each, half-dB steps
    size_t nNextOffset = 0;    // the next beam block
};

// Finds the transmit, receive and beam blocks of a water-column datagram. The blocks are
// located with the datagram's own sector, block and beam-header sizes, and nothing is
// reported that does not lie wholly inside the received bytes: every reader of the blocks
// (the buffer's debug dumps and the water-column image) goes through this one walk.
class CRtdWaterColLayout
{
public:
    static constexpr size_t kNumTxSectorsAt = 38;
    static constexpr size_t kBytesPerTxSectorAt = 40;
    static constexpr size_t kMissingPartsAt = 42;
    static constexpr size_t kTxHeaveAt = 44;
    static constexpr size_t kTxSectorsAt = 48;
    static constexpr size_t kRxFieldsSize = 16;
    static constexpr size_t kBeamFieldsSize = 12;

    explicit CRtdWaterColLayout(const CRtdByteReader &oDgm);

    uint16_t getNumTxSectors() const { return m_oDgm.u16(kNumTxSectorsAt); }
    uint16_t getBytesPerTxSector() const { return m_oDgm.u16(kBytesPerTxSectorAt); }
    float getTxHeave() const { return m_oDgm.f32(kTxHeaveAt); }

    // True when the receive block's fields lie inside the datagram.
    bool hasRxInfo() const { return m_bRxInfo; }
    const SRtdWcRxInfo &getRxInfo() const { return m_oRx; }

    // True when the receive block is whole and the first beam block starts inside the datagram.
    bool hasBeams() const { return m_bBeams; }
    size_t getFirstBeamOffset() const { return m_nFirstBeam; }

    // Reads the beam block at nOffset; false when its header is too short for its fields or
    // the block, samples and phase bytes included, would reach past the datagram's end.
    bool readBeam(size_t nOffset, SRtdWcBeam &oBeam) const;
    // The beam block's fields alone: false only when its header does not lie inside the
    // datagram. The samples it announces may still reach past the end (readBeam checks).
    bool readBeamHeader(size_t nOffset, SRtdWcBeam &oBeam) const;

    // Bytes per sample: the amplitude and the phase bytes the phase flag announces.
    unsigned getBytesPerSample() const;

    const CRtdByteReader &reader() const { return m_oDgm; }

private:
    CRtdByteReader m_oDgm;
    SRtdWcRxInfo m_oRx;
    bool m_bRxInfo = false;
    bool m_bBeams = false;
    size_t m_nFirstBeam = 0;
};
