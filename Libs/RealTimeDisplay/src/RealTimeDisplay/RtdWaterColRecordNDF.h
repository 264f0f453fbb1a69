#pragma once

#include "RealTimeDisplay/RtdGenericRecord.h"
#include "RealTimeDisplay/RtdWaterColLayout.h"

// One water-column datagram ("#MWC") kept as it arrived, or, in view mode, a record over
// bytes that someone else owns (a worker's copy of a ping): the record then frees nothing.
class CRtdWaterColRecordNDF : public CRtdGenericRecord<uint8_t>
{
public:
    // Refers to nLen bytes at pData without taking them over; set or reset ends the view.
    void setView(const void *pData, unsigned nLen)
    {
        CRtdGenericRecord<uint8_t>::reset();
        m_pView = static_cast<const uint8_t *>(pData);
        m_nViewSize = pData ? nLen : 0;
    }
    bool isView() const { return m_pView != nullptr; }

    bool set(void *pData, unsigned nLen) override
    {
        endView();
        return CRtdGenericRecord<uint8_t>::set(pData, nLen);
    }
    bool reset() override
    {
        endView();
        return CRtdGenericRecord<uint8_t>::reset();
    }
    bool isEmpty() override { return !m_pView && CRtdGenericRecord<uint8_t>::isEmpty(); }

    // The datagram's bytes, owned or viewed.
    const uint8_t *bytes() const { return m_pView ? m_pView : getBytes(); }
    uint32_t size() const { return m_pView ? m_nViewSize : getSize(); }

    CRtdByteReader reader() const { return CRtdByteReader(bytes(), size()); }
    CRtdWaterColLayout layout() const { return CRtdWaterColLayout(reader()); }

    // The receive block; null without a datagram or when its fields do not lie inside it.
    const uint8_t *getRxInfo() const;
    // The first beam block, with nPhaseFlag set from the receive block; null without a
    // datagram or when the receive block is cut short or the first beam starts past the end.
    const uint8_t *getBeamData(uint8_t &nPhaseFlag) const;

private:
    void endView()
    {
        m_pView = nullptr;
        m_nViewSize = 0;
    }

    const uint8_t *m_pView = nullptr;
    uint32_t m_nViewSize = 0;
};
