#pragma once

#include "RealTimeDisplay/RtdImageNode.h"
#include "RealTimeDisplay/RtdImageSink.h"
#include "RealTimeDisplay/RtdStaveData.h"

// A head's stave image drawn straight from the decoder's image (never copied): mode 0 as
// a grid of unit cells in flat shading, mode 1 as a smooth mesh through the cell centres.
// Only rows that exist are drawn; the image stays the decoder's and must outlive its use
// here. GUI thread only.
class CRtdStaveDataSo : public CRtdImageNode<CRtdStaveDataSo, CRtdStaveData>
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdStaveDataSo);
    friend class CRtdImageNode<CRtdStaveDataSo, CRtdStaveData>;

public:
    static void initClass();
    CRtdStaveDataSo();

    // The strips a render draws, in its order, with its colours.
    void drawStrips(IRtdImageSink &oSink) const;

protected:
    ~CRtdStaveDataSo() override;
    void generatePrimitives(SoAction *poAction) override;

private:
    using SCell = CRtdStaveData::SGridCell;
    uint32_t drawnColumns() const { return m_pData ? m_pData->m_nCols : 0; }
    void boxOf(SbBox3f &oBox, uint32_t nRows, uint32_t nCols) const;
    const SCell *cell(uint32_t r, uint32_t k) const { return m_pData->getCell(r, k); }
};
