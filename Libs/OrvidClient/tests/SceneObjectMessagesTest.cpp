// Bodies of the scene-object messages, against bytes worked out by hand from the protocol's
// encoding rules: base levels first, fields equal to their default left out, struct-typed
// fields always present.
#include "OrvidTestSupport.h"

#include <gtest/gtest.h>

using namespace orvidtest;
using namespace Vantrel::Vorn::Orvid;

namespace {

// The CreateObjectMessage part of a creation whose Id is 1001 and whose other members are
// at their defaults, from the root's base end to CreateObjectMessage's base end.
const std::string kCreateBase1001
    = "01 06 E9 07 8A 00 AA 00 CA 06 00 CA 0A AA 2A 00 00 00 CA 0B 00 01";

// Encodes scene-object messages and compares them with hex rows in a single table test. Each
// builder sets just the members its row is about, so whatever else shows up in the bytes comes
// from the struct-typed fields and the level markers. Members inherited from a base come out
// before that level's 01, and the message's own follow it. The creation rows put a shared prefix
// for the base levels in front of their own fields.
CreateCubeMessage cube(float fSize)
{
    CreateCubeMessage o;
    o.Id = 1001;
    o.Size = fSize;
    return o;
}

UpdateVisibilityMessage visibility(uint64_t nId, bool bVisible)
{
    UpdateVisibilityMessage o;
    o.Id = nId;
    o.Visible = bVisible;
    return o;
}

PositionUpdateMessage moveTo(uint64_t nId, double dX, double dY, double dZ)
{
    PositionUpdateMessage o;
    // The ids belong to the base level and the positions to the message's own level, so a 01
    // separates the two lists in the bytes.
    o.ObjectIds = {nId};
    PositionData oPosition;
    oPosition.X = dX;
    oPosition.Y = dY;
    oPosition.Z = dZ;
    o.Positions = {oPosition};
    return o;
}

UpdateLineMessage twoPointLine()
{
    UpdateLineMessage o;
    o.Id = 7;
    o.LineData.Positions = {1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f};
    // Indices are signed and zigzag-coded, so 0, 1, -1 are written as 00 02 01.
    o.LineData.Indices = {0, 1, -1};
    return o;
}

UpdatePropertiesMessage properties()
{
    UpdatePropertiesMessage o;
    o.Id = 3;
    // Inserted with b first on purpose: the expected bytes have a before b, so the order on the
    // wire follows the keys and not the insertion.
    o.Properties = {{"b", "1"}, {"a", "2"}};
    return o;
}

UpdateMaterialMessage redWideLine()
{
    UpdateMaterialMessage o;
    o.Id = 4;
    o.Material.Material.DiffuseColor.R = 1.0f;
    // LineWidth is nullable and is written as a list of one float, 8B 07 01, whereas the plain
    // float R is written directly after its header 07.
    o.Material.Material.LineWidth = 2.0f;
    return o;
}

RotationUpdateMessage turn()
{
    RotationUpdateMessage o;
    o.ObjectIds = {9};
    RotationData oRotation;
    oRotation.Z = 0.5f;
    o.Rotations = {oRotation};
    return o;
}

UpdateMeshMessage meshUpdate(bool bWithGeometry)
{
    UpdateMeshMessage o;
    o.Id = 5;
    // Left unset, the geometry writes nothing; set to an empty MeshData, it writes a list holding
    // one empty struct, 0B 0A 01 00. A receiver can thus tell the two cases apart.
    if (bWithGeometry)
        o.MeshData = MeshData{};
    return o;
}

UpdateScaleMessage stretchZ()
{
    UpdateScaleMessage o;
    o.Id = 2;
    // X and Y stay at their default of 1, so only Z is written, with header 68 (id 3, double).
    o.Scale.Z = 2.0;
    return o;
}

BitmapData twoPixels()
{
    BitmapData o;
    o.Width = 2;
    // Elements of a uint8 list are raw single bytes, so 0xFF takes one byte and not the two of a
    // variable-length integer.
    o.Pixels = {0xFF, 0x00};
    return o;
}

CreateModelMessage model()
{
    CreateModelMessage o;
    o.ModelData.Path = "v";
    // Zero is not the default of W, so it has to be written out: 67 followed by four zero bytes.
    o.ModelData.UnitRotation.W = 0.0f;
    return o;
}

CreateLineMessage parentedLine()
{
    CreateLineMessage o;
    // Zero is a real parent id here. As the member is nullable, setting it writes 2B 06 01 00,
    // while an unset parent would write nothing.
    o.ParentId = 0;
    o.Layer = "T";
    o.Visible = false;
    o.ViewerMask = 1;
    return o;
}

} // namespace

