#pragma once

#include "Graphics/GclPlot.h"
#include "RealTimeDisplay/RtdPlotDisplay.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

class CGclLineStyle;
class CRtdSVPData;
class CRtdSVPDecoder;

// The depth-window spans (metres) the profile display steps through.
constexpr std::array<int, 23> g_anSvpZoomSteps
    = {20,   50,   100,  200,  300,  400,  500,  600,  700,   800,   900,  1000,
       2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000};

// The sound-velocity profile in use: speed across the top, depth downwards, the profile's
// date and time above it. The depth window moves in fixed steps of g_anSvpZoomSteps (wheel
// zoom and scroll, a mouse drag picks the step that holds the dragged band); the speed axis
// follows the profile in steps of 10 m/s between 1400 and 1700.
class CRtdSVPDisplay : public CRtdPlotDisplay<CGclPlot>
{
public:
    static constexpr int kScrollDivider = 10;

    explicit CRtdSVPDisplay(gcn::ILogger *poLogger);
    ~CRtdSVPDisplay() override;

    bool update(bool bForce) override;

    bool updateData(CRtdSVPDecoder *poDecoder);
    void updateView(const CRtdSVPData &oData);

    void setDecoder(CRtdSVPDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdSVPDecoder *getDecoder() const { return m_poDecoder; }

    void setAxesVisible(bool bVisible);
    CGclLineStyle *getSeriesStyle(int nId) const;
    void setSeriesStyle(int nId, const CGclLineStyle &oStyle);

    void scrollUp();
    void scrollDown();
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Mouse, in widget pixels with y downwards.
    void mousePressed(int x, int y);
    void mouseMove(int x, int y);
    void mouseReleased(int x, int y, bool bClick);

    // "yy/mm/dd hh:mm:ss" of a yyyymmdd date and a broken-down time; with no time (it could
    // not be broken down) the spaced form with a zero time.
    static std::string dateText(std::uint32_t nDate, const std::tm *poTime);

    int getZoomIndex() const { return m_nZoomIndex; }
    int getMaxDepth() const { return m_nMaxDepth; }
    const std::string &getDateLabel() const { return m_strDate; }

protected:
    void applyBrightness(int nType, float fBrightness) override;

private:
    void buildAxes();
    void setDepthWindow(float fTop, float fBottom, bool bRelayout);
    void redrawView();
    void zoomToStep(bool bOut);

    CRtdSVPDecoder *m_poDecoder = nullptr;
    int m_nPressY = 0;
    int m_nZoomIndex = int(g_anSvpZoomSteps.size()) - 1;
    int m_nMaxDepth = g_anSvpZoomSteps.back();
    std::uint32_t m_nSeriesColor = 0x0000FF00u;
    std::string m_strDate = " ";
};
