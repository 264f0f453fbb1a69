#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class CRtdByteReader;

// One head's share of a ping: its header and its per-beam arrays.
struct SRtdDepthHead {
    uint32_t nBeamCapacity = 0;
    uint8_t bEmpty = 1;
    char szType[5] = {0, 0, 0, 0, 0};
    uint16_t nModel = 0;
    uint32_t nDate = 0;
    uint32_t nTime = 0;
    uint32_t nSeconds = 0;
    uint32_t nNanoSeconds = 0;
    uint16_t nPingCounter = 0;
    uint16_t nRxIndex = 0;
    uint16_t nSerial = 0;
    float fTxDepth = 0;
    float fRefOffset = 0;
    uint32_t nNumBeams = 0;
    uint32_t nNumValidBeams = 0;
    uint32_t nNumExtraDetections = 0;
    uint8_t nResolutionZ = 0;
    uint8_t nResolutionXY = 0;
    float fMetersPerSample = 0;
    int16_t nDepthDiff = 0;
    uint8_t nTxDepthMult = 0;
    uint32_t nUsed = 0; // entries written since the last reset; only these need resetting

    std::vector<float> afDepth;
    std::vector<float> afAcross;
    std::vector<uint16_t> anQualityFactor;
    std::vector<float> afQualityFactor;
    std::vector<int16_t> anReflectivity;
    std::vector<float> afReflectivity;
    std::vector<uint8_t> anDetectionMethod;
    std::vector<int32_t> anDetectionClass;
    std::vector<uint32_t> anRangeSamples;
    std::vector<float> afBeamAngle;
};

// One ping of bottom detections for up to two heads.
class CRtdDepthRecord
{
public:
    static constexpr unsigned kDefaultBeams = 1200;

    CRtdDepthRecord(unsigned nBeams1 = kDefaultBeams, unsigned nBeams2 = kDefaultBeams);
    virtual ~CRtdDepthRecord() = default;

    void reset();

    // Fills one head from a "#MPD" datagram whose heads the buffer has checked: head 0, or
    // the receiver index of a dual-head datagram. The head's header is taken only while the
    // head is empty; its beams are written up to the datagram's end and the head's capacity.
    void fill(const CRtdByteReader &oDgm);

    const SRtdDepthHead &getHead(unsigned h) const { return m_aHead[h & 1]; }
    SRtdDepthHead &head(unsigned h) { return m_aHead[h & 1]; }

    unsigned getNumHeads() const;
    unsigned getFirstHead() const;
    unsigned getNumBeams() const;
    void getBeamIndex(unsigned k, unsigned &h, unsigned &j) const;
    void getCenterBeam(unsigned &h, unsigned &j) const;
    // (0, 0) and false when no beam of the ping is valid: the caller that writes a nadir
    // depth writes none then, rather than whatever beam 0 was left holding.
    bool getNadirBeam(unsigned &h, unsigned &j) const;
    // A beam is valid when it is a detection whose values are all finite, with the head's
    // offsets its computed depths add in; every range, the nadir and getDetectionType (0 for
    // any other entry) keep to the valid ones, so no consumer meets a non-finite value.
    bool isValidBeam(unsigned h, unsigned j) const;
    // Whether head h has a valid beam; the header's count of valid beams is the sounder's
    // word and may claim beams the detections do not have.
    bool hasValidBeam(unsigned h) const;

    float getDepth(unsigned h, unsigned j) const;
    float getAcross(unsigned h, unsigned j) const;
    int32_t getDetectionType(unsigned h, unsigned j) const;
    uint8_t getDetectionMethod(unsigned h, unsigned j) const;
    uint16_t getQualityFactor(unsigned h, unsigned j) const;
    float getQualityFactorNDF(unsigned h, unsigned j) const;
    uint16_t getReflectivity(unsigned h, unsigned j) const;
    float getBeamAngle(unsigned h, unsigned j) const;
    uint32_t getDetectionRangeSamples(unsigned h, unsigned j) const;
    float getComputedAcross(unsigned h, unsigned j) const;
    float getComputedDepth(unsigned h, unsigned j) const;
    float getDepthBelowTransducer(unsigned h, unsigned j) const;
    float getComputedReflectivity(unsigned h, unsigned j) const;
    std::string getTypeString(unsigned h) const;

    void getRangeAcross(float &fMin, float &fMax);
    void getRangeDepth(float &fMin, float &fMax);
    void getRangeQualityFactor(unsigned short &nMin, unsigned short &nMax);
    void getRangeQualityFactorNDF(float &fMin, float &fMax);
    void getRangeReflectivity(short &nMin, short &nMax);
    void getRangeReflectivity(float &fMin, float &fMax);
    void getRangeComputedAcross(float &fMin, float &fMax, bool bAbsolute);
    void getRangeComputedDepth(float &fMin, float &fMax);
    void getRangeComputedReflectivity(float &fMin, float &fMax);

