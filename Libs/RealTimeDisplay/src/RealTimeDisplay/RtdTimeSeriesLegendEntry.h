#pragma once

#include "Graphics/GclLegendEntry.h"

#include <cstdint>
#include <string>
#include <vector>

class CGfxShTextAligned;

// A legend row of the time-series display: N texts side by side, one per curve of a data
// type. A column whose common-colour flag is cleared keeps its own colour (its curve's);
// the others follow the legend's text colour. The row has no line sample.
class CRtdTimeSeriesLegendEntry : public CGclLegendEntry
{
public:
    explicit CRtdTimeSeriesLegendEntry(int nColumns);

    bool setTransparency(float fTransparency) override;
    int getColumnCount() const override { return m_nColumns; }
    bool isTextColumn(int) const override { return true; }
    void getColumnSize(float &fWidth, float &fHeight, int nColumn, CGfxVwViewer *poViewer,
                       float fHalfPixelWidth, float fHalfPixelHeight) override;
    void setColumnPosition(float fX, float fY, float fZ, int nColumn) override;
    void setTextColorRGB(float fR, float fG, float fB) override;
    void setTextColor(std::uint32_t nPacked) override;
    void setText(const char *szText, int nColumn) override { setColumnText(szText, nColumn); }
    void setColumnColor(std::uint32_t nPacked, int nColumn) override;

    void setColumnText(const char *szText, int nColumn);
    void setColumnCommonColor(bool bCommon, int nColumn);

    // What the columns show, for the dock's tests and the frame checks.
    const std::string &getColumnText(int nColumn) const;
    std::uint32_t getColumnColor(int nColumn) const;
    CGfxShTextAligned *getColumn(int nColumn) const;

protected:
    ~CRtdTimeSeriesLegendEntry() override = default;

private:
    bool valid(int nColumn) const { return nColumn >= 0 && nColumn < m_nColumns; }

    std::vector<CGfxShTextAligned *> m_apoColumns;
    const int m_nColumns;
    std::vector<bool> m_abCommonColor;
    std::vector<std::string> m_astrTexts;
    std::vector<std::uint32_t> m_anColors;
};
