/*
 * Defines the shape kits around their Coin or library nodes and fills them from the caller's
 * arrays. The point setters check their counts, write the points to the "coordinate3" part, then
 * set the counts on the shape node and touch it. Bad arguments return true before anything is
 * written, whereas a missing coordinate part is reported only after the node's counts are set. The
 * aligned text kit can also measure its label by having the viewer compute the box of a small
 * temporary scene.
 */
#include "Graphics/GfxShKits.h"

#include "Graphics/GfxKitPart.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbFont.h"
#include "Graphics/GfxSoXOR.h"
#include "Graphics/GfxVwViewer.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/nodes/SoAsciiText.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoFont.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMarkerSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoQuadMesh.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShapeHints.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoTriangleStripSet.h>

#include <algorithm>
#include <numeric>

namespace {
// Writes points 0..n-1; true when the part is missing.
bool writeCoords(SoBaseKit *poKit, const float (*pPoints)[3], int nCount)
{
    auto *poCoords = gfx::kitPart<SoCoordinate3>(poKit, "coordinate3");
    if (!poCoords)
        return true;
    // setValues grows a field but does not shrink it: without this, four points written after ten
    // would leave six old ones behind.
    poCoords->point.setNum(nCount);
    if (nCount > 0 && pPoints)
        poCoords->point.setValues(0, nCount, pPoints);
    return false;
}

// Counts that Coin would walk past the points with: negative ones, or a null array.
bool badCounts(const int *pCounts, int nCount, int &nSum)
{
    // The sum is the number of points the caller's array must hold: counts 4 and 3 need 7. After a
    // failure it is only a partial sum and must not be used.
    nSum = 0;
    if (nCount < 0 || (nCount > 0 && !pCounts))
        return true;
    for (int i = 0; i < nCount; ++i) {
        if (pCounts[i] < 0)
            return true;
        nSum += pCounts[i];
    }
    return false;
}

void setCounterClockwise(SoBaseKit *poKit)
{
    // Tells Coin which side of a face is its front: the one from which its vertices run
    // counterclockwise.
    if (auto *poHints = gfx::kitPart<SoShapeHints>(poKit, "shapeHints"))
        poHints->vertexOrdering = SoShapeHints::COUNTERCLOCKWISE;
}
} // namespace

// A copy takes a copy of the original's node as its "shape" part too, so what it hands out is
// what it draws.
#define GFX_DEFINE_KIT(ClassName, NodeType, Setup) GFX_DEFINE_NODE_KIT(ClassName, NodeType, , Setup)

// The last argument holds a kit's setup statements and is empty where the node's defaults serve.
// Face sets and quad meshes fix their vertex order there, and aligned text takes the default font
// if there is one.
GFX_DEFINE_KIT(CGfxShCone, SoCone, )
GFX_DEFINE_KIT(CGfxShCube, SoCube, )
GFX_DEFINE_KIT(CGfxShCylinder, SoCylinder, )
GFX_DEFINE_KIT(CGfxShSphere, SoSphere, )
GFX_DEFINE_KIT(CGfxShIndexedLineSet, SoIndexedLineSet, )
GFX_DEFINE_KIT(CGfxShPointSet, SoPointSet, )
GFX_DEFINE_KIT(CGfxShTriStripSet, SoTriangleStripSet, )
GFX_DEFINE_KIT(CGfxShFaceSet, SoFaceSet, setCounterClockwise(this);)
GFX_DEFINE_KIT(CGfxShLineSet, SoLineSet, )
GFX_DEFINE_KIT(CGfxShMarkerSet, SoMarkerSet, )
GFX_DEFINE_KIT(CGfxShPolygon, SoFaceSet, )
GFX_DEFINE_KIT(CGfxShQuadMesh, SoQuadMesh, setCounterClockwise(this);)
GFX_DEFINE_KIT(CGfxShTextAligned, SoText2,
               if (CGfxSbFont *poFont = getDefaultFont()) setPart("appearance.font", poFont);)
GFX_DEFINE_KIT(CGfxShText2D, SoAsciiText, m_poShapeNode->justification = SoAsciiText::CENTER;)
GFX_DEFINE_KIT(CGfxShXORLine, CGfxSoXORLine, )
GFX_DEFINE_KIT(CGfxShXORRect, CGfxSoXORRect, )
#undef GFX_DEFINE_KIT

