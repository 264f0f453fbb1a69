// The metadata that each struct's table yields: names, qualified names and the defaults
// stored by kind, which the writer's omission rule consults.
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::Codec::SDefaultValue;
using Vorn::Orvid::Codec::SFieldMetadata;
using Vorn::Orvid::Codec::SStructMetadata;
using EKind = SDefaultValue::EKind;

namespace {

// Reads the static metadata straight from the struct types, without going through the catalogue,
// and checks names, field order and the slot in which each default is kept. A probe struct defined
// here then tests the schema macro itself: its field names repeat type names, its member types are
// checked at compile time, and an encode and decode round trip shows that the values land in the
// right members.
const SDefaultValue &defaultOf(const SStructMetadata &oStruct, const char *pszField)
{
    const SFieldMetadata *poField = oStruct.field(pszField);
    // Throwing turns a wrong field name into a clear test failure and keeps the reference below
    // from being taken through a null pointer.
    if (!poField)
        throw std::logic_error(std::string("no field ") + pszField);
    return poField->oDefault;
}

} // namespace

TEST(SchemaMetadata, namesAndQualifiedNames)
{
    EXPECT_EQ(CreateObjectMessage::s_oMetadata.strName, "CreateObjectMessage");
    EXPECT_EQ(CreateObjectMessage::s_oMetadata.strQualifiedName,
              "Vantrel.Vorn.Orvid.CreateObjectMessage");
    EXPECT_EQ(MessageHeader::s_oMetadata.strQualifiedName, "Vantrel.Vorn.Orvid.MessageHeader");
    EXPECT_EQ(Extensions::Quarn::AddToPointBufferMessage::s_oMetadata.strQualifiedName,
              "Vantrel.Vorn.Orvid.Extensions.Quarn.AddToPointBufferMessage");
    EXPECT_TRUE(Color::s_oMetadata.mapAttributes.empty());
}

// The list holds a struct's own fields and none from its bases, in the order of its table.
// MouseAction, for example, has three although it also inherits Action.
TEST(SchemaMetadata, fieldsInDeclarationOrderOwnFieldsOnly)
{
    std::vector<std::string> vecNames;
    for (const SFieldMetadata &oField : CreateObjectMessage::s_oMetadata.vecFields) {
        SCOPED_TRACE(oField.strName);
        vecNames.push_back(oField.strName);
        EXPECT_EQ(oField.eModifier, Vorn::Orvid::Codec::EFieldModifier::Optional);
    }
    EXPECT_EQ(vecNames,
              (std::vector<std::string>{"Id", "ParentId", "Name", "PositionData", "RotationData",
                                        "ScaleData", "Layer", "Visible", "Pickable", "MaterialData",
                                        "RenderSettings", "ViewerMask"}));
    EXPECT_TRUE(::Vantrel::Vorn::Orvid::Message::s_oMetadata.vecFields.empty());
    // Must end the test on a mismatch, because the next line reads element 0.
    ASSERT_EQ(MouseAction::s_oMetadata.vecFields.size(), 3u);
    EXPECT_EQ(MouseAction::s_oMetadata.vecFields[0].strName, "Buttons");
}

TEST(SchemaMetadata, defaultsAreStoredByKind)
{
    const SDefaultValue &oMask = defaultOf(CreateObjectMessage::s_oMetadata, "ViewerMask");
    EXPECT_EQ(oMask.eKind, EKind::Unsigned);
    // The largest 64-bit unsigned value, which a signed slot could not hold.
    EXPECT_EQ(oMask.nUnsigned, 18446744073709551615ull);

    const SDefaultValue &oVersion = defaultOf(OrvidVersionMessage::s_oMetadata, "ProtocolVersion");
    EXPECT_EQ(oVersion.eKind, EKind::Signed);
    EXPECT_EQ(oVersion.nSigned, 7);

    const SDefaultValue &oRed = defaultOf(Color::s_oMetadata, "R");
    EXPECT_EQ(oRed.eKind, EKind::Double);
    // 0.5 is exact in both float and double, so widening does not disturb the equality.
    EXPECT_EQ(oRed.dValue, 0.5);

    const SDefaultValue &oFont = defaultOf(LabelStyle::s_oMetadata, "Font");
    EXPECT_EQ(oFont.eKind, EKind::String);
    EXPECT_EQ(oFont.strValue, "Segoe");

    const SDefaultValue &oVisible = defaultOf(CreateObjectMessage::s_oMetadata, "Visible");
    EXPECT_EQ(oVisible.eKind, EKind::Unsigned);
    EXPECT_EQ(oVisible.nUnsigned, 1u);

    // One member is a float and the other a double, yet both defaults sit in the same double slot
    // and can be compared directly.
    EXPECT_EQ(defaultOf(RotationData::s_oMetadata, "X").dValue,
              defaultOf(PositionData::s_oMetadata, "X").dValue);
    EXPECT_EQ(defaultOf(MessageHeader::s_oMetadata, "Type").eKind, EKind::String);
    // A nullable field has no default value; being unset is its own state, which the kind None
    // records.
    EXPECT_EQ(defaultOf(CreateObjectMessage::s_oMetadata, "ParentId").eKind, EKind::None);
}

namespace clash {
using Vantrel::Vorn::Orvid::Material;
using Vantrel::Vorn::Orvid::MaterialData;
using Vantrel::Vorn::Orvid::PositionData;
using ::Vorn::Orvid::Codec::NoBase;

// Fields named like schema structs, including one whose type is a different struct.
#define VORN_FIELDS_ClashProbe(F)                                                                  \
    F(0, Material, MaterialData, {})                                                               \
    F(1, Plain, Material, {})                                                                      \
    F(2, PositionData, PositionData, {})
// Once a member called Material exists, the plain name Material inside the class means that member
// and no longer the type. Field 1 has the type Material after field 0 took the name, which is the
// case that breaks if the macro spells types carelessly.
VORN_SCHEMA_STRUCT(ClashProbe, NoBase, Core)
} // namespace clash

TEST(SchemaDefinition, fieldNamesDoNotChangeLaterFieldTypes)
{
    // These checks run at compile time, so a wrongly resolved type stops the build rather than
    // failing a test.
    static_assert(std::is_same_v<decltype(clash::ClashProbe::Material), MaterialData>);
    static_assert(std::is_same_v<decltype(clash::ClashProbe::Plain), Material>);
    static_assert(std::is_same_v<decltype(clash::ClashProbe::PositionData), PositionData>);
    clash::ClashProbe o;
    o.Plain.LineWidth = 3.0f;
    o.PositionData.Z = -1.0;
    const clash::ClashProbe oBack = orvidtest::decode<clash::ClashProbe>(orvidtest::encode(o));
    // The fallback of 0 differs from the 3 that was set, so a value lost on the way fails the
    // check instead of reading an empty optional.
    EXPECT_EQ(oBack.Plain.LineWidth.value_or(0.0f), 3.0f);
    EXPECT_EQ(oBack.PositionData.Z, -1.0);
    EXPECT_EQ(clash::ClashProbe::s_oMetadata.vecFields.size(), 3u);
}
