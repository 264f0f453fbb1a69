#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdScopeRecord.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <vector>

class CRtdByteReader;

// The newest scope datagrams (legacy 's' or tagged "#MSC"); copies what it needs.
class CRtdScopeBuffer : public CRtdRecordBuffer<CRtdScopeRecord>
{
public:
    static constexpr unsigned kLegacyFixedSize = SRtdScopeLegacyLayout::kSamplesAt;
    static constexpr unsigned kNdfFixedSize = SRtdMscLayout::kSamplesAt;
    static constexpr unsigned kSampleSize = 4;

    using CRtdRecordBuffer::CRtdRecordBuffer;

    // Dumps the newest record only.
    void dump() override;
    bool store(void *pData, long nLen) override;

    void dumpRecord(unsigned nIndex) override;

private:
    void fill(CRtdScopeRecord &r, const CRtdByteReader &oDgm, bool bNdf);
};
