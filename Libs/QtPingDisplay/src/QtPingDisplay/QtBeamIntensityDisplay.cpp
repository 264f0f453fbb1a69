/*
 * Connects the beam-intensity chart to the ping generator and to its saved settings. A table built
 * once per dock describes the settings, their defaults and their places on the page; applySettings
 * reads the same ids back and pushes the values into the display. New data takes a separate path:
 * the generator's signal calls updateGfx, which gives the decoder to the display and asks for a
 * repaint.
 */
#include "QtPingDisplay/QtBeamIntensityDisplay.h"

#include "QtPingDisplay/PingDispGenerator.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"

#include <QCoreApplication>

namespace {
using BeamIntensityDock = CQtBeamIntensityDisplay;

// The free functions here have no tr() of their own, so the class name is given as the translation
// context.
QString trBeamIntensity(const char *szText)
{
    return QCoreApplication::translate("CQtBeamIntensityDisplay", szText);
}

CPingDisplayDock::SFamily beamIntensityFamily()
{
    const QString strShow = trBeamIntensity("Show/Hide");
    const QString strColours = trBeamIntensity("Display Colours");
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = BeamIntensityDock::kDisplayId;
    oFamily.strGroup = QStringLiteral("BeamIntensity");
    oFamily.strPageTitle = trBeamIntensity("Beam Intensity Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockBeamIntensity");
    // Each row ties a setting id to an untranslated name, a default, a page group and a translated
    // label. Colours are written as 0xAARRGGBB: 0xFF1E90FF is fully opaque, while the 0 of
    // background and margin has an alpha of 0. A row added here takes effect only once
    // applySettings reads its id.
    oFamily.vecTable = {
        pingShowRow(BeamIntensityDock::eAxes, "Axes", true, strShow, trBeamIntensity("Axes")),
        pingShowRow(BeamIntensityDock::eGridLines, "GridLines", true, strShow,
                    trBeamIntensity("Grid Lines")),
        pingShowRow(BeamIntensityDock::eLegend, "Legend", false, strShow,
                    trBeamIntensity("Legend")),
        pingColourRow(BeamIntensityDock::eForegroundAC, "ForegroundAC", 0xFFD8D8D8u, strColours,
                      trBeamIntensity("Foreground")),
        pingColourRow(BeamIntensityDock::eBackgroundAC, "BackgroundAC", 0u, strColours,
                      trBeamIntensity("Background")),
        pingColourRow(BeamIntensityDock::eMarginAC, "MarginAC", 0u, strColours,
                      trBeamIntensity("Margin")),
        pingColourRow(BeamIntensityDock::eGridLineAC, "GridLineAC", 0xFFF0F0F0u, strColours,
                      trBeamIntensity("Grid Lines")),
        pingColourRow(BeamIntensityDock::eAmplitudeAC, "AmplitudeAC", 0xFF1E90FFu, strColours,
                      trBeamIntensity("Amplitude Detection")),
        pingColourRow(BeamIntensityDock::ePhaseAC, "PhaseAC", 0xFFFF0000u, strColours,
                      trBeamIntensity("Phase Detection")),
        pingColourRow(BeamIntensityDock::eQualityAC, "QualityAC", 0xFF00FF00u, strColours,
                      trBeamIntensity("Quality Factor")),
    };
    return oFamily;
}
} // namespace

CQtBeamIntensityDisplay::CQtBeamIntensityDisplay(const QString &strTitle, int, QWidget *poParent,
                                                 Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas)
    : CPingChartDock(strTitle, poParent, eFlags, eAreas, beamIntensityFamily())
{
    // Without an interface or a generator no connection is made, and updateGfx is then not called
    // from here.
    if (m_poInterface && m_poInterface->generator()) {
        // Direct: the generator re-emits on this thread, and its next depth job starts on this
        // thread too, so the decoder's record data is read here before anything rewrites it.
        connect(m_poInterface->generator(), &CPingDispGenerator::signalBeamIntImg, this,
                &CQtBeamIntensityDisplay::updateGfx, Qt::DirectConnection);
    }
    startShowing(false);
}

// Pushes every setting again on each call, without comparing it with the display's present state.
void CQtBeamIntensityDisplay::applySettings()
{
    if (!m_poDisplay)
        return;
    const CPingDispSettings &oSet = settings();
    m_poDisplay->setAxesVisible(oSet.saved(eAxes).toBool());
    m_poDisplay->setGridVisible(oSet.saved(eGridLines).toBool());
    // The qualified name picks the CGclGraph version, past any function of the same name in the
    // derived display, and is not dispatched virtually.
    m_poDisplay->CGclGraph::setLegendVisible(oSet.saved(eLegend).toBool(), 0);
    // Not a saved setting: each apply turns this mode on again.
    m_poDisplay->setAxisRangeMode(true);
    m_poDisplay->setForeground(pingDispColour(oSet.saved(eForegroundAC)));
    m_poDisplay->setBackground(pingDispColour(oSet.saved(eBackgroundAC)));
    m_poDisplay->setMarginColor(pingDispColour(oSet.saved(eMarginAC)));
    m_poDisplay->setGridColor(pingDispColour(oSet.saved(eGridLineAC)));
    m_poDisplay->setAmplitudeColor(pingDispColour(oSet.saved(eAmplitudeAC)));
    m_poDisplay->setPhaseColor(pingDispColour(oSet.saved(ePhaseAC)));
    m_poDisplay->setQualityColor(pingDispColour(oSet.saved(eQualityAC)));
}

// The interval is set on the interface for its depth work, not kept in this dock.
void CQtBeamIntensityDisplay::refreshRateChanged(int nIntervalMs)
{
    if (m_poInterface)
        m_poInterface->setDepthInterval(nIntervalMs);
}

// The pointer must be a CRtdBeamIntensityDecoder that was converted to void*, as CBeamIntensity
// emits it; the static_cast cannot check this, so connecting a signal with another decoder type
// would compile and then misread memory.
void CQtBeamIntensityDisplay::updateGfx(void *pDecoder)
{
    if (!m_poDisplay)
        return;
    // The decoder must be set before update, which would otherwise work with the former one; the
    // repaint is requested last, when the display is up to date.
    m_poDisplay->setDecoder(static_cast<CRtdBeamIntensityDecoder *>(pDecoder));
    m_poDisplay->update(true);
    requestRepaint();
}
