#pragma once

#include "Graphics/GfxShNodeKit.h"
#include "Graphics/GfxShShape.h"

// What the line kits share, whichever line node they carry: the fill mode is the node's
// draw mode (0 line and points, 1 line, 2 points); setDrawMode reaches the modes 3 to 5
// (line and first, last or both end points), which read back as fill mode 2.
template <typename TNode>
class CGfxShLineKit : public CGfxShShape
{
public:
    bool getFillMode(int &nMode) const override;
    bool setFillMode(int nMode) override;
    void setDrawMode(int nMode);
    virtual TNode *getLineNode() const = 0;
};

// A concrete line kit over Base (a CGfxShLineKit) carrying a NodeType as its "shape" part.
#define GFX_DECLARE_LINE_KIT(ClassName, Base, NodeType)                                            \
    GFX_DECLARE_NODE_KIT(                                                                          \
        ClassName, Base, NodeType,                                                                 \
        NodeType *getLineNode() const override { return getShapeNode(); }, )
