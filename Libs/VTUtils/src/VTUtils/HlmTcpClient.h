#pragma once

#include "VTUtils/HlmFrameDecoder.h"
#include "VTUtils/HlmTiming.h"

#include <functional>
#include <memory>
#include <string>

namespace boost {
namespace asio {
class io_context;
}
} // namespace boost

namespace qv {
namespace hlmsocktcp {

class client_core;

// Connects to one server, hands every frame it reads to the data callback and, while the
// connection is down, tries again every 5 s (SHlmTiming) for as long as it exists. It never writes.
// Completions, the reconnect timer and both callbacks run on the thread that runs the I/O
// context; once the destructor returns no callback runs any more.
class client
{
public:
    using data_callback = std::function<void(std::string)>;
    using log_callback = std::function<void(std::string)>;

    explicit client(boost::asio::io_context &oIo, framing eFraming = framing::exclusive,
                    const SHlmTiming &oTiming = SHlmTiming());
    ~client();
    client(const client &) = delete;
    client &operator=(const client &) = delete;

    // Address "host:port", resolved here on the caller's thread. Raises std::out_of_range
    // without a colon and boost::system::system_error ("resolve") when it does not resolve.
    void connect(const std::string &strAddress);

    void setDataCallback(data_callback fnCallback);
    void setLogCallback(log_callback fnCallback);

private:
    std::shared_ptr<client_core> m_pCore;
};

} // namespace hlmsocktcp
} // namespace qv
