/*
 * Encodes and decodes schema structs by template recursion over their fields. write() passes
 * through writeStruct() and writeLevels() to writeValue(), which picks the encoding from the C++
 * type. read() mirrors this through readStruct(), readLevels() and readOwnFields() to readValue(),
 * which is also given the wire type because a narrower one may arrive. Fields that are unknown,
 * out of order or of an unsuitable type are skipped and keep the value they had. The nested calls
 * share the reader: its position, its nesting guards and its memory charges. When a read throws,
 * the struct may be partly filled.
 */
#pragma once

// Writers and readers of every schema struct, derived from its field table
// (SchemaDefinition.h). write() appends base levels, present fields and the struct end;
// read() fills a default-constructed struct and refuses malformed input with CDecodeError.

#include "OrvidClient/CompactReader.h"
#include "OrvidClient/CompactWriter.h"
#include "OrvidClient/DecodeError.h"
#include "OrvidClient/Endian.h"
#include "OrvidClient/SchemaDefinition.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace Codec {

namespace detail {

// A type counts as a schema struct when it has both s_oMetadata and BaseType; without either,
// substitution fails and this false case is chosen.
template <class T, class = void>
struct IsSchemaStruct : std::false_type {};
template <class T>
struct IsSchemaStruct<T, std::void_t<decltype(T::s_oMetadata), typename T::BaseType>>
    : std::true_type {};
// The container traits match the plain template only. A const or reference type gives false, which
// is why the field visitors apply std::decay_t first.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

// Strings count as scalars because, like numbers, they are compared with a default from the
// metadata and left out when equal.
template <class T>
constexpr bool kIsScalar
    = std::is_arithmetic_v<
          T> || std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>;

template <class T>
constexpr EDataType wireType()
{
    // bool has to be tested before the integers: it is an unsigned integral type too and would
    // otherwise become UInt8.
    if constexpr (std::is_same_v<T, bool>)
        return EDataType::Bool;
    else if constexpr (std::is_same_v<T, float>)
        return EDataType::Float;
    else if constexpr (std::is_same_v<T, double>)
        return EDataType::Double;
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return sizeof(T) == 1   ? EDataType::Int8
               : sizeof(T) == 2 ? EDataType::Int16
               : sizeof(T) == 4 ? EDataType::Int32
                                : EDataType::Int64;
    else if constexpr (std::is_integral_v<T>)
        return sizeof(T) == 1   ? EDataType::UInt8
               : sizeof(T) == 2 ? EDataType::UInt16
               : sizeof(T) == 4 ? EDataType::UInt32
                                : EDataType::UInt64;
    else if constexpr (std::is_same_v<T, std::string>)
        return EDataType::String;
    else if constexpr (std::is_same_v<T, std::u16string>)
        return EDataType::WString;
    else if constexpr (IsVector<T>::value || IsOptional<T>::value)
        return EDataType::List;
    else if constexpr (IsMap<T>::value)
        return EDataType::Map;
    else {
        // Depends on T, so it fires only when a type that no branch above accepts is actually
        // used.
        static_assert(IsSchemaStruct<T>::value, "type has no encoding");
        return EDataType::Struct;
    }
}

// Width in bytes of an integer wire type (0 for the rest).
constexpr int integerWidth(EDataType e, bool bSigned)
{
    // The wrong signedness also gives 0, which canTake() treats as a refusal: UInt16 asked for as
    // signed yields 0, as unsigned 2.
    switch (e) {
    case EDataType::Int8:
        return bSigned ? 1 : 0;
    case EDataType::Int16:
        return bSigned ? 2 : 0;
    case EDataType::Int32:
        return bSigned ? 4 : 0;
    case EDataType::Int64:
        return bSigned ? 8 : 0;
    case EDataType::UInt8:
        return bSigned ? 0 : 1;
    case EDataType::UInt16:
        return bSigned ? 0 : 2;
    case EDataType::UInt32:
        return bSigned ? 0 : 4;
    case EDataType::UInt64:
        return bSigned ? 0 : 8;
    default:
        return 0;
    }
}

// Whether a value arriving as eWire can be taken into a T: the same type, or a narrower
// integer of the same signedness, or a float into a double.
template <class T>
constexpr bool canTake(EDataType eWire)
{
    // For containers this compares the outer type only. Any list passes for a vector here;
    // readVector() checks the element type itself.
    if (eWire == wireType<T>())
        return true;
    if constexpr (std::is_same_v<T, double>)
        return eWire == EDataType::Float;
    else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // For an int32_t, Int16 has width 2 and is taken, Int64 has width 8 and is refused, and
        // UInt16 gives 0 and is refused.
        const int nWidth = integerWidth(eWire, std::is_signed_v<T>);
        return nWidth != 0 && nWidth < static_cast<int>(sizeof(T));
    }
    return false;
}

