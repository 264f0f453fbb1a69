#pragma once

// What the frame benchmarks of the displays fed from "#MPD" pings share: the depth buffer the
// ping-display chain stores them in, the display's decoder and the display, and the next ping.
#include "FrameBench.h"

#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RtdDgmBuilder.h"

#include <functional>
#include <memory>

template <typename Decoder, typename Display>
struct SDepthFrameBench : SFrameBenchBase {
    std::unique_ptr<CRtdDepthBuffer> poDepth;
    std::unique_ptr<Decoder> poDecoder;
    std::unique_ptr<Display> poDisplay;

    // The buffer, the decoder named szDecoder and the display that reads it.
    void makeDisplay(const char *szDecoder)
    {
        poDepth = std::make_unique<CRtdDepthBuffer>(10, "PD0_DPT_BUF", nullptr, 0, 1);
        poDecoder = std::make_unique<Decoder>(szDecoder, nullptr, 0);
        poDisplay = std::make_unique<Display>(nullptr);
        poDisplay->setDecoder(poDecoder.get());
    }

    // The next ping of nBeams beams, a second after the one before, stored in the buffer
    // once fnShape (may be empty) changed it.
    void storeNextPing(unsigned nBeams, const std::function<void(rtdtest::SMpdPing &)> &fnShape)
    {
        rtdtest::SMpdPing p = rtdtest::makeMpdPing(nBeams, nPing);
        p.h.nSeconds += nPing;
        if (fnShape)
            fnShape(p);
        ++nPing;
        storeFrameCopy(*poDepth, rtdtest::buildMpd(p));
    }
};
