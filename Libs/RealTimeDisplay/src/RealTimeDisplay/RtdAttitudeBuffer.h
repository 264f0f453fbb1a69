#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"

#include <QString>

#include <vector>

class CRtdByteReader;

// One attitude datagram: up to its capacity of samples of roll, pitch, heave and heading.
class CRtdAttitudeRecord
{
public:
    static constexpr unsigned kDefaultSamples = 150;

    explicit CRtdAttitudeRecord(unsigned nSamples = kDefaultSamples);
    virtual ~CRtdAttitudeRecord() = default;

    void reset();
    void getRangeHeading(float &fMin, float &fMax);
    void getRangeHeave(float &fMin, float &fMax);
    void getRangePitch(float &fMin, float &fMax);
    void getRangeRoll(float &fMin, float &fMax);
    void getRangeTime(float &fMin, float &fMax);

    uint16_t m_nCapacity;
    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    float m_fTimeSec = 0;
    uint16_t m_nCounter = 0;
    int16_t m_nSerial = 0;
    uint16_t m_nNumSamples = 0;
    uint8_t m_nDescriptor = 0;
    std::vector<uint16_t> m_anTimeOffset;
    std::vector<uint64_t> m_anSampleTime;
    std::vector<int16_t> m_anStatus;
    std::vector<float> m_afTimeOffsetSec;
    std::vector<float> m_afRoll, m_afPitch, m_afHeave, m_afHeading;
    uint8_t m_bFilled = 0;
    uint32_t m_nConsumerBits = 0;

private:
    struct SRange {
        float fMin = 100000, fMax = -100000;
        bool bDirty = true;
    };
    void range(SRange &oRange, const std::vector<float> &afValues, float &fMin, float &fMax);

    SRange m_oHeave, m_oHeading, m_oPitch, m_oRoll, m_oTime;
};

// The newest motion-sensor datagrams (legacy 'A' or tagged "#SKM").
class CRtdAttitudeBuffer : public CRtdRecordBuffer<CRtdAttitudeRecord>
{
public:
    enum EType { eQuantity0 = 0, eQuantity1, eQuantity2, eQuantity3 };
    enum ESensor { eState0 = 0, eState1 };

    CRtdAttitudeBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                       int nDebugFlags, int bNdf);

    void dump() override;
    // True while some record lacks one of nBits.
    bool isDirty(unsigned nBits) override { return lacksConsumerBits(nBits); }
    bool store(void *pData, long nLen) override;

    bool isDirty(EType eType, ESensor eState, unsigned nLast);
    uint32_t getStatusCount(EType eType, ESensor eState);

    void getRangeHeading(float &fMin, float &fMax);
    void getRangeHeave(float &fMin, float &fMax);
    void getRangePitch(float &fMin, float &fMax);
    void getRangeRoll(float &fMin, float &fMax);
    void getRangeTime(float &fMin, float &fMax);
    unsigned getNumSamples();

    void dumpBuffer() override;
    void dumpHeading();
    void dumpHeave();
    void dumpPitch();
    void dumpRoll();
    void dumpTime();
    void dumpRecord(unsigned nIndex) override;

    QString getAxisConvention() const { return m_strConvention; }

protected:
    void clearLocked() override;

private:
    void storeLegacy(const CRtdByteReader &oDgm);
    void storeNdf(const CRtdByteReader &oDgm);
    void countDescriptor(uint8_t nDescriptor);
    void readConvention(bool bWriteDefault);
    template <typename F>
    void rangeOverRecords(float &fMin, float &fMax, F &&fRecordRange);
    void dumpQuantity(const char *szWhat, const char *szMin, const char *szMax,
                      void (CRtdAttitudeBuffer::*pfnRange)(float &, float &));

    uint8_t m_bNdf;
    uint32_t m_anStatus[4][2] = {};
    uint32_t m_nSampleStep = 1;
    QString m_strConvention = QStringLiteral("NED");
    uint32_t m_nConventionCheck = 0;
};