// Decides whether writeLevels() may leave a field out. The reading side then keeps the value from
// default construction, so the default in the metadata and the member's initial value must agree.
template <class T>
bool equalsDefault(const T &value, const SDefaultValue &oDefault)
{
    if constexpr (std::is_same_v<T, bool>)
        return (value ? 1u : 0u) == oDefault.nUnsigned;
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<double>(value) == oDefault.dValue; // a NaN is never the default
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return static_cast<int64_t>(value) == oDefault.nSigned;
    else if constexpr (std::is_integral_v<T>)
        return static_cast<uint64_t>(value) == oDefault.nUnsigned;
    else if constexpr (std::is_same_v<T, std::string>)
        return oDefault.eKind == SDefaultValue::EKind::String && value == oDefault.strValue;
    else
        return value.empty();
}

// Declared ahead because values and structs contain each other: writeLevels() calls writeValue(),
// which comes back through writeStruct() for a nested struct.
template <class T>
void writeValue(CCompactWriter &oWriter, const T &value);
template <class T>
void readValue(CCompactReader &oReader, EDataType eWire, T &value);

// Writes the deepest base first and closes each base with a base marker, but leaves T's own part
// open for the caller to close. For C derived from B derived from A the order is A's fields,
// marker, B's fields, marker, C's fields; writeStruct() then adds the final end.
template <class T>
void writeLevels(CCompactWriter &oWriter, const T &oStruct)
{
    using Base = typename T::BaseType;
    if constexpr (!std::is_same_v<Base, NoBase>) {
        writeLevels<Base>(oWriter, oStruct);
        oWriter.writeStructEnd(true);
    }
    size_t nIndex = 0;
    oStruct.T::visitOwnFields([&](uint16_t nId, const char *, const auto &field) {
        using F = std::decay_t<decltype(field)>;
        // Relies on visitOwnFields() going through the fields in the order of vecFields. The index
        // advances before any early return, so an omitted field does not shift the defaults of
        // those after it.
        const SFieldMetadata &oMeta = T::s_oMetadata.vecFields[nIndex++];
        // A nested struct matches none of these tests and is written even when all its fields hold
        // defaults.
        if constexpr (kIsScalar<F>) {
            if (equalsDefault(field, oMeta.oDefault))
                return;
        } else if constexpr (IsVector<F>::value || IsMap<F>::value) {
            if (field.empty())
                return;
        } else if constexpr (IsOptional<F>::value) {
            if (!field.has_value())
                return;
        }
        // Ids go out in visiting order. readOwnFields() drops an id that is not higher than those
        // before it, so the fields have to be visited in ascending id order.
        oWriter.writeFieldHeader(wireType<F>(), nId);
        writeValue(oWriter, field);
    });
}

template <class T>
void writeStruct(CCompactWriter &oWriter, const T &oStruct)
{
    writeLevels(oWriter, oStruct);
    oWriter.writeStructEnd(false);
}

template <class T>
void writeValue(CCompactWriter &oWriter, const T &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        oWriter.writeBool(value);
    } else if constexpr (std::is_same_v<T, float>) {
        oWriter.writeFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
        oWriter.writeDouble(value);
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
        // The cast keeps the bit pattern: an int8_t of -1 goes out as 0xFF.
        oWriter.writeUInt8(static_cast<uint8_t>(value));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        oWriter.writeVarInt(value);
    } else if constexpr (std::is_integral_v<T>) {
        oWriter.writeVarUInt(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        oWriter.writeString(value);
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        oWriter.writeWString(value);
    } else if constexpr (IsVector<T>::value) {
        using E = typename T::value_type;
        oWriter.writeListHeader(wireType<E>(), static_cast<uint32_t>(value.size()));
        if constexpr (std::is_same_v<E, double>)
            oWriter.writeDoubles(value.data(), value.size());
        else if constexpr (std::is_same_v<E, float>)
            oWriter.writeFloats(value.data(), value.size());
        else if constexpr (std::is_same_v<E, uint8_t> || std::is_same_v<E, int8_t>)
            oWriter.writeArrayBytes(reinterpret_cast<const uint8_t *>(value.data()), value.size());
        else
            for (const auto &element : value)
                writeValue<E>(oWriter, element);
    } else if constexpr (IsOptional<T>::value) {
        using E = typename T::value_type;
        // A nullable value travels as a list of one. The dereference below needs a held value; for
        // a struct field, writeLevels() has already dropped the empty case.
        oWriter.writeListHeader(wireType<E>(), 1);
        writeValue<E>(oWriter, *value);
    } else if constexpr (IsMap<T>::value) {
        using K = typename T::key_type;
        using V = typename T::mapped_type;
        oWriter.writeMapHeader(wireType<K>(), wireType<V>(), static_cast<uint32_t>(value.size()));
        for (const auto &entry : value) {
            writeValue<K>(oWriter, entry.first);
            writeValue<V>(oWriter, entry.second);
        }
    } else {
        writeStruct(oWriter, value);
    }
}

