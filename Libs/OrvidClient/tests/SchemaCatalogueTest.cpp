// The schema catalogue: every struct's metadata in its family, reachable by qualified name,
// with the defaults stored by kind; and the message types that cross the pipes.
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/SchemaCatalogue.h"
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::Codec::findStructMetadata;
using Vorn::Orvid::Codec::schemaFamilies;
using Vorn::Orvid::Codec::SDefaultValue;
using Vorn::Orvid::Codec::SStructMetadata;
using EKind = SDefaultValue::EKind;

namespace {

// Checks the schema catalogue and the message registries against fixed lists and counts. Structs
// are found by qualified name, and the tests compare metadata by address, so the families, the
// lookup and the registries must all hand out the same objects. Default values are looked up
// through struct and then field, with an exception on a wrong name. The message tests fill the
// incoming readers in two steps, core first and then the extension, and work on complete messages
// made of a header and a body.
const SDefaultValue &defaultOf(const char *pszStruct, const char *pszField)
{
    const SStructMetadata *poStruct = findStructMetadata(pszStruct);
    // A misspelt name in a test case ends the test with a message naming it, instead of
    // dereferencing a null pointer.
    if (!poStruct)
        throw std::logic_error(std::string("no struct ") + pszStruct);
    const auto *poField = poStruct->field(pszField);
    if (!poField)
        throw std::logic_error(std::string("no field ") + pszField);
    return poField->oDefault;
}

std::string core(const char *pszName) { return std::string("Vantrel.Vorn.Orvid.") + pszName; }

} // namespace

// Adding or removing a struct or a field in the schema changes the numbers here, and both the
// family's count and the totals must then be adjusted. The family counts add up to the 174 checked
// at the end.
TEST(SchemaCatalogue, familiesHoldEveryStructAndField)
{
    struct SFamily {
        const char *pszName;
        size_t nStructs;
    };
    // The order matters as well as the numbers, since the loop compares families by position.
    const std::vector<SFamily> vecExpected = {{"Header", 1},
                                              {"Core", 7},
                                              {"Common types", 9},
                                              {"Scene objects", 44},
                                              {"Viewer", 24},
                                              {"Interaction", 13},
                                              {"Navigation", 7},
                                              {"Queries", 8},
                                              {"Raster, terrain and ocean", 25},
                                              {"Labels and overlays", 14},
                                              {"Survey-grid extension", 22}};
    // This has to be an assertion that ends the test, because the loop below indexes the families
    // by the positions of the expected list.
    ASSERT_EQ(schemaFamilies().size(), vecExpected.size());
    size_t nStructs = 0;
    size_t nFields = 0;
    std::set<std::string> setNames;
    for (size_t i = 0; i < vecExpected.size(); ++i) {
        SCOPED_TRACE(vecExpected[i].pszName);
        const auto &oFamily = schemaFamilies()[i];
        EXPECT_EQ(oFamily.strName, vecExpected[i].pszName);
        EXPECT_EQ(oFamily.vecStructs.size(), vecExpected[i].nStructs);
        for (const SStructMetadata *po : oFamily.vecStructs) {
            const bool bQuarn = oFamily.strName == "Survey-grid extension";
            EXPECT_EQ(po->strQualifiedName,
                      (bQuarn ? "Vantrel.Vorn.Orvid.Extensions.Quarn." : "Vantrel.Vorn.Orvid.")
                          + po->strName);
            EXPECT_TRUE(po->mapAttributes.empty());
            // Compares addresses: the lookup must return the very object that the family lists,
            // not an equal copy.
            EXPECT_EQ(findStructMetadata(po->strQualifiedName), po);
            // Two structs with the same qualified name would collapse into one entry, so the set's
            // size of 174 proves the names unique.
            setNames.insert(po->strQualifiedName);
            nFields += po->vecFields.size();
        }
        nStructs += oFamily.vecStructs.size();
    }
    EXPECT_EQ(nStructs, 174u);
    EXPECT_EQ(setNames.size(), 174u);
    EXPECT_EQ(nFields, 395u);
}

