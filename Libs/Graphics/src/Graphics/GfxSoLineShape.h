#pragma once

#include <Inventor/SbColor.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

class CGfxSbColorMap;

// One entry of an owner's flag-colour table: points whose flag equals m_nFlag take the
// packed colour 0xRRGGBBAA (alpha ignored) while m_nEnabled is exactly 1.
struct SGfxSoFlagColor {
    std::int8_t m_nFlag = 0;
    std::uint32_t m_nColor = 0;
    std::uint8_t m_nEnabled = 0;
};

// What decides a point's colour, gathered so the rule can be checked on its own.
struct SGfxPointColorInput {
    bool bShowFlags = false;
    std::int8_t nFlag = 0;
    const SGfxSoFlagColor *pFlagColors = nullptr;
    int nNumFlags = 0;
    bool bColorByValue = false;
    CGfxSbColorMap *poColorMap = nullptr;
    float fValue = 0.0f;
    SbColor oBase;
    SbColor oSelected;
};

// Selected flag -> the selected colour; a listed, enabled flag -> its colour; by value ->
// the colour map's; else the base colour.
SbColor gfxPointColor(const SGfxPointColorInput &oIn);

// What every line node does with its points, whatever it stores them as: draw them as a
// strip and/or points in its draw mode, bound them, hand them to picking and colour them.
// TNode answers, per point i: linePoint (as drawn), lineValue (the colour-map value),
// lineFlag, and lineShowsFlags, lineFlagColors and getNumPoints. It is no Coin type of its
// own: each node registers itself and adds the fields with GFX_ADD_LINE_FIELDS.
template <typename TNode>
class CGfxSoLineShape : public SoShape
{
public:
    // The colour of point i by the rule of gfxPointColor.
    SbColor pointColor(int i) const;

    CGfxSbColorMap *m_poColorMap = nullptr;
    int m_nColorByValue = 0;
    int m_nDrawMode = 0;
    int m_nPickPoints = 1;
    SoSFBool m_clShowFlags;
    SoSFColor m_clColor;
    SoSFColor m_clSelectedColor;
    SoSFInt32 m_clNumFlags;
    bool m_bNegateDepth = false;

protected:
    CGfxSoLineShape() = default;
    ~CGfxSoLineShape() override = default;

    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;

private:
    const TNode &node() const { return static_cast<const TNode &>(*this); }
    void drawPoint(int i, bool bColored) const;
};

// The line fields in their order, with their defaults; inside a node's constructor.
#define GFX_ADD_LINE_FIELDS()                                                                      \
    SO_NODE_ADD_FIELD(m_clShowFlags, (FALSE));                                                     \
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));                                              \
    SO_NODE_ADD_FIELD(m_clSelectedColor, (1.0f, 1.0f, 0.0f));                                      \
    SO_NODE_ADD_FIELD(m_clNumFlags, (0))

// The members of a concrete line node that reads its owner's array of PointType by
// reference, its coordinates being Coord.
#define GFX_DECLARE_LINE_POINTS(Coord, PointType)                                                  \
    Coord getPointX(int i) const override;                                                         \
    Coord getPointY(int i) const override;                                                         \
    Coord getPointValue(int i) const override;                                                     \
    Coord getPointZ(int i) const override;                                                         \
    int getNumPoints() const override { return m_pPoints ? m_nNumPoints : 0; }                     \
    void setPoints(const PointType *pPoints, int nCount);                                          \
                                                                                                   \
    const PointType *m_pPoints = nullptr;                                                          \
    int m_nNumPoints = 0;

// Their accessors: X, Y, Z and Value are expressions in the point index i.
#define GFX_DEFINE_LINE_ACCESSORS(ClassName, Coord, X, Y, Z, Value)                                \
    Coord ClassName::getPointX(int i) const { return X; }                                          \
    Coord ClassName::getPointY(int i) const { return Y; }                                          \
    Coord ClassName::getPointZ(int i) const                                                        \
    {                                                                                              \
        (void)i;                                                                                   \
        return Z;                                                                                  \
    }                                                                                              \
    Coord ClassName::getPointValue(int i) const                                                    \
    {                                                                                              \
        (void)i;                                                                                   \
        return Value;                                                                              \
    }
