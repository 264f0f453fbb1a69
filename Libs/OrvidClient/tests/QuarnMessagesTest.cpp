// The survey-grid extension's messages: the station's requests against hand-worked bytes,
// and the extension's reports read from literal bytes.
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;
using namespace Vantrel::Vorn::Orvid::Extensions::Quarn;

namespace {

// Builds survey-grid structs with a few members set, encodes them and compares the result with hex
// rows; for incoming reports it goes the other way, decoding literal hex and checking the members.
// The small builders exist so that one table row can hold a whole message. The rows pin down the
// layout: 01 ends a base level, 00 ends a struct, and a field's header byte holds its id in the
// top three bits and its type in the low five. Thus 27 is id 1, type float.
UpdateGridEngineTerrainMessage verticalScale(uint64_t nId, float fScale, float fLodBias)
{
    UpdateGridEngineTerrainMessage o;
    o.Id = nId;
    o.HeightScale = fScale;
    o.LodBias = fLodBias;
    return o;
}

PointBufferSettings pointBuffer(int64_t nCapacity, int32_t nPerSubBuffer)
{
    PointBufferSettings o;
    o.Capacity = nCapacity;
    o.PointsPerSubBuffer = nPerSubBuffer;
    return o;
}

CreateGraticuleMessage graticule()
{
    CreateGraticuleMessage o;
    o.Id = 9;
    return o;
}

AddToPointBufferMessage append(std::vector<double> vecPositions)
{
    AddToPointBufferMessage o;
    o.Id = 4;
    o.Positions = std::move(vecPositions);
    return o;
}

ColorMapData withOneBand()
{
    ColorMapData o;
    // One default element is enough to make the list non-empty, so its header CB 06 and its
    // element type and count 0A 01 appear in the bytes.
    o.StaticColorRanges = {StaticColorRange{}};
    return o;
}

CreateLegendMessage legend()
{
    CreateLegendMessage o;
    o.SourceId = 3;
    o.Settings.Title = "T";
    o.Settings.UnitName = "m";
    o.Settings.NegateValues = true;
    return o;
}

CreateGridEngineTerrainMessage gridTerrain()
{
    CreateGridEngineTerrainMessage o;
    o.Path = "g";
    // The assignment itself matters: a nullable that has been set goes out as a list of one
    // element, here under header 2B, while an unset one writes nothing.
    o.TerrainName = "";
    o.LodBias = -1.0f;
    return o;
}

} // namespace

TEST(QuarnMessages, requestsMatchHandWorkedBytes)
{
    // Signed integers are zigzag-coded and then cut into groups of seven bits, lowest first.
    // Capacity 2000000 becomes 4000000, which gives 80 92 F4 01 after the int64 header 11. In the
    // second row HeightScale is 1, its default, so only LodBias (47, id 2) is written.
    const std::vector<SGolden> vecRows = {
        {"vertical scale 2 for terrain 7", encode(verticalScale(7, 2.0f, 0.0f)),
         "01 01 06 07 27 00 00 00 40 00"},
        {"vertical scale 1 with level of detail 3", encode(verticalScale(7, 1.0f, 3.0f)),
         "01 01 06 07 47 00 00 40 40 00"},
        {"point buffer 2000000 / 200000", encode(pointBuffer(2000000, 200000)),
         "11 80 92 F4 01 30 80 B5 18 6A 0A 00 2A 00 8A 00 00 00"},
        {"point buffer at its defaults", encode(pointBuffer(1000000, 100000)),
         "6A 0A 00 2A 00 8A 00 00 00"},
        {"visible graticule", encode(graticule()), "01 06 09 4A 6A 00 8A 00 AA 00 00 00"},
        {"append of no points", encode(append({})), "01 06 04 01 00"},
        {"append of one point", encode(append({1.0, 2.0, 3.0})),
         "01 06 04 01 0B 08 03 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 00 00 00 00 00 00 "
         "08 40 00"},
        {"colour map without bands", encode(ColorMapData{}), "0A 00 2A 00 8A 00 00"},
        {"colour map with one band", encode(withOneBand()),
         "0A 00 2A 00 8A 00 CB 06 0A 01 0A 00 2A 00 00 00"},
        {"legend", encode(legend()),
         kCreateBase0 + " 06 03 2A 0B 09 01 01 54 2B 09 01 01 6D 62 01 8A 00 AA 00 00 00"},
        {"grid terrain", encode(gridTerrain()),
         kCreateBase0 + " 09 01 67 2B 09 01 00 6A 0A 00 2A 00 8A 00 00 A7 00 00 80 BF 00"},
    };
    EXPECT_EQ(goldenMismatches(vecRows), "");
}

