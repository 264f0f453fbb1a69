#pragma once

// The message types that cross the viewer pipes: the outgoing ones, and a table of readers
// of the incoming ones keyed by wire type name, which the pipe transport consults after
// reading each MessageHeader.

#include "OrvidClient/CompactReader.h"
#include "OrvidClient/CompactWriter.h"
#include "OrvidClient/SchemaCodec.h"
#include "OrvidClient/SchemaCommonTypes.h"
#include "OrvidClient/SchemaHeader.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace Codec {

// A decoded incoming message, shared read-only. Its dynamic type is the one that its
// reader's metadata names; messageAs() recovers it.
using MessagePtr = std::shared_ptr<const ::Vantrel::Vorn::Orvid::Message>;

struct SReceivedMessage {
    const SStructMetadata *poType = nullptr; // metadata of the message's struct
    MessagePtr ptrMessage;
};

// The message as a T, or nullptr when it is of another type.
template <class T>
const T *messageAs(const SReceivedMessage &oReceived)
{
    if (oReceived.poType != &T::s_oMetadata)
        return nullptr;
    return static_cast<const T *>(oReceived.ptrMessage.get());
}

// Text of the refusal of a wire type name that has no reader.
constexpr const char *kUnknownMessageText = "Serialization failure. Does not handle message: ";

// Readers of incoming messages by wire type name. Filled before the reading thread starts
// (core readers at connection, the extension's when it is requested) and only looked up
// afterwards; it holds no lock of its own.
class CIncomingReaders
{
public:
    using ReadFunction = MessagePtr (*)(CCompactReader &);

    struct SEntry {
        const SStructMetadata *poType;
        ReadFunction pfnRead;
    };

    template <class T>
    void add()
    {
        m_mapEntries[T::s_oMetadata.strQualifiedName] = SEntry{&T::s_oMetadata, &readShared<T>};
    }

    // The entry of that wire type name, or nullptr.
    const SEntry *find(std::string_view strTypeName) const;
    std::vector<std::string> typeNames() const;
    size_t size() const { return m_mapEntries.size(); }

    // Reads one MessageHeader and the body it announces. A type without a reader raises
    // CDecodeError with kUnknownMessageText and the name; malformed bytes raise what the
    // codec raises.
    SReceivedMessage readMessage(CCompactReader &oReader) const;

private:
    template <class T>
    static MessagePtr readShared(CCompactReader &oReader)
    {
        auto ptr = std::make_shared<T>();
        read(oReader, *ptr);
        return ptr;
    }

    std::map<std::string, SEntry, std::less<>> m_mapEntries;
};

// The twenty messages of the core namespace that the viewer sends.
void addCoreIncomingReaders(CIncomingReaders &oReaders);
// The four reports of the survey-grid extension, registered when it is requested.
void addQuarnIncomingReaders(CIncomingReaders &oReaders);

// Metadata of the fifty-one message types that the station writes.
const std::vector<const SStructMetadata *> &outgoingMessageTypes();

// Appends a MessageHeader naming T and then the message body: one message of the pipe.
template <class T>
void writeMessage(const T &oMessage, CCompactWriter &oWriter)
{
    ::Vantrel::Vorn::Orvid::MessageHeader oHeader;
    oHeader.Type = T::s_oMetadata.strQualifiedName;
    write(oHeader, oWriter);
    write(oMessage, oWriter);
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
