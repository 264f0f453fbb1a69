/*
 * Puts the time-series display into a dock and connects it to settings, menu and colour scheme.
 * The constructor finds the interface, takes the display, loads and applies the settings and only
 * then shows it and starts the refresh timer. The settings logic itself sits in the timeseries
 * namespace, to which applySettings hands the display and the attitude buffer.
 */
#include "QtPingDisplay/QtTimeSeriesDisplay.h"

#include "QtPingDisplay/PingDockDisplay.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtTimeSeriesSettings.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesBridge.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"

#include <QCoreApplication>
#include <QMenu>

namespace {
constexpr int kTimeSeriesKind = 6;
constexpr int kAttitudeBufferKind = 0;

CPingDisplayDock::SFamily timeSeriesFamily()
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = timeseries::kDisplayId;
    oFamily.strGroup = QString::fromLatin1(timeseries::kGroup);
    oFamily.strPageTitle
        = QCoreApplication::translate("CQtTimeSeriesDisplay", "Time Series Settings");
    oFamily.strPageObjectName = QStringLiteral("m_DockTimeSeries");
    oFamily.vecTable = timeseries::settingsTable();
    return oFamily;
}
} // namespace

CQtTimeSeriesDisplay::CQtTimeSeriesDisplay(const QString &strTitle, QWidget *poParent,
                                           Qt::WindowFlags eFlags, Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, timeSeriesFamily())
{
    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    // A null manager leaves the interface null, so createDisplay does nothing and the constructor
    // ends early.
    m_poInterface = poManager ? poManager->getInterface() : nullptr;
    settings().setPageFromSaved(true);
    createDisplay();
    if (!m_poDisplay)
        return;
    // The order matters: values are loaded before the page is built from them, and applied before
    // the display becomes active and visible, so it does not first appear with other settings.
    loadSettings();
    createSettingsPage();
    settings().applyColors();
    applySettings();
    m_poDisplay->setActive();
    setViewport(m_poDisplay);
    startRefreshTimer(false);
}

CQtTimeSeriesDisplay::~CQtTimeSeriesDisplay() { setViewport(nullptr); }

void CQtTimeSeriesDisplay::createDisplay()
{
    if (m_poInterface)
        takeDockDisplay<CRtdTimeSeriesBridge>(*this, kTimeSeriesKind, m_poDisplay);
}

// Looked up anew on each call rather than kept. The result is null when the interface is gone or
// the buffer is of another type, which timeseries::applySettings accepts.
CRtdAttitudeBuffer *CQtTimeSeriesDisplay::attitudeBuffer() const
{
    return m_poInterface
               ? dynamic_cast<CRtdAttitudeBuffer *>(m_poInterface->buffer(kAttitudeBufferKind))
               : nullptr;
}

void CQtTimeSeriesDisplay::applySettings()
{
    if (m_poDisplay)
        timeseries::applySettings(settings(), *m_poDisplay, attitudeBuffer());
}

void CQtTimeSeriesDisplay::addContextMenuEntries(QMenu *poMenu)
{
    CPingDisplayDock::addContextMenuEntries(poMenu);
    connect(poMenu->addAction(tr("Clear Plot")), &QAction::triggered, this,
            &CQtTimeSeriesDisplay::onClearPlot);
}

void CQtTimeSeriesDisplay::onClearPlot()
{
    if (!m_poDisplay)
        return;
    // The stored history goes as well as the drawn plot.
    m_poDisplay->clearHistory();
    m_poDisplay->clearPlot(true);
    requestRepaint();
}

void CQtTimeSeriesDisplay::applyScheme(int nCode, float fBrightness)
{
    if (m_poDisplay)
        m_poDisplay->setScheme(nCode, fBrightness);
}