    void setDepth(unsigned h, unsigned j, float f);
    void setAcross(unsigned h, unsigned j, float f);
    void setQualityFactor(unsigned h, unsigned j, float f);
    void setReflectivity(unsigned h, unsigned j, float f);
    void setDetectionClass(unsigned h, unsigned j, int32_t n);
    void setDetectionMethod(unsigned h, unsigned j, uint8_t n);
    void setRangeSamples(unsigned h, unsigned j, uint32_t n);
    void setBeamAngle(unsigned h, unsigned j, float f);

    // All values of one entry at once, as a datagram delivers them.
    struct SBeam {
        float fQualityFactor, fReflectivity, fDepth, fAcross;
        uint32_t nRangeSamples;
        float fBeamAngle;
        int32_t nClass;
        uint8_t nMethod;
    };
    void setBeam(unsigned h, unsigned j, const SBeam &b);

    // Writes entries 0, 1, ... of head h while fEntry(k, beam) fills one and returns true,
    // up to nCount and the head's capacity; returns the number written. The fast path of
    // the store: the arrays are reached once, not once per value.
    template <typename F>
    unsigned fillBeams(unsigned h, unsigned nCount, F &&fEntry);

    // reset() in two halves for a record that is refilled at once: the first resets the
    // headers and leaves the per-beam arrays; the second resets the entries the refill
    // did not overwrite. Between the two the record is not consistent.
    void resetForRefill();
    void finishRefill();

    float m_fSoundSpeed = 0;
    uint8_t m_bDualHead = 0;
    uint32_t m_nConsumerBits = 0;

private:
    bool isMpd(unsigned h) const;
    bool inCapacity(unsigned h, unsigned j) const { return h < 2 && j < m_aHead[h].nBeamCapacity; }
    template <typename F>
    void forValidBeams(F &&f) const;
    void recomputeQuality();
    void recomputeReflectivity();

    SRtdDepthHead m_aHead[2];
    uint32_t m_anStale[2] = {0, 0}; // entries that may still hold values of an earlier ping

    float m_fMinAcross = 100000, m_fMaxAcross = -100000;
    float m_fMinDepth = 100000, m_fMaxDepth = -100000;
    unsigned short m_nMinQf = 65535, m_nMaxQf = 0;
    float m_fMinQf = 100000, m_fMaxQf = 1e-7f;
    short m_nMinRefl = 32767, m_nMaxRefl = -32768;
    float m_fMinRefl = 2147483648.0f, m_fMaxRefl = -2147483648.0f;
    bool m_bDirtyAcross = true, m_bDirtyDepth = true, m_bDirtyQf = true, m_bDirtyRefl = true;
};

inline void CRtdDepthRecord::setBeam(unsigned h, unsigned j, const SBeam &b)
{
    if (!inCapacity(h, j))
        return;
    SRtdDepthHead &o = m_aHead[h];
    o.afQualityFactor[j] = b.fQualityFactor;
    o.afReflectivity[j] = b.fReflectivity;
    o.afDepth[j] = b.fDepth;
    o.afAcross[j] = b.fAcross;
    o.anRangeSamples[j] = b.nRangeSamples;
    o.afBeamAngle[j] = b.fBeamAngle;
    o.anDetectionClass[j] = b.nClass;
    o.anDetectionMethod[j] = b.nMethod;
    o.nUsed = std::max(o.nUsed, j + 1);
    m_bDirtyAcross = m_bDirtyDepth = m_bDirtyQf = m_bDirtyRefl = true;
}

template <typename F>
unsigned CRtdDepthRecord::fillBeams(unsigned h, unsigned nCount, F &&fEntry)
{
    if (h > 1)
        return 0;
    SRtdDepthHead &o = m_aHead[h];
    const unsigned n = std::min(nCount, o.nBeamCapacity);
    float *pQf = o.afQualityFactor.data(), *pRefl = o.afReflectivity.data(),
          *pDepth = o.afDepth.data();
    float *pAcross = o.afAcross.data(), *pAngle = o.afBeamAngle.data();
    uint32_t *pRange = o.anRangeSamples.data();
    int32_t *pClass = o.anDetectionClass.data();
    uint8_t *pMethod = o.anDetectionMethod.data();
    unsigned k = 0;
    SBeam b;
    for (; k < n && fEntry(k, b); ++k) {
        pQf[k] = b.fQualityFactor;
        pRefl[k] = b.fReflectivity;
        pDepth[k] = b.fDepth;
        pAcross[k] = b.fAcross;
        pRange[k] = b.nRangeSamples;
        pAngle[k] = b.fBeamAngle;
        pClass[k] = b.nClass;
        pMethod[k] = b.nMethod;
    }
    o.nUsed = std::max(o.nUsed, k);
    m_bDirtyAcross = m_bDirtyDepth = m_bDirtyQf = m_bDirtyRefl = true;
    return k;
}
