/*
 * Builds a real dispatcher over a recording writer and reads the recorded bytes back as messages.
 * Each write holds one message, a header followed by its body, and headerType() finds the border
 * between them. types() and bodies() both start at m_nFrom, which clear() moves forward.
 */
#include "MessageCapture.h"

#include "OrvidClient/MessageReader.h"

#include <chrono>

namespace orvidviewertest {

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;

// The header's type name and where the body starts.
std::string headerType(const std::vector<uint8_t> &vecBytes, size_t &nBody)
{
    Codec::CCompactReader oReader(vecBytes.data(), vecBytes.size());
    const MessageHeader oHeader = Codec::read<MessageHeader>(oReader);
    // What the reader has consumed is the header: of 120 bytes with 90 remaining, the body starts
    // at 30.
    nBody = vecBytes.size() - oReader.remaining();
    return oHeader.Type;
}

} // namespace

std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher>
silentViewerDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::IWriter> ptrWriter)
{
    // Nobody answers: the dispatcher's closing wait for the viewer is kept short.
    const Vorn::Orvid::QtClient::SShutdownWaits oWaits{std::chrono::milliseconds(1),
                                                       std::chrono::milliseconds(1)};
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(std::vector<uint8_t>{}, false);
    auto ptrReader
        = std::make_shared<Vorn::Orvid::QtClient::MessageReader>(std::move(ptrSource), 1);
    return std::make_shared<Vorn::Orvid::QtClient::MessageDispatcher>(
        std::move(ptrWriter), std::move(ptrReader), 1, oWaits);
}

CMessageCapture::CMessageCapture()
    : m_ptrWriter(std::make_shared<orvidtest::CRecordingWriter>()),
      m_ptrDispatcher(silentViewerDispatcher(m_ptrWriter))
{}

CMessageCapture::~CMessageCapture() = default;

std::vector<std::string> CMessageCapture::types() const
{
    std::vector<std::string> vec;
    // A copy, so the size and the entries stay in step during the loop.
    const auto vecWrites = m_ptrWriter->writes();
    for (size_t i = m_nFrom; i < vecWrites.size(); ++i) {
        size_t nBody = 0;
        std::string strType = headerType(vecWrites[i], nBody);
        // Cuts at the last dot: "A.B.Line" gives "Line", and a name without a dot stays whole.
        const size_t nDot = strType.rfind('.');
        vec.push_back(nDot == std::string::npos ? strType : strType.substr(nDot + 1));
    }
    return vec;
}

// Nothing is erased from the writer; later reads just start behind what it holds now.
void CMessageCapture::clear() { m_nFrom = m_ptrWriter->writes().size(); }

// Unlike types(), compares the full name with its namespace. The header is cut off so that all()
// can decode from the first byte.
std::vector<std::vector<uint8_t>> CMessageCapture::bodies(const std::string &strType) const
{
    std::vector<std::vector<uint8_t>> vec;
    const auto vecWrites = m_ptrWriter->writes();
    for (size_t i = m_nFrom; i < vecWrites.size(); ++i) {
        size_t nBody = 0;
        if (headerType(vecWrites[i], nBody) == strType)
            vec.emplace_back(vecWrites[i].begin() + long(nBody), vecWrites[i].end());
    }
    return vec;
}

} // namespace orvidviewertest
