// The header, connection messages, bases and shared value structs: their bytes on the wire
// (the omission rule at work) and how the readers take incoming payloads.
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;

namespace {

// Checks shared structs in both directions. A table pairs a deferred encoding step with the
// expected hex, and a parameterised test runs once for each row; the remaining tests decode
// literal hex through a small helper. Together they fix the reader's tolerance: it widens numbers
// of the same kind, skips what it cannot use and keeps the default there, and takes fields only in
// rising id order. The one fault tested as an error is a payload that ends before all base levels
// have been passed.
struct SGolden {
    const char *pszName;
    std::function<Bytes()> fnEncode;
    const char *pszBytes;
};

// Returns a function instead of bytes, so nothing is encoded while the static table is being
// initialised, when static objects of other source files, such as the metadata, may not exist yet.
template <class T>
std::function<Bytes()> enc(std::function<void(T &)> fnSet)
{
    // The setter is captured by value because the returned function outlives this call, and a
    // fresh object per call keeps one run from affecting another.
    return [fnSet]() {
        T o;
        fnSet(o);
        return encode(o);
    };
}

// A field at its default is left out even when that default is not zero. Confirmation defaults to
// 1, so a value of 0 must be written, as 30 00. Version 6 is zigzag-coded to 12 and appears as 0C;
// key code 65 becomes 130 and needs two bytes, 82 01.
const SGolden kGolden[] = {
    {"version 7 is the default", enc<OrvidVersionMessage>([](auto &) {}), "01 00"},
    {"version 6 is written", enc<OrvidVersionMessage>([](auto &o) { o.ProtocolVersion = 6; }),
     "01 10 0C 00"},
    {"terminate code 0", enc<TerminateMessage>([](auto &) {}), "01 00"},
    {"terminated code 0", enc<TerminatedMessage>([](auto &) {}), "01 00"},
    {"header", enc<MessageHeader>([](auto &o) { o.Type = "Vantrel.Vorn.Orvid.Color"; }),
     "09 18 56 61 6E 74 72 65 6C 2E 56 6F 72 6E 2E 4F 72 76 69 64 2E 43 6F 6C 6F 72 00"},
    {"viewer defaults write nothing", enc<ViewerMessage>([](auto &) {}), "01 00"},
    {"viewer confirmation 0", enc<ViewerMessage>([](auto &o) { o.Confirmation = 0; }),
     "01 30 00 00"},
    {"create object with id 1001", enc<CreateObjectMessage>([](auto &o) { o.Id = 1001; }),
     "01 06 E9 07 8A 00 AA 00 CA 06 00 CA 0A AA 2A 00 00 00 CA 0B 00 00"},
    {"create object parent 0 and mask", enc<CreateObjectMessage>([](auto &o) {
         o.ParentId = 0;
         o.ViewerMask = 5;
     }),
     "01 2B 06 01 00 8A 00 AA 00 CA 06 00 CA 0A AA 2A 00 00 00 CA 0B 00 C6 0C 05 00"},
    {"create object name, layer, hidden", enc<CreateObjectMessage>([](auto &o) {
         o.Name = "n";
         o.Layer = "L";
         o.Visible = false;
     }),
     "01 4B 09 01 01 6E 8A 00 AA 00 CA 06 00 CB 07 09 01 01 4C C2 08 00 CA 0A AA 2A 00 00 00 CA 0B "
     "00 00"},
    {"overlay base ends with the base marker",
     enc<CreateOverlayMessage>([](auto &o) { o.Id = 1001; }),
     "01 06 E9 07 8A 00 AA 00 CA 06 00 CA 0A AA 2A 00 00 00 CA 0B 00 01 2A 00 00"},
    {"update overlay", enc<UpdateOverlayMessage>([](auto &o) { o.OverlayData.Y = 1.0; }),
     "01 01 2A 28 00 00 00 00 00 00 F0 3F 00 00"},
    {"update objects ids", enc<UpdateObjectsMessage>([](auto &o) {
         o.ObjectIds = {1, 2};
     }),
     "01 0B 06 02 01 02 00"},
    {"grey colour is empty", enc<Color>([](auto &) {}), "00"},
    {"colour with red only", enc<Color>([](auto &o) { o.R = 1.0f; }), "07 00 00 80 3F 00"},
    {"scale (1, 1, 2)", enc<ScaleData>([](auto &o) { o.Z = 2.0; }),
     "68 00 00 00 00 00 00 00 40 00"},
    {"identity rotation is empty", enc<RotationData>([](auto &) {}), "00"},
    {"render layer", enc<RenderSettings>([](auto &o) { o.Layer = -1; }), "10 01 00"},
    {"label style default font", enc<LabelStyle>([](auto &) {}), "8A 00 AA 00 CA 06 00 00"},
    {"label style empty font", enc<LabelStyle>([](auto &o) { o.Font = ""; }),
     "49 00 8A 00 AA 00 CA 06 00 00"},
    {"label style flags", enc<LabelStyle>([](auto &o) {
         o.EnableBackground = true;
         o.AlwaysOnTop = false;
     }),
     "8A 00 AA 00 CA 06 00 C2 09 01 C2 0A 00 00"},
    {"material data", enc<MaterialData>([](auto &o) {
         o.MaterialId = 3;
         o.Override = true;
         o.Material.LineWidth = 2.0f;
     }),
     "2B 05 01 03 42 01 AA 2A 00 8B 07 01 00 00 00 40 00 00"},
    {"navigation transition time", enc<NavigationMessage>([](auto &o) { o.TransitionTime = 0.5; }),
     "01 01 2B 08 01 00 00 00 00 00 00 E0 3F 00"},
    {"camera data members", enc<CameraData>([](auto &o) {
         o.Target = 42;
         RotationData oRotation;
         oRotation.W = 0.5f;
         o.Orientation = oRotation;
     }),
     "0B 06 01 2A 8B 0A 01 67 00 00 00 3F 00 00"},
    {"keyboard action", enc<KeyboardAction>([](auto &o) {
         o.Action = "Pan";
         o.KeyCode = 65;
         o.Modifiers = 2;
     }),
     "09 03 50 61 6E 01 30 82 01 50 04 00"},
};

class SharedStructBytes : public ::testing::TestWithParam<SGolden>
{};

template <class T>
T read(const char *pszHex)
{
    return decode<T>(hex(pszHex));
}

} // namespace

