/*
 * Stores attitude datagrams, legacy or "#SKM", as records of roll, pitch, heave and heading
 * samples in a ring, and reports ranges and counts over them. Data enters through store(), which
 * checks the datagram and hands it to the parser picked at construction; the parser fills a
 * record, counts its status bits and adds it. In NDF mode the axis convention from the GUI
 * settings decides the signs of pitch and heave, and is looked at again as datagrams arrive. The
 * ring, the counters and the convention string are used under the buffer lock, while a separate
 * mutex guards the convention check.
 */
#include "RealTimeDisplay/RtdAttitudeBuffer.h"

#include "Platform/FileChangeWatch.h"
#include "Platform/GuiIni.h"
#include "Logging/ILogger.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <algorithm>

namespace {
constexpr unsigned kLegacySampleStart = SRtdAttitudeLegacyLayout::kSamplesAt;
constexpr unsigned kLegacySampleSize = SRtdAttitudeLegacyLayout::kSampleSize;
constexpr unsigned kNdfSampleStart = 32;
constexpr unsigned kNdfSampleReadEnd = 56; // bytes of a sample that are read
constexpr unsigned kNdfMinSize = 40;
} // namespace

CRtdAttitudeBuffer::CRtdAttitudeBuffer(unsigned nCapacity, const char *szName,
                                       gcn::ILogger *poLogger, int nDebugFlags, int bNdf)
    : CRtdRecordBuffer(nCapacity, szName, poLogger, nDebugFlags), m_bNdf(bNdf ? 1 : 0),
      m_poConventionWatch(std::make_unique<CFileChangeWatch>())
{
    m_strConvention = readConvention(true);
    // The file as this read (and its write of the default) left it: no read again for that.
    m_poConventionWatch->changed(platform::getGuiIniPath());
}

// Defined here because deleting the watch through its unique_ptr needs the complete
// CFileChangeWatch type.
CRtdAttitudeBuffer::~CRtdAttitudeBuffer() = default;

// Falls back to "NED" when the setting is missing. Only the constructor has the default written to
// the file; later reads leave the file alone, so a check does not itself cause the change it
// watches for.
QString CRtdAttitudeBuffer::readConvention(bool bWriteDefault)
{
    ++m_nConventionReads;
    const QVariant v
        = platform::getGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("PresentCoord"));
    if (v.isValid())
        return v.toString();
    const QString strDefault = QStringLiteral("NED");
    if (bWriteDefault)
        platform::setGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("PresentCoord"),
                                 strDefault);
    return strDefault;
}

QString CRtdAttitudeBuffer::getAxisConvention()
{
    CRtdBufferLock oLock(*this);
    return m_strConvention;
}

// Takes the mutex that checkConvention holds while it uses the watch, so the clock is not swapped
// in the middle of a check.
void CRtdAttitudeBuffer::setConventionClock(std::function<qint64()> fnNowMs)
{
    std::lock_guard<std::mutex> oLock(m_oConventionMutex);
    m_poConventionWatch->setClock(std::move(fnNowMs));
}

// A check is due by the datagrams' own times (60 s on, or back); a peer that sends them
// jumbled makes it due with every datagram, so the file is looked at only once a second of
// the clock and read only when it changed.
void CRtdAttitudeBuffer::checkConvention(const CRtdByteReader &oDgm)
{
    if (oDgm.size() < kNdfMinSize)
        return;
    const uint32_t nSeconds = SRtdNdfDgmHeader::read(oDgm).nSeconds;
    std::lock_guard<std::mutex> oLock(m_oConventionMutex);
    // Signed 64-bit arithmetic lets a step back in time show as negative. After a check at 1000 s,
    // a datagram at 1059 s is skipped, while one at 1060 s or at 999 s is due.
    const int64_t nSince = int64_t(nSeconds) - int64_t(m_nConventionCheck);
    if ((nSince < 60 && nSince >= 0) || !m_poConventionWatch->lookDue())
        return;
    // Moved on even when the file turns out unchanged, so the next 60 s count from this look. When
    // lookDue() refuses, it stays as it was and the next datagram tries again.
    m_nConventionCheck = nSeconds;
    if (!m_poConventionWatch->changed(platform::getGuiIniPath()))
        return;
    const QString strConvention = readConvention(false);
    // The buffer lock is taken only for the swap, after the file has been read, so readers of the
    // ring do not wait for the disk. The order is convention mutex first, then buffer lock; taking
    // them the other way round elsewhere could deadlock.
    CRtdBufferLock oBufferLock(*this);
    m_strConvention = strConvention;
}

