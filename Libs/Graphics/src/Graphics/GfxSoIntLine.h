#pragma once

#include "Graphics/GfxSoLineShape.h"

#include <cstdint>

// Points of projected survey data: integer coordinates that stay exact however far from
// the origin they lie, with or without a flag byte.
struct SGfxSbPoint2i {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct SGfxSbPoint3i {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

struct SGfxSbFlagPoint2i {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int8_t flag = 0;
};

struct SGfxSbFlagPoint3i {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int8_t flag = 0;
};

// What the integer line nodes share: they draw, bound and pick like the float line nodes
// (same draw modes, pick-points rule and colour rule) but subtract an integer origin from
// x and y before converting to float, and scale the depth by an integer. This class is no
// Coin type of its own: each node registers directly under SoShape and adds the fields.
class CGfxSoIntLine : public CGfxSoLineShape<CGfxSoIntLine>
{
public:
    // Coordinates as drawn: origin subtracted, depth negated and scaled. Results beyond the
    // int range saturate rather than wrap.
    virtual int getPointX(int i) const = 0;
    virtual int getPointY(int i) const = 0;
    // The raw depth looked up in the colour map.
    virtual int getPointValue(int i) const = 0;
    virtual int getPointZ(int i) const = 0;
    // The drawable count: 0 without an array, whatever count was given.
    virtual int getNumPoints() const = 0;

    // Stores the origin subtracted from every x and y.
    void setOrigin(int nX, int nY);
    // Nodes with flags answer their point's flag and table; the others colour by value or
    // material only.
    virtual bool hasFlags() const { return false; }
    virtual std::int8_t pointFlag(int i) const;
    virtual const SGfxSoFlagColor *flagColors() const { return nullptr; }

    // What the shared drawing reads of a point.
    SbVec3f linePoint(int i) const;
    float lineValue(int i) const { return float(getPointValue(i)); }
    std::int8_t lineFlag(int i) const { return pointFlag(i); }
    bool lineShowsFlags() const { return hasFlags() && m_clShowFlags.getValue(); }
    const SGfxSoFlagColor *lineFlagColors() const { return flagColors(); }

    std::int32_t m_nDepthScale = 1;
    std::int32_t m_nOriginX = 0;
    std::int32_t m_nOriginY = 0;

protected:
    CGfxSoIntLine() = default;
    ~CGfxSoIntLine() override = default;

    // Takes over what a copy keeps: the drawing flags, not the points.
    void copyLineSettings(const CGfxSoIntLine &oFrom);

    int relativeX(std::int32_t nX) const;
    int relativeY(std::int32_t nY) const;
    int scaledDepth(std::int32_t nZ) const;
};

#define GFX_DECLARE_INT_LINE_NODE(ClassName, PointType, ...)                                       \
    class ClassName : public CGfxSoIntLine                                                         \
    {                                                                                              \
        typedef SoShape inherited;                                                                 \
        SO_NODE_ABSTRACT_HEADER(ClassName);                                                        \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        GFX_DECLARE_LINE_POINTS(int, PointType)                                                    \
        __VA_ARGS__                                                                                \
                                                                                                   \
    protected:                                                                                     \
        ~ClassName() override = default;                                                           \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
    };

// Registered without an instance factory: only their owners make them.
GFX_DECLARE_INT_LINE_NODE(CGfxSoLine2i, SGfxSbPoint2i)
GFX_DECLARE_INT_LINE_NODE(CGfxSoLine3i, SGfxSbPoint3i)
GFX_DECLARE_INT_LINE_NODE(CGfxSoFlagLine2i, SGfxSbFlagPoint2i,
                          std::int8_t getPointFlag(int i) const;
                          bool hasFlags() const override;
                          std::int8_t pointFlag(int i) const override;
                          const SGfxSoFlagColor *flagColors() const override;
                          const SGfxSoFlagColor *m_pFlagColors = nullptr;)
GFX_DECLARE_INT_LINE_NODE(CGfxSoFlagLine3i, SGfxSbFlagPoint3i,
                          std::int8_t getPointFlag(int i) const;
                          bool hasFlags() const override;
                          std::int8_t pointFlag(int i) const override;
                          const SGfxSoFlagColor *flagColors() const override;
                          const SGfxSoFlagColor *m_pFlagColors = nullptr;)
#undef GFX_DECLARE_INT_LINE_NODE