// The expected text is parsed and printed again, so both sides have the same format and spacing in
// the table does not matter.
TEST_P(SharedStructBytes, encodeAsOnTheWire)
{
    EXPECT_EQ(toHex(GetParam().fnEncode()), toHex(hex(GetParam().pszBytes)));
}

// Test names may hold only letters, digits and underscores, so other characters are replaced:
// "version 7 is the default" becomes version_7_is_the_default. Row names must still differ after
// this, as duplicate test names are rejected.
INSTANTIATE_TEST_SUITE_P(Golden, SharedStructBytes, ::testing::ValuesIn(kGolden),
                         [](const auto &info) {
                             std::string str = info.param.pszName;
                             for (char &c : str)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return str;
                         });

// These values decide which fields a writer omits and what a reader assumes for absent ones, so
// changing one alters the meaning of existing payloads.
TEST(SharedStructs, defaultsAreTheSchemaDefaults)
{
    const CreateObjectMessage oCreate;
    EXPECT_TRUE(oCreate.Visible);
    EXPECT_TRUE(oCreate.Pickable);
    EXPECT_EQ(oCreate.ViewerMask, std::numeric_limits<uint64_t>::max());
    EXPECT_FALSE(oCreate.ParentId.has_value());
    EXPECT_EQ(oCreate.MaterialData.Material.DiffuseColor.A, 1.0f);
    EXPECT_TRUE(oCreate.MaterialData.OverrideColor);
    EXPECT_EQ(oCreate.ScaleData.X, 1.0);
    EXPECT_EQ(ViewerMessage().Confirmation, 1);
    EXPECT_EQ(ResponseMessage().ResponseCode, 1);
    EXPECT_EQ(LabelStyle().Font, "Segoe");
    EXPECT_EQ(LabelStyle().AnchorPosition, 2);
}

