/*
 * Builds a main window whose whole centre is one map view, and relays signals between that view
 * and whatever is connected to the window. Construction creates the view, hands it to the shared
 * manager and then connects both directions, so outside code talks to the window and does not need
 * the view itself. The stored processing mode selects the log lines of the selection actions and
 * decides whether a line toggle from the view is passed on. Log lines go out twice, through log1
 * and as the msgToFile signal.
 */
#include "MapView/RaRevAzid2D.h"

#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"

#include <QHBoxLayout>
#include <QMessageBox>

// The view number has to be stored before the body runs, because constrCentralWidget() passes it
// to the map view's constructor.
CRaRevAzid2D::CRaRevAzid2D(int nId, void *poOwner, int nViewNumber)
    : CNestedMainWindow(nId, poOwner), m_nViewNumber(nViewNumber)
{
    constrCentralWidget();
}

// Whoever creates the window can connect to msgToFile once the constructor has returned, so the
// lines logged during construction reach that listener through log1 alone.
void CRaRevAzid2D::logText(const QString &strText)
{
    log1(strText, 0);
    Q_EMIT msgToFile(strText);
}

void CRaRevAzid2D::constrCentralWidget()
{
    logText(QStringLiteral("CRaRevAzid2D::constrCentralWidget - Init"));
    auto *poWidget = new QWidget(this);
    m_poLayout = new QHBoxLayout(poWidget);
    m_poLayout->setContentsMargins(0, 0, 0, 0);
    // Created without a parent; adding it to the layout below makes poWidget its parent, and
    // setCentralWidget() gives poWidget to the window, so the view is deleted along with the
    // window.
    m_poMapView = new CMapView2D(m_nViewNumber, nullptr);
    // Connected straight after creation, ahead of the other links, so that messages the view emits
    // while it is being placed and registered are already relayed.
    connect(m_poMapView, &CMapView2D::msgToFile, this, &CRaRevAzid2D::msgToFile);
    logText(QStringLiteral("CRaRevAzid2D::constrCentralWidget - OK : CMapView2D allocated, adding "
                           "widget"));
    m_poLayout->addWidget(m_poMapView);
    setCentralWidget(poWidget);
    // The manager gets the pointer the window's widget tree owns. This happens before
    // wireMapView(), so apart from msgToFile nothing the view emits during this call reaches the
    // window.
    CRaRevAzidManager::instance()->setMapView(m_poMapView);
    logText(QStringLiteral("CRaRevAzid2D::constrCentralWidget - OK : CRaRevAzidManager allocated, "
                           "setMapView2D"));
    wireMapView();
}

