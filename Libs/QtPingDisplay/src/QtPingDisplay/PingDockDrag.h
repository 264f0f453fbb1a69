#pragma once

#include "QtPingDisplay/PingDispSettings.h"

#include <QPoint>

// A left-button drag on a chart dock, handed to the chart in its own coordinates: the press
// starts it, moves follow it, and the release tells the chart whether it was only a click.
// Moves and releases without a press of this drag are ignored.
class CPingDockDrag
{
public:
    bool isActive() const { return m_bActive; }

    template <class TDisplay>
    void press(TDisplay &oDisplay, const QPoint &oDockPos)
    {
        m_oPress = dockToDisplayPos(oDockPos);
        oDisplay.mousePressed(m_oPress.x(), m_oPress.y());
        m_bActive = true;
    }

    template <class TDisplay>
    void move(TDisplay &oDisplay, const QPoint &oDockPos) const
    {
        if (!m_bActive)
            return;
        const QPoint oPos = dockToDisplayPos(oDockPos);
        oDisplay.mouseMove(oPos.x(), oPos.y());
    }

    template <class TDisplay>
    void release(TDisplay &oDisplay, const QPoint &oDockPos)
    {
        if (!m_bActive)
            return;
        m_bActive = false;
        const QPoint oPos = dockToDisplayPos(oDockPos);
        oDisplay.mouseReleased(oPos.x(), oPos.y(), isDockClick(m_oPress, oPos));
    }

private:
    bool m_bActive = false;
    QPoint m_oPress;
};
