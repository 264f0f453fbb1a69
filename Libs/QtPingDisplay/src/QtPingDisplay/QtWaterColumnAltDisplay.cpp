/*
 * Shows finished water-column pictures in a paint widget and relays the operator's coverage
 * changes. The constructor builds the widget, schedules one request for default coverage, and
 * subscribes to the generator's picture signal if a generator can be reached through the manager
 * and its interface. Pictures then flow from the generator into the widget, while coverage angles
 * pass both ways: setters push them in, and the widget's own signal is forwarded outwards.
 */
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"

#include "QtPingDisplay/PaintWidget.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"

#include <QDebug>
#include <QMenu>
#include <QTimer>

namespace {

// Only the display id is filled in; group, page title and settings table keep their defaults,
// since this dock saves nothing.
CPingDisplayDock::SFamily altFamily()
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = 5;
    return oFamily;
}

} // namespace

CQtWaterColumnAltDisplay::CQtWaterColumnAltDisplay(const QString &strTitle, QWidget *poParent,
                                                   Qt::WindowFlags eFlags,
                                                   Qt::DockWidgetAreas eAreas)
    : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, altFamily())
{
    m_poPaintWidget = new CPaintWidget(this);
    m_poPaintWidget->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_poPaintWidget->setContentsMargins(0, 0, 0, 0);
    m_poPaintWidget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_poPaintWidget->setText(QStringLiteral("water column test"));
    m_poPaintWidget->setStyleSheet(QStringLiteral("background-color: black;"));
    connect(m_poPaintWidget, &CPaintWidget::signalUserSetCoverage, this,
            &CQtWaterColumnAltDisplay::signalUserSetCoverage);
    // The request waits for the event loop because a signal emitted inside the constructor would
    // find no receiver connected yet. With the dock as context object, the call is dropped if the
    // dock is destroyed within the delay.
    QTimer::singleShot(kDefaultCoverageDelayMs, this, [this] { Q_EMIT requestDefaultCoverage(); });
    setWidget(m_poPaintWidget);

    CQtPingDisplayManager *poManager = CQtPingDisplayManager::instance();
    CQtPingDisplayInterface *poInterface = poManager ? poManager->getInterface() : nullptr;
    if (poInterface && poInterface->generator()) {
        m_poGenerator = poInterface->generator();
        connect(poInterface->generator(), &CPingDispGenerator::signalWaterColumnImage, this,
                &CQtWaterColumnAltDisplay::setWaterColumnImage);
    }
}

CQtWaterColumnAltDisplay::~CQtWaterColumnAltDisplay() { stopRefreshTimer(); }

int CQtWaterColumnAltDisplay::portCoverage() const
{
    return m_poPaintWidget ? m_poPaintWidget->portCoverage() : 0;
}

int CQtWaterColumnAltDisplay::starbCoverage() const
{
    return m_poPaintWidget ? m_poPaintWidget->starbCoverage() : 0;
}

// The check mark mirrors the current state, so a click delivers the opposite one: with the
// controls shown the action starts checked, and triggering it calls showCoverageControls(false).
void CQtWaterColumnAltDisplay::addContextMenuEntries(QMenu *poMenu)
{
    if (!m_poPaintWidget)
        return;
    const bool bShown = m_poPaintWidget->isShowingCoverage();
    QAction *poAction
        = poMenu->addAction(bShown ? tr("Hide coverage controls") : tr("Show coverage controls"));
    poAction->setCheckable(true);
    poAction->setChecked(bShown);
    connect(poAction, &QAction::triggered, this, &CQtWaterColumnAltDisplay::showCoverageControls);
}

void CQtWaterColumnAltDisplay::setWaterColumnImage(QImage oImage)
{
    // A null picture is ignored, so the last good one stays on screen.
    if (!m_poPaintWidget || oImage.isNull())
        return;
    m_poPaintWidget->setWaterImage(oImage);
    m_poPaintWidget->show();
    m_poPaintWidget->update();
}

void CQtWaterColumnAltDisplay::setPortCoverage(int nDegrees)
{
    if (m_poPaintWidget)
        m_poPaintWidget->setPortCoverage(nDegrees);
}

void CQtWaterColumnAltDisplay::setStarbCoverage(int nDegrees)
{
    if (m_poPaintWidget)
        m_poPaintWidget->setStarbCoverage(nDegrees);
}

void CQtWaterColumnAltDisplay::showCoverageControls(bool bShow)
{
    if (!m_poPaintWidget)
        return;
    m_poPaintWidget->setEnableShowCoverage(bShow);
    m_poPaintWidget->update();
}

void CQtWaterColumnAltDisplay::closeEvent(QCloseEvent *poEvent)
{
    qDebug() << "Closing altWCD";
    Q_EMIT wcdClosed(2);
    CPingDisplayDock::closeEvent(poEvent);
}
