#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdAttitudeRecord.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CFileChangeWatch;
class CRtdByteReader;

// The newest motion-sensor datagrams (legacy 'A' or tagged "#SKM").
class CRtdAttitudeBuffer : public CRtdRecordBuffer<CRtdAttitudeRecord>
{
public:
    enum EType { eQuantity0 = 0, eQuantity1, eQuantity2, eQuantity3 };
    enum ESensor { eState0 = 0, eState1 };

    CRtdAttitudeBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                       int nDebugFlags, int bNdf);
    ~CRtdAttitudeBuffer() override;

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

    QString getAxisConvention();
    // The clock that paces the convention's re-reads: monotonic milliseconds, the steady
    // clock by default.
    void setConventionClock(std::function<qint64()> fnNowMs);
    // How often gui.ini was read for the convention, the construction's read included.
    quint64 conventionReads() const { return m_nConventionReads.load(); }
    // Every step-th sample of a datagram is kept. Taken under the buffer's lock, as the
    // input thread reads it while storing; 0 would never advance the store loop, so it is
    // taken as 1.
    void setSampleStep(uint32_t nStep);
    uint32_t getSampleStep();

protected:
    void clearLocked() override;

private:
    void storeLegacy(const CRtdByteReader &oDgm);
    void storeNdf(const CRtdByteReader &oDgm);
    void countDescriptor(uint8_t nDescriptor);
    QString readConvention(bool bWriteDefault);
    void checkConvention(const CRtdByteReader &oDgm);
    template <typename F>
    void rangeOverRecords(float &fMin, float &fMax, F &&fRecordRange);
    void dumpQuantity(const char *szWhat, const char *szMin, const char *szMax,
                      void (CRtdAttitudeBuffer::*pfnRange)(float &, float &));

    uint8_t m_bNdf;
    uint32_t m_anStatus[4][2] = {};
    uint32_t m_nSampleStep = 1;
    QString m_strConvention = QStringLiteral("NED");
    // The check time and the watch. Taken before the buffer's lock and never under it: the
    // read of gui.ini keeps no reader of the records waiting.
    std::mutex m_oConventionMutex;
    uint32_t m_nConventionCheck = 0;
    std::unique_ptr<CFileChangeWatch> m_poConventionWatch;
    std::atomic<quint64> m_nConventionReads{0};
};
