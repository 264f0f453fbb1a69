#pragma once

#include "Graphics/GfxShShape.h"
#include "RealTimeDisplay/RtdWaterfallGridSo.h"

// The shape kit of the waterfall surface: its "shape" part is the grid node, on which it
// holds a reference. The kit's colour is the material colour that colouring mode 0 shows
// and the light shades. Operations that answer a bool give false when done and true when
// the node is missing or an argument is out of range (nothing changed then).
class CRtdWaterfallGridSh : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CRtdWaterfallGridSh);

public:
    static void initClass();
    CRtdWaterfallGridSh();

    CRtdWaterfallGridSo *getShapeNode() const { return m_poNode; }

    void setData(const CRtdWaterfallGridSo::SPoint *pPoints, int nColumns, int nRows,
                 const int32_t *pIndex, bool bRecompute);
    void setAcrossScale(float fScale, bool bForce);
    void setHeightScale(float fScale, bool bForce);
    bool setCoordinateSet(int nSet);
    bool setValueKind(int nKind);
    bool setColoringMode(int nMode);
    bool getValueRange(int nKind, float &fMin, float &fMax) const;
    bool getAcrossRange(int nSet, int &nMin, int &nMax) const;

protected:
    ~CRtdWaterfallGridSh() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CRtdWaterfallGridSo *m_poNode = nullptr;
};
