#include "PuSimulator/WaterColumnEcho.h"

#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"

#include <algorithm>

namespace pusim {

void addSeabedEcho(rtdtest::SMwc &oPing)
{
    for (rtdtest::SMwcBeam &b : oPing.aBeams) {
        const size_t nRange = b.nDetectedRange;
        for (size_t k = 0; k < b.aSamples.size(); ++k) {
            const size_t nDistance = k > nRange ? k - nRange : nRange - k;
            b.aSamples[k] = nDistance <= 1 ? kEchoSample : int8_t(kWaterSample + int(k % 7));
        }
    }
}

void addExtraDetections(rtdtest::SMpdPing &oPing)
{
    const size_t nBeams = oPing.nNumBeams >= 0 ? size_t(oPing.nNumBeams) : oPing.aBeams.size();
    if (nBeams == 0 || oPing.aBeams.size() < nBeams)
        return;
    oPing.nNumBeams = int(nBeams);
    oPing.aBeams.resize(nBeams);
    for (int i = -1; i <= 1; ++i) {
        const size_t nFrom = std::min(nBeams - 1, size_t(std::max<long>(0, long(nBeams / 2) + i)));
        rtdtest::SMpdBeam e = oPing.aBeams[nFrom];
        e.nType = 1;
        e.fDepth *= 0.6f;
        e.fAcross *= 0.6f;
        e.nRangeSamples = uint16_t(float(e.nRangeSamples) * 0.6f);
        oPing.aBeams.push_back(e);
    }
    oPing.nNumExtra = 3;
}

} // namespace pusim
