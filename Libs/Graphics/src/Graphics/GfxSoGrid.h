#pragma once

#include "Graphics/GfxShShape.h"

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
    std::int32_t nReserved = 0;
    std::int32_t nCount = 0;
    std::int32_t nValue = 0;
    std::int32_t nShortValue = 0;
    std::int32_t aCoords[3][3] = {};
};

// Regular grids of surface points over an owner's records: the index grid gives each grid
// node (column i, row j: number i + j x columns) its record, negative for no data. Normals
// and colours, when given, are owned (allocated with new[]) and freed with the node. The
// types are registered so scenes can name them; they draw nothing yet.
class CGfxSoGridEngineGrid : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoGridEngineGrid);

public:
    static void initClass();
    CGfxSoGridEngineGrid();

    const SGfxGridEngineRecord *m_pRecords = nullptr;
    const int *m_pIndexGrid = nullptr;
    float (*m_pNormals)[3] = nullptr;
    SoSFColor m_clColor;
    CGfxSbColorMap *m_poColorMap = nullptr;
    float (*m_pColors)[3] = nullptr;
    bool m_bNegateZ = true;
    float m_fZScale = 1.0f;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nColorMode = 0;

protected:
    ~CGfxSoGridEngineGrid() override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
};

class CGfxSoTriMeshGrid : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CGfxSoTriMeshGrid);

public:
    static void initClass();
    CGfxSoTriMeshGrid();

    const SGfxTriMeshRecord *m_pRecords = nullptr;
    const int *m_pIndexGrid = nullptr;
    float (*m_pNormals)[3] = nullptr;
    SoSFColor m_clColor;
    CGfxSbColorMap *m_poColorMap = nullptr;
    float (*m_pColors)[3] = nullptr;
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
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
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
