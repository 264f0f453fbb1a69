/*
 * Files water-column datagrams by receiver head and reads the kept records back for time ranges,
 * text dumps and a debug CSV. store() checks a datagram and picks its head before handing it to
 * the base class. The CSV path runs parseBeams(), which walks the beams and refills the member
 * table m_aoBeamTable, and then reads that table, so its content belongs to the latest walk only.
 */
#include "RealTimeDisplay/RtdWaterColBuffer.h"

#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"
#include "Platform/TraceFile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>

CRtdWaterColBuffer::CRtdWaterColBuffer(unsigned nCapacity, unsigned nHeads, bool bCreateNow,
                                       const char *szName, gcn::ILogger *poLogger, int nDebugFlags)
    : CRtdHeadRingBuffer(nCapacity, nHeads, bCreateNow, szName, poLogger, nDebugFlags)
{
    // Room for the most entries parseBeams() will add, so filling the table does not reallocate
    // it.
    m_aoBeamTable.reserve(kMaxBeamEntries);
}

// A result of true does not mean the datagram was kept: null data and a datagram turned down by
// acceptNdf return true as well.
bool CRtdWaterColBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    if (!acceptNdf(isNdfDgm("#MWC", pData, nSize), pData, nSize, 0))
        return true;
    const CRtdByteReader oDgm(pData, nSize);
    // The receiver index counts only with exactly two heads and a version above 1. Version 2 with
    // two heads and index 1 goes to head 1; the same datagram in version 1 goes to head 0.
    const unsigned nHead
        = oDgm.u8(SRtdMwcLayout::kNumHeadsAt) == 2 && oDgm.u8(SRtdNdfDgmHeader::kVersionAt) > 1
              ? oDgm.u8(SRtdMwcLayout::kRxIndexAt)
              : 0;
    return storeRecord(pData, nSize, nHead);
}

void CRtdWaterColBuffer::recordKept(CRtdWaterColRecordNDF &r)
{
    if (!(m_nDebugFlags & RTD_DBG_CSV))
        return;
    // A failing debug dump must not undo the store: the record already owns the datagram.
    guardedVoid(RTD_SITE, [&] { dumpCsv(r); });
}

// Clears the given bits in the records and leaves the others: consumer bits 7 with nBits 2 become
// 5.
void CRtdWaterColBuffer::makeDirty(unsigned nBits)
{
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        anyRecord([&](CRtdWaterColRecordNDF &r) {
            r.m_nConsumerBits &= ~nBits;
            return false;
        });
    });
}

void CRtdWaterColBuffer::getRangeTime(unsigned &nMin, unsigned &nMax)
{
    // The limits start reversed and are set before the guarded part, so nMin greater than nMax
    // tells the caller that no record was read. Only the current head is searched.
    nMin = 0xFFFFFFFFu;
    nMax = 0;
    guardedVoid(RTD_SITE, [&] {
        CRtdBufferLock oLock(*this);
        for (unsigned i = 0; const CRtdWaterColRecordNDF *r = getRecord(getCurrentHead(), i); ++i) {
            const CRtdByteReader oDgm = r->reader();
            const unsigned nTime
                = unsigned(rtdNdfTimeMs(oDgm.u32(SRtdNdfDgmHeader::kSecondsAt),
                                        oDgm.u32(SRtdNdfDgmHeader::kNanoSecondsAt)));
            nMin = std::min(nMin, nTime);
            nMax = std::max(nMax, nTime);
        }
    });
}

// Walks the beams in datagram order, each starting where the one before ended. Three beams of 10,
// 25 and 18 samples give nBeams 3 and nMaxSamples 25; if the third cannot be read, the first two
// stay in the table and nBeams is 2.
void CRtdWaterColBuffer::parseBeams(const CRtdWaterColRecordNDF &r, uint16_t &nMaxSamples,
                                    uint16_t &nBeams)
{
    const CRtdWaterColLayout oLayout = r.layout();
    // Without beams the outputs and the table stay as they were, so callers must set the outputs
    // beforehand.
    if (!oLayout.hasBeams())
        return;
    const CRtdByteReader &oDgm = oLayout.reader();
    m_aoBeamTable.clear();
    uint16_t nLargest = 0;
    bool bError = false;
    size_t nAt = oLayout.getFirstBeamOffset();
    for (unsigned j = 0; j < oLayout.getRxInfo().nNumBeams; ++j) {
        SRtdWcBeam oBeam;
        if (!oLayout.readBeam(nAt, oBeam)) {
            bError = true;
            break;
        }
        // A full table ends the copying but not the walk: later beams are still checked and still
        // count towards nLargest.
        if (m_aoBeamTable.size() < kMaxBeamEntries) {
            SBeamEntry oEntry;
            // A beam near the end of the datagram may have fewer than kBeamEntryBytes left, so the
            // copy stops at the last byte.
            const size_t nCopy = std::min<size_t>(kBeamEntryBytes, oDgm.size() - nAt);
            std::memcpy(oEntry.aBytes, oDgm.data() + nAt, nCopy);
            // Counted from the start of the datagram, not of the copied bytes, so samples beyond
            // the copy can still be reached.
            oEntry.nSamplesOffset = oBeam.nSamplesOffset;
            oEntry.nNumSamples = oBeam.nNumSamples;
            m_aoBeamTable.push_back(oEntry);
        }
        nLargest = std::max(nLargest, oBeam.nNumSamples);
        nAt = oBeam.nNextOffset;
    }
    if (bError)
        refuse("\n INVALID POINTER: Decode Aborted.", "Decoder");
    nBeams = uint16_t(m_aoBeamTable.size());
    nMaxSamples = nLargest;
}

