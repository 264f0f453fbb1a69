#pragma once

// The logger the display and buffer fuzz entries hand their objects: it counts what is
// written and keeps nothing, so long runs stay small.
#include "RtdCapturingLogger.h"

namespace rtdfuzz {

class CRtdNullLogger : public rtdtest::CRtdCapturingLogger
{
public:
    void log(const char *szText) override { m_nLines += szText ? 1 : 0; }
    unsigned long m_nLines = 0;
};

} // namespace rtdfuzz
