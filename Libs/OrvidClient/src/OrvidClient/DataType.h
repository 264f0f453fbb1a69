#pragma once

#include <cstddef>
#include <cstdint>

namespace Vorn {
namespace Orvid {
namespace Codec {

// Type ids of the compact binary encoding (version 1). The numbers travel on the wire:
// in the low five bits of a field header and as whole bytes in list and map headers.
enum class EDataType : uint8_t {
    Stop = 0,
    StopBase = 1,
    Bool = 2,
    UInt8 = 3,
    UInt16 = 4,
    UInt32 = 5,
    UInt64 = 6,
    Float = 7,
    Double = 8,
    String = 9,
    Struct = 10,
    List = 11,
    Set = 12,
    Map = 13,
    Int8 = 14,
    Int16 = 15,
    Int32 = 16,
    Int64 = 17,
    WString = 18,
};

// True for the ids that can type a value (everything but the two end markers).
constexpr bool isValueType(uint8_t nType)
{
    return nType >= static_cast<uint8_t>(EDataType::Bool)
           && nType <= static_cast<uint8_t>(EDataType::WString);
}

// The bytes a value of the type always takes: Bool, bytes and the two floating types travel
// as they are; every other type is a varint, a counted string or a container (0).
constexpr std::size_t fixedSize(EDataType eType)
{
    switch (eType) {
    case EDataType::Bool:
    case EDataType::UInt8:
    case EDataType::Int8:
        return 1;
    case EDataType::Float:
        return 4;
    case EDataType::Double:
        return 8;
    default:
        return 0;
    }
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
