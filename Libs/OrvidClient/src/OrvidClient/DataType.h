#pragma once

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

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
