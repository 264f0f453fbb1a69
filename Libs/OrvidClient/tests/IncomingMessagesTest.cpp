// The viewer's replies and events, read from literal bytes as the viewer sends them: the
// defaults of absent fields, the widening of narrower types, the skipping of everything
// that does not fit, and the refusal of a base part that ends too early.
#include "OrvidClient/MessageTypes.h"
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::Codec::CDecodeError;

namespace {

// The name of the struct being read follows this text, and the tests compare the whole message.
const std::string kStructStop = "De-serialization failed: unexpected struct stop encountered for ";

} // namespace

TEST(IncomingMessages, viewerEventsReadFromTheViewersBytes)
{
    // The two 01 bytes close the Message and ViewerMessage parts and 00 ends the struct, so all
    // three values below are defaults.
    const auto oCreated = decode<ViewerCreatedMessage>(hex("01 01 00"));
    EXPECT_EQ(oCreated.ViewerId, 0);
    EXPECT_EQ(oCreated.Confirmation, 1);
    EXPECT_EQ(oCreated.StatusCode, 0);

    // Signed integers are zigzag coded: 0E is 14, which stands for 7.
    EXPECT_EQ(decode<ViewerDestroyedMessage>(hex("01 10 0E 01 00")).ViewerId, 7);

    // A field's first byte holds the type in its low five bits and the id in its upper three, so
    // 87 is field 4 of type 7, a float. C8 01 is the varint 200, zigzag for 100. Modifiers is not
    // in the bytes and stays 0.
    const auto oMouse = decode<MouseEventMessage>(
        hex("01 10 C8 01 01 30 0C 50 02 87 00 00 28 41 A7 00 00 A0 41 00"));
    EXPECT_EQ(oMouse.ViewerId, 100);
    EXPECT_EQ(oMouse.Confirmation, 1);
    EXPECT_EQ(oMouse.MouseEvent, 6);
    EXPECT_EQ(oMouse.Buttons, 1);
    EXPECT_EQ(oMouse.Modifiers, 0);
    EXPECT_EQ(oMouse.X, 10.5f);
    EXPECT_EQ(oMouse.Y, 20.0f);

    // A nullable travels as a list: 0B opens field 0, 06 is the element type, 01 the count and 2A
    // the value 42. Unsigned values are not zigzag coded.
    const auto oMenu = decode<ShowContextMenuMessage>(hex("01 10 C8 01 01 0B 06 01 2A 00"));
    EXPECT_EQ(oMenu.ViewerId, 100);
    EXPECT_EQ(oMenu.ObjectId, std::optional<uint64_t>(42));
    EXPECT_FALSE(oMenu.KeyValue.has_value());
    EXPECT_EQ(decode<ShowContextMenuMessage>(hex("01 01 00")).ObjectId.value_or(0), 0u);

    // The nullable position is a list holding one struct. Its first 00 after the Z value closes
    // the position, the second the message.
    const auto oPicked = decode<ObjectPickedMessage>(
        hex("01 01 0B 06 01 2A 2B 0A 01 48 00 00 00 00 00 00 00 40 00 00"));
    EXPECT_EQ(oPicked.ObjectId, std::optional<uint64_t>(42));
    ASSERT_TRUE(oPicked.Position.has_value());
    EXPECT_EQ(oPicked.Position->Z, 2.0);

    // ObjectId comes as a bare 06 05 here, without the list wrapping that the nullable ids of the
    // other events have.
    const auto oMeasure = decode<MeasurementMessage>(
        hex("01 01 06 05 6B 0A 01 28 00 00 00 00 00 00 F0 3F 00 82 01 00"));
    EXPECT_EQ(oMeasure.ObjectId, 5u);
    ASSERT_EQ(oMeasure.Positions.size(), 1u);
    EXPECT_EQ(oMeasure.Positions[0].Y, 1.0);
    EXPECT_TRUE(oMeasure.Active);

    // The first 30 is the header of field 1, the second its value: 48, zigzag for 24.
    const auto oKey = decode<KeyboardEventMessage>(hex("01 01 30 30 62 01 00"));
    EXPECT_EQ(oKey.KeyCode, 24);
    EXPECT_TRUE(oKey.KeyDown);
}

