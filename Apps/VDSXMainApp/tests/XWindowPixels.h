#pragma once

// A window's pixels read from the X server as any other client reads them.

#include <QImage>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vdsxtest {

// The window's pixels as the server holds them; null when they cannot be read.
inline QImage grabXWindow(xcb_connection_t *poConn, xcb_window_t nWindow)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> poGeometry(
        xcb_get_geometry_reply(poConn, xcb_get_geometry(poConn, nWindow), nullptr), &std::free);
    if (!poGeometry || poGeometry->depth != 24)
        return QImage();
    const int nWidth = poGeometry->width;
    const int nHeight = poGeometry->height;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> poImage(
        xcb_get_image_reply(poConn,
                            xcb_get_image(poConn, XCB_IMAGE_FORMAT_Z_PIXMAP, nWindow, 0, 0,
                                          uint16_t(nWidth), uint16_t(nHeight), ~0u),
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

} // namespace vdsxtest
