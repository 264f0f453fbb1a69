#pragma once

#include "Graphics/GfxShShape.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

class CGfxSbColorMap;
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

// Regular grids of surface points over an owner's records, drawn as lit triangle strips
// with holes: the index grid gives each grid node (column i, row j: number i + j x columns)
// its record; a negative index, or one at or past the records' count, is no data. Records
// and index grid stay the owner's (alive while the node can render); normals and colours
// are copied into arrays the node owns. The owner sets everything through the setters,
// which touch the node so the scene redraws. A copy shares the records and the index grid
// and takes the scalar settings, not the normals, colours or colour map.
class CGfxSoGridEngineGrid : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoGridEngineGrid);

public:
    static void initClass();
    CGfxSoGridEngineGrid();

    void setRecords(const SGfxGridEngineRecord *pRecords, int nCount);
    void setIndexGrid(const int *pIndex, int nColumns, int nRows);
    // nCount triples, one per grid node; null or a count other than columns x rows drops them.
    void setNormals(const float (*pNormals)[3], int nCount);
    void setColors(const float (*pColors)[3], int nCount);
    void setColorMap(CGfxSbColorMap *poMap);
    void setZScale(float fScale);
    void setNegateZ(bool bNegate);
    // 0 no colour sent, 2 per-grid-node colours, any other the colour map.
    void setColorMode(int nMode);

    const SGfxGridEngineRecord *m_pRecords = nullptr;
    int m_nRecords = 0;
    const int *m_pIndexGrid = nullptr;
    float (*m_pNormals)[3] = nullptr;
    SoSFColor m_clColor;
    CGfxSbColorMap *m_poColorMap = nullptr;
    float (*m_pColors)[3] = nullptr;
    int m_nNormalCount = 0;
    int m_nColorCount = 0;
    bool m_bNegateZ = true;
    float m_fZScale = 1.0f;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nColorMode = 0;

    SbVec3f point(const SGfxGridEngineRecord &r) const;
    float colorValue(const SGfxGridEngineRecord &r) const;

protected:
    ~CGfxSoGridEngineGrid() override;
    void copyScalars(const CGfxSoGridEngineGrid &oFrom);
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    SoDetail *createTriangleDetail(SoRayPickAction *poAction, const SoPrimitiveVertex *poV1,
                                   const SoPrimitiveVertex *poV2, const SoPrimitiveVertex *poV3,
                                   SoPickedPoint *poPoint) override;
};

class CGfxSoTriMeshGrid : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoTriMeshGrid);

public:
    static void initClass();
    CGfxSoTriMeshGrid();

    void setRecords(const SGfxTriMeshRecord *pRecords, int nCount);
    void setIndexGrid(const int *pIndex, int nColumns, int nRows);
    void setNormals(const float (*pNormals)[3], int nCount);
    void setColors(const float (*pColors)[3], int nCount);
    void setColorMap(CGfxSbColorMap *poMap);
    void setXScale(float fScale);
    void setZScale(float fScale);
    void setNegateZ(bool bNegate);
    // 0, 1 or 2; any other set puts every vertex at the origin.
    void setCoordinateSet(int nSet);
    // 0 drawn z, 1 short value, 2 count, 3 value, 4 count + value.
    void setColorValueKind(int nKind);
    void setColorMode(int nMode);

    // The drawn point and the colour value of a record.
    SbVec3f point(const SGfxTriMeshRecord &r) const;
    float colorValue(const SGfxTriMeshRecord &r) const;

    const SGfxTriMeshRecord *m_pRecords = nullptr;
    int m_nRecords = 0;
    const int *m_pIndexGrid = nullptr;
    float (*m_pNormals)[3] = nullptr;
    SoSFColor m_clColor;
    CGfxSbColorMap *m_poColorMap = nullptr;
    float (*m_pColors)[3] = nullptr;
    int m_nNormalCount = 0;
    int m_nColorCount = 0;
    bool m_bNegateZ = true;
    float m_fXScale = 1.0f;
    float m_fZScale = 1.0f;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nCoordinateSet = 1;
    int m_nColorValueKind = 0;
    int m_nColorMode = 0;

protected:
    ~CGfxSoTriMeshGrid() override;
    void copyScalars(const CGfxSoTriMeshGrid &oFrom);
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    SoDetail *createTriangleDetail(SoRayPickAction *poAction, const SoPrimitiveVertex *poV1,
                                   const SoPrimitiveVertex *poV2, const SoPrimitiveVertex *poV3,
                                   SoPickedPoint *poPoint) override;
};

// The grid kits; they also keep the "shapeHints" part for the owner to set.
#define GFX_DECLARE_GRID_KIT(ClassName, NodeType)                                                  \
    class ClassName : public CGfxShShape                                                           \
    {                                                                                              \
        typedef CGfxShShape inherited;                                                             \
        SO_KIT_HEADER(ClassName);                                                                  \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        NodeType *getShapeNode() const { return m_poShapeNode; }                                   \
        SoShapeHints *getShapeHints() const { return m_poShapeHints; }                             \
                                                                                                   \
    protected:                                                                                     \
        ~ClassName() override;                                                                     \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
                                                                                                   \
    private:                                                                                       \
        NodeType *m_poShapeNode = nullptr;                                                         \
        SoShapeHints *m_poShapeHints = nullptr;                                                    \
    };

GFX_DECLARE_GRID_KIT(CGfxShGridEngineGrid, CGfxSoGridEngineGrid)
GFX_DECLARE_GRID_KIT(CGfxShTriMeshGrid, CGfxSoTriMeshGrid)
#undef GFX_DECLARE_GRID_KIT
