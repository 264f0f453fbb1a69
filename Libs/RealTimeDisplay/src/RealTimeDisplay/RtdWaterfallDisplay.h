#pragma once

#include "Graphics/GclView3D.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "RealTimeDisplay/RtdDisplay.h"

#include <cstdint>

class CGclColorScale;
class CGfxShCube;
class CGfxVwFullViewer;
class CRtdWaterfallData;
class CRtdWaterfallDecoder;
class CRtdWaterfallGridSh;

// The last pings as a lit 3-D surface: one row per ping (the newest at the largest y), the
// across position of each beam as x and the depth as height, coloured by height through
// a colour map with a depth bar in the annotation layer, or drawn in one grey shaded only
// by the light. The operator pans, rotates and zooms it, and picks one of four view points
// and light positions, an exaggeration (x1, x2, x5, x10), the drawing style and the units
// across. Setters that answer a bool give false when done, true when they could not act.
// GUI thread only; the record-path data are read under the decoder's record-data mutex.
class CRtdWaterfallDisplay : public CRtdDisplay, public CGclView3D
{
public:
    explicit CRtdWaterfallDisplay(gcn::ILogger *poLogger);
    ~CRtdWaterfallDisplay() override;

    // The display protocol.
    void setScheme(int nType, float fBrightness) override;
    using CRtdDisplay::setScheme;
    void render() override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    void setWindowRegion(int x, int y, int w, int h) override;
    void getMinimumViewSize(int nMinPlot, int &nWidth, int &nHeight) const override;
    bool update(bool bForce) override;
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;

    // View operations, in widget pixels (y down).
    virtual void startPan(int x, int y);
    virtual void pan(int x, int y);
    virtual void endPan(int x, int y);
    virtual void startRotate(int x, int y);
    virtual void rotate(int x, int y);
    virtual void endRotate(int x, int y);
    virtual void zoomIn(float fPercent);
    virtual void zoomOut(float fPercent);
    virtual void resetZoom();

    bool updateData(CRtdWaterfallDecoder *poDecoder);
    void updateData(CRtdWaterfallData *poData);
    void updateView(CRtdWaterfallDecoder *poDecoder);
    void updateView(CRtdWaterfallData *poData);

    // Settings (the dock's).
    void setGrayScale(int nMode);
    void setLighting(bool bLit);
    void setLightPosition(int nCode);
    bool getAcrossUnits(int &nUnits) const;
    bool setAcrossUnits(int nUnits);
    void setScaleFactor(int nCode);
    void setWaterStyle(int nStyle);
    void setViewPoint(int nCode);
    void setColorScaleVisible(bool bVisible);

    void setDecoder(CRtdWaterfallDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdWaterfallDecoder *getDecoder() const { return m_poDecoder; }
    void setPaused(bool bPaused) { m_bPaused = bPaused; }
    bool isPaused() const { return m_bPaused; }
    bool isDragging() const { return m_bDragging; }
    int getColorMode() const { return m_nColorMode; }
    int getLightPosition() const { return m_nLightPosition; }
    int getViewPoint() const { return m_nViewPoint; }
    int getWaterStyle() const { return m_nWaterStyle; }
    int getScaleFactorCode() const { return m_nScaleFactorCode; }
    bool getLighting() const { return m_bLighting; }
    bool isColorScaleVisible() const { return m_bColorScaleVisible; }
    float getExaggeration() const { return m_fFactor; }
    float getBaseScale() const { return m_fBaseScale; }
    float getAspect() const { return m_fAspect; }
    CRtdWaterfallGridSh *getGrid() const { return m_poGrid; }
    CGclColorScale *getColorScale() const { return m_poColorScale; }
    CGfxSbHSVColorMap &getSurfaceMap() { return m_oSurfaceMap; }
    CGfxSbHSVColorMap &getBarMap() { return m_oBarMap; }

private:
    CGfxVwFullViewer *viewer() const { return getDataViewport(); }
    int flipY(int y) const { return getPixelHeight() - y - 1; }
    void applyAspect();
    void rangeStep();
    // The grid reads the data set in place: when the worker laid it out again since the
    // last setData, the grid is pointed at the new arrays before anything reads them.
    void followData();

    CRtdWaterfallGridSh *m_poGrid = nullptr;
    CGfxShCube *m_poCube = nullptr;
    CGfxSbHSVColorMap m_oSurfaceMap;
    CGfxSbHSVColorMap m_oBarMap;
    CGclColorScale *m_poColorScale = nullptr;
    int m_nColorMode = 1;
    int m_nLightPosition = 0;
    int m_nViewPoint = 1;
    int m_nWaterStyle = 2;
    int m_nScaleFactorCode = 0;
    bool m_bLighting = true;
    bool m_bColorScaleVisible = false;
    bool m_bPaused = false;
    bool m_bDragging = false;
    float m_fFactor = 1.0f;
    float m_fBaseScale = 1.0f;
    float m_fAspect = 1.0f;
    CRtdWaterfallDecoder *m_poDecoder = nullptr;
    CRtdWaterfallData *m_poShown = nullptr;
};
