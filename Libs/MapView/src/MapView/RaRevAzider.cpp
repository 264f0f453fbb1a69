/*
 * Builds a stack with one survey map window in it and passes signals and calls between that window
 * and whoever owns this widget. Construction runs first: it creates the window, then makes the
 * connections, and from then on most traffic needs no code here, as signals are chained to
 * signals. Status texts, the processing mode and the selection actions are forwarded by direct
 * calls instead, each after a test that the window exists. Log texts go both to the log and out
 * through msgToFile.
 */
#include "MapView/RaRevAzider.h"

#include "MapView/RaRevAzid2D.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStackedWidget>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

// The first argument is ignored. The window id, owner and view number must be stored before the
// body runs, because constrMainWidget() hands them to the map window.
CRaRevAzider::CRaRevAzider(int, int nWindowId, void *poOwner, int nViewNumber, QWidget *poParent)
    : QWidget(poParent), m_poOwner(poOwner), m_nWindowId(nWindowId), m_nViewNumber(nViewNumber)
{
    setObjectName(QStringLiteral("mapViewer"));
    constrMainWidget();
}

void CRaRevAzider::logText(const QString &strText)
{
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main")),
                   strText.toStdString());
    // Texts logged during construction reach the log only, since nobody outside can have connected
    // to the signal yet.
    Q_EMIT msgToFile(strText);
}

void CRaRevAzider::constrMainWidget()
{
    auto *poLayout = new QHBoxLayout(this);
    poLayout->setContentsMargins(0, 0, 0, 0);
    m_poStack = new QStackedWidget(this);
    m_poStack->setContentsMargins(0, 0, 0, 0);
    poLayout->addWidget(m_poStack);
    // Created without a parent; addWidget() below reparents it to the stack, which then owns and
    // deletes it. As the first page it also becomes the current one.
    m_poMapView2D = new CRaRevAzid2D(m_nWindowId, m_poOwner, m_nViewNumber);
    if (QLayout *poWindowLayout = m_poMapView2D->layout())
        poWindowLayout->setContentsMargins(0, 0, 0, 0);
    m_poStack->addWidget(m_poMapView2D);
    m_poMapView2D->log1(QCoreApplication::translate("CRaRevAzider", "CRaRevAzid2D constructed..."),
                        0);
    logText(QStringLiteral("CRaRevAzider::constrMainWidget - OK : CRaRevAzid2D constructed"));
    // Lets receiveReloadSelectionSig_fromMainW() reach the window without calling it directly.
    connect(this, &CRaRevAzider::doReloadSelectionSig, m_poMapView2D,
            &CRaRevAzid2D::receiveReloadSig);
    connect(this, &CRaRevAzider::toggleLine, m_poMapView2D, &CRaRevAzid2D::toggleLine);
    relaySignals();
}

