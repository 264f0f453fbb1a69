#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace Codec {

// Namespace prefixes that make a struct name into its qualified (wire type) name.
constexpr const char *kCorePrefix = "Vantrel.Vorn.Orvid.";
constexpr const char *kQuarnPrefix = "Vantrel.Vorn.Orvid.Extensions.Quarn.";

// A field default as the metadata stores it: signed integers and enumerations sign-extended,
// unsigned integers and bools zero-extended, floating point as double, strings as text.
// Containers, nullables and structs have no scalar default (kind None).
struct SDefaultValue {
    enum class EKind { None, Signed, Unsigned, Double, String };
    EKind eKind = EKind::None;
    int64_t nSigned = 0;
    uint64_t nUnsigned = 0;
    double dValue = 0.0;
    std::string strValue;
};

enum class EFieldModifier { Optional, Required, RequiredOptional };

struct SFieldMetadata {
    std::string strName;
    SDefaultValue oDefault;
    EFieldModifier eModifier = EFieldModifier::Optional;
};

struct SStructMetadata {
    std::string strName;
    std::string strQualifiedName;
    std::map<std::string, std::string> mapAttributes;
    std::vector<SFieldMetadata> vecFields; // own fields, declaration order

    // The field of that name, or nullptr.
    const SFieldMetadata *field(std::string_view strFieldName) const;
};

template <class T>
SDefaultValue makeDefaultValue(const T &value)
{
    SDefaultValue o;
    if constexpr (std::is_same_v<T, bool>) {
        o.eKind = SDefaultValue::EKind::Unsigned;
        o.nUnsigned = value ? 1 : 0;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        o.eKind = SDefaultValue::EKind::Signed;
        o.nSigned = value;
    } else if constexpr (std::is_integral_v<T>) {
        o.eKind = SDefaultValue::EKind::Unsigned;
        o.nUnsigned = value;
    } else if constexpr (std::is_floating_point_v<T>) {
        o.eKind = SDefaultValue::EKind::Double;
        o.dValue = static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        o.eKind = SDefaultValue::EKind::String;
        o.strValue = value;
    }
    return o;
}

// Metadata of T's own fields, taken from a default-constructed T so that the defaults are
// stated once, in the schema table.
template <class T>
SStructMetadata buildStructMetadata(const char *pszName, const char *pszPrefix)
{
    SStructMetadata o;
    o.strName = pszName;
    o.strQualifiedName = std::string(pszPrefix) + pszName;
    const T oDefaults{};
    oDefaults.T::visitOwnFields([&o](uint16_t, const char *pszField, const auto &value) {
        o.vecFields.push_back(
            SFieldMetadata{pszField, makeDefaultValue(value), EFieldModifier::Optional});
    });
    return o;
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
