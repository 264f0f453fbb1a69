/*
 * Shrinks a window to the free screen area and then moves it inside, working with outer sizes that
 * include the frame. The event filter applies this to top-level dialogs on their show event and
 * lets the event continue.
 */
#include "QtAppFramework/ScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QRect>
#include <QScreen>

#include <algorithm>

CScreenFit::CScreenFit(QObject *poParent) : QObject(poParent) {}

void CScreenFit::fit(QWidget &oWindow, const QRect &oAvailable)
{
    if (!oAvailable.isValid())
        return;
    // The window manager's frame, known once the window was shown, takes room as well.
    const QSize oFrame = oWindow.frameGeometry().size() - oWindow.geometry().size();
    const QSize oRoom = (oAvailable.size() - oFrame).expandedTo(QSize(1, 1));
    // The minimum size is applied last and wins over the room available.
    const QSize oSize = oWindow.size().boundedTo(oRoom).expandedTo(oWindow.minimumSize());
    if (oSize != oWindow.size())
        oWindow.resize(oSize);
    const QSize oOuter = oSize + oFrame;
    // QRect::right() is left + width - 1, hence the + 1. With an area of 0 to 999, an outer width
    // of 400 and x = 800, the result is 600. A window wider than the area gets the left edge.
    const int nX = std::max(oAvailable.left(),
                            std::min(oWindow.x(), oAvailable.right() + 1 - oOuter.width()));
    const int nY = std::max(oAvailable.top(),
                            std::min(oWindow.y(), oAvailable.bottom() + 1 - oOuter.height()));
    if (nX != oWindow.x() || nY != oWindow.y())
        oWindow.move(nX, nY);
}

bool CScreenFit::eventFilter(QObject *poWatched, QEvent *poEvent)
{
    if (poEvent->type() == QEvent::Show) {
        auto *poDialog = qobject_cast<QDialog *>(poWatched);
        if (poDialog && poDialog->isWindow() && poDialog->screen())
            fit(*poDialog, poDialog->screen()->availableGeometry());
    }
    return QObject::eventFilter(poWatched, poEvent);
}
