#pragma once

#include "RealTimeDisplay/RtdWaterColDecoder.h"

#include <mutex>
#include <vector>

// The extra detections the cross-track worker finds in a depth record and the legacy
// water-column worker of the same ping takes out again. The two run on different threads,
// and two depth jobs' workers may meet here, so every access holds the mutex. (A standard
// mutex, not Qt's: the thread checker sees its hand-over, which for Qt's it cannot.)
struct SPingExtraDetections {
    static constexpr size_t kMaxEntries = 1024;
    std::mutex oMutex;
    std::vector<SRtdWcExtraDetection> aEntries;
};
