#pragma once

// The triangle-strip walk, box and normals of the layer's grid nodes, in one place so that
// what a node draws, what a pick sees and what its box holds cannot drift apart. Each node
// supplies only its rules: where a record's point lies, which normal and colour a grid
// position sends.
#include <Inventor/SbBox3f.h>
#include <Inventor/SbVec3f.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>

// A regular grid over an owner's records: grid position (column c, row r) is r x columns
// + c, and its entry in the index grid names the record drawn there. A negative entry, or
// one at or past the records' count, is a hole: the owner's array ends there.
struct SGfxGridLayout {
    const int *pIndex = nullptr;
    int nColumns = 0;
    int nRows = 0;
    int nRecords = 0;

    bool hasGrid() const { return pIndex && nColumns > 0 && nRows > 0; }
    int positions() const { return hasGrid() ? nColumns * nRows : 0; }
    // The record at grid position g, or -1 for a hole.
    int record(int g) const
    {
        const int n = pIndex[g];
        return n >= 0 && n < nRecords ? n : -1;
    }
};

// Walks the strips between each row pair, upper row first in every column. A hole ends the
// strip after its column; the next strip starts again at the column with the hole, so no
// triangle touches a missing point. fnBegin() and fnEnd() bracket each strip;
// fnVertex(g, record, bLower) emits one vertex.
template <typename BeginFn, typename VertexFn, typename EndFn>
void gfxWalkGridStrips(const SGfxGridLayout &o, BeginFn fnBegin, VertexFn fnVertex, EndFn fnEnd)
{
    if (!o.hasGrid() || o.nRows < 2)
        return;
    for (int r = 0; r + 1 < o.nRows; ++r) {
        fnBegin();
        bool bFirst = true;
        bool bRestart = false;
        for (int c = 0; c < o.nColumns; ++c) {
            if (bRestart) {
                fnEnd();
                fnBegin();
                bRestart = false;
                bFirst = true;
                --c;
            }
            const int aGrid[2] = {(r + 1) * o.nColumns + c, r * o.nColumns + c};
            for (int k = 0; k < 2; ++k) {
                const int nRecord = o.record(aGrid[k]);
                if (nRecord >= 0)
                    fnVertex(aGrid[k], nRecord, k == 1);
                else if (!bFirst)
                    bRestart = true;
            }
            bFirst = false;
        }
        fnEnd();
    }
}

// The box over the points that count (fnCounts(record)), fnPoint(record) giving the drawn
// point. An empty grid, or one where nothing counts, has the zero box at the origin.
template <typename CountsFn, typename PointFn>
void gfxGridBox(const SGfxGridLayout &o, CountsFn fnCounts, PointFn fnPoint, SbBox3f &oBox,
                SbVec3f &oCenter)
{
    bool bAny = false;
    SbVec3f oMin(0, 0, 0);
    SbVec3f oMax(0, 0, 0);
    const int nPositions = o.positions();
    for (int g = 0; g < nPositions; ++g) {
        const int nRecord = o.record(g);
        if (nRecord < 0 || !fnCounts(nRecord))
            continue;
        const SbVec3f oP = fnPoint(nRecord);
        if (!bAny) {
            oMin = oMax = oP;
            bAny = true;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            oMin[a] = oP[a] < oMin[a] ? oP[a] : oMin[a];
            oMax[a] = oP[a] > oMax[a] ? oP[a] : oMax[a];
        }
    }
    oBox.setBounds(oMin, oMax);
    oCenter = (oMin + oMax) / 2.0f;
}

// Smoothed vertex normals of a grid: a face normal per quad from its two edges (a missing
// edge counts as the x or y axis), each vertex the normalised sum of its four faces, the
// borders copied from their interior neighbours. Grids of one row or one column have no
// quad, and a vertex whose faces cancel has no direction: both get the flat (0, 0, 1).
// Both arrays hold three floats per grid position.
template <typename PointFn>
void gfxGridNormals(const SGfxGridLayout &o, PointFn fnPoint, float *pFace, float *pVertex)
{
    const int nCols = o.nColumns;
    const int nRows = o.nRows;
    const int nPositions = o.positions();
    auto setFlat = [](float *p) {
        p[0] = 0.0f;
        p[1] = 0.0f;
        p[2] = 1.0f;
    };
    if (nPositions == 0)
        return;
    // Flat first: a grid of two rows or columns has no interior vertex for its borders to copy.
    for (int g = 0; g < nPositions; ++g) {
        setFlat(pFace + 3 * g);
        setFlat(pVertex + 3 * g);
    }
    if (nCols < 2 || nRows < 2)
        return;
    float afLast[3] = {0.0f, 0.0f, 1.0f};
    for (int r = 0; r + 1 < nRows; ++r) {
        for (int c = 0; c + 1 < nCols; ++c) {
            const int e = o.record(r * nCols + c);
            const int d = o.record(r * nCols + c + 1);
            const int f = o.record((r + 1) * nCols + c);
            SbVec3f a(1, 0, 0);
            SbVec3f b(0, 1, 0);
            if (d >= 0 && e >= 0)
                a = fnPoint(d) - fnPoint(e);
            if (f >= 0 && e >= 0)
                b = fnPoint(f) - fnPoint(e);
            float n[3]
                = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            double dLen
                = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
            if (std::isnan(dLen))
                dLen = 1.0;
            if (dLen != 0.0)
                for (float &v : n)
                    v = float(v / dLen);
            float *p = pFace + 3 * (r * nCols + c);
            for (int k = 0; k < 3; ++k)
                p[k] = afLast[k] = n[k];
        }
    }
    for (int k = 0; k < 3; ++k)
        pFace[3 * (nPositions - 1) + k] = afLast[k];
    for (int r = 1; r + 1 < nRows; ++r) {
        for (int c = 1; c + 1 < nCols; ++c) {
            float s[3] = {0, 0, 0};
            for (int g :
                 {(r - 1) * nCols + c - 1, r * nCols + c - 1, (r - 1) * nCols + c, r * nCols + c})
                for (int k = 0; k < 3; ++k)
                    s[k] += pFace[3 * g + k];
            const float fSquared = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
            float *p = pVertex + 3 * (r * nCols + c);
            const double dLen = std::sqrt(double(fSquared));
            if (std::isnan(fSquared) || !(dLen > 0.0) || !std::isfinite(dLen)) {
                setFlat(p);
                continue;
            }
            for (int k = 0; k < 3; ++k)
                p[k] = float(s[k] / dLen);
        }
    }
    auto copy = [pVertex](int nTo, int nFrom) {
        for (int k = 0; k < 3; ++k)
            pVertex[3 * nTo + k] = pVertex[3 * nFrom + k];
    };
    for (int c = 0; c < nCols; ++c) {
        copy(c, nCols + c);
        copy((nRows - 1) * nCols + c, (nRows - 2) * nCols + c);
    }
    for (int r = 0; r < nRows; ++r) {
        copy(r * nCols, r * nCols + 1);
        copy(r * nCols + nCols - 1, r * nCols + nCols - 2);
    }
}
