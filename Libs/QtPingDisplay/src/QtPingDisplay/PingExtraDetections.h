#pragma once

#include "RealTimeDisplay/RtdWaterColDecoder.h"

#include <QMutex>

#include <vector>

// The extra detections the cross-track worker finds in a depth record and the legacy
// water-column worker of the same ping takes out again. The two run on different threads,
// and two depth jobs' workers may meet here, so every access holds the mutex.
struct SPingExtraDetections {
    static constexpr size_t kMaxEntries = 1024;
    QMutex oMutex;
    std::vector<SRtdWcExtraDetection> aEntries;
};
