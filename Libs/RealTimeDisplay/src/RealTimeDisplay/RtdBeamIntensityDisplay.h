#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdPlotDisplay.h"

#include <cstdint>

class CGfxShFaceSet;
class CGclLegend;
class CRtdBeamIntensityData;
class CRtdBeamIntensityDecoder;
class CRtdBeamIntensityLegendEntry;

// The newest ping as one bar per beam: the echo intensity of beams found by amplitude
// detection, that of beams found by phase detection (left axis, dB) and the beam's quality
// (right axis). Intensity bars hang from -70, below the visible range; beams without a
// detection get short bars outside it. Bars get dark outlines only when each is at least
// two pixels wide.
class CRtdBeamIntensityDisplay : public CRtdPlotDisplay<CGclGraph>
{
public:
    static constexpr unsigned kMaxBars = 2400;
    enum ESeries { kAmplitude = 0, kPhase = 1, kQuality = 2, kNumSeries = 3 };

    explicit CRtdBeamIntensityDisplay(gcn::ILogger *poLogger);
    ~CRtdBeamIntensityDisplay() override;

    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    using CRtdChartDisplay::setWindowRegion;
    bool update(bool bForce) override;

    bool updateData(CRtdBeamIntensityDecoder *poDecoder);
    // The bar builder: at most kMaxBars bars per series.
    void updateData(const CRtdBeamIntensityData &oData);
    void updateView(CRtdBeamIntensityDecoder *poDecoder);

    void setDecoder(CRtdBeamIntensityDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdBeamIntensityDecoder *getDecoder() const { return m_poDecoder; }

    void setAxesVisible(bool bVisible);
    void setAmplitudeColor(std::uint32_t nColor) { setSeriesColor(kAmplitude, nColor); }
    void setPhaseColor(std::uint32_t nColor) { setSeriesColor(kPhase, nColor); }
    void setQualityColor(std::uint32_t nColor) { setSeriesColor(kQuality, nColor); }
    // True: the right axis shows the quality factor (0 to 4); false: the raw quality (0 to 128).
    void setAxisRangeMode(bool bQualityFactor);

    // What tests and the dock look at.
    std::uint32_t getSeriesColor(int nSeries) const { return m_anColor[nSeries]; }
    CGfxShFaceSet *getBars(int nSeries) const { return m_apoBars[nSeries]; }
    CGfxShFaceSet *getOutlines(int nSeries) const { return m_apoOutlines[nSeries]; }
    CRtdBeamIntensityLegendEntry *getLegendEntry(int nSeries) const
    {
        return m_apoEntries[nSeries];
    }
    // Corner k (0..3) of bar j of a series: x, y.
    const float *getCorner(int nSeries, unsigned j, int k) const
    {
        return m_aaafVertices[nSeries][j * 4 + unsigned(k)];
    }
    unsigned getBeamCount() const { return m_nBeamCount; }
    bool getQualityMode() const { return m_bQualityMode; }

protected:
    void applyBrightness(int nType, float fBrightness) override;

private:
    void setSeriesColor(int nSeries, std::uint32_t nColor);
    void buildAxes();
    void buildLegend();
    void buildBars();
    void applyOutlineRule(int nWindowWidth);

    CRtdBeamIntensityDecoder *m_poDecoder = nullptr;
    CGfxShFaceSet *m_apoBars[kNumSeries] = {};
    CGfxShFaceSet *m_apoOutlines[kNumSeries] = {};
    CRtdBeamIntensityLegendEntry *m_apoEntries[kNumSeries] = {};
    CGclLegend *m_poLegend = nullptr;
    float m_aaafVertices[kNumSeries][kMaxBars * 4][3] = {};
    int m_anVertexCounts[kMaxBars];
    std::uint32_t m_anColor[kNumSeries] = {0x1E90FF00u, 0xFF000000u, 0x00FF0000u};
    unsigned m_nBeamCount = kMaxBars;
    bool m_bQualityMode = false;
};