// Each signal is relayed in one direction only, the first group into the window and the second out
// of it. Chaining one both ways would make it trigger itself without end.
void CRaRevAzider::relaySignals()
{
    CRaRevAzid2D *poWindow = m_poMapView2D;
    connect(this, &CRaRevAzider::gridChanged, poWindow, &CRaRevAzid2D::gridChanged);
    connect(this, &CRaRevAzider::rubberBandRequested, poWindow, &CRaRevAzid2D::rubberBandRequested);
    connect(this, &CRaRevAzider::timeSeriesActive, poWindow, &CRaRevAzid2D::timeSeriesActive);
    connect(this, &CRaRevAzider::processingFinished, poWindow, &CRaRevAzid2D::processingFinished);
    connect(this, &CRaRevAzider::onNewProjection, poWindow, &CRaRevAzid2D::onNewProjection);

    connect(poWindow, &CRaRevAzid2D::viewChanged, this, &CRaRevAzider::onViewChanged2D);
    connect(poWindow, &CRaRevAzid2D::lineToggledSig, this, &CRaRevAzider::lineToggledSig);
    connect(poWindow, &CRaRevAzid2D::regionToFile, this, &CRaRevAzider::regionToFile);
    connect(poWindow, &CRaRevAzid2D::fileToRegion, this, &CRaRevAzider::fileToRegion);
    connect(poWindow, &CRaRevAzid2D::hereIsTheRubberband, this, &CRaRevAzider::hereIsTheRubberband);
    connect(poWindow, &CRaRevAzid2D::msgToFile, this, &CRaRevAzider::msgToFile);
    connect(poWindow, &CRaRevAzid2D::corridorLine, this, &CRaRevAzider::corridorLine);
    connect(poWindow, &CRaRevAzid2D::openAllFile, this, &CRaRevAzider::openAllFile);
    connect(poWindow, &CRaRevAzid2D::openAllFileWithTimeSeries, this,
            &CRaRevAzider::openAllFileWithTimeSeries);
    connect(poWindow, &CRaRevAzid2D::zoomTimeSeries, this, &CRaRevAzider::zoomTimeSeries);
    connect(poWindow, &CRaRevAzid2D::enablePingDisplays1, this, &CRaRevAzider::enablePingDisplays);
    connect(poWindow, &CRaRevAzid2D::hereIsValtyRubberband, this,
            &CRaRevAzider::hereIsValtyRubberband);
    connect(poWindow, &CRaRevAzid2D::changeColormap, this, &CRaRevAzider::changeColormap);
    connect(poWindow, &CRaRevAzid2D::safetyCorrEnabled, this, &CRaRevAzider::safetyCorrEnabled);
    connect(poWindow, &CRaRevAzid2D::startCalib, this, &CRaRevAzider::startCalib);
    connect(poWindow, &CRaRevAzid2D::calibTriggered, this, &CRaRevAzider::calibTriggered);
    connect(poWindow, &CRaRevAzid2D::measureDistance, this, &CRaRevAzider::measureDistance);
}

// The last flag, for 3D, is ignored, and with on2D false the status is dropped. The shorter
// overloads end up here: the three-argument one passes on2D as true.
void CRaRevAzider::updateStatus(QString status, int curr, int max, bool on2D, bool)
{
    if (on2D && m_poMapView2D)
        m_poMapView2D->updateStatus(status, curr, max);
}

void CRaRevAzider::updateStatus(QString status, int curr, int max, bool on2D)
{
    updateStatus(status, curr, max, on2D, false);
}

void CRaRevAzider::updateStatus(QString status, int curr, int max)
{
    updateStatus(status, curr, max, true, false);
}

void CRaRevAzider::setProcessingMode(Qa::EProcMode eProcMode)
{
    logText(QStringLiteral("CRaRevAzider::setProcessingMode - Init"));
    if (!m_poMapView2D) {
        logText(QStringLiteral("CRaRevAzider::setProcessingMode - WARNING : Couldn't set "
                               "processing mode in 2D mapView, m_poMapView2D not defined"));
        return;
    }
    // Logged before the mode is handed on, so whatever the window logs while switching follows
    // this entry.
    logText(QStringLiteral("CRaRevAzider::setProcessingMode - OK : Set processing mode in 2D "
                           "mapView"));
    m_poMapView2D->setProcessingMode(eProcMode);
}

void CRaRevAzider::onActionSelectAll()
{
    if (m_poMapView2D)
        m_poMapView2D->onActionSelectAll();
}

void CRaRevAzider::onActionSelectApply()
{
    if (m_poMapView2D)
        m_poMapView2D->onActionSelectApply();
}

void CRaRevAzider::onActionSelectClear()
{
    if (m_poMapView2D)
        m_poMapView2D->onActionSelectClear();
}

// Only traces the area and ignores the viewport: a 300 by 200 area at 10, 20 prints "10 20 300
// 200". It does not emit this class's viewChanged(int), which comes from toggleViews().
void CRaRevAzider::onViewChanged2D(QRect area, QRect)
{
    qDebug("CRaRevAzider::onViewChanged2D %d %d %d %d", area.x(), area.y(), area.width(),
           area.height());
}

void CRaRevAzider::receiveReloadSelectionSig_fromMainW() { Q_EMIT doReloadSelectionSig(); }

// Announces 1 for on and 0 for off; the stack's current page stays as it is.
void CRaRevAzider::toggleViews(bool bOn) { Q_EMIT viewChanged(bOn ? 1 : 0); }
