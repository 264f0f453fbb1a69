#pragma once

#include <stdexcept>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// Failures of the viewer transport that end the reading loop: an unknown message type, a
// pipe that closed or failed, a message over the size caps.
class Exception : public std::exception
{
public:
    explicit Exception(std::string strMessage) : m_strMessage(std::move(strMessage)) {}
    const char *what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