TEST(IncomingMessages, repliesReadFromTheViewersBytes)
{
    // Only one 01 stands before the fields, since this message has a single base part.
    const auto oLoaded = decode<ExtensionLoadedMessage>(hex("01 02 01 29 05 51 75 61 72 6E 00"));
    EXPECT_TRUE(oLoaded.Success);
    EXPECT_EQ(oLoaded.Name, "Quarn");

    // HandshakeMessage closes two base parts and TerminatedMessage one; the latter sends no Code
    // and gets 0.
    EXPECT_EQ(decode<HandshakeMessage>(hex("01 01 10 06 00")).Code, 3);
    EXPECT_EQ(decode<TerminatedMessage>(hex("01 00")).Code, 0);

    // Nested structs close with their own 00: the first ends Position, and the one after the
    // viewport height ends CameraState. CameraData is sent as an empty struct, and Orientation is
    // absent, so W keeps its default of 1.
    const auto oState = decode<QueryNavigationStateResponseMessage>(
        hex("01 10 C8 01 01 10 02 2A 0A 08 00 00 00 00 00 40 8F 40 00 68 00 00 00 00 00 40 7F 40 "
            "00 4A 00 00"));
    EXPECT_EQ(oState.ViewerId, 100);
    EXPECT_EQ(oState.NavigationType, 1);
    EXPECT_EQ(oState.CameraState.Position.X, 1000.0);
    EXPECT_EQ(oState.CameraState.ViewportHeight, 500.0);
    EXPECT_EQ(oState.CameraState.Orientation.W, 1.0f);
    EXPECT_FALSE(oState.CameraData.Target.has_value());

    // ResponseCode sits in the second base part and is sent as 10 00, because its default is 1, as
    // the projected coordinates reply below shows. The echoed query is a message with base parts
    // of its own.
    const auto oDistance = decode<QueryObjectDistanceResponseMessage>(
        hex("01 10 00 01 0A 01 01 06 02 26 03 00 28 00 00 00 00 00 00 24 40 00"));
    EXPECT_EQ(oDistance.ResponseCode, 0);
    EXPECT_EQ(oDistance.Query.IdA, 2u);
    EXPECT_EQ(oDistance.Query.IdB, 3u);
    EXPECT_EQ(oDistance.Distance, 10.0);

    // Action belongs to the base part of the list element and Buttons to its own part, hence the
    // 01 between them.
    const auto oActions = decode<QueryInteractionActionsResponseMessage>(
        hex("01 01 2B 0A 01 09 03 50 61 6E 01 30 02 00 00"));
    EXPECT_EQ(oActions.InteractionMode, 1);
    ASSERT_EQ(oActions.MouseActions.size(), 1u);
    EXPECT_EQ(oActions.MouseActions[0].Action, "Pan");
    EXPECT_EQ(oActions.MouseActions[0].Buttons, 1);

    const auto oProjected = decode<QueryProjectedCoordinatesResponseMessage>(
        hex("01 01 0A 01 01 05 07 00 2A 08 00 00 00 00 00 00 F0 3F 00 00"));
    EXPECT_EQ(oProjected.ResponseCode, 1);
    EXPECT_EQ(oProjected.Query.QueryId, 7u);
    EXPECT_EQ(oProjected.Query.Confirmation, 1);
    EXPECT_EQ(oProjected.Coordinates.X, 1.0);

    // Elements of a byte list are raw: FF is one whole value, not the start of a varint.
    const auto oColors = decode<QueryTerrainColorsResponseMessage>(
        hex("01 01 0A 01 01 00 2B 03 02 FF 10 50 04 00"));
    EXPECT_EQ(oColors.Results, (std::vector<uint8_t>{0xFF, 0x10}));
    EXPECT_EQ(oColors.ResultLevel, 2);

    EXPECT_EQ(decode<ListObjectsResponseMessage>(hex("01 01 2B 06 02 05 07 00")).Objects,
              (std::vector<uint64_t>{5, 7}));

    // Id is read from the second base part. Three 00 bytes close the extents, the common data and
    // the message, in that order.
    const auto oRaster = decode<RasterCreatedMessage>(
        hex("01 06 05 01 0A 0B 0A 01 08 00 00 00 00 00 00 F0 3F 28 00 00 00 00 00 00 00 40 00 00 "
            "00"));
    EXPECT_EQ(oRaster.Id, 5u);
    ASSERT_TRUE(oRaster.CommonData.Extents.has_value());
    EXPECT_EQ(oRaster.CommonData.Extents->MinX, 1.0);
    EXPECT_EQ(oRaster.CommonData.Extents->MaxX, 2.0);
    EXPECT_EQ(oRaster.CommonData.CacheSize, 268435456u);
}

