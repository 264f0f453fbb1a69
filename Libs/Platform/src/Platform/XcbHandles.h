#pragma once

// Owners for what xcb hands out: a connection to close, and replies and errors that the
// caller frees with free(). Only the sources that talk to the X server include xcb itself.

#include <cstdlib>
#include <memory>

struct xcb_connection_t;

namespace platform::xcb {

struct SConnectionCloser {
    void operator()(xcb_connection_t *poConnection) const;
};
using ConnectionPtr = std::unique_ptr<xcb_connection_t, SConnectionCloser>;

struct SFree {
    void operator()(void *p) const { std::free(p); }
};

} // namespace platform::xcb