// Each case checks all the value slots of a default, not just the one its kind uses. A value
// stored under the wrong kind, or left behind in a second slot, therefore fails.
TEST(SchemaCatalogue, lookupsFindTheSchemasDefaults)
{
    // Only the column that matches eKind carries the default; the other columns give what the
    // unused slots must hold.
    struct SCase {
        const char *pszStruct;
        const char *pszField;
        EKind eKind;
        int64_t nSigned;
        uint64_t nUnsigned;
        double dValue;
        const char *pszText;
    };
    const char *kQuarn = "Vantrel.Vorn.Orvid.Extensions.Quarn.";
    // These two strings must stay alive as long as vecCases, because the cases keep only the
    // pointers from c_str().
    const std::string strPointBuffer = std::string(kQuarn) + "PointBufferSettings";
    const std::string strConstants = std::string(kQuarn) + "Constants";
    // Bools are held as Unsigned with 0 or 1, and float and double members both as Double. The
    // ViewerMask value, 2 to the power of 64 minus 1, fits only the unsigned slot, which is why
    // signed and unsigned values are kept apart.
    const std::vector<SCase> vecCases = {
        {"CreateObjectMessage", "ViewerMask", EKind::Unsigned, 0, 18446744073709551615ull, 0, ""},
        {"CommonRasterData", "CacheSize", EKind::Unsigned, 0, 268435456u, 0, ""},
        {"TerrainProperties", "tileSize", EKind::Unsigned, 0, 255, 0, ""},
        {strPointBuffer.c_str(), "Capacity", EKind::Signed, 1000000, 0, 0, ""},
        {strPointBuffer.c_str(), "PointsPerSubBuffer", EKind::Signed, 100000, 0, 0, ""},
        {"OrvidVersionMessage", "ProtocolVersion", EKind::Signed, 7, 0, 0, ""},
        {"Color", "R", EKind::Double, 0, 0, 0.5, ""},
        {"OceanData", "WaveDirection", EKind::Double, 0, 0, 1.57, ""},
        {"LabelStyle", "Font", EKind::String, 0, 0, 0, "Segoe"},
        {strConstants.c_str(), "HeightPropertyName", EKind::String, 0, 0, 0, "Height"},
        {"LabelData", "Text", EKind::String, 0, 0, 0, ""},
        {"CrashProcessMessage", "Type", EKind::Signed, 0, 0, 0, ""},
        {"QueryInteractionActionsMessage", "InteractionMode", EKind::Signed, 1, 0, 0, ""},
        {"AnimateObjectForDurationMessage", "Duration", EKind::Double, 0, 0, 1.0, ""},
        {"BillboardData", "ScaleFactor", EKind::Double, 0, 0, 1.0, ""},
        {"BillboardData", "AnchorPosition", EKind::Signed, 2, 0, 0, ""},
        {"PointSetData", "PointSize", EKind::Double, 0, 0, 1.0, ""},
        {"CreateBasicGridMessage", "Radius", EKind::Double, 0, 0, 100.0, ""},
        {"AxisCubeData", "Step", EKind::Double, 0, 0, 10.0, ""},
        {"UpdateVisibilityMessage", "Visible", EKind::Unsigned, 0, 0, 0, ""},
        {"CreateObjectMessage", "Visible", EKind::Unsigned, 0, 1, 0, ""},
    };
    for (const SCase &o : vecCases) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Names that are already qualified pass through, and short ones such as Color get
        // the core namespace.
        const std::string strStruct
            = std::string(o.pszStruct).rfind("Vantrel.", 0) == 0 ? o.pszStruct : core(o.pszStruct);
        SCOPED_TRACE(strStruct + "." + o.pszField);
        const SDefaultValue &oDefault = defaultOf(strStruct.c_str(), o.pszField);
        EXPECT_EQ(oDefault.eKind, o.eKind);
        EXPECT_EQ(oDefault.nSigned, o.nSigned);
        EXPECT_EQ(oDefault.nUnsigned, o.nUnsigned);
        EXPECT_EQ(oDefault.dValue, o.dValue);
        EXPECT_EQ(oDefault.strValue, o.pszText);
    }
    // A float default is held as the double that the float widens to.
    EXPECT_EQ(defaultOf(core("OceanData").c_str(), "NearPlaneLimit").eKind, EKind::None);
    // The temporary string from core() lives until the end of the full expression, so its pointer
    // is valid throughout the lookup.
    EXPECT_EQ(defaultOf(core("TerrainProperties").c_str(), "heightFactor").dValue, 1.0);
}

