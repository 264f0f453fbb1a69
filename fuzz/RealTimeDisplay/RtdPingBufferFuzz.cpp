// Hands arbitrary bytes to the stave and water-column double buffers and to a two-head
// water-column half, with every debug output on (the CSV dump included), switches the head
// count now and then, and reads every kept datagram back through the block locator.
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned kAllDebug = 0x97;

// The log comes first because members are built in declaration order and each buffer is handed its
// address.
struct SBuffers {
    rtdfuzz::CRtdNullLogger oLog;
    CRtdStaveDoubleBuffer oStave{3, "STV", &oLog, kAllDebug};
    CRtdWaterColDoubleBuffer oWaterCol{3, "WCD", &oLog, kAllDebug};
    CRtdWaterColBuffer oTwoHeads{2, 2, true, "WCH", &oLog, int(kAllDebug)};
};

// Builds the buffers on the first call and never frees them, so records and the sonar
// configuration carry over from one input to the next.
SBuffers &buffers()
{
    static SBuffers *s_poBuffers = [] {
        // The CSV dump writes into the temporary folder: keep it in one of our own.
        const QString strDir = QDir::tempPath() + QStringLiteral("/vdsx-rtd-pingfuzz-")
                               + QString::number(QCoreApplication::applicationPid());
        // The folder must exist and TMPDIR must point to it before the buffers are made; the
        // process number in its name keeps parallel runs apart.
        QDir().mkpath(strDir);
        qputenv("TMPDIR", strDir.toUtf8());
        return new SBuffers;
    }();
    return *s_poBuffers;
}

// Follows the chain of beams: each beam read gives the offset of the next. The beam count comes
// from the record itself, so the walk ends early at the first beam that readBeam refuses.
void walk(const CRtdWaterColRecordNDF &r, long &nSum)
{
    uint8_t nPhase = 0;
    r.getRxInfo();
    r.getBeamData(nPhase);
    const CRtdWaterColLayout oLayout = r.layout();
    size_t nAt = oLayout.getFirstBeamOffset();
    for (unsigned j = 0; j < oLayout.getRxInfo().nNumBeams; ++j) {
        SRtdWcBeam oBeam;
        if (!oLayout.readBeam(nAt, oBeam))
            break;
        for (unsigned k = 0; k < oBeam.nNumSamples; ++k)
            nSum += oLayout.reader().i8(oBeam.nSamplesOffset + k);
        nAt = oBeam.nNextOffset;
    }
}

// Reads one half, head by head, until getRecord returns null. The caller holds the read lock when
// the half belongs to a double buffer.
void readWaterCol(CRtdWaterColBuffer &oHalf)
{
    long nSum = 0;
    for (unsigned h = 0; h < 2; ++h)
        for (unsigned i = 0; CRtdWaterColRecordNDF *r = oHalf.getRecord(h, i); ++i) {
            walk(*r, nSum);
            uint16_t nMax = 0, nBeams = 0;
            oHalf.parseBeams(*r, nMax, nBeams);
            oHalf.dumpRecord(i);
            // The low bit of the sum lands in the record, which gives the sample reads a lasting
            // effect.
            r->m_nConsumerBits |= 0x400u | unsigned(nSum & 1);
        }
    unsigned t0 = 0, t1 = 0;
    oHalf.getRangeTime(t0, t1);
    oHalf.dumpBuffer();
    oHalf.isDirty(0x400);
    oHalf.makeDirty(0x400);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SBuffers &s = buffers();
    const bool bCheck = (nSize & 1) != 0;
    s.oTwoHeads.setCheckDgm(bCheck);
    rtdfuzz::storeCopy(s.oStave, pData, nSize);
    rtdfuzz::storeCopy(s.oWaterCol, pData, nSize);
    rtdfuzz::storeCopy(s.oTwoHeads, pData, nSize);
    s.oStave.dump();
    s.oWaterCol.dump();
    s.oTwoHeads.dump();

    // Runs after the stores, so a new head count first meets the datagrams of the next input. 14
    // bytes set two heads, 28 bytes none, and an empty input also sets none.
    if (nSize % 7 == 0) {
        CRtdSonarConfig oConfig;
        oConfig.m_nHeadCount = unsigned(nSize % 4);
        oConfig.m_nSerial2 = uint16_t(nSize);
        s.oStave.setSonarConfig(oConfig);
        s.oWaterCol.setSonarConfig(oConfig);
    }
    {
        // The lock lasts for this block only, so it is released before the later clear.
        CRtdWaterColDoubleBuffer::CReadLock oLock(s.oWaterCol);
        readWaterCol(*oLock.getHalf(CRtdDoubleBuffer::eBufferA));
        readWaterCol(*oLock.getHalf(CRtdDoubleBuffer::eBufferB));
    }
    readWaterCol(s.oTwoHeads);
    {
        CRtdStaveDoubleBuffer::CReadLock oLock(s.oStave);
        for (CRtdDoubleBuffer::EBuffer e :
             {CRtdDoubleBuffer::eBufferA, CRtdDoubleBuffer::eBufferB}) {
            CRtdStaveBuffer *poHalf = oLock.getHalf(e);
            for (unsigned i = 0; i < poHalf->getNumRecords(0); ++i)
                poHalf->dumpRecord(i);
            poHalf->isDirty(0x20);
        }
    }
    s.oStave.getCounts(CRtdDoubleBuffer::eBufferA);
    // Clears opposite halves of the two double buffers and leaves their other halves filled. An
    // empty input gets here too; 91 bytes both switch the head count, to three, and clear.
    if (nSize % 13 == 0) {
        s.oStave.clear(CRtdDoubleBuffer::eBufferA);
        s.oWaterCol.clear(CRtdDoubleBuffer::eBufferB);
        s.oTwoHeads.clear();
    }
    return 0;
}
