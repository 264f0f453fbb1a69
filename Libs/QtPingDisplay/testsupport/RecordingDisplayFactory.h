/*
 * Test doubles for the display factory: the factory makes displays that keep the pointers and
 * counts they are given, so a test can check the calls afterwards. Each display enters itself in
 * the factory's aLive list when built and leaves it when destroyed, so the factory has to outlive
 * its displays.
 */
#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

#include <vector>

namespace pingtest {

// A display that keeps what the interface gave it.
class CRecordingDisplay : public IRtdDisplay
{
public:
    explicit CRecordingDisplay(int nKind, std::vector<CRecordingDisplay *> *paLive)
        : m_nKind(nKind), m_paLive(paLive)
    {
        m_paLive->push_back(this);
    }
    ~CRecordingDisplay() override
    {
        for (auto it = m_paLive->begin(); it != m_paLive->end(); ++it)
            if (*it == this) {
                m_paLive->erase(it);
                break;
            }
    }
    int kind() const override { return m_nKind; }
    void attachDecoder(CRtdDecoder *p) override
    {
        poDecoder = p;
        ++nAttach;
    }
    void setDecoder(CRtdWaterColDecoder *p) override
    {
        poWaterColDecoder = p;
        ++nSetDecoder;
    }
    void setColorScale(CRtdStaveDecoder *p) override
    {
        poStaveDecoder = p;
        ++nColorScale;
    }
    void setColorMap(CGfxSbHSVColorMap *const *pp) override { ppColorMap = pp; }
    // Appends rather than overwrites, so a test sees the order of the calls and any repeats.
    void setNumHeads(unsigned n) override { aNumHeads.push_back(n); }

    CRtdDecoder *poDecoder = nullptr;
    CRtdWaterColDecoder *poWaterColDecoder = nullptr;
    CRtdStaveDecoder *poStaveDecoder = nullptr;
    CGfxSbHSVColorMap *const *ppColorMap = nullptr;
    std::vector<unsigned> aNumHeads;
    int nAttach = 0, nSetDecoder = 0, nColorScale = 0;

private:
    int m_nKind;
    std::vector<CRecordingDisplay *> *m_paLive;
};

// Makes recording displays for kinds 0 to 8 and counts the class registrations.
class CRecordingDisplayFactory : public IRtdDisplayFactory
{
public:
    void rtdInitClasses() override { ++nInitCalls; }
    IRtdDisplay *createDisplay(int nKind, gcn::ILogger *) override
    {
        // Requests for other kinds count too: kind 9 raises nCreated and gets null. The factory
        // never deletes a display; aLive only points to it.
        ++nCreated;
        return nKind >= 0 && nKind <= 8 ? new CRecordingDisplay(nKind, &aLive) : nullptr;
    }

    int nInitCalls = 0;
    int nCreated = 0;
    std::vector<CRecordingDisplay *> aLive;
};

} // namespace pingtest
