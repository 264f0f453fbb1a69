#pragma once

// The one place a schema struct is described. A family header states each struct as a
// field table and one declaration:
//
//   #define VORN_FIELDS_Color(F) F(0, R, float, 0.5f) F(1, G, float, 0.5f)
//   VORN_SCHEMA_STRUCT(Color, NoBase, Core)
//
// F(id, name, C++ type, default) lists the fields in declaration (ascending id) order.
// Types: bool, the <cstdint> integers, float, double, std::string, std::u16string (wide
// string), std::vector<T>, std::optional<T> (nullable), StringMap and schema structs; a
// struct-typed, container or nullable field takes {} as its default. The declaration
// yields the plain struct with its defaults, its metadata (T::s_oMetadata, built before
// main) and the field visitors from which SchemaCodec.h writes and reads it; nothing else
// is written by hand when a message is added. The family (Core or Quarn) picks the
// qualified-name prefix.

#include "OrvidClient/SchemaMetadata.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace Codec {
// Base of the structs that derive from no schema struct.
struct NoBase {};
} // namespace Codec
} // namespace Orvid
} // namespace Vorn

// A member may carry the name of its own type (PositionData PositionData) or of its
// struct's base (ErrorMessage::Message); declaring both through aliases reached by a
// qualified name keeps that legal. The namespace-level
// aliases end in '_' so that a field named like a struct (Material of type MaterialData)
// cannot change what a later field's type means.
#define VORN_SCHEMA_TYPE_ALIAS(nId, Name, Type, Default) using Name##_ = Type;
#define VORN_SCHEMA_MEMBER_ALIAS(nId, Name, Type, Default) using Name = Self_::Name##_;
#define VORN_SCHEMA_MEMBER(nId, Name, Type, Default) FieldTypes_::Name Name = Default;
#define VORN_SCHEMA_VISIT(nId, Name, Type, Default)                                                \
    oVisitor(static_cast<uint16_t>(nId), #Name, Name);
// Readers match fields in ascending id order, so a table out of order would lose fields.
#define VORN_SCHEMA_ID_STEP(nId, Name, Type, Default)                                              \
    bAscending = bAscending && static_cast<long>(nId) > nLast;                                     \
    nLast = static_cast<long>(nId);

#define VORN_SCHEMA_STRUCT(Struct, Base, Family)                                                   \
    namespace Struct##FieldTypes                                                                   \
    {                                                                                              \
        namespace Self_ = Struct##FieldTypes;                                                      \
        using Base_ = Base;                                                                        \
        VORN_FIELDS_##Struct(VORN_SCHEMA_TYPE_ALIAS) struct Members {                              \
            VORN_FIELDS_##Struct(VORN_SCHEMA_MEMBER_ALIAS)                                         \
        };                                                                                         \
    }                                                                                              \
    struct Struct : Struct##FieldTypes::Base_ {                                                    \
        using BaseType = Struct##FieldTypes::Base_;                                                \
        using FieldTypes_ = Struct##FieldTypes::Members;                                           \
        VORN_FIELDS_##Struct(                                                                      \
            VORN_SCHEMA_MEMBER) static const ::Vorn::Orvid::Codec::SStructMetadata s_oMetadata;    \
        template <class V>                                                                         \
        void visitOwnFields(V &&oVisitor)                                                          \
        {                                                                                          \
            VORN_FIELDS_##Struct(VORN_SCHEMA_VISIT)                                                \
        }                                                                                          \
        template <class V>                                                                         \
        void visitOwnFields(V &&oVisitor) const                                                    \
        {                                                                                          \
            VORN_FIELDS_##Struct(VORN_SCHEMA_VISIT)                                                \
        }                                                                                          \
        static constexpr bool fieldIdsAscend()                                                     \
        {                                                                                          \
            bool bAscending = true;                                                                \
            long nLast = -1;                                                                       \
            VORN_FIELDS_##Struct(VORN_SCHEMA_ID_STEP) static_cast<void>(nLast);                    \
            return bAscending;                                                                     \
        }                                                                                          \
    };                                                                                             \
    static_assert(Struct::fieldIdsAscend(),                                                        \
                  #Struct ": field ids must ascend in declaration order");                         \
    inline const ::Vorn::Orvid::Codec::SStructMetadata Struct::s_oMetadata                         \
        = ::Vorn::Orvid::Codec::buildStructMetadata<Struct>(                                       \
            #Struct, ::Vorn::Orvid::Codec::k##Family##Prefix);

namespace Vantrel {
namespace Vorn {
namespace Orvid {
using NoBase = ::Vorn::Orvid::Codec::NoBase;
using StringMap = std::map<std::string, std::string>;
} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
