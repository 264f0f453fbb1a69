#pragma once

#include "Graphics/GfxShShape.h"
#include "RealTimeDisplay/RtdSoQuadMeshGrid.h"

class CRtdGridData;

// The shape kit of a cell image: its "shape" part is the quad-mesh node, on which it holds
// a reference, so a display places, hides and picks the picture like any chart shape.
class CRtdShQuadMeshGrid : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CRtdShQuadMeshGrid);

public:
    static void initClass();
    CRtdShQuadMeshGrid();
    CRtdSoQuadMeshGrid *getShapeNode() const { return m_poNode; }
    // The grid is read again at every render; call after each change of it.
    void setData(CRtdGridData *poGrid);
    // 0 cell squares, flat; 1 cell centres, smooth; other modes are ignored.
    void setDrawMode(int nMode);

protected:
    ~CRtdShQuadMeshGrid() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CRtdSoQuadMeshGrid *m_poNode = nullptr;
};
