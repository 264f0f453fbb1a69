#pragma once

#include "Graphics/GfxShShape.h"

// A kit over Base (a CGfxShShape) that carries one NodeType as its "shape" part and holds a
// reference on it for its lifetime, with public and private members of its own.
#define GFX_DECLARE_NODE_KIT(ClassName, Base, NodeType, Public, Private)                           \
    class ClassName : public Base                                                                  \
    {                                                                                              \
        typedef CGfxShShape inherited;                                                             \
        SO_KIT_HEADER(ClassName);                                                                  \
                                                                                                   \
    public:                                                                                        \
        static void initClass();                                                                   \
        ClassName();                                                                               \
        NodeType *getShapeNode() const { return m_poShapeNode; }                                   \
        Public                                                                                     \
                                                                                                   \
            protected : ~ClassName() override;                                                     \
        void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;       \
                                                                                                   \
    private:                                                                                       \
        NodeType *m_poShapeNode = nullptr;                                                         \
        Private                                                                                    \
    };

// Its definitions. Parts runs once the node is the "shape" part, in the constructor and in
// a copy; Setup runs after it in the constructor only. A copy takes a copy of the original's
// node as its member and as its "shape" part, so what the copy hands out is what it draws.
#define GFX_DEFINE_NODE_KIT(ClassName, NodeType, Parts, Setup)                                     \
    SO_KIT_SOURCE(ClassName)                                                                       \
    void ClassName::initClass() { SO_KIT_INIT_CLASS(ClassName, CGfxShShape, "CGfxShShape"); }      \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_KIT_CONSTRUCTOR(ClassName);                                                             \
        SO_KIT_INIT_INSTANCE();                                                                    \
        m_poShapeNode = new NodeType;                                                              \
        m_poShapeNode->ref();                                                                      \
        setPart("shape", m_poShapeNode);                                                           \
        Parts Setup                                                                                \
    }                                                                                              \
    ClassName::~ClassName() { m_poShapeNode->unref(); }                                            \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        CGfxShShape::copyContents(poFrom, bCopyConnections);                                       \
        auto *poCopy = static_cast<NodeType *>(                                                    \
            static_cast<const ClassName *>(poFrom)->m_poShapeNode->copy());                        \
        poCopy->ref();                                                                             \
        m_poShapeNode->unref();                                                                    \
        m_poShapeNode = poCopy;                                                                    \
        setPart("shape", m_poShapeNode);                                                           \
        Parts                                                                                      \
    }
