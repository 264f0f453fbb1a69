#pragma once

#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/nodes/SoShape.h>

#include <cstdint>

class CGfxSbHSVColorMap;

// One sounding of a profile as its owner fills it; a flag byte with bit 7 set marks the
// point as selected.
struct SRtdCrossTrackPoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t flags = 0;
};

// One entry of a flag-colour table: points whose flag byte equals nFlag take the packed
// colour 0xRRGGBBAA (alpha ignored) while nEnabled is exactly 1.
struct SRtdFlagColor {
    std::uint8_t nFlag = 0;
    std::uint32_t nColor = 0;
    std::uint8_t nEnabled = 0;
};

// A profile across the swath drawn straight from its owner's point array: a line strip,
// points, or both, coloured by the points' flags, by a colour map of the depth, or by the
// material in front of it. The node never copies or frees the array: it reads it at every
// traversal, so its owner hands over a new count with setData and nothing else per ping.
// Every drawing step reads the points through the virtual getters.
class CRtdCrossTrackSo : public SoShape
{
    typedef SoShape inherited;
    SO_NODE_HEADER(CRtdCrossTrackSo);

public:
    enum EStyle { kLineAndPoints = 0, kLineOnly = 1, kPointsOnly = 2 };

    static void initClass();
    CRtdCrossTrackSo();

    SoSFBool m_clShowFlags;
    SoSFColor m_clColor;
    SoSFColor m_clSelectedColor;
    SoSFInt32 m_clNumFlags;

    virtual float getX(int i) const;
    // y plus the offset the offset index selects.
    virtual float getY(int i) const;
    virtual float getZ(int i) const;
    virtual std::uint8_t getFlag(int i) const;
    // 0 without an array, whatever count was given.
    virtual int getNumPoints() const;
    virtual void setDataChanged(bool bChanged) { m_bDataChanged = bChanged; }
    virtual void setDataShared(bool bShared) { m_bDataShared = bShared; }

    // Points at the owner's array (no copy) and touches the node; null with 0 empties it.
    void setData(const SRtdCrossTrackPoint *pPoints, int nCount);
    // 2 is refused; 0 is off, any other value on.
    void setColorCoding(int nMode);
    int getColorCoding() const { return m_nColorCoding; }
    // The colour rule: the selected colour or a flag-table colour while flags are shown,
    // else the colour map's colour of 100 x y while colour coding is on and a map is in
    // the slot, else the base colour.
    void getColor(int i, float &fRed, float &fGreen, float &fBlue) const;
    // The table is read in place, at most nLength entries and at most m_clNumFlags of them.
    void setFlagColors(const SRtdFlagColor *pTable, int nLength);

    // The owner's slot holding the colour map, read at every use; null for none.
    CGfxSbHSVColorMap *const *m_ppColorMap = nullptr;
    int m_nStyle = kLineAndPoints;
    int m_nOffsetIndex = 0;
    float m_afOffset[2] = {0.0f, 0.0f};

protected:
    ~CRtdCrossTrackSo() override = default;

    void GLRender(SoGLRenderAction *poAction) override;
    void computeBBox(SoAction *poAction, SbBox3f &oBox, SbVec3f &oCenter) override;
    void generatePrimitives(SoAction *poAction) override;
    // A segment hit names the beams at both of its ends.
    SoDetail *createLineSegmentDetail(SoRayPickAction *poAction, const SoPrimitiveVertex *poV1,
                                      const SoPrimitiveVertex *poV2,
                                      SoPickedPoint *poPicked) override;
    // A copy keeps colour coding, style and colour-map slot, but starts without a table.
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    bool isColored() const { return m_nColorCoding != 0 || m_clShowFlags.getValue(); }
    bool drawsLine() const { return m_nStyle != kPointsOnly; }
    bool drawsPoints() const { return m_nStyle == kLineAndPoints || m_nStyle == kPointsOnly; }
    void drawVertex(int i, bool bColored) const;
    void generateVectorized(SoAction *poAction);
    void emitPrimitives(SoAction *poAction, bool bLine, bool bPoints, bool bMaterialIndex);

    const SRtdCrossTrackPoint *m_pPoints = nullptr;
    int m_nCount = 0;
    const SRtdFlagColor *m_pFlagColors = nullptr;
    int m_nFlagColors = 0;
    int m_nColorCoding = 0;
    bool m_bDataChanged = false;
    bool m_bDataShared = false;
};
