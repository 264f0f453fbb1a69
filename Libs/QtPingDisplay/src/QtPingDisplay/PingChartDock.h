#pragma once

#include "QtPingDisplay/PingDisplayDock.h"
#include "QtPingDisplay/PingDockDisplay.h"
#include "QtPingDisplay/PingDockDrag.h"

#include <QMouseEvent>
#include <QPointer>

#include <cstdint>
#include <utility>

class CQtPingDisplayInterface;

// A dock hosting one chart display of the ping-display interface, taken through its bridge
// (TBridge names the display class and its kind), following the palette's colour scheme.
// Without an interface or a display the dock stays empty and inert. The dock's own
// constructor starts showing the display once its settings can be applied.
template <class TBridge>
class CPingChartDock : public CPingDisplayDock
{
public:
    using TDisplay = typename TBridge::Display;

    ~CPingChartDock() override { setViewport(nullptr); }

    TDisplay *display() const { return m_poDisplay; }

protected:
    CPingChartDock(const QString &strTitle, QWidget *poParent, Qt::WindowFlags eFlags,
                   Qt::DockWidgetAreas eAreas, SFamily oFamily)
        : CPingDisplayDock(strTitle, poParent, eFlags, eAreas, std::move(oFamily))
    {
        m_poInterface = takeDockDisplay<TBridge>(*this, TBridge::kKind, m_poDisplay);
    }

    // The saved settings applied and the display shown (with bRefresh, redrawn by the
    // refresh timer); nothing without a display.
    void startShowing(bool bRefresh)
    {
        if (m_poDisplay)
            CPingDisplayDock::startShowing(*m_poDisplay, bRefresh);
    }
    void applyScheme(int nCode, float fBrightness) override
    {
        if (m_poDisplay)
            m_poDisplay->setScheme(nCode, fBrightness);
    }

    QPointer<CQtPingDisplayInterface> m_poInterface;
    TDisplay *m_poDisplay = nullptr;
};

// A chart dock whose display zooms by a left-button drag: press, move and release go to the
// display in widget pixels, and the dock repaints after each move and release.
template <class TBridge>
class CPingDragDock : public CPingChartDock<TBridge>
{
public:
    bool isDragging() const { return m_oDrag.isActive(); }

protected:
    using CPingChartDock<TBridge>::CPingChartDock;

    void mousePressEvent(QMouseEvent *poEvent) override
    {
        if (poEvent->button() == Qt::LeftButton && this->m_poDisplay)
            m_oDrag.press(*this->m_poDisplay, poEvent->pos());
    }
    void mouseMoveEvent(QMouseEvent *poEvent) override
    {
        if (!this->m_poDisplay)
            return;
        m_oDrag.move(*this->m_poDisplay, poEvent->pos());
        this->requestRepaint();
    }
    void mouseReleaseEvent(QMouseEvent *poEvent) override
    {
        if (poEvent->button() != Qt::LeftButton || !this->m_poDisplay)
            return;
        m_oDrag.release(*this->m_poDisplay, poEvent->pos());
        this->requestRepaint();
    }

private:
    CPingDockDrag m_oDrag;
};

// Rows of a chart dock's settings table: a switch under the "Show/Hide" group and a colour
// under "Display Colours" (the group texts in the dock's own translation context).
inline SPingDispSettingDef pingShowRow(int nId, const char *szKey, bool bDefault,
                                       const QString &strGroup, const QString &strLabel)
{
    return {nId, szKey, SDisplaySetting::kBool, bDefault, {}, strGroup, {}, strLabel, {}};
}

inline SPingDispSettingDef pingColourRow(int nId, const char *szKey, std::uint32_t nDefault,
                                         const QString &strGroup, const QString &strLabel,
                                         const QVariant &vPageDefault = {})
{
    return {nId,      szKey, SDisplaySetting::kColor, nDefault, vPageDefault, strGroup, {},
            strLabel, {}};
}
