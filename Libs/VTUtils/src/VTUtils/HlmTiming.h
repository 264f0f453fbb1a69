#pragma once

namespace qv {
namespace hlmsocktcp {

// Waits of the helm exchange. The defaults are the station's; tests shorten them.
struct SHlmTiming {
    int nReconnectMs = 5000;   // a client's pause between connect attempts while down
    int nListenRetryMs = 5000; // a server's pause before a failed listen is tried again
};

} // namespace hlmsocktcp
} // namespace qv
