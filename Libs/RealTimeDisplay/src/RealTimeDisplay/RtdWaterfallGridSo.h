#pragma once

#include "RealTimeDisplay/RtdWaterfallData.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>
#include <vector>

class CGfxSbHSVColorMap;
struct SGfxGridLayout;

// The waterfall surface: a rows x columns grid of the waterfall data's cells drawn in place
// (never copied) as lit triangle strips, holes where the index array has no cell. x is the
// coordinate set's x times the across scale, y its y as is, z its z times the height scale,
// negated so depths hang down. Vertex normals are cached and recomputed only when asked
// (see the scale setters); colours come per vertex from the colour map on every render.
// The points and the index array stay the data object's; setData must follow whenever it
// lays them out again. GUI thread only.
class CRtdWaterfallGridSo : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdWaterfallGridSo);

public:
    using SPoint = CRtdWaterfallData::SWaterfallCell;

    static void initClass();
    CRtdWaterfallGridSo();

    void setData(const SPoint *pPoints, int nColumns, int nRows, const int32_t *pIndex,
                 bool bRecompute);
    // Recomputes the normals when the scale changed or when forced.
    void setAcrossScale(float fScale, bool bForce);
    // Recomputes the normals only when the scale changed and forced.
    void setHeightScale(float fScale, bool bForce);
    // 0..2; other sets are ignored.
    void setCoordinateSet(int nSet, bool bForce);
    void setValueKind(int nKind) { m_nValueKind = nKind; }
    // 0 material colour only, 1 colour map, 2 colour array.
    void setColoringMode(int nMode) { m_nColoringMode = nMode; }
    void setColorMap(CGfxSbHSVColorMap *poMap) { m_poColorMap = poMap; }
    void computeNormals();

    // Smallest and largest value of the kind (or raw x of the set) over the grid's points;
    // both stay as the caller set them when the grid holds none.
    void getValueRange(int nKind, float &fMin, float &fMax) const;
    void getAcrossRange(int nSet, int &nMin, int &nMax) const;

    float pointAcross(const SPoint &p) const;
    float pointY(const SPoint &p) const;
    float pointHeight(const SPoint &p) const;
    SbVec3f point(const SPoint &p) const;
    float pointValue(int nKind, const SPoint &p) const;

    float getAcrossScale() const { return m_fAcrossScale; }
    float getHeightScale() const { return m_fHeightScale; }
    int getCoordinateSet() const { return m_nCoordinateSet; }
    int getValueKind() const { return m_nValueKind; }
    int getColoringMode() const { return m_nColoringMode; }
    CGfxSbHSVColorMap *getColorMap() const { return m_poColorMap; }
    int getColumns() const { return m_nColumns; }
    int getRows() const { return m_nRows; }
    const SPoint *getPoints() const { return m_pPoints; }
    const int32_t *getIndex() const { return m_pIndex; }
    // The drawn normal at grid position g, or null while the normals are stale.
    const float *vertexNormal(int g) const;
    // How often the normals were computed (for the scale rules' callers).
    unsigned getNormalRuns() const { return m_nNormalRuns; }

    SoSFColor m_clColor;

protected:
    ~CRtdWaterfallGridSo() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;
    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    SoDetail *createTriangleDetail(SoRayPickAction *poAction, const SoPrimitiveVertex *poV1,
                                   const SoPrimitiveVertex *poV2, const SoPrimitiveVertex *poV3,
                                   SoPickedPoint *poPoint) override;

private:
    SGfxGridLayout layout() const;
    const int32_t *coords(const SPoint &p) const;

    const SPoint *m_pPoints = nullptr;
    const int32_t *m_pIndex = nullptr;
    std::vector<float> m_afFaceNormals;
    std::vector<float> m_afVertexNormals;
    CGfxSbHSVColorMap *m_poColorMap = nullptr;
    std::vector<float> m_afColors;
    bool m_bNegateHeight = true;
    float m_fAcrossScale = 1.0f;
    float m_fHeightScale = 1.0f;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nPositionCount = 0;
    int m_nNormalCount = 0;
    int m_nCoordinateSet = 1;
    int m_nValueKind = 0;
    int m_nColoringMode = 0;
    unsigned m_nNormalRuns = 0;
};
