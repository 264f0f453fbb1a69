#pragma once

// A real viewer-message dispatcher over an in-memory writer, and what it wrote decoded back.

#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/OrvidSchema.h"
#include "TransportFakes.h"

#include <memory>
#include <string>
#include <vector>

namespace orvidviewertest {

// A real dispatcher writing to ptrWriter, whose viewer never answers: it sends at once, on
// the caller's thread, and closes without waiting.
std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher>
silentViewerDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::IWriter> ptrWriter);

class CMessageCapture
{
public:
    CMessageCapture();
    ~CMessageCapture();
    CMessageCapture(const CMessageCapture &) = delete;
    CMessageCapture &operator=(const CMessageCapture &) = delete;

    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> dispatcher() const
    {
        return m_ptrDispatcher;
    }
    // The wire type names, without their namespace, of what was sent since the last clear().
    std::vector<std::string> types() const;
    // Forgets what was sent so far.
    void clear();

    // The messages of type T sent since the last clear(), decoded.
    template <class T>
    std::vector<T> all() const
    {
        std::vector<T> vec;
        for (const auto &vecBytes : bodies(T::s_oMetadata.strQualifiedName)) {
            Vorn::Orvid::Codec::CCompactReader oReader(vecBytes.data(), vecBytes.size());
            vec.push_back(Vorn::Orvid::Codec::read<T>(oReader));
        }
        return vec;
    }

private:
    std::vector<std::vector<uint8_t>> bodies(const std::string &strType) const;

    std::shared_ptr<orvidtest::CRecordingWriter> m_ptrWriter;
    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;
    size_t m_nFrom = 1; // the version message comes first
};

} // namespace orvidviewertest
