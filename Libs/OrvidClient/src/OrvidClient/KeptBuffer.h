#pragma once

// The reader and the writer reuse one buffer per connection (or thread); one rare, very large
// message must not pin its memory for the rest of the session.

#include <cstddef>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// A buffer grown past this by one large message is given back afterwards.
inline constexpr std::size_t kKeptBufferBytes = 4 * 1024 * 1024;

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
