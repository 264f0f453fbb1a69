#pragma once

// The world of an entry that draws depth datagrams in a display fed from a depth buffer,
// headless: a depth buffer and its decoder in each framing, the ping-image worker's decoder
// of the record path, and the display of 400 x 300 pixels, all logging nowhere. Made on the
// entry's first call (before its first input, so that a loaded machine cannot make the set-up
// look like a hang of that input) and never destroyed.
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rtdfuzz {

template <typename Display, typename Decoder>
struct SRtdDepthDisplayFuzz {
    // A depth buffer in one framing (bNdf) and the decoder that reads it.
    struct SFraming {
        CRtdDepthBuffer oDepth;
        Decoder oDecoder;
        SFraming(gcn::ILogger *poLog, int bNdf, const char *szDecoder)
            : oDepth(3, "DPT", poLog, 0, bNdf), oDecoder(szDecoder, poLog, 0)
        {
            oDecoder.m_poDepthBuffer = &oDepth;
        }
    };

    CRtdNullLogger oLog;
    SFraming aoFramings[2];
    Decoder oWorker;
    std::unique_ptr<Display> poDisplay;

    // fnDisplay sets up the display once made.
    SRtdDepthDisplayFuzz(const char *szDecoder, const char *szWorker, void (*fnDisplay)(Display &))
        : aoFramings{{&oLog, 0, szDecoder}, {&oLog, 1, szDecoder}}, oWorker(szWorker, &oLog, 0)
    {
        initGfxLibrary(true);
        rtdInitClasses();
        poDisplay = std::make_unique<Display>(&oLog);
        poDisplay->setWindowRegion(0u, 0u, 400u, 300u);
        fnDisplay(*poDisplay);
    }

    // The entry's one world, made by the first call with these arguments.
    static SRtdDepthDisplayFuzz &world(const char *szDecoder, const char *szWorker,
                                       void (*fnDisplay)(Display &))
    {
        static auto *s_poWorld = new SRtdDepthDisplayFuzz(szDecoder, szWorker, fnDisplay);
        return *s_poWorld;
    }

    // The input in each framing in turn: the display reads the framing's decoder and
    // fnSetUp(display) sets it up; the input is stored twice (the second copy publishes the
    // first where the framing waits for the next ping); the display's own update decodes the
    // buffer's newest ping; fnDecode(worker, record) decodes the same record into the record
    // path, which a forced update draws; then fnAfter(display). The display reads no decoder
    // afterwards.
    template <typename SetUp, typename Decode, typename After>
    void drawInBothFramings(const uint8_t *pData, size_t nSize, SetUp fnSetUp, Decode fnDecode,
                            After fnAfter)
    {
        Display &d = *poDisplay;
        for (SFraming &f : aoFramings) {
            d.setDecoder(&f.oDecoder);
            fnSetUp(d);
            storeCopy(f.oDepth, pData, nSize);
            storeCopy(f.oDepth, pData, nSize);
            d.update(false);
            {
                CRtdBufferLock oLock(f.oDepth);
                if (CRtdDepthRecord *r = f.oDepth.getNewest())
                    fnDecode(oWorker, r);
            }
            d.update(true);
            fnAfter(d);
        }
        d.setDecoder(nullptr);
    }
};

} // namespace rtdfuzz
