/*
 * Closes xcb connections here, so that the header needs no xcb include.
 */
#include "Platform/XcbHandles.h"

#include <xcb/xcb.h>

namespace platform::xcb {

void SConnectionCloser::operator()(xcb_connection_t *poConnection) const
{
    xcb_disconnect(poConnection);
}

} // namespace platform::xcb