SO_KIT_SOURCE(CGfxShInventor)

void CGfxShInventor::initClass() { SO_KIT_INIT_CLASS(CGfxShInventor, CGfxShShape, "CGfxShShape"); }

// Creates no shape node of its own, unlike the kits defined by the macro above.
CGfxShInventor::CGfxShInventor()
{
    SO_KIT_CONSTRUCTOR(CGfxShInventor);
    SO_KIT_INIT_INSTANCE();
}

bool CGfxShFaceSet::setPolygons(const float (*pPoints)[3], const int *pCounts, int nFaces)
{
    int nSum = 0;
    if (badCounts(pCounts, nFaces, nSum))
        return true;
    // Faces take their points in sequence: with counts 4 and 3 the first face uses points 0 to 3
    // and the second 4 to 6.
    const bool bFail = writeCoords(this, pPoints, nSum);
    m_poShapeNode->numVertices.setNum(nFaces);
    if (nFaces > 0)
        m_poShapeNode->numVertices.setValues(0, nFaces, pCounts);
    m_poShapeNode->touch();
    return bFail;
}

bool CGfxShLineSet::setPoints(const float (*pPoints)[3], int nCount)
{
    if (nCount < 0)
        return true;
    const bool bFail = writeCoords(this, pPoints, nCount);
    // Emptied first so that a single count remains. Counts left from an earlier setLines would
    // make Coin look for further lines beyond the new points.
    m_poShapeNode->numVertices.setNum(0);
    m_poShapeNode->numVertices.set1Value(0, nCount);
    m_poShapeNode->touch();
    return bFail;
}

bool CGfxShLineSet::setLines(const float (*pPoints)[3], const int *pCounts, int nLines)
{
    int nSum = 0;
    if (badCounts(pCounts, nLines, nSum))
        return true;
    const bool bFail = writeCoords(this, pPoints, nSum);
    m_poShapeNode->numVertices.setNum(0);
    if (nLines > 0)
        m_poShapeNode->numVertices.setValues(0, nLines, pCounts);
    m_poShapeNode->touch();
    return bFail;
}

bool CGfxShMarkerSet::setPoints(const float (*pPoints)[3], int nCount)
{
    if (nCount < 0)
        return true;
    const bool bFail = writeCoords(this, pPoints, nCount);
    m_poShapeNode->numPoints = nCount;
    m_poShapeNode->touch();
    return bFail;
}

bool CGfxShMarkerSet::setMarkerIndices(const int *pIndices, int nCount)
{
    if (nCount < 0 || (nCount > 0 && !pIndices))
        return true;
    // Only the marker list changes here, so this may be called before or after setPoints.
    m_poShapeNode->markerIndex.setNum(nCount);
    if (nCount > 0)
        m_poShapeNode->markerIndex.setValues(0, nCount, pIndices);
    m_poShapeNode->touch();
    return false;
}

bool CGfxShPolygon::setPoints(const float (*pPoints)[3], int nCount)
{
    if (nCount < 0)
        return true;
    const bool bFail = writeCoords(this, pPoints, nCount);
    // One face needs one count, so entry 0 is simply overwritten.
    m_poShapeNode->numVertices.set1Value(0, nCount);
    m_poShapeNode->touch();
    return bFail;
}

bool CGfxShQuadMesh::setColors(const float (*pRgb)[3], int nCount, bool bPerFace)
{
    if (nCount < 0 || (nCount > 0 && !pRgb))
        return true;
    auto *poMaterial = gfx::kitPart<SoMaterial>(this, "material");
    auto *poBinding = gfx::kitPart<SoMaterialBinding>(this, "materialBinding");
    // Checked before the first write, so that colours and binding change together or not at all.
    if (!poMaterial || !poBinding)
        return true;
    poMaterial->diffuseColor.setNum(nCount);
    poMaterial->ambientColor.setNum(nCount);
    if (nCount > 0) {
        poMaterial->diffuseColor.setValues(0, nCount, pRgb);
        poMaterial->ambientColor.setValues(0, nCount, pRgb);
    }
    // The number of colours has to suit the binding: a mesh of 4 by 3 points has 6 faces and 12
    // vertices.
    poBinding->value = bPerFace ? SoMaterialBinding::PER_FACE : SoMaterialBinding::PER_VERTEX;
    return false;
}