// Call once per view: these are plain connections, so a second call would deliver each signal
// twice. The first group carries the window's signals into the view, the second brings the view's
// signals back out.
void CRaRevAzid2D::wireMapView()
{
    CMapView2D *poView = m_poMapView;
    connect(this, &CRaRevAzid2D::gridChanged, poView, &CMapView2D::onGridChanged);
    connect(this, &CRaRevAzid2D::rubberBandRequested, poView, &CMapView2D::rubberBandRequested);
    connect(this, &CRaRevAzid2D::reloadSelectionSig, poView, &CMapView2D::reloadSelection);
    connect(this, &CRaRevAzid2D::toggleLine, poView,
            &CMapView2D::onPositionLineToggled_fromZARovez);
    connect(this, &CRaRevAzid2D::timeSeriesActive, poView, &CMapView2D::timeSeriesActive);
    connect(this, &CRaRevAzid2D::processingFinished, poView, &CMapView2D::processingFinished);
    connect(this, &CRaRevAzid2D::onNewProjection, poView, &CMapView2D::onNewProjection);

    connect(poView, &CMapView2D::viewChanged, this, &CRaRevAzid2D::viewChanged);
    connect(poView, &CMapView2D::hereIsTheRubberband, this, &CRaRevAzid2D::hereIsTheRubberband);
    connect(poView, &CMapView2D::regionToFile, this, &CRaRevAzid2D::regionToFile);
    connect(poView, &CMapView2D::fileToRegion, this, &CRaRevAzid2D::fileToRegion);
    connect(poView, &CMapView2D::hereIsValtyRubberband, this, &CRaRevAzid2D::hereIsValtyRubberband);
    connect(poView, &CMapView2D::corridorLine, this, &CRaRevAzid2D::corridorLine);
    connect(poView, &CMapView2D::enablePingDisplays1, this, &CRaRevAzid2D::enablePingDisplays1);
    connect(poView, &CMapView2D::openAllFile, this, &CRaRevAzid2D::openAllFile);
    connect(poView, &CMapView2D::openAllFileWithTimeSeries, this,
            &CRaRevAzid2D::openAllFileWithTimeSeries);
    connect(poView, &CMapView2D::zoomTimeSeries, this, &CRaRevAzid2D::zoomTimeSeries);
    connect(poView, &CMapView2D::changeColormap, this, &CRaRevAzid2D::changeColormap);
    connect(poView, &CMapView2D::safetyCorrEnabled, this, &CRaRevAzid2D::safetyCorrEnabled);
    connect(poView, &CMapView2D::calibTriggered, this, &CRaRevAzid2D::calibTriggered);
    connect(poView, &CMapView2D::startCalib, this, &CRaRevAzid2D::startCalib);
    connect(poView, &CMapView2D::measureDistance, this, &CRaRevAzid2D::measureDistance);
    // Goes through receiveLineToggle() rather than straight to the window's own lineToggledSig, so
    // that the processing mode can hold the toggle back.
    connect(poView, &CMapView2D::lineToggledSig, this, &CRaRevAzid2D::receiveLineToggle);
}

// Progress arriving while there is no map view is dropped, not kept for later.
void CRaRevAzid2D::updateStatus(QString status, int curr, int max)
{
    if (m_poMapView)
        m_poMapView->updateStatus(status, curr, max);
}

void CRaRevAzid2D::about()
{
    QMessageBox::about(this, tr("About V-DSX Survey Display"),
                       tr("<b>V-DSX Survey Display</b><br>Version Alpha 0.0"));
}

void CRaRevAzid2D::viewAll()
{
    if (m_poMapView)
        m_poMapView->viewAll();
}

// The mode is stored before the view is checked, so receiveLineToggle() follows the new mode even
// without a view; the switch itself just picks a log line.
void CRaRevAzid2D::setProcessingMode(Qa::EProcMode eProcMode)
{
    logText(QStringLiteral("CRaRevAzid2D::setProcessingMode - Init"));
    m_eProcMode = eProcMode;
    if (!m_poMapView)
        return;
    // Switching on int lets the bare 5 below stand as a label beside the enumerators.
    switch (int(eProcMode)) {
    case Qa::PositionProcessing:
        logText(
            QStringLiteral("CRaRevAzid2D::setProcessingMode - OK : Mode is PositionProcessing"));
        break;
    case Qa::DepthProcessing:
        logText(QStringLiteral("CRaRevAzid2D::setProcessingMode - OK : Mode is DepthProcessing"));
        break;
    case Qa::LineProcessing:
        logText(QStringLiteral("CRaRevAzid2D::setProcessingMode - OK : Mode is LineProcessing"));
        break;
    // Mode 5 is still stored, but adds no line after Init, where default would log a warning.
    // Later, logSelection() treats it as any other mode and uses its last text.
    case 5: // a mode of the processing tools, which this station does not have
        break;
    default:
        logText(QStringLiteral("CRaRevAzid2D::setProcessingMode - WARNING : Mode is Undefined"));
        break;
    }
}

