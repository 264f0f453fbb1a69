/*
 * Runs each operation on a chosen half with the read lock held, giving the guard a fallback
 * answer. Data enters through store(), which writes half B; swap() then makes that half A, where
 * readers look for the complete ping. The halves are only pointed to, so they must outlive their
 * use here.
 */
#include "RealTimeDisplay/RtdDoubleBuffer.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

} // namespace

// The mutex is recursive, so the thread holding this lock may still call the buffer's own
// operations. The owner must outlive the lock object.
CRtdDoubleBuffer::CReadLock::CReadLock(CRtdDoubleBuffer &oOwner) : m_oOwner(oOwner)
{
    m_oOwner.m_oReadLock.lock();
}

CRtdDoubleBuffer::CReadLock::~CReadLock() { m_oOwner.m_oReadLock.unlock(); }

CRtdBuffer *CRtdDoubleBuffer::CReadLock::getBuffer(EBuffer e) const { return m_oOwner.half(e); }

CRtdDoubleBuffer::CRtdDoubleBuffer(CRtdBuffer *poA, CRtdBuffer *poB)
    : m_poA(poA), m_poB(poB), m_poCurrent(poB)
{}

CRtdDoubleBuffer::~CRtdDoubleBuffer() = default;

void CRtdDoubleBuffer::setHalves(CRtdBuffer *poA, CRtdBuffer *poB)
{
    Guard oLock(m_oReadLock);
    m_poA = poA;
    m_poB = poB;
    m_poCurrent = poB;
}

CRtdBuffer *CRtdDoubleBuffer::half(EBuffer e) const
{
    switch (e) {
    case eBufferA:
        return m_poA;
    case eBufferB:
        return m_poB;
    }
    return nullptr;
}

void CRtdDoubleBuffer::clear(EBuffer e)
{
    guardedLocked(RTD_SITE, 0, [&] {
        if (CRtdBuffer *p = half(e))
            p->clear();
        return 0;
    });
}

void CRtdDoubleBuffer::dump(EBuffer e)
{
    guardedLocked(RTD_SITE, 0, [&] {
        if (CRtdBuffer *p = half(e))
            p->dump();
        return 0;
    });
}

void CRtdDoubleBuffer::dump()
{
    guardedLocked(RTD_SITE, 0, [&] {
        if (m_poCurrent)
            m_poCurrent->dump();
        return 0;
    });
}

bool CRtdDoubleBuffer::isDirty(EBuffer e, unsigned nBits)
{
    return guardedLocked(RTD_SITE, false, [&] {
        CRtdBuffer *p = half(e);
        return p ? p->isDirty(nBits) : false;
    });
}

bool CRtdDoubleBuffer::store(void *pData, long nLen)
{
    // The answer is kept outside the guard: once a record owns the datagram, a later
    // exception must not tell the caller to free it.
    bool bResult = true;
    // With no half B the answer stays true, so the datagram remains the caller's to free.
    guardedLocked(RTD_SITE, 0, [&] {
        if (!m_poB)
            return 0;
        bResult = m_poB->store(pData, nLen);
        m_poCurrent = m_poB;
        return 0;
    });
    return bResult;
}

std::pair<uint32_t, uint32_t> CRtdDoubleBuffer::getCounts(EBuffer e)
{
    // Stays at zero for both heads when the selector reaches no half.
    std::pair<uint32_t, uint32_t> oCounts(0, 0);
    guardedLocked(RTD_SITE, 0, [&] {
        if (CRtdBuffer *p = half(e))
            oCounts = {p->getNumRecords(0), p->getNumRecords(1)};
        return 0;
    });
    return oCounts;
}

bool CRtdDoubleBuffer::swap()
{
    Guard oLock(m_oReadLock);
    // Only the roles change. m_poCurrent still points to the half written last, now A, so dump()
    // keeps showing it, and the new B holds its old records until it is cleared.
    std::swap(m_poA, m_poB);
    return false;
}
