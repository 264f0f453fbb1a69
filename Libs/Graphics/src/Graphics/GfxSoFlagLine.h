#pragma once

#include "Graphics/GfxSbPoint.h"
#include "Graphics/GfxSoLineShape.h"

#include <cstdint>

// A point with its flag byte; a flag with the top bit set marks the point as selected.
struct SGfxSbFlagPoint2f {
    float x = 0.0f;
    float y = 0.0f;
    std::int8_t flag = 0;
};

struct SGfxSbFlagPoint3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::int8_t flag = 0;
};

// A polyline and/or point set drawn straight from an array its owner keeps (pointer and
// count, never a copy), coloured per point by flag, colour map or base colour. Draw mode:
// 0 line and all points, 1 line only, 2 points only, 3 line and first point, 4 line and
// last point, 5 line and both ends; other values the line alone. Picks report the point
// index (or the first point of the hit segment).
class CGfxSoFlagLine : public CGfxSoLineShape<CGfxSoFlagLine>
{
    typedef SoShape inherited;
    SO_NODE_ABSTRACT_HEADER(CGfxSoFlagLine);

public:
    static void initClass();

    virtual float getPointX(int i) const = 0;
    virtual float getPointY(int i) const = 0;
    virtual float getPointValue(int i) const = 0;
    virtual float getPointZ(int i) const = 0;
    virtual std::int8_t getPointFlag(int i) const = 0;
    // The drawable count: 0 without an array, whatever count was given.
    virtual int getNumPoints() const = 0;
    virtual void setPointsChanged(bool bChanged) { m_bPointsChanged = bChanged; }
    virtual void setPointsShared(bool bShared) { m_bPointsShared = bShared; }

    // What the shared drawing reads of a point.
    SbVec3f linePoint(int i) const { return SbVec3f(getPointX(i), getPointY(i), getPointZ(i)); }
    float lineValue(int i) const { return getPointValue(i); }
    std::int8_t lineFlag(int i) const { return getPointFlag(i); }
    bool lineShowsFlags() const { return m_clShowFlags.getValue(); }
    const SGfxSoFlagColor *lineFlagColors() const { return m_pFlagColors; }

    const SGfxSoFlagColor *m_pFlagColors = nullptr;
    float m_fDepthScale = 1.0f;

protected:
    CGfxSoFlagLine();
    ~CGfxSoFlagLine() override = default;

    float scaledDepth(float fZ) const { return (m_bNegateDepth ? -fZ : fZ) * m_fDepthScale; }

private:
    bool m_bPointsChanged = false;
    bool m_bPointsShared = false;
};

// The concrete nodes: their owner's array by reference.
#define GFX_DECLARE_LINE_NODE(ClassName, PointType)                                                \
    class ClassName : public CGfxSoFlagLine                                                        \
    {                                                                                              \
        typedef CGfxSoFlagLine inherited;                                                          \
        SO_NODE_HEADER(ClassName);                                                                 \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        std::int8_t getPointFlag(int i) const override;                                            \
        GFX_DECLARE_LINE_POINTS(float, PointType)                                                  \
        float m_fDepth = 0.0f;                                                                     \
                                                                                                   \
    protected:                                                                                     \
        ~ClassName() override = default;                                                           \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
    };

GFX_DECLARE_LINE_NODE(CGfxSoLine2f, SGfxSbPoint2f)
GFX_DECLARE_LINE_NODE(CGfxSoLine25f, SGfxSbPoint2f)
GFX_DECLARE_LINE_NODE(CGfxSoLine3f, SGfxSbPoint3f)
GFX_DECLARE_LINE_NODE(CGfxSoFlagLine2f, SGfxSbFlagPoint2f)
GFX_DECLARE_LINE_NODE(CGfxSoFlagLine25f, SGfxSbFlagPoint2f)
GFX_DECLARE_LINE_NODE(CGfxSoFlagLine3f, SGfxSbFlagPoint3f)
#undef GFX_DECLARE_LINE_NODE
