#pragma once

#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

class CGfxSbColorMap;

// What the grid nodes share, whatever record they read: a regular grid of surface points
// over an owner's records, drawn as lit triangle strips with holes. The index grid gives
// each grid node (column i, row j: number i + j x columns) its record; a negative index,
// or one at or past the records' count, is no data. Records and index grid stay the owner's
// (alive while the node can render); normals and colours are copied into arrays the node
// owns. The setters touch the node so the scene redraws. A copy shares the records and the
// index grid and takes the scalar settings, its own copies of the normals and colours and
// the colour map. TNode answers point(record), colorValue(record) and inBox(record). No Coin type
// of its own: each node registers itself and adds m_clColor.
template <typename TNode, typename TRecord>
class CGfxSoGridShape : public SoShape
{
public:
    void setRecords(const TRecord *pRecords, int nCount);
    void setIndexGrid(const int *pIndex, int nColumns, int nRows);
    // nCount triples, one per grid node; null or a count other than columns x rows drops them.
    void setNormals(const float (*pNormals)[3], int nCount);
    void setColors(const float (*pColors)[3], int nCount);
    void setColorMap(CGfxSbColorMap *poMap);
    void setZScale(float fScale);
    void setNegateZ(bool bNegate);
    // 0 no colour sent, 2 per-grid-node colours, any other the colour map.
    void setColorMode(int nMode);

    const TRecord *m_pRecords = nullptr;
    int m_nRecords = 0;
    const int *m_pIndexGrid = nullptr;
    float (*m_pNormals)[3] = nullptr;
    SoSFColor m_clColor;
    CGfxSbColorMap *m_poColorMap = nullptr;
    float (*m_pColors)[3] = nullptr;
    int m_nNormalCount = 0;
    int m_nColorCount = 0;
    bool m_bNegateZ = true;
    float m_fZScale = 1.0f;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nColorMode = 0;

protected:
    CGfxSoGridShape() = default;
    ~CGfxSoGridShape() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void generatePrimitives(SoAction *poAction) override;
    SoDetail *createTriangleDetail(SoRayPickAction *poAction, const SoPrimitiveVertex *poV1,
                                   const SoPrimitiveVertex *poV2, const SoPrimitiveVertex *poV3,
                                   SoPickedPoint *poPoint) override;
    // The box of the grid nodes whose records have data and count (TNode::inBox).
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;

    // A scalar setting changed: the scene redraws.
    template <typename T>
    void setAndTouch(T &oMember, T oValue)
    {
        oMember = oValue;
        touch();
    }

private:
    const TNode &node() const { return static_cast<const TNode &>(*this); }
};
