/*
 * Builds the pane's layout and runs its status display. Progress reports pass a text filter, then
 * update the label and bar; a report that counts as finished arms a countdown, which a repeating
 * timer works down in timeout() until both widgets are hidden. setStatusText() writes to the label
 * alone, past the filter and without touching the countdown.
 */
#include "MapView/MapViewPane.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>

namespace {
const int kCountdownStart = 5;

// Progress texts of the grid engine that would only flicker in the status display.
bool isNoise(const QString &strStatus)
{
    // Matched anywhere in the text and with case: "Parsing data 3/10" is dropped, while "ready" in
    // small letters gets through.
    static const char *const s_apszNoise[] = {"Waiting for Grid Engine",
                                              "Parsing data",
                                              "Extracting coordinates",
                                              "Generating geometry",
                                              "Generating normals",
                                              "Creating node",
                                              "Ready"};
    for (const char *pszNoise : s_apszNoise)
        if (strStatus.contains(QLatin1String(pszNoise), Qt::CaseSensitive))
            return true;
    return strStatus == QLatin1String("error");
}
} // namespace

CMapViewPane::CMapViewPane(QWidget *poParent) : QWidget(poParent)
{
    m_poLayout = new QGridLayout(this);
    m_poLayout->setSpacing(0);
    m_poLayout->setContentsMargins(0, 0, 0, 0);
    m_poToolBar = new QToolBar(this);
    m_poLayout->addWidget(m_poToolBar, 0, 0, 1, 2);
    m_poToolBar->hide();
    m_poFrame = new QFrame(this);
    m_poFrame->setCursor(Qt::ArrowCursor);
    m_poFrame->setFrameShape(QFrame::StyledPanel);
    m_poFrame->setFrameShadow(QFrame::Sunken);
    m_poLayout->addWidget(m_poFrame, m_poToolBar ? 1 : 0, 0, 1, 2);
}

// The pane keeps plain pointers and is not told when a widget dies, so both must outlive it or be
// replaced here by null.
void CMapViewPane::setStatusWidgets(QLabel *poLabel, QProgressBar *poProgress)
{
    m_poStatusLabel = poLabel;
    m_poProgressBar = poProgress;
}

void CMapViewPane::setStatusText(QString strStatus)
{
    if (!m_poStatusLabel)
        return;
    if (m_poStatusLabel->isHidden()) {
        m_poStatusLabel->setMaximumHeight(20);
        m_poStatusLabel->show();
    }
    m_poStatusLabel->setText(strStatus);
}

void CMapViewPane::updateStatus(QString strStatus, int nCompleted, int nTotal)
{
    if (isNoise(strStatus))
        return;
    if (m_poStatusLabel) {
        m_poStatusLabel->setText(strStatus);
        m_poStatusLabel->show();
    }
    if (m_poProgressBar) {
        m_poProgressBar->setMaximum(nTotal);
        m_poProgressBar->setValue(nCompleted);
        m_poProgressBar->show();
    }
    // 3 of 10 returns here; 10 of 10, a total of 0 or the text " READY " goes on to the countdown.
    if (nCompleted < nTotal && nTotal > 0
        && strStatus.trimmed().toLower() != QLatin1String("ready"))
        return;
    m_nCountdown = kCountdownStart;
    if (!m_poHideTimer) {
        m_poHideTimer = new QTimer(this);
        connect(m_poHideTimer, &QTimer::timeout, this, &CMapViewPane::timeout);
    }
    // A running timer is not restarted, only its count was reset: with 1000 ms ticks the widgets
    // hide between four and five seconds after the last finished report.
    if (!m_poHideTimer->isActive())
        m_poHideTimer->start(m_nHideTickMs);
}

void CMapViewPane::timeout()
{
    --m_nCountdown;
    if (m_nCountdown > 0)
        return;
    if (m_poHideTimer)
        m_poHideTimer->stop();
    if (m_poProgressBar)
        m_poProgressBar->hide();
    if (m_poStatusLabel)
        m_poStatusLabel->hide();
}
