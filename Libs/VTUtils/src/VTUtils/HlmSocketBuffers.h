#pragma once

namespace qv {
namespace hlmsocktcp {

// Both ends of the helm exchange ask the kernel for this much send and receive room, so that
// a burst of soundings does not stall the sender while the peer is busy.
inline constexpr int kSocketBufferBytes = 67108864;

} // namespace hlmsocktcp
} // namespace qv
