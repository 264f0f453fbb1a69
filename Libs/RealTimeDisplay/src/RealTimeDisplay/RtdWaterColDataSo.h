#pragma once

#include "RealTimeDisplay/RtdImageSink.h"
#include "RealTimeDisplay/RtdWaterColData.h"

#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

// A head's water-column image drawn straight from the decoder's image (never copied):
// mode 0 as a grid of unit cells in flat shading, mode 1 as one smooth band per pair of
// adjacent beams through the cells' own across and depth positions. Only rows that exist
// are drawn, and only the beams that the image's rows filled; the image stays the
// decoder's and must outlive its use here. GUI thread only.
class CRtdWaterColDataSo : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdWaterColDataSo);

public:
    using TData = CRtdWaterColData;

    static void initClass();
    CRtdWaterColDataSo();

    void setData(CRtdWaterColData *pData);
    const CRtdWaterColData *getData() const { return m_pData; }
    void setDrawMode(int nMode);
    int getDrawMode() const { return m_nDrawMode; }
    // The image's column count, one more in grid mode; 0 without an image.
    int getColumnCount() const;
    // The strips a render draws, in its order, with its colours.
    void drawStrips(IRtdImageSink &oSink) const;

    SoSFColor m_clColor;

protected:
    ~CRtdWaterColDataSo() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;

private:
    using SCell = CRtdWaterColData::SGridCell;
    // The rows that exist, from the first; 0 when the ring holds none.
    uint32_t presentRows() const;
    // The beams drawn: the image's columns, no more than its rows filled.
    uint32_t drawnColumns() const;
    bool drawsSomething(uint32_t nRows, uint32_t nCols) const;
    void drawGrid(IRtdImageSink &oSink, uint32_t nRows, uint32_t nCols) const;
    void drawBeams(IRtdImageSink &oSink, uint32_t nRows, uint32_t nCols) const;

    CRtdWaterColData *m_pData = nullptr;
    int m_nDrawMode = 0;
};