template <class T>
EDataType readOwnFields(CCompactReader &oReader, T &oStruct)
{
    // Starts below zero so that a field with id 0 counts as in order.
    int nLastId = -1;
    for (;;) {
        const CCompactReader::SFieldHeader oHeader = oReader.readFieldHeader();
        if (oHeader.eType == EDataType::Stop || oHeader.eType == EDataType::StopBase)
            return oHeader.eType;
        // Fields are matched in ascending id order: one arriving after a higher (or the
        // same) id is unknown to this reader.
        const bool bInOrder = oHeader.nId > nLastId;
        // Keeps the highest id seen. For ids 1, 5, 3, 5, 6 the reader considers 1, 5 and 6 and
        // skips the 3 and the second 5.
        nLastId = std::max<int>(nLastId, oHeader.nId);
        bool bTaken = false;
        if (bInOrder) {
            oStruct.T::visitOwnFields([&](uint16_t nId, const char *, auto &field) {
                using F = std::decay_t<decltype(field)>;
                if (nId == oHeader.nId && canTake<F>(oHeader.eType)) {
                    readValue(oReader, oHeader.eType, field);
                    bTaken = true;
                }
            });
        }
        // The payload must be consumed even when nobody wants it, or the next header would be read
        // from the middle of this value.
        if (!bTaken)
            oReader.skip(oHeader.eType);
    }
}

// Reads T's base levels and own fields; returns the marker that closed T's own part.
template <class T>
EDataType readLevels(CCompactReader &oReader, T &oStruct)
{
    using Base = typename T::BaseType;
    if constexpr (!std::is_same_v<Base, NoBase>) {
        // After a base level the payload must go on with T's own part. A final stop here means it
        // holds fewer levels than T has.
        if (readLevels<Base>(oReader, oStruct) == EDataType::Stop)
            throw CDecodeError(DecodeText::kStructStop + T::s_oMetadata.strQualifiedName);
    }
    return readOwnFields<T>(oReader, oStruct);
}

template <class T>
void readStruct(CCompactReader &oReader, T &oStruct)
{
    // Held until the function returns, so the guards of enclosing structs, lists and maps are all
    // in force while an inner value is read.
    CCompactReader::CNestingGuard oGuard(oReader);
    if (readLevels(oReader, oStruct) == EDataType::Stop)
        return;
    // The payload is a struct derived further than T: its extra levels are unknown here.
    for (;;) {
        const CCompactReader::SFieldHeader oHeader = oReader.readFieldHeader();
        if (oHeader.eType == EDataType::Stop)
            return;
        // A base marker only separates one further level from the next and has no payload to skip.
        if (oHeader.eType != EDataType::StopBase)
            oReader.skip(oHeader.eType);
    }
}

// Used for elements of an unsuitable type and for surplus ones, to bring the reader to the end of
// the list.
template <class T>
void skipElements(CCompactReader &oReader, EDataType eElement, uint32_t nCount)
{
    for (uint32_t i = 0; i < nCount; ++i)
        oReader.skip(eElement);
}

// Whether E is read in bulk: elements of a fixed wire size that decode to no more memory than
// that size or twice it, so that a count checked against the bytes left bounds the vector.
template <class E>
bool isBulkElement(EDataType eElement)
{
    // Keeps the parameter from counting as unused in instantiations where no branch reads it.
    static_cast<void>(eElement);
    // Callers have already applied canTake(), so for float and one-byte elements the wire type is
    // known to match. Only double has two sources; from Float, 4 wire bytes become 8 in memory.
    if constexpr (std::is_same_v<E, double>)
        return eElement == EDataType::Double || eElement == EDataType::Float;
    else if constexpr (std::is_same_v<
                           E, float> || std::is_same_v<E, uint8_t> || std::is_same_v<E, int8_t>)
        return true;
    return false;
}

