/*
 * Implements signals whose byte payload is shared through a reference count. Constructing or
 * copying a signal retains the buffer and destroying one releases it, so clone() copies no bytes.
 * releaseData() can hand the bytes out only while a single signal holds them.
 */
#include "QtAppFramework/FsmSignal.h"

#include <cstring>

CFsmSignal::CFsmBuffer::CFsmBuffer(const void *pData, int nLength, bool bCopy)
{
    // The cast serves the hand-over case, where the bytes become the buffer's own; with bCopy they
    // are just read.
    auto *pBytes = static_cast<uint8_t *>(const_cast<void *>(pData));
    if (!pBytes || nLength <= 0) {
        // Bytes handed over with no length are still ours to free.
        if (pBytes && !bCopy)
            delete[] pBytes;
        return;
    }
    if (bCopy) {
        m_pData = new uint8_t[size_t(nLength)];
        std::memcpy(m_pData, pBytes, size_t(nLength));
    } else {
        m_pData = pBytes;
    }
    m_nLength = uint32_t(nLength);
}

CFsmSignal::CFsmBuffer::~CFsmBuffer() { delete[] m_pData; }

uint8_t *CFsmSignal::CFsmBuffer::take()
{
    uint8_t *pData = m_pData;
    m_pData = nullptr;
    m_nLength = 0;
    return pData;
}

CFsmSignal::CFsmSignal(int nId) : m_nId(nId) {}

CFsmSignal::CFsmSignal(int nId, const void *pData, int nLength, bool bCopy)
    : m_nId(nId), m_poPayload(new CFsmBuffer(pData, nLength, bCopy))
{
    m_poPayload->retain();
}

CFsmSignal::CFsmSignal(const CFsmSignal &oOther)
    : m_nId(oOther.m_nId), m_pContext(oOther.m_pContext), m_vValue(oOther.m_vValue),
      m_poPayload(oOther.m_poPayload)
{
    if (m_poPayload)
        m_poPayload->retain();
}

CFsmSignal::~CFsmSignal()
{
    if (m_poPayload)
        m_poPayload->release();
}

CFsmSignal *CFsmSignal::clone() const { return new CFsmSignal(*this); }

std::unique_ptr<uint8_t[]> CFsmSignal::releaseData()
{
    // A payload that exists but holds no bytes is not caught here and gives a null pointer further
    // down.
    if (!m_poPayload || m_poPayload->isShared()) {
        std::unique_ptr<uint8_t[]> pZero(new uint8_t[1]);
        pZero[0] = 0;
        return pZero;
    }
    CFsmBuffer *poBuffer = m_poPayload;
    m_poPayload = nullptr;
    // take() empties the buffer before the release, whose destructor would otherwise free the
    // bytes now owned by pData.
    std::unique_ptr<uint8_t[]> pData(poBuffer->take());
    poBuffer->release();
    return pData;
}
