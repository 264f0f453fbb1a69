#pragma once

// Checks every line node must pass, float or integer, flagged or not: one table for all.
#include "GfxSceneProbes.h"

#include <Inventor/SbBox3f.h>

#include <gtest/gtest.h>

// Three points give points or a two-segment line to primitive actions as the draw mode and
// the pick-points flag say.
template <typename TNode, typename TPoint>
void gfxExpectPrimitivesFollowDrawModeAndPickPoints(const TPoint (&aPoints)[3])
{
    struct SCase {
        const char *szName;
        int nDrawMode, nPickPoints, nPoints, nSegments;
    };
    const SCase aCases[] = {
        {"mode 0 picks points", 0, 1, 3, 0}, {"mode 0 picks the line", 0, 0, 0, 2},
        {"mode 1 is a line", 1, 1, 0, 2},    {"mode 2 is points", 2, 0, 3, 0},
        {"mode 5 picks points", 5, 1, 3, 0},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SGfxRef<TNode> oLine;
        oLine.po->setPoints(aPoints, 3);
        oLine.po->m_nDrawMode = c.nDrawMode;
        oLine.po->m_nPickPoints = c.nPickPoints;
        const SGfxPrimitiveCount oCount = gfxPrimitivesOf(oLine.po);
        EXPECT_EQ(c.nPoints, oCount.nPoints);
        EXPECT_EQ(c.nSegments, oCount.nSegments);
    }
}

// A missing array is no data, whatever count came with it: nothing to draw or pick, and the
// box sits at the origin.
template <typename TNode>
void gfxExpectNullArrayIsNoData(int nCount)
{
    SGfxRef<TNode> oLine;
    oLine.po->setPoints(nullptr, nCount);
    EXPECT_EQ(0, oLine.po->getNumPoints());
    const SbBox3f oBox = gfxBoxOf(oLine.po);
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMax());
    const SGfxPrimitiveCount oCount = gfxPrimitivesOf(oLine.po);
    EXPECT_EQ(0, oCount.nPoints);
    EXPECT_EQ(0, oCount.nSegments);
}
