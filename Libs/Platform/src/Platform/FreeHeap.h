#pragma once

// The C library keeps the pages of freed blocks for its next requests. A station that runs
// for days at sea frees and takes blocks of every size as pings come and go; what it has
// freed stays counted against it until it is handed back here, and its resident size then
// climbs for hours after the work has levelled off.
namespace platform {

// Hands back to the system the whole pages that the heap holds free. Costs a walk over the
// free lists: meant for a timer, not for the data path. False where nothing can be given
// back (another C library, or a checker that replaces the heap).
bool returnFreeHeap();

// The same on a pooled thread, so that the walk never holds the caller: on a heap of several
// hundred megabytes after a minute of pings it takes seconds. A call while the last one still
// runs starts none. Returns whether it started one.
bool returnFreeHeapAside();

} // namespace platform
