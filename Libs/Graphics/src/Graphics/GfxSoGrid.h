#pragma once

#include "Graphics/GfxShNodeKit.h"
#include "Graphics/GfxSoGridShape.h"

#include <Inventor/SbVec3f.h>

#include <cstdint>

class SoShapeHints;

// A grid-engine record: two words the grid does not read, then the point.
struct SGfxGridEngineRecord {
    std::int32_t nReserved[2] = {0, 0};
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// A triangle-mesh record: a count and values that can drive the colour, and three
// alternative coordinate triples.
struct SGfxTriMeshRecord {
    // Field 0 is not read; field 3 is read as its low 16 bits, signed.
    std::int32_t nReserved = 0;
    std::int32_t nCount = 0;
    std::int32_t nValue = 0;
    std::int32_t nShortValue = 0;
    std::int32_t aCoords[3][3] = {};
};
static_assert(sizeof(SGfxTriMeshRecord) == 52, "thirteen 32-bit fields");

// The grid nodes over their records; drawing, bounding, picking and the shared settings
// as CGfxSoGridShape says.
class CGfxSoGridEngineGrid : public CGfxSoGridShape<CGfxSoGridEngineGrid, SGfxGridEngineRecord>
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoGridEngineGrid);

public:
    static void initClass();
    CGfxSoGridEngineGrid();

    SbVec3f point(const SGfxGridEngineRecord &r) const;
    float colorValue(const SGfxGridEngineRecord &r) const;
    bool inBox(const SGfxGridEngineRecord &) const { return true; }

protected:
    ~CGfxSoGridEngineGrid() override = default;
};

class CGfxSoTriMeshGrid : public CGfxSoGridShape<CGfxSoTriMeshGrid, SGfxTriMeshRecord>
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoTriMeshGrid);

public:
    static void initClass();
    CGfxSoTriMeshGrid();

    void setXScale(float fScale);
    // 0, 1 or 2; any other set puts every vertex at the origin.
    void setCoordinateSet(int nSet);
    // 0 drawn z, 1 short value, 2 count, 3 value, 4 count + value.
    void setColorValueKind(int nKind);

    // The drawn point and the colour value of a record; only records with a count bound.
    SbVec3f point(const SGfxTriMeshRecord &r) const;
    float colorValue(const SGfxTriMeshRecord &r) const;
    bool inBox(const SGfxTriMeshRecord &r) const { return r.nCount > 0; }

    float m_fXScale = 1.0f;
    int m_nCoordinateSet = 1;
    int m_nColorValueKind = 0;

protected:
    ~CGfxSoTriMeshGrid() override = default;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
};

// The grid kits; they also keep the "shapeHints" part for the owner to set.
#define GFX_DECLARE_GRID_KIT(ClassName, NodeType)                                                  \
    GFX_DECLARE_NODE_KIT(                                                                          \
        ClassName, CGfxShShape, NodeType,                                                          \
        SoShapeHints *getShapeHints() const { return m_poShapeHints; },                            \
        SoShapeHints *m_poShapeHints = nullptr;)

GFX_DECLARE_GRID_KIT(CGfxShGridEngineGrid, CGfxSoGridEngineGrid)
GFX_DECLARE_GRID_KIT(CGfxShTriMeshGrid, CGfxSoTriMeshGrid)
#undef GFX_DECLARE_GRID_KIT