// Spare points are accepted but too few are not: 4 per row and 3 per column need 12, so 11 fail.
// The product is formed in 64 bits because 50000 by 50000 does not fit an int.
bool CGfxShQuadMesh::setPoints(const float (*pPoints)[3], int nCount, int nPerRow, int nPerColumn)
{
    // Coin reads rows x columns points whatever the coordinates hold.
    if (nCount < 0 || nPerRow < 0 || nPerColumn < 0
        || static_cast<long long>(nPerRow) * nPerColumn > nCount)
        return true;
    const bool bFail = writeCoords(this, pPoints, nCount);
    m_poShapeNode->verticesPerRow = nPerRow;
    m_poShapeNode->verticesPerColumn = nPerColumn;
    m_poShapeNode->touch();
    return bFail;
}

bool CGfxShTextAligned::setText(const char *szText)
{
    m_poShapeNode->string.setValue(szText ? szText : "");
    return false;
}

bool CGfxShTextAligned::setFont(SoFont *poFont)
{
    // The kit holds the given node itself, not a copy, so later changes to that font show in each
    // kit sharing it.
    setPart("appearance.font", poFont);
    return false;
}

namespace {
// The extent of a text node alone in the viewer's viewport, in the viewer's units.
SbVec3f textBoxSize(CGfxVwViewer *poViewer, SoNode *poFont, SoText2 *poText)
{
    // Font and text alone: a placed label lies outside the view volume Coin assumes
    // without a camera and would measure 0 x 0.
    auto *poProbe = new SoSeparator;
    // Without a reference of its own the probe would be deleted as soon as an action applied to it
    // let go.
    poProbe->ref();
    if (poFont)
        poProbe->addChild(poFont);
    poProbe->addChild(poText);
    SbBox3f oBox;
    SbVec3f oSize(0, 0, 0);
    // getBoundingBox returns true on failure. A failed or empty measurement leaves the size at
    // zero.
    if (!poViewer->getBoundingBox(poProbe, oBox) && !oBox.isEmpty())
        oSize = oBox.getMax() - oBox.getMin();
    // Frees the probe and drops its hold on font and text, so both need another owner to outlive
    // this call.
    poProbe->unref();
    return oSize;
}
} // namespace

// Measures the label in the viewer's units and scales the result by the two factors. If the text's
// box is 50 wide and that of the doubled text 90, the glyphs take 40, and a factor of 2 makes the
// width 80.
void CGfxShTextAligned::getSizeInPixels(CGfxShTextAligned *poShape, CGfxVwViewer *poViewer,
                                        float &fWidth, float &fHeight, float fXFactor,
                                        float fYFactor)
{
    fWidth = 0.0f;
    fHeight = 0.0f;
    if (!poShape || !poViewer)
        return;
    // FALSE keeps the kit from creating a font part just for measuring; a null font is left out of
    // the probe.
    SoNode *poFont = poShape->getPart("appearance.font", FALSE);
    const SbVec3f oSize = textBoxSize(poViewer, poFont, poShape->m_poShapeNode);
    fHeight = oSize[1] * fYFactor;
    // Coin's box of a screen-aligned text reaches a fixed stretch past its last glyph, so
    // labels placed by it stood far from their ticks, were cut at the edge or ran into each
    // other. The text written twice is one advance longer than the text: that difference is
    // the width the glyphs take.
    const SbString &sText = poShape->m_poShapeNode->string[0];
    // The width stays 0 here, but the height is already set.
    if (sText.getLength() == 0 || oSize[0] <= 0.0f)
        return;
    auto *poTwice = new SoText2;
    // Held here because textBoxSize releases its probe, which would otherwise delete the node with
    // it.
    poTwice->ref();
    SbString sTwice(sText);
    sTwice += sText;
    poTwice->string.setValue(sTwice);
    const SbVec3f oTwice = textBoxSize(poViewer, poFont, poTwice);
    poTwice->unref();
    // If the second measurement fails, its width is 0 and the difference negative; the lower bound
    // turns that into 0.
    fWidth = std::max(0.0f, oTwice[0] - oSize[0]) * fXFactor;
}

bool CGfxShText2D::setText(const char *szText)
{
    // Whatever the node held before is replaced by a single line, and a null text counts as an
    // empty one.
    m_poShapeNode->string.setValue(szText ? szText : "");
    return false;
}
