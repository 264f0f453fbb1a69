#include "Graphics/GfxShLine.h"

bool CGfxShLine::getFillMode(int &nMode) const
{
    static const int kFillModes[] = {0, 1, 2, 2, 2, 2};
    const CGfxSoFlagLine *poNode = getLineNode();
    if (poNode && poNode->m_nDrawMode >= 0 && poNode->m_nDrawMode <= 5)
        nMode = kFillModes[poNode->m_nDrawMode];
    return false;
}

bool CGfxShLine::setFillMode(int nMode)
{
    if (nMode < 0 || nMode > 2)
        return true;
    setDrawMode(nMode);
    return false;
}

void CGfxShLine::setDrawMode(int nMode)
{
    CGfxSoFlagLine *poNode = getLineNode();
    if (!poNode || nMode < 0 || nMode > 5)
        return;
    poNode->m_nDrawMode = nMode;
    poNode->touch();
}

#define GFX_DEFINE_LINE_KIT(ClassName, NodeType)                                                   \
    SO_KIT_SOURCE(ClassName)                                                                       \
    void ClassName::initClass() { SO_KIT_INIT_CLASS(ClassName, CGfxShShape, "CGfxShShape"); }      \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_KIT_CONSTRUCTOR(ClassName);                                                             \
        SO_KIT_INIT_INSTANCE();                                                                    \
        m_poShapeNode = new NodeType;                                                              \
        m_poShapeNode->ref();                                                                      \
        setPart("shape", m_poShapeNode);                                                           \
    }                                                                                              \
    ClassName::~ClassName() { m_poShapeNode->unref(); }                                            \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        CGfxShShape::copyContents(poFrom, bCopyConnections);                                       \
        const auto *poOther = static_cast<const ClassName *>(poFrom);                              \
        auto *poCopy = static_cast<NodeType *>(poOther->m_poShapeNode->copy());                    \
        poCopy->ref();                                                                             \
        m_poShapeNode->unref();                                                                    \
        m_poShapeNode = poCopy;                                                                    \
    }

GFX_DEFINE_LINE_KIT(CGfxShLine2f, CGfxSoLine2f)
GFX_DEFINE_LINE_KIT(CGfxShLine25f, CGfxSoLine25f)
GFX_DEFINE_LINE_KIT(CGfxShLine3f, CGfxSoLine3f)
GFX_DEFINE_LINE_KIT(CGfxShFlagLine2f, CGfxSoFlagLine2f)
GFX_DEFINE_LINE_KIT(CGfxShFlagLine25f, CGfxSoFlagLine25f)
GFX_DEFINE_LINE_KIT(CGfxShFlagLine3f, CGfxSoFlagLine3f)
#undef GFX_DEFINE_LINE_KIT
