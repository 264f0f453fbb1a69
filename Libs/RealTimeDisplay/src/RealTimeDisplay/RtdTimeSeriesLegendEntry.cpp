/*
 * Keeps the state of a legend row in arrays that share the column index: the text nodes that are
 * drawn, the last text, the last packed colour and the common-colour flag. Row-wide colour calls
 * reach the columns whose flag is set, and single-column colour calls reach the others. A column
 * number outside the row is ignored by the setters and gives an empty text, 0 or null from the
 * getters.
 */
#include "RealTimeDisplay/RtdTimeSeriesLegendEntry.h"

#include "Graphics/GfxShKits.h"

#include <algorithm>

// A negative count becomes 0. m_nColumns is declared ahead of the three arrays it sizes, so it is
// set before they are built; keep that order.
CRtdTimeSeriesLegendEntry::CRtdTimeSeriesLegendEntry(int nColumns)
    : m_nColumns(std::max(0, nColumns)), m_abCommonColor(size_t(m_nColumns), true),
      m_astrTexts(size_t(m_nColumns)), m_anColors(size_t(m_nColumns), 0u)
{
    for (int i = 0; i < m_nColumns; ++i) {
        auto *poText = new CGfxShTextAligned;
        poText->setText("");
        poText->setPosition(0.0f, 0.0f, 0.0f);
        m_apoColumns.push_back(poText);
        addChild(poText);
    }
}

bool CRtdTimeSeriesLegendEntry::setTransparency(float fTransparency)
{
    for (CGfxShTextAligned *po : m_apoColumns)
        po->setTransparency(fTransparency);
    return false;
}

void CRtdTimeSeriesLegendEntry::getColumnSize(float &fWidth, float &fHeight, int nColumn,
                                              CGfxVwViewer *poViewer, float fHalfPixelWidth,
                                              float fHalfPixelHeight)
{
    // On this early return fWidth and fHeight keep whatever the caller put in them.
    if (!valid(nColumn) || !poViewer)
        return;
    CGfxShTextAligned::getSizeInPixels(m_apoColumns[size_t(nColumn)], poViewer, fWidth, fHeight,
                                       fHalfPixelWidth, fHalfPixelHeight);
}

void CRtdTimeSeriesLegendEntry::setColumnPosition(float fX, float fY, float fZ, int nColumn)
{
    if (valid(nColumn))
        m_apoColumns[size_t(nColumn)]->setPosition(fX, fY, fZ);
}

// Colours only the nodes; getColumnColor goes on returning the last packed colour.
void CRtdTimeSeriesLegendEntry::setTextColorRGB(float fR, float fG, float fB)
{
    for (int i = 0; i < m_nColumns; ++i)
        if (m_abCommonColor[size_t(i)])
            m_apoColumns[size_t(i)]->setColorRGB(fR, fG, fB);
}

void CRtdTimeSeriesLegendEntry::setTextColor(std::uint32_t nPacked)
{
    for (int i = 0; i < m_nColumns; ++i)
        if (m_abCommonColor[size_t(i)]) {
            m_apoColumns[size_t(i)]->setColorPacked(nPacked);
            m_anColors[size_t(i)] = nPacked;
        }
}

void CRtdTimeSeriesLegendEntry::setColumnColor(std::uint32_t nPacked, int nColumn)
{
    // The flag starts out true, so setColumnCommonColor(false, nColumn) has to come first or the
    // colour is dropped.
    if (!valid(nColumn) || m_abCommonColor[size_t(nColumn)])
        return;
    m_apoColumns[size_t(nColumn)]->setColorPacked(nPacked);
    m_anColors[size_t(nColumn)] = nPacked;
}

void CRtdTimeSeriesLegendEntry::setColumnText(const char *szText, int nColumn)
{
    if (!valid(nColumn))
        return;
    m_astrTexts[size_t(nColumn)] = szText ? szText : "";
    m_apoColumns[size_t(nColumn)]->setText(m_astrTexts[size_t(nColumn)].c_str());
}

void CRtdTimeSeriesLegendEntry::setColumnCommonColor(bool bCommon, int nColumn)
{
    if (valid(nColumn))
        m_abCommonColor[size_t(nColumn)] = bCommon;
}

const std::string &CRtdTimeSeriesLegendEntry::getColumnText(int nColumn) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string s_strNone;
    return valid(nColumn) ? m_astrTexts[size_t(nColumn)] : s_strNone;
}

std::uint32_t CRtdTimeSeriesLegendEntry::getColumnColor(int nColumn) const
{
    return valid(nColumn) ? m_anColors[size_t(nColumn)] : 0u;
}

CGfxShTextAligned *CRtdTimeSeriesLegendEntry::getColumn(int nColumn) const
{
    return valid(nColumn) ? m_apoColumns[size_t(nColumn)] : nullptr;
}
