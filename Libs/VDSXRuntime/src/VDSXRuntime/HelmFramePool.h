#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Frame buffers of the helm grid pass, used again once sent. A pass queues its frames with
// the helm server and returns; the server's I/O thread lets go of each frame when its last
// byte has left, and that brings the buffer back here with its memory, so a pass after the
// first fills buffers it has filled before instead of fresh pages. Any thread.
class CHelmFramePool
{
public:
    // Buffers coming back are kept while their capacities add up to at most nKeptBytes.
    explicit CHelmFramePool(std::size_t nKeptBytes);

    // An empty buffer that no one else holds; handing it on (to the server) shares it, and it
    // comes back when the last holder lets go.
    std::shared_ptr<std::string> take();

    // Buffers waiting to be taken again.
    std::size_t keptCount() const;

private:
    struct SState;
    std::shared_ptr<SState> m_pState;
};