// apszTexts is indexed by meaning: [0] SurveyDisplay, [1] PositionProcessing, [2] DepthProcessing,
// [3] any other mode. The 4 in the parameter is not enforced by the language, so each caller must
// supply four entries in this order. Without a map view only the Init line is written.
void CRaRevAzid2D::logSelection(const char *pszSlot, const char *const apszTexts[4])
{
    logText(QStringLiteral("CRaRevAzid2D::%1 - Init").arg(QLatin1String(pszSlot)));
    if (!m_poMapView)
        return;
    switch (m_eProcMode) {
    case Qa::SurveyDisplay:
        logText(QLatin1String(apszTexts[0]));
        // SurveyDisplay also takes the text of the default case, as its own text announces a fall
        // through: three lines in all, Init, [0] and [3].
        logText(QLatin1String(apszTexts[3]));
        break;
    case Qa::PositionProcessing:
        logText(QLatin1String(apszTexts[1]));
        break;
    case Qa::DepthProcessing:
        logText(QLatin1String(apszTexts[2]));
        break;
    default:
        logText(QLatin1String(apszTexts[3]));
        break;
    }
}

void CRaRevAzid2D::onActionSelectAll()
{
    static const char *const s_apszTexts[4]
        = {"CRaRevAzid2D::onActionSelectAll - WARNING : Mode is SurveyDisplay, fall through",
           "CRaRevAzid2D::onActionSelectAll - OK : Mode is PositionProcessing, selecting all "
           "positions",
           "CRaRevAzid2D::onActionSelectAll - OK : Mode is DepthProcessing, selecting all depths",
           "CRaRevAzid2D::onActionSelectAll - WARNING : Mode is Undefined, selecting positions AND "
           "depths"};
    // The name given here fills only the Init line; the texts spell out their own prefix, so
    // renaming the slot means changing both.
    logSelection("onActionSelectAll", s_apszTexts);
}

void CRaRevAzid2D::onActionSelectApply()
{
    static const char *const s_apszTexts[4] = {
        "CRaRevAzid2D::onActionSelectApply - WARNING : Processing mode is SurveyDisplay, falling "
        "through",
        "CRaRevAzid2D::onActionSelectApply - OK : Processing mode is PositionProcessing, applying "
        "position selection",
        "CRaRevAzid2D::onActionSelectApply - OK : Processing mode is DepthProcessing, applying "
        "depth selection",
        "CRaRevAzid2D::onActionSelectApply - WARNING : Processing mode is Undefined, applying "
        "position AND depth selections"};
    logSelection("onActionSelectApply", s_apszTexts);
}

void CRaRevAzid2D::onActionSelectClear()
{
    // In DepthProcessing, for example, this logs the Init line and then entry [2].
    static const char *const s_apszTexts[4] = {
        "CRaRevAzid2D::onActionSelectClear - WARNING : Processing mode is SurveyDisplay, falling "
        "through",
        "CRaRevAzid2D::onActionSelectClear - OK : Processing mode is PositionProcessing, clearing "
        "position selection",
        "CRaRevAzid2D::onActionSelectClear - OK : Processing mode is DepthProcessing, clearing "
        "depth selection",
        "CRaRevAzid2D::onActionSelectClear - WARNING : Processing mode is Undefined, clearing "
        "depth AND position selection"};
    logSelection("onActionSelectClear", s_apszTexts);
}

// The signal is connected to the view's reloadSelection in wireMapView(), so a call here reaches
// the view as well as any outside listener.
void CRaRevAzid2D::receiveReloadSig() { Q_EMIT reloadSelectionSig(); }

// Gate for the view's line toggles: in LineProcessing both arguments are passed on unchanged, in
// any other mode the toggle ends here with a warning in the log and is not repeated when the mode
// changes.
void CRaRevAzid2D::receiveLineToggle(int lineSelected, QString lineName)
{
    if (m_eProcMode == Qa::LineProcessing) {
        logText(QStringLiteral("CRaRevAzid2D::receiveLineToggle - OK : Processing mode is "
                               "LineProcessing, emitting toggle line signal"));
        Q_EMIT lineToggledSig(lineSelected, lineName);
        return;
    }
    logText(QStringLiteral("CRaRevAzid2D::receiveLineToggle - WARNING : Processing mode is NOT "
                           "LineProcessing, can't emit toggle line signal"));
}
