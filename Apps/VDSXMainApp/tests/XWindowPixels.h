#pragma once

// A window's pixels read from the X server as any other client reads them.

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vdsxtest {

// The pixels of the rectangle (window coordinates) of a depth-24 window or of the root, as
// the server holds them; null when they cannot be read. Of the root it is the screen as a
// screenshot ("import -window root") takes it, pop-ups and all.
inline QImage grabXRect(xcb_connection_t *poConn, xcb_window_t nWindow, const QRect &oRect)
{
    const int nWidth = oRect.width();
    const int nHeight = oRect.height();
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> poImage(
        xcb_get_image_reply(poConn,
                            xcb_get_image(poConn, XCB_IMAGE_FORMAT_Z_PIXMAP, nWindow,
                                          int16_t(oRect.x()), int16_t(oRect.y()), uint16_t(nWidth),
                                          uint16_t(nHeight), ~0u),
                            nullptr),
        &std::free);
    // Depth 24 comes as 32 bits a pixel, blue first: the layout of QImage's RGB32.
    const int nBytes = nWidth * nHeight * 4;
    if (!poImage || xcb_get_image_data_length(poImage.get()) != nBytes)
        return QImage();
    QImage oImage(nWidth, nHeight, QImage::Format_RGB32);
    std::memcpy(oImage.bits(), xcb_get_image_data(poImage.get()), size_t(nBytes));
    return oImage;
}

// The window's pixels as the server holds them; null when they cannot be read.
inline QImage grabXWindow(xcb_connection_t *poConn, xcb_window_t nWindow)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> poGeometry(
        xcb_get_geometry_reply(poConn, xcb_get_geometry(poConn, nWindow), nullptr), &std::free);
    if (!poGeometry || poGeometry->depth != 24)
        return QImage();
    return grabXRect(poConn, nWindow, QRect(0, 0, poGeometry->width, poGeometry->height));
}

// Where the window lies on its screen (root coordinates); empty when it is gone.
inline QRect rootGeometry(xcb_connection_t *poConn, xcb_window_t nWindow)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> poGeometry(
        xcb_get_geometry_reply(poConn, xcb_get_geometry(poConn, nWindow), nullptr), &std::free);
    if (!poGeometry)
        return QRect();
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> poOrigin(
        xcb_translate_coordinates_reply(
            poConn, xcb_translate_coordinates(poConn, nWindow, poGeometry->root, 0, 0), nullptr),
        &std::free);
    if (!poOrigin)
        return QRect();
    return QRect(poOrigin->dst_x, poOrigin->dst_y, poGeometry->width, poGeometry->height);
}

} // namespace vdsxtest