// Lookup takes the exact qualified name: a missing suffix or different letter case is not
// forgiven, and an unknown name gives a null pointer rather than an exception.
TEST(SchemaCatalogue, namesAsTheyStand)
{
    // The next check dereferences the result, so a failed lookup must end the test here.
    ASSERT_NE(findStructMetadata("Vantrel.Vorn.Orvid.CreateRasterSource"), nullptr);
    EXPECT_EQ(findStructMetadata("Vantrel.Vorn.Orvid.CreateRasterSource")->strName,
              "CreateRasterSource");
    // This struct's name has no Message suffix, although it is among the outgoing messages. Adding
    // the suffix for consistency would change the name that is looked up.
    EXPECT_EQ(findStructMetadata("Vantrel.Vorn.Orvid.CreateRasterSourceMessage"), nullptr);
    EXPECT_EQ(findStructMetadata("vantrel.vorn.orvid.Color"), nullptr);
    // The test probes are schema structs of their own, not part of the catalogue.
    EXPECT_EQ(findStructMetadata(orvidtest::ValueProbe::s_oMetadata.strQualifiedName), nullptr);
    // Field names keep the schema's mixed styles.
    const SStructMetadata *poTerrain = findStructMetadata(core("TerrainProperties"));
    ASSERT_NE(poTerrain, nullptr);
    std::vector<std::string> vecNames;
    for (const auto &oField : poTerrain->vecFields)
        vecNames.push_back(oField.strName);
    // The comparison covers order as well as spelling, so moving a field in the schema's table
    // fails here too.
    EXPECT_EQ(vecNames, (std::vector<std::string>{
                            "tileSize", "heightFactor", "imageryOffset", "imageryFactor", "mode",
                            "colormapStart", "colormapEnd", "colormapPath", "NearPlaneLimit"}));
}

// TerminatedMessage appears on both sides, so the outgoing and incoming sets are not disjoint.
TEST(MessageTypes, fiftyOneOutgoingAndTwentyFourIncoming)
{
    const auto &vecOutgoing = Vorn::Orvid::Codec::outgoingMessageTypes();
    std::set<std::string> setOutgoing;
    for (const SStructMetadata *po : vecOutgoing) {
        setOutgoing.insert(po->strQualifiedName);
        EXPECT_EQ(findStructMetadata(po->strQualifiedName), po) << po->strQualifiedName;
    }
    // The list's size and the set's size are both checked: a type listed twice in place of another
    // would keep the first at 51 but lower the second.
    EXPECT_EQ(vecOutgoing.size(), 51u);
    EXPECT_EQ(setOutgoing.size(), 51u);
    EXPECT_EQ(setOutgoing.count(core("QueryInteractionActionsMessage")), 1u);
    EXPECT_EQ(setOutgoing.count(core("TerminatedMessage")), 1u);
    EXPECT_EQ(setOutgoing.count(core("CreateRasterSource")), 1u);
    EXPECT_EQ(setOutgoing.count("Vantrel.Vorn.Orvid.Extensions.Quarn.AddToPointBufferMessage"), 1u);

    Vorn::Orvid::Codec::CIncomingReaders oReaders;
    Vorn::Orvid::Codec::addCoreIncomingReaders(oReaders);
    EXPECT_EQ(oReaders.size(), 20u);
    // Looked up between the two registrations, this shows that the extension's readers come only
    // from their own call.
    EXPECT_EQ(oReaders.find("Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyZRangeUpdatedMessage"),
              nullptr);
    Vorn::Orvid::Codec::addQuarnIncomingReaders(oReaders);
    EXPECT_EQ(oReaders.size(), 24u);
    // The names are in byte order, where capitals sort before small letters:
    // ExtensionLoadedMessage precedes Extensions.Quarn because L sorts before s. A new incoming
    // type must be inserted at its sorted place.
    const std::vector<std::string> vecExpected = {
        core("ErrorMessage"),
        core("ExtensionLoadedMessage"),
        "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyExtentUpdatedMessage",
        "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyPropertyRangeUpdatedMessage",
        "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyStaticMetaInfoMessage",
        "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyZRangeUpdatedMessage",
        core("HandshakeMessage"),
        core("KeyboardEventMessage"),
        core("ListObjectsResponseMessage"),
        core("MeasurementMessage"),
        core("MouseEventMessage"),
        core("MouseMovedMessage"),
        core("ObjectPickedMessage"),
        core("QueryInteractionActionsResponseMessage"),
        core("QueryNavigationStateResponseMessage"),
        core("QueryObjectDistanceResponseMessage"),
        core("QueryProjectedCoordinatesResponseMessage"),
        core("QueryTerrainColorsResponseMessage"),
        core("QueryTerrainElevationsResponseMessage"),
        core("RasterCreatedMessage"),
        core("ShowContextMenuMessage"),
        core("TerminatedMessage"),
        core("ViewerCreatedMessage"),
        core("ViewerDestroyedMessage"),
    };
    EXPECT_EQ(oReaders.typeNames(), vecExpected);
    for (const std::string &strName : vecExpected) {
        const auto *poEntry = oReaders.find(strName);
        // Stops at the first name without a reader, since the entry is dereferenced next.
        ASSERT_NE(poEntry, nullptr) << strName;
        EXPECT_EQ(poEntry->poType, findStructMetadata(strName)) << strName;
    }
}

