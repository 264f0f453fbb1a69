#include "Graphics/GfxSoGrid.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/nodes/SoShapeHints.h>

#define GFX_DEFINE_GRID_NODE(ClassName)                                                            \
    SO_NODE_SOURCE(ClassName)                                                                      \
    void ClassName::initClass() { SO_NODE_INIT_CLASS(ClassName, SoShape, "SoShape"); }             \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));                                          \
    }                                                                                              \
    ClassName::~ClassName()                                                                        \
    {                                                                                              \
        delete[] m_pNormals;                                                                       \
        delete[] m_pColors;                                                                        \
    }                                                                                              \
    void ClassName::GLRender(SoGLRenderAction *) {}                                                \
    void ClassName::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)                       \
    {                                                                                              \
        oBox.makeEmpty();                                                                          \
        oCenter.setValue(0, 0, 0);                                                                 \
    }                                                                                              \
    void ClassName::generatePrimitives(SoAction *) {}

GFX_DEFINE_GRID_NODE(CGfxSoGridEngineGrid)
GFX_DEFINE_GRID_NODE(CGfxSoTriMeshGrid)
#undef GFX_DEFINE_GRID_NODE

#define GFX_DEFINE_GRID_KIT(ClassName, NodeType)                                                   \
    SO_KIT_SOURCE(ClassName)                                                                       \
    void ClassName::initClass() { SO_KIT_INIT_CLASS(ClassName, CGfxShShape, "CGfxShShape"); }      \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_KIT_CONSTRUCTOR(ClassName);                                                             \
        SO_KIT_INIT_INSTANCE();                                                                    \
        m_poShapeNode = new NodeType;                                                              \
        m_poShapeNode->ref();                                                                      \
        setPart("shape", m_poShapeNode);                                                           \
        m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));                 \
    }                                                                                              \
    ClassName::~ClassName() { m_poShapeNode->unref(); }                                            \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        auto *poCopy = static_cast<NodeType *>(                                                    \
            static_cast<const ClassName *>(poFrom)->m_poShapeNode->copy());                        \
        poCopy->ref();                                                                             \
        m_poShapeNode->unref();                                                                    \
        m_poShapeNode = poCopy;                                                                    \
        m_poShapeHints = static_cast<SoShapeHints *>(getPart("shapeHints", TRUE));                 \
    }

GFX_DEFINE_GRID_KIT(CGfxShGridEngineGrid, CGfxSoGridEngineGrid)
GFX_DEFINE_GRID_KIT(CGfxShTriMeshGrid, CGfxSoTriMeshGrid)
#undef GFX_DEFINE_GRID_KIT
