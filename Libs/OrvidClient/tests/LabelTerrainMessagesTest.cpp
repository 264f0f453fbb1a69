// Bodies of the label, overlay, raster, terrain and ocean messages against hand-worked
// bytes, and the raster source definition that carries a file path inside JSON.
#include "OrvidClient/RasterSourceDefinition.h"
#include "OrvidTestSupport.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <gtest/gtest.h>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::QtClient::makeRasterSourceDefinition;

namespace {

// A LabelStyle at its defaults: only the three colours, each an empty struct.
const std::string kDefaultStyle = "8A 00 AA 00 CA 06 00 00";

// Both values differ from their defaults and so reach the bytes: 05 7F is the tile size 127, 67
// the header of the float 10.
TerrainProperties geoTiffTerrain()
{
    TerrainProperties o;
    o.tileSize = 127;
    o.imageryFactor = 10.0f;
    return o;
}

TerrainData oneTexture()
{
    TerrainData o;
    o.TextureSources = {105};
    return o;
}

// NearPlaneLimit is field 9. Ids above 5 do not fit the three bits of the header, so CB is
// followed by the id in a byte of its own; the value is a nullable, hence the list of one float.
TerrainProperties nearLimit()
{
    TerrainProperties o;
    o.NearPlaneLimit = 100.0f;
    return o;
}

// Called with 1.0, the default, which leaves only the closing 00, and with 1.5, which is written.
TerrainProperties heightFactor(float f)
{
    TerrainProperties o;
    o.heightFactor = f;
    return o;
}

// The anchor flag costs two bytes, 22 01, when set and none when false.
LabelData label(bool bShowAnchor)
{
    LabelData o;
    o.Text = "Logging On";
    o.ShowAnchor = bShowAnchor;
    return o;
}

// OverlayData lies in a base part, so its bytes come before the 01 that precedes the style and the
// text.
CreateOverlayLabelMessage overlayLabel()
{
    CreateOverlayLabelMessage o;
    o.OverlayData.Y = 100.0;
    o.LabelData.Text = "Logging On";
    return o;
}

// Only the id is set, yet the overlay data, style and label data are still written: struct fields
// appear even when they are at their defaults, as 2A 00 for an empty one.
UpdateOverlayLabelMessage overlayUpdate()
{
    UpdateOverlayLabelMessage o;
    o.Id = 3;
    return o;
}

LabelStyle emptyFont()
{
    LabelStyle o;
    o.Font = "";
    return o;
}

// The definition is a nullable string, so it travels as a list of one; left unset, it takes no
// bytes.
CreateRasterSource rasterSource(const char *pszDefinition)
{
    CreateRasterSource o;
    o.SourceDefinition = pszDefinition;
    return o;
}

CreateLabelMessage sceneLabel()
{
    CreateLabelMessage o;
    o.LabelStyle.TextSize = 12.0;
    // False is written here, as C2 0A 00, because the default of this flag is true.
    o.LabelStyle.AlwaysOnTop = false;
    o.LabelData.ShowAnchor = true;
    return o;
}

OceanData roughOcean()
{
    OceanData o;
    // An empty colour still counts as present: the list holds one struct whose only byte is its
    // 00.
    o.DeepColor = Color{};
    // Zero is not the default wave direction, so it is written out as eight zero bytes.
    o.WaveDirection = 0.0;
    return o;
}

} // namespace

