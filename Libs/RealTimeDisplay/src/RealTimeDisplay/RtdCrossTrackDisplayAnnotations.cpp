// The annotations laid out over the plot: the nadir depth in large figures, the zero mark
// of the across axis and the colour scale's range.

#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include "Graphics/GclAxisStyle.h"
#include "Graphics/GclColorScale.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthText.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/nodes/SoAsciiText.h>

#include <algorithm>
#include <cmath>

void CRtdCrossTrackDisplay::updateDepthText()
{
    if (!m_poDepthText)
        return;
    const SRecordLock oRecord;
    const CRtdCrossTrackData *poRecord = CRtdCrossTrackDecoder::getRecordData();
    // The record is program-wide and holds zeros until the first ping is decoded; a ping
    // without a valid beam has no nadir depth either.
    const bool bHasNadir
        = m_poDecoder != nullptr && poRecord->m_nNumHeads > 0 && poRecord->m_bHasNadir;
    m_strDepthText = rtdDepthText(bHasNadir, m_nDepthTextRef, poRecord->m_fNadirDepth,
                                  poRecord->m_fNadirDepthBelowTx);
    m_poDepthText->setText(m_strDepthText.c_str());
    if (m_strDepthText.empty()) {
        m_poDepthText->setVisible(false);
        return;
    }
    m_poDepthText->setScale(1.0f, 1.0f, 1.0f);
    SbBox3f oBox;
    float w = 0.0f, h = 0.0f, d = 0.0f;
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (poAnnotation && !poAnnotation->getBoundingBox(m_poDepthText->getShapeNode(), oBox)
        && !oBox.isEmpty())
        oBox.getSize(w, h, d);
    const float pw = plotWidth();
    const float ph = plotHeight();
    const float s
        = w > 0.0f && h > 0.0f ? std::min((pw - 20.0f) / w, (ph - 20.0f) / h / 0.75f) : 0.0f;
    // A plot too small for the text (or text that measured nothing) would get a negative
    // or infinite scale: the text is hidden until there is room again.
    if (!(s > 0.0f) || !std::isfinite(s)) {
        m_poDepthText->setVisible(false);
        return;
    }
    m_poDepthText->setVisible(m_bDepthTextShown);
    m_poDepthText->setScale(s, s, 1.0f);
    m_poDepthText->setPosition(float(getMargin(kLeft)) + pw / 2.0f,
                               float(getMargin(kBottom)) + ph / 2.0f - h * s * 0.5f * 0.75f, -1.5f);
}

void CRtdCrossTrackDisplay::layoutZeroMark()
{
    if (!m_poZeroMark || !m_poZeroLabel)
        return;
    float lo = 0.0f, hi = 0.0f;
    getAxisRange(kAcrossAxis, lo, hi);
    const bool bShown = m_bAxesShown && m_nAcrossUnits == 1 && !m_oScaling.m_bAcrossSymmetric
                        && lo < 0.0f && 0.0f < hi;
    m_poZeroMark->setVisible(bShown);
    m_poZeroLabel->setVisible(bShown);
    if (!bShown)
        return;
    const float fLeft = float(m_aanMargins[2][1]);
    const float fRight = float(m_aanMargins[3][1]);
    const float fBottom = float(m_aanMargins[1][1]);
    const float x = fLeft + (float(getPixelWidth()) - fLeft - fRight) * (-lo / (hi - lo));
    m_poZeroMark->setPosition(x, fBottom - 2.0f, 0.0f);
    float fLabelW = 0.0f, fLabelH = 0.0f;
    CGfxVwPixelOverlay *poAnnotation = getAnnotationViewport();
    if (poAnnotation)
        CGfxShTextAligned::getSizeInPixels(m_poZeroLabel, poAnnotation, fLabelW, fLabelH,
                                           poAnnotation->getWidth(0) / 2.0f,
                                           poAnnotation->getHeight(0) / 2.0f);
    CGclAxisStyle s;
    getAxisStyle(kAcrossAxis, s);
    m_poZeroLabel->setPosition(x - std::round(fLabelW) / 2.0f - 1.0f,
                               fBottom - std::round(fLabelH) - s.m_fLabelGap, 0.0f);
}

void CRtdCrossTrackDisplay::updateColorScaleRange()
{
    if (!m_poColorScale)
        return;
    CGfxSbHSVColorMap *poMap = m_ppColorMap ? *m_ppColorMap : nullptr;
    m_poColorScale->setColorMap(poMap, false);
    if (poMap) {
        float fMin = 0.0f, fMax = 0.0f;
        poMap->getRange(fMin, fMax);
        m_poColorScale->setValueRange(fMin, fMax, false);
    }
    m_poColorScale->updateNow();
}
