#pragma once

#include "RealTimeDisplay/RtdImageSink.h"

#include <cstdint>

// The strips of a cell image whose cells carry float red, green and blue, one body for every
// such node. cell(r, k) answers the cell of row r and column k, or null where it has none.
namespace rtdCellStrips {

inline std::uint8_t toByte(float f)
{
    return static_cast<std::uint8_t>(static_cast<int>(f * 255.0f));
}

// Every cell a flat unit square, cell (r, k) from (k, r) to (k + 1, r + 1), one strip per row.
template <typename FCell>
void drawSquares(IRtdImageSink &oSink, std::uint32_t nRows, std::uint32_t nCols, FCell &&cell)
{
    for (std::uint32_t r = 0; r < nRows; ++r) {
        oSink.beginStrip();
        for (std::uint32_t k = 0; k <= nCols; ++k) {
            oSink.vertex(static_cast<int>(k), static_cast<int>(r));
            // Flat shading takes a quad's colour from its last vertex: cell (r, k - 1).
            if (k >= 1)
                if (const auto *c = cell(r, k - 1))
                    oSink.colorBytes(toByte(c->r), toByte(c->g), toByte(c->b));
            oSink.vertex(static_cast<int>(k), static_cast<int>(r + 1));
        }
        oSink.endStrip();
    }
}

// A smooth mesh through the cell centres, one strip per pair of adjacent rows; a missing
// cell shows red.
template <typename FCell>
void drawCentres(IRtdImageSink &oSink, std::uint32_t nRows, std::uint32_t nCols, FCell &&cell)
{
    for (std::uint32_t r = 1; r < nRows; ++r) {
        oSink.beginStrip();
        for (std::uint32_t k = 0; k < nCols; ++k)
            for (std::uint32_t q = r - 1; q <= r; ++q) {
                if (const auto *c = cell(q, k))
                    oSink.colorFloats(c->r, c->g, c->b);
                else
                    oSink.colorFloats(1.0f, 0.0f, 0.0f);
                oSink.vertex(static_cast<float>(k) + 0.5f, static_cast<float>(q) + 0.5f);
            }
        oSink.endStrip();
    }
}

} // namespace rtdCellStrips
