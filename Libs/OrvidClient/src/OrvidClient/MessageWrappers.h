#pragma once

// Messages as the transport holds them: one interface for every record type, the record
// itself a base of its wrapper so that run-time casts reach it.

#include "OrvidClient/CompactWriter.h"
#include "OrvidClient/SchemaCodec.h"
#include "OrvidClient/SchemaHeader.h"
#include "OrvidClient/WireTypeName.h"

#include <memory>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

class IMessage
{
public:
    virtual ~IMessage() = default;
    virtual std::string typeName() const = 0;
    // Address of the record part; convert it to the record that typeName() names.
    virtual const void *payload() const = 0;
    virtual std::unique_ptr<IMessage> clone() const = 0;
};

class IMessageSerialize
{
public:
    virtual ~IMessageSerialize() = default;
    // Appends the header naming the message and then the record.
    virtual void serialize(Codec::CCompactWriter &oWriter) const = 0;
};

class IMessageReceiver
{
public:
    virtual ~IMessageReceiver() = default;
    virtual void messageReceived(const std::shared_ptr<const IMessage> &ptrMessage) = 0;
};

template <class T>
class Message : public IMessage, public T
{
public:
    Message(std::string strName, const T &oRecord) : T(oRecord), m_strName(std::move(strName)) {}
    explicit Message(const T &oRecord) : T(oRecord), m_strName(wireTypeName<T>()) {}
    Message() : T(), m_strName(wireTypeName<T>()) {}
    Message(const Message &) = default;
    Message &operator=(const Message &) = delete;

    std::string typeName() const override { return m_strName; }
    const void *payload() const override { return static_cast<const T *>(this); }
    std::unique_ptr<IMessage> clone() const override { return std::make_unique<Message>(*this); }

    const T &record() const { return *this; }

private:
    std::string m_strName;
};

template <class T>
class OutputMessage : public Message<T>, public IMessageSerialize
{
public:
    OutputMessage(std::string strName, const T &oRecord) : Message<T>(std::move(strName), oRecord)
    {}
    OutputMessage(const OutputMessage &) = default;

    std::unique_ptr<IMessage> clone() const override
    {
        return std::make_unique<OutputMessage>(*this);
    }

    void serialize(Codec::CCompactWriter &oWriter) const override
    {
        ::Vantrel::Vorn::Orvid::MessageHeader oHeader;
        oHeader.Type = this->typeName();
        Codec::write(oHeader, oWriter);
        Codec::write(static_cast<const T &>(*this), oWriter);
    }
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
