// The mouse: the depth zoom rectangle, its reset, and a pixel read as depth and across.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"

// Turns mouse input into a depth zoom and into depth and across values. A press hands the pixel
// and the current depth range to the scaling object, moves only stretch the rubber band, and the
// release lets the scaling object decide whether the view must be updated. The reading of a pixel
// is independent of that sequence and uses the current axis ranges.
void CRtdCrossTrackDisplay::mousePressed(int x, int y)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (!poPlot)
        return;
    CRtdCrossTrackScaling::SRange oAxis;
    getAxisRange(kDepthAxis, oAxis.fMin, oAxis.fMax);
    m_oScaling.press(x, y, oAxis);
    // Mouse y runs downwards and the overlay's upwards: in a viewport 400 high, y = 0 becomes 399
    // and y = 399 becomes 0.
    poPlot->beginZoomBox(x, int(poPlot->getHeight(0)) - y - 1);
}

void CRtdCrossTrackDisplay::mouseMove(int x, int y)
{
    if (CGfxVwPixelOverlay *poPlot = getPlotViewport())
        poPlot->moveZoomBox(x, int(poPlot->getHeight(0)) - y - 1);
}

void CRtdCrossTrackDisplay::mouseReleased(int x, int y, bool bRelative, bool bClick)
{
    CGfxVwPixelOverlay *poPlot = getPlotViewport();
    if (poPlot)
        poPlot->endZoomBox();
    CRtdCrossTrackScaling::SPlotGeometry oPlot;
    oPlot.fWidth = float(getPixelWidth());
    oPlot.fHeight = float(getPixelHeight());
    oPlot.fTop = float(getMargin(kTop));
    oPlot.fBottom = float(getMargin(kBottom));
    oPlot.fLeft = float(getMargin(kLeft));
    oPlot.fRight = float(getMargin(kRight));
    CRtdCrossTrackScaling::SRange oAxis;
    getAxisRange(kDepthAxis, oAxis.fMin, oAxis.fMax);
    const CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getData();
    // Without a decoder the nadir is passed as 0 and marked as absent.
    const float fNadir = m_poDecoder ? poData->m_fNadirDepth : 0.0f;
    // Limits kept relative to a nadir the ping does not have would move with the next one.
    const bool bHasNadir = m_poDecoder != nullptr && poData->m_bHasNadir;
    if (m_oScaling.release(x, y, bRelative, bClick, oPlot, oAxis, bHasNadir, fNadir))
        updateView(m_poDecoder);
}

void CRtdCrossTrackDisplay::resetZoom(bool bRedraw)
{
    if (!m_oScaling.beginResetZoom())
        return;
    // The redraw has to run between begin and end, so that it sees the state the reset sets up.
    if (bRedraw)
        updateView(m_poDecoder);
    m_oScaling.endResetZoom();
}

bool CRtdCrossTrackDisplay::pixelToValue(int x, int y, float &fDepth, float &fAcross,
                                         float &fTxDepth)
{
    if (!getPlotViewport() || !m_poDecoder)
        return false;
    const float W = float(getPixelWidth()), H = float(getPixelHeight());
    const float fLeft = float(getMargin(kLeft)), fRight = float(getMargin(kRight));
    const float fTop = float(getMargin(kTop)), fBottom = float(getMargin(kBottom));
    const float px = float(x + 1), py = float(y + 1);
    // The half-open test also guarantees that both plot spans are positive, so the divisions below
    // cannot divide by zero. On failure the outputs stay untouched.
    if (!(fLeft <= px && px < W - fRight && fTop <= py && py < H - fBottom))
        return false;
    float fDepthMin = 0.0f, fDepthMax = 0.0f, fAcrossMin = 0.0f, fAcrossMax = 0.0f;
    getAxisRange(kDepthAxis, fDepthMin, fDepthMax);
    getAxisRange(kAcrossAxis, fAcrossMin, fAcrossMax);
    // With a height of 400, margins of 22 and an axis from 10 to 30, y = 199 gives py = 200 and
    // 178 / 356 = 0.5, hence a depth of 20.
    fDepth = (py - fTop) / (H - fBottom - fTop) * (fDepthMax - fDepthMin) + fDepthMin;
    fAcross = (px - fLeft) / (W - fRight - fLeft) * (fAcrossMax - fAcrossMin) + fAcrossMin;
    const SRecordLock oRecord;
    fTxDepth = m_poDecoder->m_fTxDepth;
    return true;
}
