/*
 * Holds the ordered table of class initialisers for the library's own scene nodes, shape kits and
 * render action, and hands it out through one function. Each row pairs a class name with that
 * class's static initClass, so a caller can walk the rows from first to last and initialise the
 * classes in order. The table itself runs nothing.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxColorHighlightRenderAction.h"
#include "Graphics/GfxShImage.h"
#include "Graphics/GfxShIntLine.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxShShapeSet.h"
#include "Graphics/GfxSoFlagLine.h"
#include "Graphics/GfxSoGrid.h"
#include "Graphics/GfxSoIntLine.h"
#include "Graphics/GfxSoXOR.h"

// Parents come before their children: the nodes (on SoShape or the flag line), the shape
// base on SoShapeKit, the kits on the shape base, and last the highlight render action.
namespace {
// The order matters because Open Inventor needs a parent's type to exist before a child registers
// against it. For example, CGfxSoFlagLine stands before CGfxSoFlagLine3f, and CGfxShShape before
// CGfxShCone. A new class goes in below its parent's row, and its name and function pointer must
// refer to the same class.
const SGfxClassInit kClassInits[] = {
    {"CGfxSoFlagLine", &CGfxSoFlagLine::initClass},
    {"CGfxSoFlagLine3f", &CGfxSoFlagLine3f::initClass},
    {"CGfxSoFlagLine2f", &CGfxSoFlagLine2f::initClass},
    {"CGfxSoFlagLine25f", &CGfxSoFlagLine25f::initClass},
    {"CGfxSoFlagLine3i", &CGfxSoFlagLine3i::initClass},
    {"CGfxSoFlagLine2i", &CGfxSoFlagLine2i::initClass},
    {"CGfxSoGridEngineGrid", &CGfxSoGridEngineGrid::initClass},
    {"CGfxSoLine3f", &CGfxSoLine3f::initClass},
    {"CGfxSoLine2f", &CGfxSoLine2f::initClass},
    {"CGfxSoLine25f", &CGfxSoLine25f::initClass},
    {"CGfxSoLine3i", &CGfxSoLine3i::initClass},
    {"CGfxSoLine2i", &CGfxSoLine2i::initClass},
    {"CGfxSoTriMeshGrid", &CGfxSoTriMeshGrid::initClass},
    {"CGfxSoXORLine", &CGfxSoXORLine::initClass},
    {"CGfxSoXORRect", &CGfxSoXORRect::initClass},
    {"CGfxShShape", &CGfxShShape::initClass},
    {"CGfxShCone", &CGfxShCone::initClass},
    {"CGfxShCube", &CGfxShCube::initClass},
    {"CGfxShCylinder", &CGfxShCylinder::initClass},
    {"CGfxShFaceSet", &CGfxShFaceSet::initClass},
    {"CGfxShFlagLine25f", &CGfxShFlagLine25f::initClass},
    {"CGfxShFlagLine2f", &CGfxShFlagLine2f::initClass},
    {"CGfxShFlagLine3f", &CGfxShFlagLine3f::initClass},
    {"CGfxShFlagLine2i", &CGfxShFlagLine2i::initClass},
    {"CGfxShFlagLine3i", &CGfxShFlagLine3i::initClass},
    {"CGfxShGridEngineGrid", &CGfxShGridEngineGrid::initClass},
    {"CGfxShImage", &CGfxShImage::initClass},
    {"CGfxShIndexedLineSet", &CGfxShIndexedLineSet::initClass},
    {"CGfxShInventor", &CGfxShInventor::initClass},
    {"CGfxShLine25f", &CGfxShLine25f::initClass},
    {"CGfxShLine2f", &CGfxShLine2f::initClass},
    {"CGfxShLine3f", &CGfxShLine3f::initClass},
    {"CGfxShLine2i", &CGfxShLine2i::initClass},
    {"CGfxShLine3i", &CGfxShLine3i::initClass},
    {"CGfxShLineSet", &CGfxShLineSet::initClass},
    {"CGfxShMarkerSet", &CGfxShMarkerSet::initClass},
    {"CGfxShPointSet", &CGfxShPointSet::initClass},
    {"CGfxShPolygon", &CGfxShPolygon::initClass},
    {"CGfxShQuadMesh", &CGfxShQuadMesh::initClass},
    {"CGfxShSphere", &CGfxShSphere::initClass},
    {"CGfxShTextAligned", &CGfxShTextAligned::initClass},
    {"CGfxShText2D", &CGfxShText2D::initClass},
    {"CGfxShTextureImage", &CGfxShTextureImage::initClass},
    {"CGfxShTriMeshGrid", &CGfxShTriMeshGrid::initClass},
    {"CGfxShTriStripSet", &CGfxShTriStripSet::initClass},
    {"CGfxShXORLine", &CGfxShXORLine::initClass},
    {"CGfxShXORRect", &CGfxShXORRect::initClass},
    {"CGfxShShapeSet", &CGfxShShapeSet::initClass},
    {"CGfxColorHighlightRenderAction", &CGfxColorHighlightRenderAction::initClass},
};
} // namespace

// Returns a pointer to the first row and writes the number of rows to nCount. The table has static
// storage, so the caller must not free it.
const SGfxClassInit *gfxClassInits(int &nCount)
{
    // Total size divided by the size of one row, so the count follows the table when rows are
    // added or removed. This works only on the array itself, not on the pointer returned below.
    nCount = static_cast<int>(sizeof(kClassInits) / sizeof(kClassInits[0]));
    return kClassInits;
}
