/*
 * Turns the sizes written in a water-column datagram into checked offsets. The constructor steps
 * over the transmit sectors, reads the receive block and finds the first beam. readBeam then takes
 * one beam at a time, and the nNextOffset it gives is the offset to pass for the following beam.
 */
#include "RealTimeDisplay/RtdWaterColLayout.h"

CRtdWaterColLayout::CRtdWaterColLayout(const CRtdByteReader &oDgm) : m_oDgm(oDgm)
{
    // The sector count and size lie within these 48 bytes; 3 sectors of 24 bytes then put the
    // receive block at 48 + 72 = 120.
    if (!m_oDgm.has(0, kTxSectorsAt))
        return;
    // Both factors are 16-bit, so the product cannot overflow a 64-bit size.
    const size_t nRx = kTxSectorsAt + size_t(getNumTxSectors()) * getBytesPerTxSector();
    if (!m_oDgm.has(nRx, kRxFieldsSize))
        return;
    m_oRx.nOffset = nRx;
    m_oRx.nBytes = m_oDgm.u16(nRx);
    m_oRx.nNumBeams = m_oDgm.u16(nRx + 2);
    m_oRx.nBeamHeaderBytes = m_oDgm.u8(nRx + 4);
    m_oRx.nPhaseFlag = m_oDgm.u8(nRx + 5);
    m_oRx.nAmpOffset = m_oDgm.i8(nRx + 7);
    m_oRx.fSampleFreq = m_oDgm.f32(nRx + 8);
    m_oRx.fSoundSpeed = m_oDgm.f32(nRx + 12);
    m_bRxInfo = true;

    // A receive block shorter than its own fields would put the first beam on top of them.
    m_nFirstBeam = nRx + m_oRx.nBytes;
    m_bBeams = m_oRx.nBytes >= kRxFieldsSize && m_nFirstBeam < m_oDgm.size();
}

unsigned CRtdWaterColLayout::getBytesPerSample() const
{
    switch (m_oRx.nPhaseFlag) {
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 1;
    }
}

bool CRtdWaterColLayout::readBeamHeader(size_t nOffset, SRtdWcBeam &oBeam) const
{
    const size_t nHeader = m_oRx.nBeamHeaderBytes;
    // A header longer than the 12 bytes of known fields is accepted, and the samples start after
    // its full length.
    if (!m_bBeams || nHeader < kBeamFieldsSize || !m_oDgm.has(nOffset, nHeader))
        return false;
    const uint16_t nSamples = m_oDgm.u16(nOffset + 10);
    const size_t nSamplesAt = nOffset + nHeader;
    oBeam.nOffset = nOffset;
    oBeam.fAngle = m_oDgm.f32(nOffset);
    oBeam.nStartSample = m_oDgm.u16(nOffset + 4);
    oBeam.nDetectedRange = m_oDgm.u16(nOffset + 6);
    oBeam.nMark = m_oDgm.u16(nOffset + 8);
    oBeam.nNumSamples = nSamples;
    oBeam.nSamplesOffset = nSamplesAt;
    // With a 12-byte header, 100 samples and phase flag 1, this is nOffset + 12 + 200.
    oBeam.nNextOffset = nSamplesAt + size_t(nSamples) * getBytesPerSample();
    return true;
}

bool CRtdWaterColLayout::readBeam(size_t nOffset, SRtdWcBeam &oBeam) const
{
    // The local copy leaves the caller's oBeam unchanged on failure.
    SRtdWcBeam oHeader;
    if (!readBeamHeader(nOffset, oHeader)
        || !m_oDgm.has(oHeader.nSamplesOffset, oHeader.nNextOffset - oHeader.nSamplesOffset))
        return false;
    oBeam = oHeader;
    return true;
}