TEST(LabelTerrainMessages, bodiesMatchHandWorkedBytes)
{
    const std::vector<SGolden> vecRows = {
        {"GeoTIFF terrain properties", encode(geoTiffTerrain()), "05 7F 67 00 00 20 41 00"},
        {"one texture source", encode(oneTexture()), "2B 06 01 69 00"},
        {"near plane limit, two-byte header", encode(nearLimit()), "CB 09 07 01 00 00 C8 42 00"},
        {"height factor 1.0 left out", encode(heightFactor(1.0f)), "00"},
        {"height factor 1.5", encode(heightFactor(1.5f)), "27 00 00 C0 3F 00"},
        {"default ocean data", encode(OceanData{}), "00"},
        {"ocean as the station sends it", encode(CreateOceanMessage{}), kCreateBase0 + " 0A 00 00"},
        {"ocean with a colour and no wave direction", encode(roughOcean()),
         "2B 0A 01 00 C8 06 00 00 00 00 00 00 00 00 00"},
        {"label text", encode(label(false)), "09 0A 4C 6F 67 67 69 6E 67 20 4F 6E 00"},
        {"label text with anchor", encode(label(true)),
         "09 0A 4C 6F 67 67 69 6E 67 20 4F 6E 22 01 00"},
        {"overlay label", encode(overlayLabel()),
         kCreateBase0 + " 2A 28 00 00 00 00 00 00 59 40 00 01 0A " + kDefaultStyle
             + " 2A 09 0A 4C 6F 67 67 69 6E 67 20 4F 6E 00 00"},
        {"overlay label update", encode(overlayUpdate()),
         "01 06 03 01 2A 00 01 0A " + kDefaultStyle + " 2A 00 00"},
        {"scene label", encode(sceneLabel()),
         kCreateBase0
             + " 0A 28 00 00 00 00 00 00 28 40 8A 00 AA 00 CA 06 00 C2 0A 00 00 2A 22 01 00 00"},
        {"empty font is written", encode(emptyFont()), "49 00 " + kDefaultStyle},
        {"terrain from empty JSON", encode(CreateTerrainFromJsonMessage{}), kCreateBase0 + " 00"},
        {"raster source", encode(rasterSource("x")), kCreateBase0 + " 0B 09 01 01 78 00"},
        {"raster source without definition", encode(CreateRasterSource{}), kCreateBase0 + " 00"},
        {"terrain as the GeoTIFF loader sends it", encode([] {
             // The bodies of the texture and terrain property rows return here unchanged, behind
             // the struct headers 0A and 2A.
             CreateTerrainMessage o;
             o.TerrainData = oneTexture();
             o.TerrainProperties = geoTiffTerrain();
             return o;
         }()),
         kCreateBase0 + " 0A 2B 06 01 69 00 2A 05 7F 67 00 00 20 41 00 00"},
    };
    EXPECT_EQ(goldenMismatches(vecRows), "");
}

// Compared as text, because parsing would accept blanks and any member order.
TEST(RasterSourceDefinition, plainPathKeepsMemberOrderWithoutBlanks)
{
    EXPECT_EQ(makeRasterSourceDefinition("maps/a.tif"),
              R"({"Filename":"maps/a.tif","RasterType":"RGBABitmapRasterSource"})");
}

TEST(RasterSourceDefinition, pathsThatWouldBreakTheJsonAreEscaped)
{
    struct SCase {
        const char *pszName;
        std::string strPath;
        const char *pszEscaped; // the Filename member's text between its quotes
    };
    const std::vector<SCase> vecCases = {
        {"backslashes", R"(C:\maps\a.tif)", R"(C:\\maps\\a.tif)"},
        {"quote that would end the string", R"(a".tif)", R"(a\".tif)"},
        {"injected member", R"(a","RasterType":"Evil)", R"(a\",\"RasterType\":\"Evil)"},
        {"control characters", std::string("a\nb\tc\rd\be\ff") + '\x01' + '\x1F',
         R"(a\nb\tc\rd\be\ff\u0001\u001F)"},
        {"UTF-8 passes unchanged", "kart/\xC3\xA6\xC3\xB8\xC3\xA5.tif",
         "kart/\xC3\xA6\xC3\xB8\xC3\xA5.tif"},
        {"DEL is not a control character for JSON", "a\x7F", "a\x7F"},
    };
    for (const SCase &o : vecCases) {
        SCOPED_TRACE(o.pszName);
        const std::string strJson = makeRasterSourceDefinition(o.strPath);
        EXPECT_EQ(strJson, std::string(R"({"Filename":")") + o.pszEscaped
                               + R"(","RasterType":"RGBABitmapRasterSource"})");
        QJsonParseError oError;
        // The length is passed along, so the parser gets exactly the bytes of the string.
        const QJsonDocument oDocument = QJsonDocument::fromJson(
            QByteArray(strJson.data(), static_cast<int>(strJson.size())), &oError);
        // Stops the test here, since the checks below need a parsed document.
        ASSERT_EQ(oError.error, QJsonParseError::NoError) << oError.errorString().toStdString();
        const QJsonObject oObject = oDocument.object();
        EXPECT_EQ(oObject.size(), 2);
        // The path must survive the round trip whole. In the "injected member" row an unescaped
        // quote would end the Filename after its first letter.
        EXPECT_EQ(oObject.value("Filename").toString().toStdString(), o.strPath);
        EXPECT_EQ(oObject.value("RasterType").toString(), QString("RGBABitmapRasterSource"));
    }
}
