#pragma once

// Owners for what xcb hands out: a connection to close, and replies and errors that the
// caller frees with free().

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace platform::xcb {

struct SConnectionCloser {
    void operator()(xcb_connection_t *poConnection) const { xcb_disconnect(poConnection); }
};
using ConnectionPtr = std::unique_ptr<xcb_connection_t, SConnectionCloser>;

struct SFree {
    void operator()(void *p) const { std::free(p); }
};

} // namespace platform::xcb
