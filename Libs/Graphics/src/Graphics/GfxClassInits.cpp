#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxSoFlagLine.h"
#include "Graphics/GfxShShapeSet.h"

// Parents come before their children: the nodes (on SoShape or the flag line), the shape
// base on SoShapeKit, the kits on the shape base, and last the highlight render action.
// Each entry gets its class's initClass when that class joins the library.
namespace {
const SGfxClassInit kClassInits[] = {
    {"CGfxSoFlagLine", &CGfxSoFlagLine::initClass},
    {"CGfxSoFlagLine3f", &CGfxSoFlagLine3f::initClass},
    {"CGfxSoFlagLine2f", &CGfxSoFlagLine2f::initClass},
    {"CGfxSoFlagLine25f", &CGfxSoFlagLine25f::initClass},
    {"CGfxSoFlagLine3i", nullptr},
    {"CGfxSoFlagLine2i", nullptr},
    {"CGfxSoGridEngineGrid", nullptr},
    {"CGfxSoLine3f", &CGfxSoLine3f::initClass},
    {"CGfxSoLine2f", &CGfxSoLine2f::initClass},
    {"CGfxSoLine25f", &CGfxSoLine25f::initClass},
    {"CGfxSoLine3i", nullptr},
    {"CGfxSoLine2i", nullptr},
    {"CGfxSoTriMeshGrid", nullptr},
    {"CGfxSoXORLine", nullptr},
    {"CGfxSoXORRect", nullptr},
    {"CGfxShShape", &CGfxShShape::initClass},
    {"CGfxShCone", nullptr},
    {"CGfxShCube", nullptr},
    {"CGfxShCylinder", nullptr},
    {"CGfxShFaceSet", nullptr},
    {"CGfxShFlagLine25f", nullptr},
    {"CGfxShFlagLine2f", nullptr},
    {"CGfxShFlagLine3f", nullptr},
    {"CGfxShFlagLine2i", nullptr},
    {"CGfxShFlagLine3i", nullptr},
    {"CGfxShGridEngineGrid", nullptr},
    {"CGfxShImage", nullptr},
    {"CGfxShIndexedLineSet", nullptr},
    {"CGfxShInventor", nullptr},
    {"CGfxShLine25f", nullptr},
    {"CGfxShLine2f", nullptr},
    {"CGfxShLine3f", nullptr},
    {"CGfxShLine2i", nullptr},
    {"CGfxShLine3i", nullptr},
    {"CGfxShLineSet", nullptr},
    {"CGfxShMarkerSet", nullptr},
    {"CGfxShPointSet", nullptr},
    {"CGfxShPolygon", nullptr},
    {"CGfxShQuadMesh", nullptr},
    {"CGfxShSphere", nullptr},
    {"CGfxShTextAligned", nullptr},
    {"CGfxShText2D", nullptr},
    {"CGfxShTextureImage", nullptr},
    {"CGfxShTriMeshGrid", nullptr},
    {"CGfxShTriStripSet", nullptr},
    {"CGfxShXORLine", nullptr},
    {"CGfxShXORRect", nullptr},
    {"CGfxShShapeSet", &CGfxShShapeSet::initClass},
    {"CGfxColorHighlightRenderAction", nullptr},
};
} // namespace

const SGfxClassInit *gfxClassInits(int &nCount)
{
    nCount = static_cast<int>(sizeof(kClassInits) / sizeof(kClassInits[0]));
    return kClassInits;
}