TEST(SceneObjectMessages, bodiesMatchHandWorkedBytes)
{
    // In the position row, id 40000 is C0 B8 02: the low seven bits are 64, the next seven 56 and
    // the rest 2, with the top bit set on all but the last byte. Z is 0.0 there and is left out.
    // Hiding an object writes no Visible field because false is its default, so that row ends
    // right after the base end.
    const std::vector<SGolden> vecRows = {
        {"cube at default size", encode(cube(0.5f)), kCreateBase1001 + " 00"},
        {"vessel cube", encode(cube(0.1f)), kCreateBase1001 + " 07 CD CC CC 3D 00"},
        {"hiding object 5", encode(visibility(5, false)), "01 06 05 01 00"},
        {"showing object 5", encode(visibility(5, true)), "01 06 05 01 02 01 00"},
        {"object 40000 to (12.5, -3, 0)", encode(moveTo(40000, 12.5, -3.0, 0.0)),
         "01 0B 06 01 C0 B8 02 01 0B 0A 01 08 00 00 00 00 00 00 29 40 28 00 00 00 00 00 00 08 C0 "
         "00 00"},
        {"empty position update", encode(PositionUpdateMessage{}), "01 01 00"},
        {"destroy id 0", encode(DestroyObjectMessage{}), "01 00"},
        {"two-point line", encode(twoPointLine()),
         "01 06 07 01 0A 2B 07 06 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 "
         "00 00 00 4B 10 03 00 02 01 00 00"},
        {"properties in key order", encode(properties()),
         "01 06 03 01 0D 09 09 02 01 61 01 32 01 62 01 31 00"},
        {"material with line width", encode(redWideLine()),
         "01 06 04 01 0A AA 2A 07 00 00 80 3F 00 8B 07 01 00 00 00 40 00 00 00"},
        {"rotation update", encode(turn()), "01 0B 06 01 09 01 0B 0A 01 47 00 00 00 3F 00 00"},
        {"mesh update without parts", encode(meshUpdate(false)), "01 06 05 01 00"},
        {"mesh update with empty geometry", encode(meshUpdate(true)), "01 06 05 01 0B 0A 01 00 00"},
        {"empty mesh creation", encode(CreateMeshMessage{}), kCreateBase0 + " 0A 00 00"},
        {"empty position history", encode([] {
             UpdatePositionHistoryMessage o;
             o.Id = 6;
             return o;
         }()),
         "01 06 06 01 00"},
        {"scale (1, 1, 2)", encode(stretchZ()), "01 06 02 01 0A 68 00 00 00 00 00 00 00 40 00 00"},
        {"pixels as a uint8 list", encode(twoPixels()), "25 02 AB 03 02 FF 00 00"},
        {"model", encode(model()), kCreateBase0 + " 0A 09 01 76 2A 67 00 00 00 00 00 4A 00 00 00"},
        {"parent 0, layer, hidden, mask 1", encode(parentedLine()),
         "01 2B 06 01 00 8A 00 AA 00 CA 06 00 CB 07 09 01 01 54 C2 08 00 CA 0A AA 2A 00 00 00 CA "
         "0B 00 C6 0C 01 01 0A 00 00"},
    };
    EXPECT_EQ(goldenMismatches(vecRows), "");
}
