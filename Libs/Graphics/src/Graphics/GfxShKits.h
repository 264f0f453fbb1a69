#pragma once

#include "Graphics/GfxShNodeKit.h"

class CGfxVwViewer;
class SoFont;

// The concrete shapes: each carries one node of its kind in its "shape" part and holds a
// reference on it for its lifetime. Points are (x, y, z) float triples, colours (r, g, b);
// the kits copy them. Bool results are true on failure, unchanged then.
// The members ride through as one argument, commas and all.
#define GFX_KIT_MEMBERS(...) __VA_ARGS__
#define GFX_DECLARE_KIT(ClassName, NodeType, ...)                                                  \
    class NodeType;                                                                                \
    GFX_DECLARE_NODE_KIT(ClassName, CGfxShShape, NodeType, GFX_KIT_MEMBERS(__VA_ARGS__), )

GFX_DECLARE_KIT(CGfxShCone, SoCone)
GFX_DECLARE_KIT(CGfxShCube, SoCube)
GFX_DECLARE_KIT(CGfxShCylinder, SoCylinder)
GFX_DECLARE_KIT(CGfxShSphere, SoSphere)
GFX_DECLARE_KIT(CGfxShIndexedLineSet, SoIndexedLineSet)
GFX_DECLARE_KIT(CGfxShPointSet, SoPointSet)
GFX_DECLARE_KIT(CGfxShTriStripSet, SoTriangleStripSet)
// Faces: one polygon per count (counter-clockwise); negative counts fail unchanged.
GFX_DECLARE_KIT(CGfxShFaceSet, SoFaceSet,
                bool setPolygons(const float (*pPoints)[3], const int *pCounts, int nFaces);)
// One polyline, or one per count; negative counts fail unchanged.
GFX_DECLARE_KIT(CGfxShLineSet, SoLineSet, bool setPoints(const float (*pPoints)[3], int nCount);
                bool setLines(const float (*pPoints)[3], const int *pCounts, int nLines);)
GFX_DECLARE_KIT(CGfxShMarkerSet, SoMarkerSet, bool setPoints(const float (*pPoints)[3], int nCount);
                bool setMarkerIndices(const int *pIndices, int nCount);)
GFX_DECLARE_KIT(CGfxShPolygon, SoFaceSet, bool setPoints(const float (*pPoints)[3], int nCount);)
// A grid of rows x columns points; a grid larger than the points given fails unchanged.
GFX_DECLARE_KIT(CGfxShQuadMesh, SoQuadMesh,
                bool setColors(const float (*pRgb)[3], int nCount, bool bPerFace);
                bool setPoints(const float (*pPoints)[3], int nCount, int nPerRow, int nPerColumn);)
// Screen-aligned text in the shared default font (when the library made one).
GFX_DECLARE_KIT(CGfxShTextAligned, SoText2, bool setText(const char *szText);
                bool setFont(SoFont *poFont);
                // The text's extent from the viewer's bounding box, times the factors (pass
                // half the viewport's pixel width and height); 0 x 0 without a viewer.
                static void getSizeInPixels(CGfxShTextAligned *poShape, CGfxVwViewer *poViewer,
                                            float &fWidth, float &fHeight, float fXFactor,
                                            float fYFactor);)
// Centred 3-D text.
GFX_DECLARE_KIT(CGfxShText2D, SoAsciiText, bool setText(const char *szText);)
// The outlines the full viewer drags: a rubber-band polyline and a zoom rectangle.
GFX_DECLARE_KIT(CGfxShXORLine, CGfxSoXORLine)
GFX_DECLARE_KIT(CGfxShXORRect, CGfxSoXORRect)
#undef GFX_DECLARE_KIT

// A kit whose parts hold whatever its owner puts there; it has no shape node.
class CGfxShInventor : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CGfxShInventor);

public:
    static void initClass();
    CGfxShInventor();

protected:
    ~CGfxShInventor() override = default;
};