void CRtdAttitudeBuffer::clearLocked()
{
    CRtdRecordBuffer::clearLocked();
    for (auto &an : m_anStatus)
        an[0] = an[1] = 0;
}

void CRtdAttitudeBuffer::setSampleStep(uint32_t nStep)
{
    CRtdBufferLock oLock(*this);
    // A step of 0 would keep the sample loops of both parsers on the same sample for ever, so 1 is
    // the least.
    m_nSampleStep = std::max<uint32_t>(1u, nStep);
}

uint32_t CRtdAttitudeBuffer::getSampleStep()
{
    CRtdBufferLock oLock(*this);
    return m_nSampleStep;
}

bool CRtdAttitudeBuffer::isDirty(EType eType, ESensor eState, unsigned nLast)
{
    // Compares for inequality, not for growth, so counters set back to zero by a clear also show
    // as a change to a caller that remembers a higher count.
    return guarded(RTD_SITE, false, [&] { return getStatusCount(eType, eState) != nLast; });
}

uint32_t CRtdAttitudeBuffer::getStatusCount(EType eType, ESensor eState)
{
    CRtdBufferLock oLock(*this);
    // The masks keep the indexes within the four rows and two columns that countDescriptor fills.
    return m_anStatus[unsigned(eType) & 3][unsigned(eState) & 1];
}

// Returns true in every case, also for null data and refused datagrams; a refusal is reported only
// through refuse(). The checksum is tested for legacy datagrams alone, and only while m_bCheckDgm
// is set.
bool CRtdAttitudeBuffer::store(void *pData, long nLen)
{
    if (!pData)
        return true;
    const unsigned nSize = rtdStoreLength(nLen);
    const bool bLegacy = isLegacyDgm(0x41, pData, nSize);
    if (!bLegacy && !isNdfDgm("#SKM", pData, nSize)) {
        refuse(kBadFormat);
        return true;
    }
    if (bLegacy && m_bCheckDgm && !checkLegacyChecksum(pData, static_cast<int>(nSize))) {
        refuse(kBadChecksum);
        return true;
    }
    const CRtdByteReader oDgm(pData, nSize);
    // Has to run before the buffer lock is taken below: it may read the settings file and takes
    // its own mutex ahead of the buffer lock.
    if (m_bNdf)
        guardedVoid(RTD_SITE, [&] { checkConvention(oDgm); });
    guardedLockedVoid(RTD_SITE, [&] {
        if (m_bNdf)
            storeNdf(oDgm);
        else
            storeLegacy(oDgm);
    });
    return true;
}

// Raises one counter in each of the four rows per record. Bit 0 counts the other way round from
// bits 1 to 3: set, it goes to column 0, while the others go to column 1 when set. So 0x01 raises
// column 0 in all rows and 0x0E raises column 1 in all rows.
void CRtdAttitudeBuffer::countDescriptor(uint8_t nDescriptor)
{
    m_anStatus[0][(nDescriptor & 0x01) ? 0 : 1]++;
    for (unsigned q = 1; q < 4; ++q)
        m_anStatus[q][(nDescriptor & (1u << q)) ? 1 : 0]++;
}

