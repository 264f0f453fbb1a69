/*
 * Builds six polyline nodes with float coordinates from one macro, on an abstract base that holds
 * their common fields. An owner passes its array to setPoints, which keeps the pointer and touches
 * the node; the shared line drawing then reads each point back through the virtual accessors,
 * whose bodies are the expressions given to the macro. A copied node points at the same array, so
 * the owner must keep that array alive for the copies too. The base has to be initialised before
 * the concrete nodes, because they register under its name.
 */
#include "Graphics/GfxSoFlagLine.h"

// The abstract form registers no instance factory, so the type system can name this class as a
// parent but cannot create one.
SO_NODE_ABSTRACT_SOURCE(CGfxSoFlagLine)

void CGfxSoFlagLine::initClass()
{
    // SoShape must already be registered here, and this call must come before initClass of the six
    // nodes below, which look this type up as their parent.
    SO_NODE_INIT_ABSTRACT_CLASS(CGfxSoFlagLine, SoShape, "SoShape");
}

CGfxSoFlagLine::CGfxSoFlagLine()
{
    // Has to come before the fields are added: it sets up the field data that the additions are
    // entered in.
    SO_NODE_CONSTRUCTOR(CGfxSoFlagLine);
    // Added once here for all six nodes; their own constructors build on this field data and only
    // set a value for m_clShowFlags.
    GFX_ADD_LINE_FIELDS();
}

// ---- the concrete nodes

#define GFX_DEFINE_LINE_NODE(ClassName, PointType, ShowFlags, X, Y, Z, Value, Flag)                \
    SO_NODE_SOURCE(ClassName)                                                                      \
    void ClassName::initClass()                                                                    \
    {                                                                                              \
        SO_NODE_INIT_CLASS(ClassName, CGfxSoFlagLine, "CGfxSoFlagLine");                           \
    }                                                                                              \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        m_clShowFlags = ShowFlags;                                                                 \
    }                                                                                              \
    GFX_DEFINE_LINE_ACCESSORS(ClassName, float, X, Y, Z, Value)                                    \
    std::int8_t ClassName::getPointFlag(int i) const                                               \
    {                                                                                              \
        (void)i;                                                                                   \
        return Flag;                                                                               \
    }                                                                                              \
    void ClassName::setPoints(const PointType *pPoints, int nCount)                                \
    {                                                                                              \
        m_pPoints = pPoints;                                                                       \
        m_nNumPoints = nCount;                                                                     \
        touch();                                                                                   \
        setPointsChanged(true);                                                                    \
        setPointsShared(false);                                                                    \
    }                                                                                              \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        const auto *poOther = static_cast<const ClassName *>(poFrom);                              \
        m_pPoints = poOther->m_pPoints;                                                            \
        m_nNumPoints = poOther->m_nNumPoints;                                                      \
        m_fDepth = poOther->m_fDepth;                                                              \
    }

// The 2f nodes lie at z 0, the 25f nodes put every point at m_fDepth, and the 3f nodes negate and
// scale each z but keep the raw z as colour value: z 10 with m_bNegateDepth set and a scale of 2
// is drawn at -20 and coloured by 10. The first three nodes switch flags off and answer flag 0;
// the CGfxSoFlagLine ones keep the setting from the base constructor and read the flag from the
// array, so i must be below getNumPoints().
GFX_DEFINE_LINE_NODE(CGfxSoLine2f, SGfxSbPoint2f, FALSE, m_pPoints[i].x, m_pPoints[i].y, 0.0f, 0.0f,
                     0)
GFX_DEFINE_LINE_NODE(CGfxSoLine25f, SGfxSbPoint2f, FALSE, m_pPoints[i].x, m_pPoints[i].y, m_fDepth,
                     m_fDepth, 0)
GFX_DEFINE_LINE_NODE(CGfxSoLine3f, SGfxSbPoint3f, FALSE, m_pPoints[i].x, m_pPoints[i].y,
                     scaledDepth(m_pPoints[i].z), m_pPoints[i].z, 0)
GFX_DEFINE_LINE_NODE(CGfxSoFlagLine2f, SGfxSbFlagPoint2f, m_clShowFlags.getValue(), m_pPoints[i].x,
                     m_pPoints[i].y, 0.0f, 0.0f, m_pPoints[i].flag)
GFX_DEFINE_LINE_NODE(CGfxSoFlagLine25f, SGfxSbFlagPoint2f, m_clShowFlags.getValue(), m_pPoints[i].x,
                     m_pPoints[i].y, m_fDepth, m_fDepth, m_pPoints[i].flag)
GFX_DEFINE_LINE_NODE(CGfxSoFlagLine3f, SGfxSbFlagPoint3f, m_clShowFlags.getValue(), m_pPoints[i].x,
                     m_pPoints[i].y, scaledDepth(m_pPoints[i].z), m_pPoints[i].z, m_pPoints[i].flag)
#undef GFX_DEFINE_LINE_NODE
