#pragma once

#include "QtAppFramework/RcObject.h"

#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>

// What drives a state machine: an id, an optional context, an optional value and an
// optional byte payload that copies of the signal share.
//
// Payload bytes handed over without the copy flag become the signal's: they must have
// been allocated with new uint8_t[] (or new char[]) and are freed with delete[].
class CFsmSignal
{
public:
    // Reserved ids.
    enum : int { WakeUp = -1, PendingTimer = -2 };

    class CFsmBuffer : public gcn::CRcObject
    {
    public:
        CFsmBuffer(const void *pData, int nLength, bool bCopy);
        ~CFsmBuffer() override;
        const uint8_t *data() const { return m_pData; }
        uint32_t length() const { return m_nLength; }
        // Hands the bytes out; the buffer is empty afterwards.
        uint8_t *take();

    private:
        uint8_t *m_pData = nullptr;
        uint32_t m_nLength = 0;
    };

    explicit CFsmSignal(int nId);
    CFsmSignal(int nId, const void *pData, int nLength, bool bCopy);
    virtual ~CFsmSignal();
    // Same class, id, context and value; the payload is shared.
    virtual CFsmSignal *clone() const;
    // True for a signal that a peer's input made (a datagram): an input queue holds only so
    // many of them, where the station's own signals are always queued.
    virtual bool fromPeer() const { return false; }
    // The bytes the signal holds, payload or datagram.
    virtual std::size_t byteCount() const { return getDataLength(); }

    int getId() const { return m_nId; }
    void *getContext() const { return m_pContext; }
    void setContext(void *pContext) { m_pContext = pContext; }
    const QVariant &getValue() const { return m_vValue; }
    void setValue(const QVariant &vValue) { m_vValue = vValue; }
    const uint8_t *getData() const { return m_poPayload ? m_poPayload->data() : nullptr; }
    uint32_t getDataLength() const { return m_poPayload ? m_poPayload->length() : 0; }
    // The payload bytes for the caller to keep. A shared payload stays with its signals
    // and the caller gets a one-byte zero buffer instead; read getDataLength first.
    std::unique_ptr<uint8_t[]> releaseData();

    CFsmSignal &operator=(const CFsmSignal &) = delete;

protected:
    CFsmSignal(const CFsmSignal &oOther);
    void setId(int nId) { m_nId = nId; }

private:
    int m_nId;
    void *m_pContext = nullptr;
    QVariant m_vValue;
    CFsmBuffer *m_poPayload = nullptr;
};

// The signal applications create.
class CAppSignal : public CFsmSignal
{
public:
    explicit CAppSignal(int nId) : CFsmSignal(nId) {}
    CAppSignal(int nId, const void *pData, int nLength) : CFsmSignal(nId, pData, nLength, false) {}
    CAppSignal(int nId, void *pContext, const void *pData, int nLength)
        : CFsmSignal(nId, pData, nLength, false)
    {
        setContext(pContext);
    }
    CFsmSignal *clone() const override { return new CAppSignal(*this); }

protected:
    CAppSignal(const CAppSignal &) = default;
};

// A one-shot timer: delivers a signal of the timer id once its remaining time runs out.
class CFsmTimeSignal : public CFsmSignal
{
public:
    CFsmTimeSignal(int nId, int nTimerId, int nDelayMs, const void *pData, int nLength)
        : CFsmSignal(nId, pData, nLength, false), m_nTimerId(nTimerId), m_nRemaining(nDelayMs)
    {}
    CFsmTimeSignal(const CFsmTimeSignal &oOther) = default;
    CFsmSignal *clone() const override { return new CFsmTimeSignal(*this); }

    int getTimerId() const { return m_nTimerId; }
    int getRemainingTime() const { return m_nRemaining; }
    // True once the remaining time is below zero.
    bool countDown(int nStep)
    {
        m_nRemaining -= nStep;
        return m_nRemaining < 0;
    }
    // The signal delivered on expiry: this record under the timer id, payload shared.
    CFsmTimeSignal *makeExpirySignal() const
    {
        auto *poSignal = new CFsmTimeSignal(*this);
        poSignal->setId(m_nTimerId);
        return poSignal;
    }

private:
    int m_nTimerId;
    int m_nRemaining;
};