void CRtdWaterColBuffer::dumpCsv(const CRtdWaterColRecordNDF &r)
{
    const CRtdByteReader oDgm = r.reader();
    const uint16_t nPing = oDgm.u16(SRtdMwcLayout::kPingCounterAt);
    // Both limits are included.
    if (nPing < kFirstCsvPing || nPing > kLastCsvPing)
        return;
    QFile oFile(QDir::tempPath() + QStringLiteral("/CRtdWaterColBuffer_%1.csv").arg(nPing));
    // A debug dump of a few chosen pings in the temporary folder: may be lost.
    if (!platform::openTraceFile(oFile, false))
        return;
    QTextStream oOut(&oFile);
    oOut << "Pingnum"
         << ";Sample"
         << ";Beam"
         << ";Amp"
         << ";RawAmp\n";

    // These zeros stand when the record has no beams, and the file then holds just the heading
    // row.
    uint16_t nMaxSamples = 0;
    uint16_t nBeams = 0;
    parseBeams(r, nMaxSamples, nBeams);
    m_afCsvWork.assign(nBeams, 0.0f);
    const CRtdWaterColLayout oLayout = r.layout();
    const float fAmpOffset = oLayout.getRxInfo().nAmpOffset;
    // The samples are read from the datagram, where the walk found them whole; the table
    // keeps only the first few of each beam.
    for (unsigned i = 0; i < nMaxSamples; ++i) {
        // Rows run by sample, then by beam, and a beam drops out once its samples are used up:
        // beams of 2 and 3 samples give two rows each for samples 0 and 1 and one row for sample
        // 2.
        for (unsigned j = 0; j < nBeams; ++j) {
            const SBeamEntry &oBeam = m_aoBeamTable[j];
            if (oBeam.nNumSamples <= i)
                continue;
            const int8_t nRaw = oDgm.i8(oBeam.nSamplesOffset + i);
            // A raw step is worth 0.5, and the receiver's offset is then taken off: raw -40 with
            // offset 10 gives -30.
            const float fAmp = float(nRaw) * 0.5f - fAmpOffset;
            m_afCsvWork[j] = fAmp;
            oOut << nPing << ';' << i << ';' << j << ';' << fAmp << ';' << float(nRaw) << '\n';
        }
    }
    oOut.flush();
    oFile.close();
}

void CRtdWaterColBuffer::dumpBuffer()
{
    dumpHeadRing([&](const CRing *poRing) {
        unsigned nMin = 0;
        unsigned nMax = 0;
        // A missing or empty ring prints 0 for both times instead of the reversed start values of
        // getRangeTime().
        if (poRing && poRing->getCount())
            getRangeTime(nMin, nMax);
        writeLine("\n Min Time:          %9u", nMin);
        writeLine("\n Max Time:          %9u", nMax);
    });
}

void CRtdWaterColBuffer::dumpRecord(unsigned nIndex)
{
    dumpHeadRecord(nIndex, [&](const CRtdWaterColRecordNDF &r) {
        const CRtdWaterColLayout oLayout = r.layout();
        const CRtdByteReader &oDgm = oLayout.reader();
        const SRtdWcRxInfo &oRx = oLayout.getRxInfo(); // zeros when the block is missing
        writeLine("\n Model Number:        %9u", unsigned(oDgm.u16(SRtdNdfDgmHeader::kModelAt)));
        writeLine("\n Time:                %9u",
                  unsigned(rtdNdfTimeMs(oDgm.u32(SRtdNdfDgmHeader::kSecondsAt),
                                        oDgm.u32(SRtdNdfDgmHeader::kNanoSecondsAt))));
        writeLine("\n Ping Counter:        %9u", unsigned(oDgm.u16(SRtdMwcLayout::kPingCounterAt)));
        writeLine("\n Serial Number:       %9u", unsigned(oDgm.u8(SRtdNdfDgmHeader::kSystemIdAt)));
        writeLine("\n Datagram Number:     %9u",
                  unsigned(oDgm.u16(SRtdMwcLayout::kDatagramNumberAt)));
        writeLine("\n Number of Datagrams: %9u",
                  unsigned(oDgm.u16(SRtdMwcLayout::kNumDatagramsAt)));
        writeLine("\n Num Tx Sectors:      %9d", int(oLayout.getNumTxSectors()));
        writeLine("\n Total Num Rx Beams:  %9u", unsigned(oDgm.u8(SRtdMwcLayout::kNumRxBeamsAt)));
        writeLine("\n Num Rx Beams:        %9u", unsigned(oRx.nNumBeams));
        // Converting a float outside the range of unsigned is undefined in C++, so the value first
        // goes through rtdTruncate with the bounds 0 and UINT32_MAX.
        writeLine("\n Sound Speed:         %9u",
                  unsigned(rtdTruncate(oRx.fSoundSpeed, 0, UINT32_MAX)));
        writeLine("\n Rx Sample Freq:      %9u",
                  unsigned(rtdTruncate(oRx.fSampleFreq, 0, UINT32_MAX)));
        // Printed in hundredths and without its sign: a heave of -1.25 shows as 125.
        writeLine(
            "\n Tx Time Heave:       %9u",
            unsigned(rtdTruncate(std::fabs(double(oLayout.getTxHeave())) * 100.0, 0, UINT32_MAX)));
        m_poLogger->log("\n");
    });
}
