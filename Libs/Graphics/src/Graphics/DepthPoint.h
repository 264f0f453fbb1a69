#pragma once

#include "Graphics/GfxShIntLine.h"

// A survey point in the owner's array layout: integer position and five alternative
// depths, one of which is drawn.
struct SDepthPointRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t depth[5] = {0, 0, 0, 0, 0};
};

// Draws, bounds and picks depth points as the integer 3-D line does: x and y less the
// origin, z the chosen depth (negated and scaled), the raw depth looked up in the colour
// map. A depth index outside 0..4 draws nothing. Registered without an instance factory.
class CDepthPointSo : public CGfxSoIntLine
{
    typedef SoShape inherited;
    SO_NODE_ABSTRACT_HEADER(CDepthPointSo);

public:
    static void initClass();
    CDepthPointSo();
    int getPointX(int i) const override;
    int getPointY(int i) const override;
    int getPointValue(int i) const override;
    int getPointZ(int i) const override;
    int getNumPoints() const override;

    const SDepthPointRecord *m_pPoints = nullptr;
    int m_nNumPoints = 0;
    int m_nDepthIndex = 0;

protected:
    ~CDepthPointSo() override = default;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
};

// The depth-point kit: absolute placement, the node subtracts the integer origin.
class CDepthPointSh : public CGfxShIntLine
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CDepthPointSh);

public:
    static void initClass();
    CDepthPointSh();
    CDepthPointSo *getShapeNode() const { return m_poShapeNode; }
    CGfxSoIntLine *getLineNode() const override { return m_poShapeNode; }

protected:
    ~CDepthPointSh() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CDepthPointSo *m_poShapeNode = nullptr;
};