void CRtdAttitudeBuffer::storeLegacy(const CRtdByteReader &oDgm)
{
    const unsigned n = oDgm.u16(SRtdAttitudeLegacyLayout::kNumSamplesAt);
    // The datagram must hold all n samples it announces plus 19 further bytes, even if the step or
    // the record's capacity means that fewer are stored.
    if (oDgm.size() < kLegacySampleStart || oDgm.size() < kLegacySampleSize * size_t(n) + 19) {
        refuse(kBadFormat);
        return;
    }
    CRtdAttitudeRecord *r = nextRecord(CRtdAttitudeRecord::kDefaultSamples);
    const SRtdLegacyDgmHeader h = SRtdLegacyDgmHeader::read(oDgm);
    r->m_nModel = h.nModel;
    r->m_nDate = h.nDate;
    r->m_nTime = h.nTime;
    r->m_nCounter = h.nCounter;
    r->m_nSerial = static_cast<int16_t>(h.nSerial);
    r->m_fTimeSec = float(h.nTime * 0.001);
    using L = SRtdAttitudeLegacyLayout::SSample;
    unsigned nPos = 0;
    // k walks the datagram and nPos the record, so thinned samples lie without gaps: 10 samples at
    // step 2 take k = 0, 2, 4, 6, 8 and fill places 0 to 4, giving a count of 5.
    for (unsigned k = 0; k < std::min<unsigned>(n, r->m_nCapacity); k += m_nSampleStep, ++nPos) {
        const size_t at = kLegacySampleStart + size_t(kLegacySampleSize) * k;
        r->m_anTimeOffset[nPos] = oDgm.u16(at + L::kTimeOffsetAt);
        r->m_anStatus[nPos] = oDgm.i16(at + L::kStatusAt);
        r->m_afTimeOffsetSec[nPos] = float(oDgm.u16(at + L::kTimeOffsetAt) * 0.001);
        r->m_afRoll[nPos] = float(oDgm.i16(at + L::kRollAt) * 0.01);
        r->m_afPitch[nPos] = float(oDgm.i16(at + L::kPitchAt) * 0.01);
        r->m_afHeave[nPos] = float(oDgm.i16(at + L::kHeaveAt) * 0.01);
        r->m_afHeading[nPos] = float(oDgm.u16(at + L::kHeadingAt) * 0.01);
    }
    r->m_nNumSamples = static_cast<uint16_t>(nPos);
    // The descriptor follows all n samples of the datagram, so its place depends on n and not on
    // the number stored.
    r->m_nDescriptor = oDgm.u8(kLegacySampleStart + size_t(kLegacySampleSize) * n);
    countDescriptor(r->m_nDescriptor);
    m_nLastTime = h.nTime;
    r->m_bFilled = 1;
    r->m_nConsumerBits = 0;
    // Added last, once every field is set.
    add(r);
}

// Runs under the buffer lock taken in store(), which also covers the reading of m_strConvention
// and m_nSampleStep.
void CRtdAttitudeBuffer::storeNdf(const CRtdByteReader &oDgm)
{
    if (oDgm.size() < kNdfMinSize) {
        refuse(kBadFormat);
        return;
    }
    const SRtdNdfDgmHeader h = SRtdNdfDgmHeader::read(oDgm);
    // NWU has its second and third axes opposite to NED, which turns the sign of pitch and heave
    // and leaves roll alone: a pitch of 2.5 is stored as -2.5. Any other setting stores the values
    // as sent.
    const bool bFlip = m_strConvention == QLatin1String("NWU");
    using S = SRtdSkmLayout::SSample;
    CRtdAttitudeRecord *r = nextRecord(CRtdAttitudeRecord::kDefaultSamples);
    rtdNdfToLegacyTime(h.nSeconds, h.nNanoSeconds, false, r->m_nDate, r->m_nTime);
    r->m_fTimeSec = float(r->m_nTime * 0.001);
    r->m_nModel = h.nModel;
    r->m_nSerial = h.nSystemId;
    r->m_nCounter = 0;
    const unsigned n = oDgm.u16(SRtdSkmLayout::kNumSamplesAt);
    const unsigned nStride = oDgm.u16(SRtdSkmLayout::kBytesPerSampleAt);
    unsigned nPos = 0;
    for (unsigned k = 0; k < std::min<unsigned>(n, r->m_nCapacity); k += m_nSampleStep) {
        const size_t at = kNdfSampleStart + size_t(k) * nStride;
        // The stride comes from the datagram, so each sample is checked before it is read. With a
        // stride of 100, sample 2 starts at byte 232 and needs the bytes up to 287. A cut datagram
        // keeps the samples before the cut; one of just 40 bytes gives a record with none.
        if (!oDgm.has(at, kNdfSampleReadEnd))
            break;
        r->m_anSampleTime[nPos]
            = rtdNdfTimeMs(oDgm.u32(at + S::kSecondsAt), oDgm.u32(at + S::kNanoSecondsAt));
        // The same value for each sample; it is beyond the int16_t range, so it is held as -28528,
        // with the bits 0x9090.
        r->m_anStatus[nPos] = static_cast<int16_t>(37008);
        r->m_afRoll[nPos] = oDgm.f32(at + S::kRollAt);
        r->m_afPitch[nPos] = bFlip ? -oDgm.f32(at + S::kPitchAt) : oDgm.f32(at + S::kPitchAt);
        r->m_afHeading[nPos] = oDgm.f32(at + S::kHeadingAt);
        r->m_afHeave[nPos] = bFlip ? -oDgm.f32(at + S::kHeaveAt) : oDgm.f32(at + S::kHeaveAt);
        ++nPos;
    }
    r->m_nNumSamples = static_cast<uint16_t>(nPos);
    const uint8_t nStatus = oDgm.u8(SRtdSkmLayout::kStatusAt);
    // Only bit 0 set with bit 1 clear gives 1: a status of 1 gives 1, while 0 and 3 give 30. The
    // value counted next, 0x0E, equals the low four bits of 30, the only ones countDescriptor
    // looks at.
    r->m_nDescriptor = ((nStatus & 0x01) && !(nStatus & 0x02)) ? 1 : 30;
    countDescriptor(r->m_nDescriptor == 1 ? 0x01 : 0x0E);
    m_nLastTime = r->m_nTime;
    r->m_bFilled = 1;
    r->m_nConsumerBits = 0;
    add(r);
}

