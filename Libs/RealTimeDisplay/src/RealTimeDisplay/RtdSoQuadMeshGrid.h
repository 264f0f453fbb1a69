#pragma once

#include "RealTimeDisplay/RtdImageSink.h"

#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

class CRtdGridData;

// A cell image of the grid type (CCD and seabed pictures) drawn in place, never copied: in
// draw mode 0 every cell is a flat unit square, cell (r, c) from (c, r) to (c + 1, r + 1);
// in mode 1 a smooth mesh through the cell centres. Row 0 is the ring's oldest row, so the
// newest ping is drawn at the top. The grid stays its owner's; setData must follow each
// change of it. GUI thread only.
class CRtdSoQuadMeshGrid : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdSoQuadMeshGrid);

public:
    static void initClass();
    CRtdSoQuadMeshGrid();

    void setData(CRtdGridData *poGrid);
    CRtdGridData *getData() const { return m_poGrid; }
    // 0 or 1; other modes are ignored.
    void setDrawMode(int nMode);
    int getDrawMode() const { return m_nDrawMode; }
    // The vertex grid the mode draws: corners in mode 0, centres in mode 1.
    std::uint32_t vertexRows() const;
    std::uint32_t vertexColumns() const;
    bool drawsSomething() const { return vertexRows() >= 2 && vertexColumns() >= 2; }
    // The strips a render draws, in its order, with its colours.
    void drawStrips(IRtdImageSink &oSink) const;

    SoSFColor m_clColor;

protected:
    ~CRtdSoQuadMeshGrid() override = default;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;

private:
    CRtdGridData *m_poGrid = nullptr;
    int m_nDrawMode = 0;
};