// Heap memory a string holds beyond its own object; none while it fits in place.
template <class S>
size_t heapBytes(const S &str)
{
    // An empty string's capacity is the room inside the object itself. If that is 15, a
    // std::string of capacity 15 costs 0 and one of capacity 30 costs 31, terminator included.
    return str.capacity() > S().capacity() ? (str.capacity() + 1) * sizeof(typename S::value_type)
                                           : 0;
}

// Grows the vector's room to nCapacity elements, charging the added room first.
template <class T>
void reserveCharged(CCompactReader &oReader, T &vec, size_t nCapacity)
{
    if (nCapacity <= vec.capacity())
        return;
    // Only the added room is charged: going from 16 to 32 elements of 8 bytes charges 128.
    oReader.chargeMemory((nCapacity - vec.capacity()) * sizeof(typename T::value_type));
    vec.reserve(nCapacity);
}

// E is the element type in memory and W the one on the wire. For 1000 floats read into doubles,
// 8000 bytes are charged and 4000 are read.
template <class E, class W>
void assignPacked(CCompactReader &oReader, std::vector<E> &vec, uint32_t nCount)
{
    oReader.chargeMemory(size_t(nCount) * sizeof(E));
    const uint8_t *pnValues = oReader.readRaw(size_t(nCount) * sizeof(W));
    vec.assign(CPackedIterator<W>(pnValues),
               CPackedIterator<W>(pnValues + size_t(nCount) * sizeof(W)));
}

template <class T>
void readVector(CCompactReader &oReader, T &vec)
{
    using E = typename T::value_type;
    CCompactReader::CNestingGuard oGuard(oReader);
    const EDataType eElement = oReader.readElementType();
    // The smallest possible size of an element lets readCount() hold the announced count against
    // the bytes left.
    const uint32_t nCount = oReader.readCount(CCompactReader::minimumSize(eElement));
    // On a mismatch the vector keeps its contents; it is cleared only once the elements are known
    // to fit.
    if (!canTake<E>(eElement)) {
        skipElements<E>(oReader, eElement, nCount);
        return;
    }
    vec.clear();
    if constexpr (std::is_arithmetic_v<E>) {
        if (isBulkElement<E>(eElement)) {
            if constexpr (std::is_same_v<E, double>) {
                if (eElement == EDataType::Float) {
                    assignPacked<E, float>(oReader, vec, nCount);
                    return;
                }
            }
            assignPacked<E, E>(oReader, vec, nCount);
            return;
        }
    }
    // Any other element may take one byte on the wire and far more in memory (an empty
    // struct), so the announced count is not allocated up front: the vector grows as
    // elements arrive, and a forged count ends in a truncation while memory stays a small
    // multiple of what was actually read. Its room is charged as it grows.
    constexpr size_t kReserveBytes = 4096;
    // The first room is about 4096 bytes but at least one element, and never more than the count:
    // 128 elements of 32 bytes. The minimum of one also matters below, since doubling a capacity
    // of zero would never grow.
    reserveCharged(oReader, vec,
                   std::min<size_t>(nCount, std::max<size_t>(1, kReserveBytes / sizeof(E))));
    for (uint32_t i = 0; i < nCount; ++i) {
        E element{};
        readValue(oReader, eElement, element);
        // Doubles the room up to the announced count: for 300 elements of 32 bytes it goes 128,
        // 256, 300.
        if (vec.size() == vec.capacity())
            reserveCharged(oReader, vec, std::min<size_t>(nCount, 2 * vec.capacity()));
        vec.push_back(std::move(element));
    }
}

template <class T>
void readNullable(CCompactReader &oReader, T &nullable)
{
    using E = typename T::value_type;
    CCompactReader::CNestingGuard oGuard(oReader);
    const EDataType eElement = oReader.readElementType();
    const uint32_t nCount = oReader.readCount(CCompactReader::minimumSize(eElement));
    // An empty list or an unsuitable element type leaves the target as it was; it is not reset.
    if (nCount == 0 || !canTake<E>(eElement)) {
        skipElements<E>(oReader, eElement, nCount);
        return;
    }
    E element{};
    readValue(oReader, eElement, element);
    nullable = std::move(element);
    // Only the first element is used; the others are skipped so that the reader ends up behind the
    // list.
    skipElements<E>(oReader, eElement, nCount - 1);
}

