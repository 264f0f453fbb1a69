#pragma once

#include "Graphics/GfxShShape.h"
#include "RealTimeDisplay/RtdStaveDataSo.h"

// The shape kit of a head's stave image: its "shape" part is the image node, on
// which it holds a reference, so a display places, colours, hides and picks the image as
// any other shape.
class CRtdStaveDataSh : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CRtdStaveDataSh);

public:
    static void initClass();
    CRtdStaveDataSh();

    CRtdStaveDataSo *getShapeNode() const { return m_poNode; }
    void setData(CRtdStaveData *pData);
    // 0 grid, 1 smooth mesh; other modes are ignored.
    void setDrawMode(int nMode);

protected:
    ~CRtdStaveDataSh() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CRtdStaveDataSo *m_poNode = nullptr;
};