// A struct can be in the catalogue and still have no reader. Receiving such a message must give an
// error that names the type.
TEST(MessageTypes, metadataOnlyStructsHaveNoReader)
{
    Vorn::Orvid::Codec::CIncomingReaders oReaders;
    Vorn::Orvid::Codec::addCoreIncomingReaders(oReaders);
    Vorn::Orvid::Codec::addQuarnIncomingReaders(oReaders);
    const std::string strName = "Vantrel.Vorn.Orvid.Extensions.Quarn.ClearPointBufferMessage";
    ASSERT_NE(findStructMetadata(strName), nullptr);
    // Builds the header by hand: 09 is field 0 as a string, then the length and the name. The
    // length fits one byte because the name has 59 characters; from 128 on it would need a second
    // one.
    orvidtest::Bytes vec = {0x09, static_cast<uint8_t>(strName.size())};
    vec.insert(vec.end(), strName.begin(), strName.end());
    // The first 00 ends the header. The body that follows is two base ends and a stop, which is
    // well formed, so only the type name can cause the failure.
    vec.insert(vec.end(), {0x00, 0x01, 0x01, 0x00});
    Vorn::Orvid::Codec::CCompactReader oReader(vec.data(), vec.size());
    try {
        oReaders.readMessage(oReader);
        ADD_FAILURE() << "accepted";
    } catch (const Vorn::Orvid::Codec::CDecodeError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Serialization failure. Does not handle message: " + strName);
        // All the bytes are there, so the error must not be reported as data that ran short.
        EXPECT_FALSE(e.isTruncation());
    }
}

// The header is a complete struct with its own stop, and the body starts right after it with no
// length or separator in between.
TEST(MessageTypes, writeMessagePutsTheHeaderBeforeTheBody)
{
    orvidtest::Bytes vec;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    Vorn::Orvid::Codec::writeMessage(OrvidVersionMessage{}, oWriter);
    const std::string strName = "Vantrel.Vorn.Orvid.OrvidVersionMessage";
    orvidtest::Bytes vecExpected = {0x09, static_cast<uint8_t>(strName.size())};
    vecExpected.insert(vecExpected.end(), strName.begin(), strName.end());
    // The header's stop, then a body of just a base end and a stop: ProtocolVersion is at its
    // default of 7 and is left out.
    vecExpected.insert(vecExpected.end(), {0x00, 0x01, 0x00});
    // Comparing hex text makes a failure show the differing bytes in readable form.
    EXPECT_EQ(orvidtest::toHex(vec), orvidtest::toHex(vecExpected));
}
