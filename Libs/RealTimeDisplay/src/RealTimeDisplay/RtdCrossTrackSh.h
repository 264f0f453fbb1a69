#pragma once

#include "Graphics/GfxShShape.h"

class CRtdCrossTrackSo;

// The shape kit of one drawn profile: its "shape" part is the profile node, which it also
// holds a reference on. Draw style here is the node's style (0 line and points, 1 line,
// 2 points); the kit's own draw-style part keeps giving point size and line width. The
// kit is placed absolutely, not relative to a coordinate origin. Setters answer true when
// they refused (changing nothing), false when done.
class CRtdCrossTrackSh : public CGfxShShape
{
    typedef CGfxShShape inherited;
    SO_KIT_HEADER(CRtdCrossTrackSh);

public:
    static void initClass();
    CRtdCrossTrackSh();

    CRtdCrossTrackSo *getShapeNode() const { return m_poNode; }

    bool getFillMode(int &nMode) const override;
    bool setFillMode(int nMode) override;
    bool getDrawStyle(int &nStyle) const { return getFillMode(nStyle); }
    bool setDrawStyle(int nStyle) { return setFillMode(nStyle); }
    // 0 off, 1 by the colour map.
    bool setColorCoding(int nMode);
    // Which offset the node adds to y: 0 or 1.
    bool setOffsetIndex(int nIndex);
    bool getOffsetIndex(int &nIndex) const;
    // Offsets 0 and 1; the getter writes 0 before it looks.
    bool setOffset(int nWhich, float fValue);
    bool getOffset(int nWhich, float &fValue) const;

protected:
    ~CRtdCrossTrackSh() override;
    void copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections) override;

private:
    CRtdCrossTrackSo *m_poNode = nullptr;
};
