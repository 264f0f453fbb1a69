#pragma once

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoShape.h>

#include "Graphics/GfxSbPoint.h"

#include <cstdint>

class CGfxSbColorMap;

// One entry of an owner's flag-colour table: points whose flag equals m_nFlag take the
// packed colour 0xRRGGBBAA (alpha ignored) while m_nEnabled is exactly 1.
struct SGfxSoFlagColor {
    std::int8_t m_nFlag = 0;
    std::uint32_t m_nColor = 0;
    std::uint8_t m_nEnabled = 0;
};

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

// A polyline and/or point set drawn straight from an array its owner keeps (pointer and
// count, never a copy), coloured per point by flag, colour map or base colour. Draw mode:
// 0 line and all points, 1 line only, 2 points only, 3 line and first point, 4 line and
// last point, 5 line and both ends; other values the line alone. Picks report the point
// index (or the first point of the hit segment).
class CGfxSoFlagLine : public SoShape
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

    // The colour of point i by the rule of gfxPointColor.
    SbColor pointColor(int i) const;

    const SGfxSoFlagColor *m_pFlagColors = nullptr;
    CGfxSbColorMap *m_poColorMap = nullptr;
    int m_nColorByValue = 0;
    int m_nDrawMode = 0;
    int m_nPickPoints = 1;
    SoSFBool m_clShowFlags;
    SoSFColor m_clColor;
    SoSFColor m_clSelectedColor;
    SoSFInt32 m_clNumFlags;
    bool m_bNegateDepth = false;
    float m_fDepthScale = 1.0f;

protected:
    CGfxSoFlagLine();
    ~CGfxSoFlagLine() override = default;

    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;

    float scaledDepth(float fZ) const { return (m_bNegateDepth ? -fZ : fZ) * m_fDepthScale; }

private:
    void drawPoint(int i, bool bColored) const;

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
        float getPointX(int i) const override;                                                     \
        float getPointY(int i) const override;                                                     \
        float getPointValue(int i) const override;                                                 \
        float getPointZ(int i) const override;                                                     \
        std::int8_t getPointFlag(int i) const override;                                            \
        int getNumPoints() const override { return m_pPoints ? m_nNumPoints : 0; }                 \
        void setPoints(const PointType *pPoints, int nCount);                                      \
                                                                                                   \
        const PointType *m_pPoints = nullptr;                                                      \
        int m_nNumPoints = 0;                                                                      \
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
