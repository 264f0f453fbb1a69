#pragma once

#include "Graphics/GfxShShape.h"
#include "Graphics/GfxSoIntLine.h"

// The kits of the integer line nodes. Their placement stays absolute (not origin-relative):
// the node subtracts the origin itself, in integers, so setOrigin hands it the origin
// truncated toward zero. Fill mode and draw mode map as for the float line kits.
class CGfxShIntLine : public CGfxShShape
{
public:
    bool setOrigin(double fX, double fY) override;
    bool getFillMode(int &nMode) const override;
    bool setFillMode(int nMode) override;
    void setDrawMode(int nMode);
    virtual CGfxSoIntLine *getLineNode() const = 0;
};

#define GFX_DECLARE_INT_LINE_KIT(ClassName, NodeType)                                              \
    class ClassName : public CGfxShIntLine                                                         \
    {                                                                                              \
        typedef CGfxShShape inherited;                                                             \
        SO_KIT_HEADER(ClassName);                                                                  \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        NodeType *getShapeNode() const { return m_poShapeNode; }                                   \
        CGfxSoIntLine *getLineNode() const override { return m_poShapeNode; }                      \
                                                                                                   \
    protected:                                                                                     \
        ~ClassName() override;                                                                     \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
                                                                                                   \
    private:                                                                                       \
        NodeType *m_poShapeNode = nullptr;                                                         \
    };

GFX_DECLARE_INT_LINE_KIT(CGfxShLine2i, CGfxSoLine2i)
GFX_DECLARE_INT_LINE_KIT(CGfxShLine3i, CGfxSoLine3i)
GFX_DECLARE_INT_LINE_KIT(CGfxShFlagLine2i, CGfxSoFlagLine2i)
GFX_DECLARE_INT_LINE_KIT(CGfxShFlagLine3i, CGfxSoFlagLine3i)
#undef GFX_DECLARE_INT_LINE_KIT
