#pragma once

// A real viewer-message dispatcher whose writer plays the viewer's part for the scene's
// objects: which ones are alive after what it was sent, and how many messages came, without
// keeping the messages (a flood of them stays small).

#include "OrvidClient/MessageDispatcher.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace orvidviewertest {

class CLiveObjects
{
public:
    CLiveObjects();
    ~CLiveObjects();
    CLiveObjects(const CLiveObjects &) = delete;
    CLiveObjects &operator=(const CLiveObjects &) = delete;

    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> dispatcher() const
    {
        return m_ptrDispatcher;
    }
    // The ids of the lines made and not destroyed since.
    std::unordered_set<uint64_t> alive() const;
    // The messages sent since the dispatcher's first (its version message).
    size_t messages() const;
    // A viewer that stops reading: the writer, on a thread of its own from now on, blocks in
    // its next write until release().
    void hold();
    void release();
    // Whether everything sent before this call reached the viewer within the suite's bound.
    bool waitForWritten();

    class CWriter;

private:
    std::shared_ptr<CWriter> m_ptrWriter;
    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;
    bool m_bThreaded = false;
};

} // namespace orvidviewertest
