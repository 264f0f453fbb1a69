#pragma once

#include "Graphics/GfxShShape.h"
#include "RealTimeDisplay/RtdWaterColDataSo.h"

// The shape kit of a head's water-column image: its "shape" part is the image node, on
// which it holds a reference, so a display places, colours, hides and picks the image as
// any other shape.
class CRtdWaterColDataSh : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CRtdWaterColDataSh);

public:
    static void initClass();
    CRtdWaterColDataSh();

    CRtdWaterColDataSo *getShapeNode() const { return m_poNode; }
    void setData(CRtdWaterColData *pData);
    // 0 grid, 1 beams; other modes are ignored.
    void setDrawMode(int nMode);
    int getColumnCount() const { return m_poNode ? m_poNode->getColumnCount() : 0; }

protected:
    ~CRtdWaterColDataSh() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CRtdWaterColDataSo *m_poNode = nullptr;
};