TEST(IncomingMessages, narrowerTypesWidenAndMismatchesAreSkipped)
{
    struct SCase {
        const char *pszName;
        const char *pszHex;
        // -3 when the value is accepted, 0 when it is skipped and the default stays.
        int32_t nStatusCode;
    };
    // An int8 is one raw byte, so FD is -3, while int16 and int32 are zigzag varints, so 05 is -3.
    // Signed types widen to int32; unsigned ones do not count as narrower.
    const std::vector<SCase> vecCases = {
        {"int32", "01 01 10 05 00", -3},
        {"int8", "01 01 0E FD 00", -3},
        {"int16", "01 01 0F 05 00", -3},
        {"string is skipped", "01 01 09 02 61 62 00", 0},
        {"uint32 is another kind", "01 01 05 05 00", 0},
        {"list is never widened", "01 01 0B 10 01 05 00", 0},
    };
    for (const SCase &o : vecCases) {
        SCOPED_TRACE(o.pszName);
        EXPECT_EQ(decode<ViewerCreatedMessage>(hex(o.pszHex)).StatusCode, o.nStatusCode);
    }

    // Nullables: the first of several elements; an empty list or one of another type is null.
    EXPECT_EQ(decode<MouseMovedMessage>(hex("01 01 0B 06 02 05 07 00")).ObjectId,
              std::optional<uint64_t>(5));
    EXPECT_FALSE(decode<MouseMovedMessage>(hex("01 01 0B 06 00 00")).ObjectId.has_value());
    // The element type 10 is int32, which does not fit the uint64 of ObjectId.
    EXPECT_FALSE(decode<MouseMovedMessage>(hex("01 01 0B 10 01 0A 00")).ObjectId.has_value());

    // Floats into a vector of double; strings leave it empty.
    EXPECT_EQ(decode<QueryTerrainElevationsResponseMessage>(
                  hex("01 01 0A 01 01 00 2B 07 02 00 00 80 3F 00 00 00 40 00"))
                  .Results,
              (std::vector<double>{1.0, 2.0}));
    EXPECT_TRUE(
        decode<QueryTerrainElevationsResponseMessage>(hex("01 01 0A 01 01 00 2B 09 01 01 61 00"))
            .Results.empty());

    // Fields out of order: Code (id 1) before Message (id 0) leaves Message empty.
    const auto oError = decode<ErrorMessage>(hex("01 30 0A 09 02 68 69 00"));
    EXPECT_EQ(oError.Code, 5);
    EXPECT_EQ(oError.Message, "");

    // Unknown ids are skipped whole: field 0 of MouseEventMessage, as an int and as a struct.
    EXPECT_EQ(decode<MouseEventMessage>(hex("01 01 10 0A 30 0C 00")).MouseEvent, 6);
    // The skipped struct holds a string and its own 00. A skip that stopped short would take that
    // 00 for the end of the message and lose both later fields.
    EXPECT_EQ(decode<MouseEventMessage>(hex("01 01 0A 29 01 41 00 30 0C 50 02 00")).Buttons, 1);
    // Objects under id 0 are unknown to ListObjectsResponseMessage.
    EXPECT_TRUE(decode<ListObjectsResponseMessage>(hex("01 01 0B 06 01 05 00")).Objects.empty());

    // An absent CacheSize keeps its default.
    EXPECT_EQ(decode<CommonRasterData>(hex("00")).CacheSize, 268435456u);
}

