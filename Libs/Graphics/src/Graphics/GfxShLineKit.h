#pragma once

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
    class ClassName : public Base                                                                  \
    {                                                                                              \
        typedef CGfxShShape inherited;                                                             \
        SO_KIT_HEADER(ClassName);                                                                  \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        NodeType *getShapeNode() const { return m_poShapeNode; }                                   \
        NodeType *getLineNode() const override { return m_poShapeNode; }                           \
                                                                                                   \
    protected:                                                                                     \
        ~ClassName() override;                                                                     \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
                                                                                                   \
    private:                                                                                       \
        NodeType *m_poShapeNode = nullptr;                                                         \
    };

// Its definitions; Setup runs at the end of the constructor.
#define GFX_DEFINE_LINE_KIT(ClassName, NodeType, Setup)                                            \
    SO_KIT_SOURCE(ClassName)                                                                       \
    void ClassName::initClass() { SO_KIT_INIT_CLASS(ClassName, CGfxShShape, "CGfxShShape"); }      \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_KIT_CONSTRUCTOR(ClassName);                                                             \
        SO_KIT_INIT_INSTANCE();                                                                    \
        m_poShapeNode = new NodeType;                                                              \
        m_poShapeNode->ref();                                                                      \
        setPart("shape", m_poShapeNode);                                                           \
        Setup                                                                                      \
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
