#pragma once

#include <memory>
#include <thread>

namespace boost {
namespace asio {
class io_context;
}
} // namespace boost

namespace qv {
namespace hlmsocktcp {

// An I/O context with the one thread that runs it. The thread is owned: stop() (and the
// destructor) stop the context and join it, so nothing runs past the owner's life. Create it
// before the servers and clients that use its context and destroy it after them.
class io_thread
{
public:
    io_thread();
    ~io_thread();
    io_thread(const io_thread &) = delete;
    io_thread &operator=(const io_thread &) = delete;

    boost::asio::io_context &context();
    void start();
    void stop();

private:
    std::unique_ptr<boost::asio::io_context> m_pIo;
    std::thread m_oThread;
};

} // namespace hlmsocktcp
} // namespace qv