// NaN compares unequal to everything, itself included, so it never counts as equal to the default
// and is always written.
TEST(SharedStructs, nanIsNeverTheDefault)
{
    Color o;
    o.G = std::numeric_limits<float>::quiet_NaN();
    const Bytes vec = encode(o);
    // One header byte, four bytes of float and the stop. This must hold before the first byte is
    // read below.
    ASSERT_EQ(vec.size(), 6u);
    EXPECT_EQ(vec[0], 0x27);
    EXPECT_TRUE(std::isnan(decode<Color>(vec).G));
}

TEST(SharedStructs, readsConnectionMessages)
{
    EXPECT_EQ(read<TerminatedMessage>("01 00").Code, 0);
    // Zigzag maps 3 back to -2: odd codes are negative, even ones are half their value.
    EXPECT_EQ(read<TerminatedMessage>("01 10 03 00").Code, -2);
    EXPECT_EQ(read<MessageHeader>("09 01 41 00").Type, "A");
}

TEST(SharedStructs, widensNarrowerTypesOfTheSameKind)
{
    EXPECT_EQ(read<TerminatedMessage>("01 0F 0C 00").Code, 6);    // int16
    // An int8 is a plain two's complement byte without zigzag, so FA is 250 - 256 = -6.
    EXPECT_EQ(read<TerminatedMessage>("01 0E FA 00").Code, -6);   // int8, raw byte
    EXPECT_EQ(read<ObjectCreatedMessage>("01 05 2A 00").Id, 42u); // uint32 into uint64
    EXPECT_EQ(read<ObjectCreatedMessage>("01 03 2A 00").Id, 42u); // uint8
    EXPECT_EQ(read<PositionData>("07 00 00 C0 3F 00").X, 1.5);    // float into double
    // Narrowing is refused even when the value would fit: the payload holds 6, and Buttons stays
    // at 0.
    EXPECT_EQ(read<MouseAction>("01 31 0C 00").Buttons, 0);       // int64 into int32: no
}

// A field of an unusable type is not an error. Its value is still consumed according to the type
// on the wire, so that reading can go on at the next header.
TEST(SharedStructs, skipsIncompatibleTypesAndKeepsDefaults)
{
    EXPECT_EQ(read<ViewerMessage>("01 29 01 41 00").Confirmation, 1);       // string into int32
    EXPECT_EQ(read<ObjectCreatedMessage>("01 10 54 00").Id, 0u);            // int32 into uint64
    EXPECT_EQ(read<RotationData>("08 00 00 00 00 00 00 F0 3F 00").X, 0.0f); // double into float
    // The element type counts as well as the list type: the header matches the nullable's, but its
    // int32 elements do not fit an unsigned id.
    EXPECT_FALSE(read<CameraData>("0B 10 01 54 00").Target.has_value());    // list of int32
    EXPECT_TRUE(read<UpdateObjectsMessage>("01 0B 09 01 01 61 00").ObjectIds.empty());
}

// A nullable arrives as a list. No element means unset, the first element supplies the value, and
// further ones are dropped.
TEST(SharedStructs, readsNullablesFromTheirLists)
{
    EXPECT_EQ(read<CameraData>("0B 06 02 05 07 00").Target.value_or(0), 5u); // first of two
    EXPECT_FALSE(read<CameraData>("0B 06 00 00").Target.has_value());
    const CameraData oCamera = read<CameraData>("2B 0A 01 28 00 00 00 00 00 00 14 40 00 00");
    // The optional is dereferenced next, so an unset one must end the test here.
    ASSERT_TRUE(oCamera.TargetPosition.has_value());
    EXPECT_EQ(oCamera.TargetPosition->Y, 5.0);
    // Widening applies inside the list too: the element is a float and the member a double.
    EXPECT_EQ(read<NavigationMessage>("01 01 2B 07 01 00 00 00 3F 00").TransitionTime.value_or(0),
              0.5);
}