TEST(IncomingMessages, baseEndingEarlyNamesTheStructBeingRead)
{
    // The error names the struct whose base part was cut short, not the base itself. Here Message
    // is closed and 00 arrives inside the ViewerMessage part, so MouseEventMessage is named.
    EXPECT_EQ(readError<MouseEventMessage>("01 10 C8 01 00"),
              kStructStop + "Vantrel.Vorn.Orvid.MouseEventMessage");
    // With 00 as the very first byte the Message part is cut short, so the name is that of its
    // direct child, ViewerMessage.
    EXPECT_EQ(readError<MouseEventMessage>("00"), kStructStop + "Vantrel.Vorn.Orvid.ViewerMessage");
    EXPECT_EQ(readError<ViewerCreatedMessage>("01 00"),
              kStructStop + "Vantrel.Vorn.Orvid.ViewerCreatedMessage");
    EXPECT_EQ(readError<QueryObjectDistanceResponseMessage>("01 00"),
              kStructStop + "Vantrel.Vorn.Orvid.QueryObjectDistanceResponseMessage");
    // The Id has already been read when the 00 arrives, yet the message is still refused.
    EXPECT_EQ(readError<RasterCreatedMessage>("01 06 05 00"),
              kStructStop + "Vantrel.Vorn.Orvid.RasterCreatedMessage");
    // Inside an echoed query, the query's own name.
    EXPECT_EQ(readError<QueryObjectDistanceResponseMessage>("01 01 0A 01 00 00"),
              kStructStop + "Vantrel.Vorn.Orvid.QueryObjectDistanceMessage");
}

TEST(IncomingMessages, readerTableDecodesWhatTheHeaderNames)
{
    // The table starts out empty of shown entries and is handed to the core registration before
    // anything is read from it.
    Vorn::Orvid::Codec::CIncomingReaders oReaders;
    Vorn::Orvid::Codec::addCoreIncomingReaders(oReaders);
    // Header "Vantrel.Vorn.Orvid.HandshakeMessage", then its body with Code 3.
    Bytes vec = hex("09 23");
    // 35 characters long, which is the 23 (hex) in the string header above; a different name needs
    // a different length byte.
    const std::string strType = "Vantrel.Vorn.Orvid.HandshakeMessage";
    vec.insert(vec.end(), strType.begin(), strType.end());
    // The leading 00 ends the header struct; the body starts at the next byte.
    const Bytes vecBody = hex("00 01 01 10 06 00");
    vec.insert(vec.end(), vecBody.begin(), vecBody.end());

    Vorn::Orvid::Codec::CCompactReader oReader(vec.data(), vec.size());
    const Vorn::Orvid::Codec::SReceivedMessage oReceived = oReaders.readMessage(oReader);
    // Header and body must both be used up to the last byte.
    EXPECT_EQ(oReader.remaining(), 0u);
    ASSERT_NE(Vorn::Orvid::Codec::messageAs<HandshakeMessage>(oReceived), nullptr);
    EXPECT_EQ(Vorn::Orvid::Codec::messageAs<HandshakeMessage>(oReceived)->Code, 3);
    // Asking for another type than the one received gives null, so callers can test for a type
    // this way.
    EXPECT_EQ(Vorn::Orvid::Codec::messageAs<ErrorMessage>(oReceived), nullptr);
}
