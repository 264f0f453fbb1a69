// The display-settings file is the operator's to edit: feed arbitrary bytes as the
// "TimeSeries" group onto an offscreen time-series dock (reload, a new page, Apply and
// Cancel), then store an "#SKM" into the attitude buffer with the sample step just applied.
#include "PingSettingsFuzzApp.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RtdDgmBuilder.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {
struct SFixture {
    CPingSettingsFuzzApp oApp{"TimeSeriesSettingsFuzz"};
    SFixture()
    {
        poDock = std::make_unique<CQtTimeSeriesDisplay>(QStringLiteral("Time Series"));
        rtdtest::SSkm a;
        a.aSamples.resize(20);
        oSkm = rtdtest::buildSkm(a);
    }
    CRtdAttitudeBuffer *attitude() const
    {
        CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
        CQtPingDisplayInterface *poInterface = poManager ? poManager->getInterface() : nullptr;
        return poInterface ? dynamic_cast<CRtdAttitudeBuffer *>(poInterface->buffer(0)) : nullptr;
    }
    std::unique_ptr<CQtTimeSeriesDisplay> poDock;
    rtdtest::Bytes oSkm;
};

// Never destroyed: the application object must not outlive Qt's own statics at exit.
SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}
} // namespace

// The world is made before the first input, so that a loaded machine cannot make its set-up
// look like a hang of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
    if (!CPingSettingsFuzzApp::writeGroup("[TimeSeries]\n", pData, nSize))
        return 0;

    CPingSettingsFuzzApp::passThroughDock(*oFixture.poDock);
    if (CRtdAttitudeBuffer *po = oFixture.attitude()) {
        const rtdtest::Bytes &d = oFixture.oSkm;
        void *pCopy = CRtdDatagramPool::copy(d.data(), d.size());
        if (po->store(pCopy, long(d.size())))
            CRtdDatagramPool::release(pCopy);
    }
    return 0;
}