// The reader moves forward through the ids and does not go back. Once a higher id has been seen, a
// lower one is skipped like an unknown field, so writers have to send fields in rising order.
// Skipping a struct means walking through its nested containers to the matching stop.
TEST(SharedStructs, skipsUnknownAndOutOfOrderFields)
{
    // Y, then an unknown id 7 holding a struct with a list and a map: skipped whole.
    EXPECT_EQ(read<PositionData>(
                  "28 00 00 00 00 00 00 F0 3F CA 07 2B 09 01 01 61 6D 09 09 01 01 6B 01 76 00 00")
                  .Y,
              1.0);
    // Y after the higher unknown id 7 is past its place and ignored.
    EXPECT_EQ(read<PositionData>("CA 07 00 28 00 00 00 00 00 00 F0 3F 00").Y, 0.0);
    // Y (id 1) then X (id 0): X arrived after a higher id and is ignored.
    const PositionData oPosition
        = read<PositionData>("28 00 00 00 00 00 00 F0 3F 08 00 00 00 00 00 00 00 40 00");
    EXPECT_EQ(oPosition.Y, 1.0);
    // X is present with the value 2.0, yet keeps its default of 0.0 because Y came first.
    EXPECT_EQ(oPosition.X, 0.0);
    // The same id twice: the first one counts.
    EXPECT_EQ(read<TerminatedMessage>("01 10 02 10 04 00").Code, 1);
}

TEST(SharedStructs, readsBaseLevelsBeforeOwnFields)
{
    // The 01 after the name separates the levels: 09 01 78 is the base's Action, then 30 02, 50 04
    // and 70 06 are ids 1, 2 and 3 with zigzag values 1, 2 and 3.
    const MouseAction oAction = read<MouseAction>("09 01 78 01 30 02 50 04 70 06 00");
    EXPECT_EQ(oAction.Action, "x");
    EXPECT_EQ(oAction.Buttons, 1);
    EXPECT_EQ(oAction.MouseEvent, 2);
    EXPECT_EQ(oAction.Modifiers, 3);
    const NavigationMessage oNavigation = read<NavigationMessage>("01 10 C8 01 01 00");
    // C8 01 is 72 + 128 = 200, which zigzag turns back into 100. Confirmation is absent and stays
    // at 1.
    EXPECT_EQ(oNavigation.ViewerId, 100);
    EXPECT_EQ(oNavigation.Confirmation, 1);
}

// The struct named in the error is the one whose base ended with 00 instead of 01. For
// NavigationMessage, a stop at the root level names ViewerMessage, and a stop one level later
// names NavigationMessage itself.
TEST(SharedStructs, payloadWithFewerBaseLevelsNamesTheStruct)
{
    const std::string strStop = "De-serialization failed: unexpected struct stop encountered for ";
    EXPECT_EQ(readError<ViewerMessage>("00"), strStop + "Vantrel.Vorn.Orvid.ViewerMessage");
    EXPECT_EQ(readError<NavigationMessage>("01 00"),
              strStop + "Vantrel.Vorn.Orvid.NavigationMessage");
    EXPECT_EQ(readError<NavigationMessage>("00"), strStop + "Vantrel.Vorn.Orvid.ViewerMessage");
    // Action is read successfully first; the failure comes only at the stop that replaces the base
    // end.
    EXPECT_EQ(readError<MouseAction>("09 01 78 00"), strStop + "Vantrel.Vorn.Orvid.MouseAction");
    EXPECT_EQ(readError<ResponseMessage>("10 02 00"),
              strStop + "Vantrel.Vorn.Orvid.ResponseMessage");
}

TEST(SharedStructs, payloadWithMoreLevelsIsReadToItsEnd)
{
    // A further derived payload: its extra level is skipped and the whole body consumed.
    const TerminatedMessage oMessage = read<TerminatedMessage>("01 10 02 01 50 04 00");
    // Code comes from 10 02. The 01 after it says that this level was only a base, and 50 04
    // belongs to the level beyond it.
    EXPECT_EQ(oMessage.Code, 1);
}
