#pragma once

#include "RealTimeDisplay/RtdImageNode.h"
#include "RealTimeDisplay/RtdImageSink.h"
#include "RealTimeDisplay/RtdWaterColData.h"

// A head's water-column image drawn straight from the decoder's image (never copied):
// mode 0 as a grid of unit cells in flat shading, mode 1 as one smooth band per pair of
// adjacent beams through the cells' own across and depth positions. Only rows that exist
// are drawn, and only the beams that the image's rows filled; the image stays the
// decoder's and must outlive its use here. GUI thread only.
class CRtdWaterColDataSo : public CRtdImageNode<CRtdWaterColDataSo, CRtdWaterColData>
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdWaterColDataSo);
    friend class CRtdImageNode<CRtdWaterColDataSo, CRtdWaterColData>;

public:
    static void initClass();
    CRtdWaterColDataSo();

    // The image's column count, one more in grid mode; 0 without an image.
    int getColumnCount() const;
    // The strips a render draws, in its order, with its colours.
    void drawStrips(IRtdImageSink &oSink) const;

protected:
    ~CRtdWaterColDataSo() override;
    void generatePrimitives(SoAction *poAction) override;

private:
    using SCell = CRtdWaterColData::SGridCell;
    // The beams drawn: the image's columns, no more than its rows filled.
    uint32_t drawnColumns() const;
    void boxOf(SbBox3f &oBox, uint32_t nRows, uint32_t nCols) const;
    void drawGrid(IRtdImageSink &oSink, uint32_t nRows, uint32_t nCols) const;
    void drawBeams(IRtdImageSink &oSink, uint32_t nRows, uint32_t nCols) const;
};