template <class T>
void readMap(CCompactReader &oReader, T &map)
{
    using K = typename T::key_type;
    using V = typename T::mapped_type;
    CCompactReader::CNestingGuard oGuard(oReader);
    const EDataType eKey = oReader.readElementType();
    const EDataType eValue = oReader.readElementType();
    const uint32_t nCount = oReader.readCount(CCompactReader::minimumSize(eKey)
                                              + CCompactReader::minimumSize(eValue));
    // Key and value must both be acceptable. If either is not, every entry is skipped and the map
    // stays unchanged.
    const bool bTake = canTake<K>(eKey) && canTake<V>(eValue);
    // A tree node holds the entry, three links and its colour.
    constexpr size_t kNodeBytes = sizeof(typename T::value_type) + 4 * sizeof(void *);
    for (uint32_t i = 0; i < nCount; ++i) {
        if (!bTake) {
            oReader.skip(eKey);
            oReader.skip(eValue);
            continue;
        }
        // Charged entry by entry before the node exists, so an announced count alone costs
        // nothing. A repeated key is charged again.
        oReader.chargeMemory(kNodeBytes);
        K key{};
        V value{};
        readValue(oReader, eKey, key);
        readValue(oReader, eValue, value);
        // With a repeated key the last value wins: entries 7=a and 7=b leave 7=b.
        map.insert_or_assign(std::move(key), std::move(value));
    }
}

template <class T>
T readInteger(CCompactReader &oReader, EDataType eWire)
{
    // Decodes by the width on the wire, then widens to T. canTake() has admitted only the same
    // signedness and no greater width, so the cast loses nothing: an Int16 of -5 becomes an
    // int64_t of -5. What remains for the default branch is UInt64.
    switch (eWire) {
    case EDataType::Int8:
        return static_cast<T>(oReader.readInt8());
    case EDataType::UInt8:
        return static_cast<T>(oReader.readUInt8());
    case EDataType::Int16:
        return static_cast<T>(oReader.readVarInt16());
    case EDataType::UInt16:
        return static_cast<T>(oReader.readVarUInt16());
    case EDataType::Int32:
        return static_cast<T>(oReader.readVarInt32());
    case EDataType::UInt32:
        return static_cast<T>(oReader.readVarUInt32());
    case EDataType::Int64:
        return static_cast<T>(oReader.readVarInt64());
    default:
        return static_cast<T>(oReader.readVarUInt64());
    }
}

// Only integers and double look at eWire to choose a decoder; containers read their element types
// from the stream.
template <class T>
void readValue(CCompactReader &oReader, EDataType eWire, T &value)
{
    if constexpr (std::is_same_v<T, bool>)
        value = oReader.readBool();
    else if constexpr (std::is_same_v<T, float>)
        value = oReader.readFloat();
    else if constexpr (std::is_same_v<T, double>)
        value = eWire == EDataType::Float ? oReader.readFloat() : oReader.readDouble();
    else if constexpr (std::is_integral_v<T>)
        value = readInteger<T>(oReader, eWire);
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string>) {
        if constexpr (std::is_same_v<T, std::string>)
            value = oReader.readString();
        else
            value = oReader.readWString();
        // Charged after the string is built, since its capacity is known only then.
        oReader.chargeMemory(heapBytes(value));
    } else if constexpr (IsVector<T>::value)
        readVector(oReader, value);
    else if constexpr (IsOptional<T>::value)
        readNullable(oReader, value);
    else if constexpr (IsMap<T>::value)
        readMap(oReader, value);
    else
        readStruct(oReader, value);
}

} // namespace detail

// Appends the encoding of a schema struct: base levels, present fields, struct end.
template <class T>
void write(const T &oStruct, CCompactWriter &oWriter)
{
    // Stops a wrong type at the entry point with a clear message, before the nested templates are
    // instantiated.
    static_assert(detail::IsSchemaStruct<T>::value, "not a schema struct");
    detail::writeStruct(oWriter, oStruct);
}

// Reads one struct at the reader's position into oStruct, which the caller has
// default-constructed. Throws CDecodeError (or std::overflow_error) on malformed input.
template <class T>
void read(CCompactReader &oReader, T &oStruct)
{
    static_assert(detail::IsSchemaStruct<T>::value, "not a schema struct");
    detail::readStruct(oReader, oStruct);
}

// T cannot be deduced from the argument and has to be named by the caller. Starting from a fresh
// struct meets the precondition of the other overload, and if that throws, no partly filled struct
// gets out.
template <class T>
T read(CCompactReader &oReader)
{
    T oStruct{};
    read(oReader, oStruct);
    return oStruct;
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