// Merges the ranges of the single records: 10 to 20 and 5 to 15 give 5 to 20. The first record
// sets both results, so what the caller passed in does not count, but an empty ring leaves them
// untouched and callers have to preset them. dumpQuantity calls this with the lock already held,
// so the lock must allow nesting.
template <typename F>
void CRtdAttitudeBuffer::rangeOverRecords(float &fMin, float &fMax, F &&fRecordRange)
{
    guardedLockedVoid(RTD_SITE, [&] {
        for (uint32_t i = 0; i < getCount(); ++i) {
            float a = 0, b = 0;
            fRecordRange(*getAt(i), a, b);
            fMin = i ? std::min(fMin, a) : a;
            fMax = i ? std::max(fMax, b) : b;
        }
    });
}

void CRtdAttitudeBuffer::getRangeHeading(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax,
                     [](CRtdAttitudeRecord &r, float &a, float &b) { r.getRangeHeading(a, b); });
}
void CRtdAttitudeBuffer::getRangeHeave(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax,
                     [](CRtdAttitudeRecord &r, float &a, float &b) { r.getRangeHeave(a, b); });
}
void CRtdAttitudeBuffer::getRangePitch(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax,
                     [](CRtdAttitudeRecord &r, float &a, float &b) { r.getRangePitch(a, b); });
}
void CRtdAttitudeBuffer::getRangeRoll(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax,
                     [](CRtdAttitudeRecord &r, float &a, float &b) { r.getRangeRoll(a, b); });
}
void CRtdAttitudeBuffer::getRangeTime(float &fMin, float &fMax)
{
    rangeOverRecords(fMin, fMax,
                     [](CRtdAttitudeRecord &r, float &a, float &b) { r.getRangeTime(a, b); });
}

unsigned CRtdAttitudeBuffer::getNumSamples()
{
    return guardedLocked(RTD_SITE, 0u, [&] {
        unsigned n = 0;
        // Counts the samples stored, after thinning by the step, not those the datagrams
        // announced.
        for (uint32_t i = 0; i < getCount(); ++i)
            n += getAt(i)->m_nNumSamples;
        return n;
    });
}

void CRtdAttitudeBuffer::dump()
{
    // The lock is not held across the whole dump; each quantity takes it for itself, so records
    // stored in between can make the sections differ.
    guardedVoid(RTD_SITE, [&] {
        CRtdRecordBuffer::dump();
        if (m_nDebugFlags & 0x100)
            dumpHeading();
        if (m_nDebugFlags & 0x200)
            dumpHeave();
        if (m_nDebugFlags & 0x400)
            dumpPitch();
        if (m_nDebugFlags & 0x800)
            dumpRoll();
        if (m_nDebugFlags & 0x1000)
            dumpTime();
    });
}

namespace {
// The order must match the filling of v in dumpBuffer and dumpRecord, which pair line i with value
// i.
const char *const kRangeLines[10]
    = {"\n Min Heading: % 9.2f", "\n Max Heading: % 9.2f", "\n Min Heave:   % 9.2f",
       "\n Max Heave:   % 9.2f", "\n Min Pitch:   % 9.2f", "\n Max Pitch:   % 9.2f",
       "\n Min Roll:    % 9.2f", "\n Max Roll:    % 9.2f", "\n Min Time:    % 9.2f",
       "\n Max Time:    % 9.2f"};
} // namespace

