#pragma once

#include "RealTimeDisplay/RtdImageSink.h"
#include "RealTimeDisplay/RtdStaveData.h"

#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

// A head's stave image drawn straight from the decoder's image (never copied): mode 0 as
// a grid of unit cells in flat shading, mode 1 as a smooth mesh through the cell centres.
// Only rows that exist are drawn; the image stays the decoder's and must outlive its use
// here. GUI thread only.
class CRtdStaveDataSo : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdStaveDataSo);

public:
    using TData = CRtdStaveData;

    static void initClass();
    CRtdStaveDataSo();

    void setData(CRtdStaveData *pData);
    const CRtdStaveData *getData() const { return m_pData; }
    void setDrawMode(int nMode);
    int getDrawMode() const { return m_nDrawMode; }
    // The strips a render draws, in its order, with its colours.
    void drawStrips(IRtdImageSink &oSink) const;

    SoSFColor m_clColor;

protected:
    ~CRtdStaveDataSo() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;

private:
    using SCell = CRtdStaveData::SGridCell;
    uint32_t presentRows() const;
    uint32_t columns() const { return m_pData ? m_pData->m_nCols : 0; }
    bool drawsSomething(uint32_t nRows, uint32_t nCols) const;
    const SCell *cell(uint32_t r, uint32_t k) const { return m_pData->getCell(r, k); }

    CRtdStaveData *m_pData = nullptr;
    int m_nDrawMode = 0;
};
