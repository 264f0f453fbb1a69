/*
 * Runs an I/O context on one thread of its own, which start() launches and stop() ends and joins;
 * both do nothing when there is nothing to change.
 */
#include "VTUtils/HlmIoThread.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace qv {
namespace hlmsocktcp {

io_thread::io_thread() : m_pIo(std::make_unique<boost::asio::io_context>()) {}

io_thread::~io_thread() { stop(); }

boost::asio::io_context &io_thread::context() { return *m_pIo; }

void io_thread::start()
{
    if (m_oThread.joinable())
        return;
    // Clears the stopped state an earlier stop() left, or run() would return at once.
    m_pIo->restart();
    m_oThread = std::thread([this] {
        // Keeps run() from returning while no work is pending.
        auto oGuard = boost::asio::make_work_guard(*m_pIo);
        for (;;) {
            try {
                m_pIo->run();
                return;
            } catch (...) {
                // A handler's exception must not end the loop the transport relies on.
            }
        }
    });
}

void io_thread::stop()
{
    if (!m_oThread.joinable())
        return;
    m_pIo->stop();
    m_oThread.join();
}

} // namespace hlmsocktcp
} // namespace qv