// The terrain update declares an Id of its own that hides the one in UpdateObjectMessage.
// Assigning o.Id therefore leaves the base member at 0, and the body starts with two base ends, 01
// 01, before 06 07.
TEST(QuarnMessages, inheritedIdOfTheGridTerrainUpdateStaysUnwritten)
{
    const UpdateGridEngineTerrainMessage o = verticalScale(7, 2.0f, 0.0f);
    EXPECT_EQ(o.Id, 7u);
    // Only the cast to the base type reaches the hidden member.
    EXPECT_EQ(static_cast<const UpdateObjectMessage &>(o).Id, 0u);
    const auto oBack = decode<UpdateGridEngineTerrainMessage>(encode(o));
    EXPECT_EQ(oBack.Id, 7u);
    EXPECT_EQ(static_cast<const UpdateObjectMessage &>(oBack).Id, 0u);
}

TEST(QuarnMessages, reportsReadFromTheExtensionsBytes)
{
    const auto oZ = decode<SurveyZRangeUpdatedMessage>(
        hex("01 06 07 2A 07 00 00 80 BF 27 00 00 80 3F 00 00"));
    // After the base end, 06 07 is the id, and 2A opens the range with 07 for Min and 27 for Max.
    EXPECT_EQ(oZ.Id, 7u);
    EXPECT_EQ(oZ.Range.Min, -1.0f);
    EXPECT_EQ(oZ.Range.Max, 1.0f);
    const auto oNoRange = decode<SurveyZRangeUpdatedMessage>(hex("01 06 07 00"));
    // With no range in the payload both limits keep their defaults, and a zero difference shows
    // that these are equal.
    EXPECT_EQ(0.5 * (oNoRange.Range.Min - oNoRange.Range.Max), 0.0);

    // A narrower unsigned id and a float extent are widened.
    const auto oExtent = decode<SurveyExtentUpdatedMessage>(hex("01 03 07 27 00 00 80 3F 00"));
    EXPECT_EQ(oExtent.Id, 7u);
    EXPECT_EQ(oExtent.MinX, 1.0);
    EXPECT_EQ(decode<SurveyExtentUpdatedMessage>(hex("01 05 07 00")).Id, 7u);

    // Ids 3 and 4 are not in the struct and are skipped.
    const auto oMeta = decode<SurveyStaticMetaInfoMessage>(
        hex("01 06 07 68 00 00 00 00 00 00 F0 3F 88 00 00 00 00 00 00 F0 3F AB 09 02 01 61 02 62 "
            "63 CB 06 09 01 01 70 00"));
    EXPECT_EQ(oMeta.Id, 7u);
    // The two skipped doubles both hold 1.0, so a reader that put either into RefX would fail
    // here.
    EXPECT_EQ(oMeta.RefX, 0.0);
    EXPECT_EQ(oMeta.TerrainNames, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(oMeta.PropertyNames, (std::vector<std::string>{"p"}));
    // A list of other elements leaves the names empty.
    EXPECT_TRUE(decode<SurveyStaticMetaInfoMessage>(hex("01 AB 10 01 02 00")).TerrainNames.empty());

    const auto oProperty = decode<SurveyPropertyRangeUpdatedMessage>(
        hex("01 06 07 2A 27 00 00 20 41 00 49 0A 72 65 66 6C 65 63 74 69 6F 6E 00"));
    EXPECT_EQ(oProperty.Range.Max, 10.0f);
    EXPECT_EQ(oProperty.PropertyName, "reflection");

    try {
        // The payload stops where the end of the base level, 01, is required, so decoding must
        // throw before any own field is read.
        decode<SurveyZRangeUpdatedMessage>(hex("00"));
        ADD_FAILURE() << "accepted";
    } catch (const Vorn::Orvid::Codec::CDecodeError &e) {
        EXPECT_STREQ(e.what(), "De-serialization failed: unexpected struct stop encountered for "
                               "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyZRangeUpdatedMessage");
    }
}
