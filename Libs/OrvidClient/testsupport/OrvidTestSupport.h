#pragma once

#include "OrvidClient/OrvidSchema.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvidtest {

using Bytes = std::vector<uint8_t>;
using ::Vorn::Orvid::Codec::NoBase;

// One field of every value type the codec knows, each with a zero default, so that a
// table of single-field values pins the encoding of every type.
#define VORN_FIELDS_ValueProbe(F)                                                                  \
    F(0, Flag, bool, false)                                                                        \
    F(1, I8, int8_t, 0)                                                                            \
    F(2, I16, int16_t, 0)                                                                          \
    F(3, I32, int32_t, 0)                                                                          \
    F(4, I64, int64_t, 0)                                                                          \
    F(5, U8, uint8_t, 0)                                                                           \
    F(6, U16, uint16_t, 0)                                                                         \
    F(7, U32, uint32_t, 0)                                                                         \
    F(8, U64, uint64_t, 0)                                                                         \
    F(9, F32, float, 0.0f)                                                                         \
    F(10, F64, double, 0.0)                                                                        \
    F(11, Text, std::string, "")                                                                   \
    F(12, WideText, std::u16string, {})                                                            \
    F(13, Ints, std::vector<int32_t>, {})                                                          \
    F(14, Texts, std::vector<std::string>, {})                                                     \
    F(15, Octets, std::vector<uint8_t>, {})                                                        \
    F(16, Doubles, std::vector<double>, {})                                                        \
    F(17, Props, ::Vantrel::Vorn::Orvid::StringMap, {})                                            \
    F(18, MaybeId, std::optional<uint64_t>, {})                                                    \
    F(19, MaybeColor, std::optional<::Vantrel::Vorn::Orvid::Color>, {})                            \
    F(20, Colors, std::vector<::Vantrel::Vorn::Orvid::Color>, {})                                  \
    F(21, MaybeActions, std::optional<std::vector<::Vantrel::Vorn::Orvid::MouseAction>>, {})       \
    F(300, FarId, int32_t, 0)
VORN_SCHEMA_STRUCT(ValueProbe, NoBase, Core)

// Parses a hex string such as "01 10 C8 01" (blanks ignored).
Bytes hex(const std::string &strHex);
std::string toHex(const Bytes &vec);

// One row of a golden table: what our writer made, and the bytes worked out by hand.
struct SGolden {
    std::string strName;
    Bytes vecEncoded;
    std::string strExpectedHex;
};

// One line per row whose bytes differ (name, expected, actual); empty when all agree.
std::string goldenMismatches(const std::vector<SGolden> &vecRows);

template <class T>
Bytes encode(const T &oStruct)
{
    Bytes vec;
    ::Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    ::Vorn::Orvid::Codec::write(oStruct, oWriter);
    return vec;
}

// Decodes a T that must take the whole buffer (throws std::logic_error when bytes remain).
template <class T>
T decode(const Bytes &vec)
{
    ::Vorn::Orvid::Codec::CCompactReader oReader(vec.data(), vec.size());
    T oStruct = ::Vorn::Orvid::Codec::read<T>(oReader);
    if (oReader.remaining() != 0)
        throw std::logic_error("bytes left after the struct");
    return oStruct;
}

// Decodes a T from the bytes and returns the refusal's text, or "no error".
template <class T>
std::string readError(const Bytes &vec)
{
    try {
        decode<T>(vec);
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

template <class T>
std::string readError(const char *pszHex)
{
    return readError<T>(hex(pszHex));
}

// The CreateObjectMessage part of a creation with all members at their defaults (Id 0), from
// the root's base end to CreateObjectMessage's base end.
inline const std::string kCreateBase0 = "01 8A 00 AA 00 CA 06 00 CA 0A AA 2A 00 00 00 CA 0B 00 01";

// What the reader's error report starts with when it gives up on the connection.
inline const std::string kFatalReadPrefix = "Fatal: Got exception reading from server: ";

// A point-buffer append of nPoints points (three doubles each), id set.
::Vantrel::Vorn::Orvid::Extensions::Quarn::AddToPointBufferMessage makePointAppend(size_t nPoints);

} // namespace orvidtest