void CRtdAttitudeBuffer::dumpBuffer()
{
    dumpRing("\n Buf Size:    % 9u", "\n Buf Cap:     % 9u", [&] {
        // Zeroed because the range methods write nothing for an empty ring, which then prints as
        // 0.00.
        float v[10] = {};
        getRangeHeading(v[0], v[1]);
        getRangeHeave(v[2], v[3]);
        getRangePitch(v[4], v[5]);
        getRangeRoll(v[6], v[7]);
        getRangeTime(v[8], v[9]);
        for (int i = 0; i < 10; ++i)
            writeLine(kRangeLines[i], double(v[i]));
    });
}

void CRtdAttitudeBuffer::dumpQuantity(const char *szWhat, const char *szMin, const char *szMax,
                                      void (CRtdAttitudeBuffer::*pfnRange)(float &, float &))
{
    if (!m_poLogger)
        return;
    // One lock over the range and the lines keeps the printed size and limits from the same state
    // of the ring.
    guardedLockedVoid(RTD_SITE, [&] {
        float a = 0, b = 0;
        (this->*pfnRange)(a, b);
        m_poLogger->log("\n");
        writeLine("\n*RTD: %-12.12s: %s", getName(), szWhat);
        m_poLogger->log("\n");
        writeLine("\n Buf Size:    % 9u", getCount());
        writeLine("\n Buf Cap:     % 9u", getCapacity());
        writeLine(szMin, double(a));
        writeLine(szMax, double(b));
        m_poLogger->log("\n");
    });
}

void CRtdAttitudeBuffer::dumpHeading()
{
    dumpQuantity("Heading", "\n Min Heading: % 9.2f", "\n Max Heading: % 9.2f",
                 &CRtdAttitudeBuffer::getRangeHeading);
}
void CRtdAttitudeBuffer::dumpHeave()
{
    dumpQuantity("Heave", "\n Min Heave:   % 9.2f", "\n Max Heave:   % 9.2f",
                 &CRtdAttitudeBuffer::getRangeHeave);
}
void CRtdAttitudeBuffer::dumpPitch()
{
    dumpQuantity("Pitch", "\n Min Pitch:   % 9.2f", "\n Max Pitch:   % 9.2f",
                 &CRtdAttitudeBuffer::getRangePitch);
}
void CRtdAttitudeBuffer::dumpRoll()
{
    dumpQuantity("Roll", "\n Min Roll:    % 9.2f", "\n Max Roll:    % 9.2f",
                 &CRtdAttitudeBuffer::getRangeRoll);
}
void CRtdAttitudeBuffer::dumpTime()
{
    dumpQuantity("Time", "\n Min Time:    % 9.2f", "\n Max Time:    % 9.2f",
                 &CRtdAttitudeBuffer::getRangeTime);
}

void CRtdAttitudeBuffer::dumpRecord(unsigned nIndex)
{
    dumpRecordWith(nIndex, [&](CRtdAttitudeRecord &r) {
        writeLine("\n Model Num:   % 9u", unsigned(r.m_nModel));
        writeLine("\n Date:        % 9u", r.m_nDate);
        writeLine("\n Time:        % 9u", r.m_nTime);
        writeLine("\n Seq Counter: % 9u", unsigned(r.m_nCounter));
        // Goes through uint16_t because the field is signed: a serial of 40000 is held as -25536
        // and prints as 40000 again.
        writeLine("\n Serial Num:  % 9u", unsigned(uint16_t(r.m_nSerial)));
        writeLine("\n Num Samples: % 9u", unsigned(r.m_nNumSamples));
        writeLine("\n Sys Descrip: %#9x", unsigned(r.m_nDescriptor));
        float v[10];
        r.getRangeHeading(v[0], v[1]);
        r.getRangeHeave(v[2], v[3]);
        r.getRangePitch(v[4], v[5]);
        r.getRangeRoll(v[6], v[7]);
        r.getRangeTime(v[8], v[9]);
        for (int i = 0; i < 10; ++i)
            writeLine(kRangeLines[i], double(v[i]));
    });
}
