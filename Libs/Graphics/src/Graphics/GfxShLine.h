#pragma once

#include "Graphics/GfxShShape.h"
#include "Graphics/GfxSoFlagLine.h"

// The kits of the line nodes. Their fill mode is the node's draw mode (0 line and points,
// 1 line, 2 points); setDrawMode reaches the modes 3 to 5 (line and first, last or both
// end points), which read back as fill mode 2.
class CGfxShLine : public CGfxShShape
{
public:
    bool getFillMode(int &nMode) const override;
    bool setFillMode(int nMode) override;
    void setDrawMode(int nMode);
    virtual CGfxSoFlagLine *getLineNode() const = 0;
};

class CGfxShFlagLine : public CGfxShLine
{};

#define GFX_DECLARE_LINE_KIT(ClassName, Base, NodeType)                                            \
    class ClassName : public Base                                                                  \
    {                                                                                              \
        typedef CGfxShShape inherited;                                                             \
        SO_KIT_HEADER(ClassName);                                                                  \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        NodeType *getShapeNode() const { return m_poShapeNode; }                                   \
        CGfxSoFlagLine *getLineNode() const override { return m_poShapeNode; }                     \
                                                                                                   \
    protected:                                                                                     \
        ~ClassName() override;                                                                     \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
                                                                                                   \
    private:                                                                                       \
        NodeType *m_poShapeNode = nullptr;                                                         \
    };

GFX_DECLARE_LINE_KIT(CGfxShLine2f, CGfxShLine, CGfxSoLine2f)
GFX_DECLARE_LINE_KIT(CGfxShLine25f, CGfxShLine, CGfxSoLine25f)
GFX_DECLARE_LINE_KIT(CGfxShLine3f, CGfxShLine, CGfxSoLine3f)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine2f, CGfxShFlagLine, CGfxSoFlagLine2f)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine25f, CGfxShFlagLine, CGfxSoFlagLine25f)
GFX_DECLARE_LINE_KIT(CGfxShFlagLine3f, CGfxShFlagLine, CGfxSoFlagLine3f)
#undef GFX_DECLARE_LINE_KIT
