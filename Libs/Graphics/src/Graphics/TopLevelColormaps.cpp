/*
 * Watches the application's window events and gives each transient top-level window its own X
 * colormap when it is exposed, then frees it when the platform surface is about to go. The
 * colormap's id is kept in a dynamic property of the window, which serves both as the mark that
 * the work is done and as the handle to free. Requests travel over a private xcb connection,
 * opened at first use and shared by both steps.
 */
#include "Graphics/TopLevelColormaps.h"

#include "Platform/XcbHandles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace {

// The colormap the window got from us, 0 while it has Qt's.
const char *const kColormapProperty = "vdsxOwnColormap";

// Qt's own connection is not reachable from here; one of ours changes the windows, which the
// server knows once they are exposed.
xcb_connection_t *connection()
{
    // xcb_connect returns an object even when it fails, hence the separate error check. The result
    // is kept for the process: after a failure each later call gets null and the callers return
    // early.
    static const platform::xcb::ConnectionPtr s_ptrConnection = [] {
        platform::xcb::ConnectionPtr ptr(xcb_connect(nullptr, nullptr));
        if (ptr && xcb_connection_has_error(ptr.get()))
            ptr.reset();
        return ptr;
    }();
    return s_ptrConnection.get();
}

bool isTransientTopLevel(const QWindow *poWindow)
{
    // Ordinary windows, the desktop and foreign windows are left alone; what remains are types
    // such as pop-ups, dialogs and tool tips.
    if (!poWindow->isTopLevel() || poWindow->type() == Qt::Window || poWindow->type() == Qt::Desktop
        || poWindow->type() == Qt::ForeignWindow)
        return false;
    return poWindow->findChildren<QWindow *>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

} // namespace

void CTopLevelColormaps::install()
{
    static bool s_bInstalled = false;
    // The flag is set after these checks, so a call made before the application object exists does
    // not use up the one installation.
    if (s_bInstalled || !qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    s_bInstalled = true;
    qApp->installEventFilter(new CTopLevelColormaps(qApp));
}

CTopLevelColormaps::CTopLevelColormaps(QObject *poParent) : QObject(poParent) {}

bool CTopLevelColormaps::eventFilter(QObject *poObject, QEvent *poEvent)
{
    if (!poObject->isWindowType())
        return false;
    auto *poWindow = static_cast<QWindow *>(poObject);
    // Qt also sends Expose when a window stops being exposed, so the state is tested as well.
    if (poEvent->type() == QEvent::Expose && poWindow->isExposed())
        giveColormap(poWindow);
    else if (poEvent->type() == QEvent::PlatformSurface
             && static_cast<QPlatformSurfaceEvent *>(poEvent)->surfaceEventType()
                    == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        releaseColormap(poWindow);
    // The event is observed and not consumed; returning true would keep it from the window.
    return false;
}

void CTopLevelColormaps::giveColormap(QWindow *poWindow)
{
    xcb_connection_t *poConn = connection();
    // Expose events repeat, and a non-zero property keeps a second colormap from being made.
    if (!poConn || poWindow->property(kColormapProperty).toUInt() != 0
        || !isTransientTopLevel(poWindow))
        return;
    const auto nWindow = xcb_window_t(poWindow->winId());
    const std::unique_ptr<xcb_get_window_attributes_reply_t, platform::xcb::SFree> ptrAttributes(
        xcb_get_window_attributes_reply(poConn, xcb_get_window_attributes(poConn, nWindow),
                                        nullptr));
    // No reply means the server could not answer for this window, for example because it is
    // already gone.
    if (!ptrAttributes)
        return;
    const xcb_colormap_t nColormap = xcb_generate_id(poConn);
    // The colormap must have the window's own visual, or the server rejects the attribute change
    // with a match error.
    xcb_create_colormap(poConn, XCB_COLORMAP_ALLOC_NONE, nColormap, nWindow, ptrAttributes->visual);
    const uint32_t nValue = nColormap;
    xcb_change_window_attributes(poConn, nWindow, XCB_CW_COLORMAP, &nValue);
    // xcb buffers requests, and without the flush these could wait unsent.
    xcb_flush(poConn);
    poWindow->setProperty(kColormapProperty, uint(nColormap));
}

void CTopLevelColormaps::releaseColormap(QWindow *poWindow)
{
    const uint nColormap = poWindow->property(kColormapProperty).toUInt();
    xcb_connection_t *poConn = connection();
    if (nColormap == 0 || !poConn)
        return;
    // The window goes next; until then it has no colormap, which changes none of its pixels.
    xcb_free_colormap(poConn, nColormap);
    xcb_flush(poConn);
    // A window object can get a new platform surface later; with the property cleared, its next
    // expose gives it a new colormap.
    poWindow->setProperty(kColormapProperty, QVariant());
}
