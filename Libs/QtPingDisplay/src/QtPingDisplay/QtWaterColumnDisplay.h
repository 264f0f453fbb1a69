#pragma once

#include "QtPingDisplay/DynClrEntry.h"
#include "QtPingDisplay/PingDisplayDock.h"
#include "QtPingDisplay/PingDockDrag.h"

#include <QPointer>

#include <functional>
#include <memory>

class ColorMap;
class ColorMapDialog;
class CQtPingDisplayInterface;
class CRtdWaterColDisplay;
class QMouseEvent;

// The "Water Column" dock: the water-column display of the ping-display interface, redrawn
// on every water-column picture the generator decodes, with its colour and greyscale maps,
// a zoom drag, a depth pick (Ctrl, when enabled) and a beam pick (Shift, when enabled), and
// the operator's colour-map editor. Without a display the dock stays empty and inert.
class CQtWaterColumnDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    // Runs the colour-map editor on a gradient over the data range (minimum, maximum) and
    // answers 1 when the operator accepted it.
    using TColorMapRunner = std::function<int(ColorMap &oGradient, double dMin, double dMax)>;

    CQtWaterColumnDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                          Qt::WindowFlags eFlags = {},
                          Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtWaterColumnDisplay() override;

    // Replaces the dock's own modal editor (tests); null restores it.
    static void setColorMapRunner(TColorMapRunner fnRunner);

    CRtdWaterColDisplay *display() const { return m_poDisplay; }
    const CDynClrEntry &colorMap() const { return m_oColorMap; }
    const CDynClrEntry &greyMap() const { return m_oGreyMap; }
    bool isLogging() const { return m_bLogging; }
    bool isDragging() const { return m_oDrag.isActive(); }

    virtual void setEnableForceDepth(bool bEnable) { m_bEnableForceDepth = bEnable; }
    virtual bool isForceDepthEnabled() const { return m_bEnableForceDepth; }
    virtual void setEnableScopeBeam(bool bEnable) { m_bEnableScopeBeam = bEnable; }
    virtual bool isScopeBeamEnabled() const { return m_bEnableScopeBeam; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;
    void refreshRateChanged(int nIntervalMs) override;
    // The beam a pick on point nIndex of head nHead's image names: head 1 from 1, head 2
    // from 1001; 0 when the head's image has no beams.
    int beamOfPick(int nHead, int nIndex) const;

Q_SIGNALS:
    void depthPicked(double dDepth);
    void beamPicked(int nBeam);
    void wcdClosed(int nClosed);

public Q_SLOTS:
    // The generator's water-column decoder, straight after it decoded a picture.
    void updateGfx(void *pDecoder);
    void onPause();
    void onResetZoom();
    void onAutoScale() { setScaleModes(0); }
    void onAutoOnce() { setScaleModes(1); }
    void onFixedScale() { setScaleModes(2); }
    void onClearPlot();
    void onDynCol();
    void onSetIsLogging(bool bLogging);

protected:
    bool raisesPage() const override { return false; }
    void applyScheme(int nCode, float fBrightness) override;
    void closeEvent(QCloseEvent *poEvent) override;
    void mousePressEvent(QMouseEvent *poEvent) override;
    void mouseMoveEvent(QMouseEvent *poEvent) override;
    void mouseReleaseEvent(QMouseEvent *poEvent) override;

private:
    void buildColorMaps();
    void setScaleModes(int nMode);
    void applyAxisEnds();
    void applyColorMap();
    void applyOverlap();
    void pickBeam(int x, int y);
    int runColorMapEditor(ColorMap &oGradient, double dMin, double dMax);

    QPointer<CQtPingDisplayInterface> m_poInterface;
    CRtdWaterColDisplay *m_poDisplay = nullptr;
    bool m_bDepthPickArmed = false;
    bool m_bBeamPickArmed = false;
    CPingDockDrag m_oDrag;
    bool m_bEnableForceDepth = false;
    bool m_bEnableScopeBeam = false;
    bool m_bLogging = false;
    CDynClrEntry m_oColorMap;
    CDynClrEntry m_oGreyMap;
    // Kept for the dock's life so the editor opens where the operator last left it.
    std::unique_ptr<ColorMapDialog> m_poColorMapDialog;
};
