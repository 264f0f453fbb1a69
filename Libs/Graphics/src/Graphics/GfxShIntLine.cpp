#include "Graphics/GfxShIntLine.h"

#include <cmath>
#include <limits>

namespace {
// Truncated toward zero; an origin beyond the int range (or not a number) stops at its end.
int truncatedOrigin(double fValue)
{
    if (std::isnan(fValue))
        return 0;
    if (fValue >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (fValue <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(fValue);
}
} // namespace

bool CGfxShIntLine::setOrigin(double fX, double fY)
{
    const bool bFail = CGfxShShape::setOrigin(fX, fY);
    if (CGfxSoIntLine *poNode = getLineNode())
        poNode->setOrigin(truncatedOrigin(fX), truncatedOrigin(fY));
    return bFail;
}

bool CGfxShIntLine::getFillMode(int &nMode) const
{
    static const int kFillModes[] = {0, 1, 2, 2, 2, 2};
    const CGfxSoIntLine *poNode = getLineNode();
    if (poNode && poNode->m_nDrawMode >= 0 && poNode->m_nDrawMode <= 5)
        nMode = kFillModes[poNode->m_nDrawMode];
    return false;
}

bool CGfxShIntLine::setFillMode(int nMode)
{
    if (nMode < 0 || nMode > 2)
        return true;
    setDrawMode(nMode);
    return false;
}

void CGfxShIntLine::setDrawMode(int nMode)
{
    CGfxSoIntLine *poNode = getLineNode();
    if (!poNode || nMode < 0 || nMode > 5)
        return;
    poNode->m_nDrawMode = nMode;
    poNode->touch();
}

#define GFX_DEFINE_INT_LINE_KIT(ClassName, NodeType)                                               \
    SO_KIT_SOURCE(ClassName)                                                                       \
    void ClassName::initClass() { SO_KIT_INIT_CLASS(ClassName, CGfxShShape, "CGfxShShape"); }      \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_KIT_CONSTRUCTOR(ClassName);                                                             \
        SO_KIT_INIT_INSTANCE();                                                                    \
        m_poShapeNode = new NodeType;                                                              \
        m_poShapeNode->ref();                                                                      \
        setPart("shape", m_poShapeNode);                                                           \
        setOriginRelative(false);                                                                  \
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

GFX_DEFINE_INT_LINE_KIT(CGfxShLine2i, CGfxSoLine2i)
GFX_DEFINE_INT_LINE_KIT(CGfxShLine3i, CGfxSoLine3i)
GFX_DEFINE_INT_LINE_KIT(CGfxShFlagLine2i, CGfxSoFlagLine2i)
GFX_DEFINE_INT_LINE_KIT(CGfxShFlagLine3i, CGfxSoFlagLine3i)
#undef GFX_DEFINE_INT_LINE_KIT
