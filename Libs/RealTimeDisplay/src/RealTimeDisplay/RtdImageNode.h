#pragma once

#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

// What the image nodes share, whatever image they read: the decoder's image by pointer
// (never copied; it must outlive its use here), the draw mode (0 grid in flat shading, 1 the
// node's second mode), which rows count as present, when a mode draws anything, and the
// render that sends the node's strips to OpenGL. TNode answers drawnColumns(), drawStrips
// (sink) and boxOf(box, rows, columns). No Coin type of its own: each node registers itself
// and adds m_clColor. GUI thread only.
template <typename TNode, typename TImage>
class CRtdImageNode : public SoShape
{
public:
    using TData = TImage;

    void setData(TImage *pData);
    const TImage *getData() const { return m_pData; }
    void setDrawMode(int nMode);
    int getDrawMode() const { return m_nDrawMode; }

    SoSFColor m_clColor;

protected:
    CRtdImageNode() = default;
    ~CRtdImageNode() override = default;
    // The copy keeps the draw mode, not the image.
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    // Empty at the origin when the mode draws nothing.
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;

    // The rows and columns drawn; false when the mode draws nothing of them.
    bool extent(uint32_t &nRows, uint32_t &nCols) const;

    TImage *m_pData = nullptr;
    int m_nDrawMode = 0;

private:
    const TNode &node() const { return static_cast<const TNode &>(*this); }
    // The rows that exist, from the first; 0 when the image holds none.
    uint32_t presentRows() const;
};
