#pragma once

// A window's pixels read from the X server as any other client reads them.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QtEndian>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vdsxtest {

// The pixels of the rectangle (window coordinates) of a depth-24 window or of the root, as
// the server holds them; null when they cannot be read.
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

// The screen as the X window dump program captures it ("xwd -root", the screenshot a user
// takes): it reads the screen per visual and colormap, each through a window that has them.
// Null when the program is missing or its dump is not one of 24- or 32-bit true-colour
// pixels (24 when it put the screen together from several visuals).
inline QImage captureScreenWithXwd(const QString &strXwd)
{
    QProcess oXwd;
    oXwd.start(strXwd, {QStringLiteral("-root"), QStringLiteral("-silent")});
    if (!oXwd.waitForFinished(60000) || oXwd.exitStatus() != QProcess::NormalExit
        || oXwd.exitCode() != 0)
        return QImage();
    const QByteArray baDump = oXwd.readAllStandardOutput();
    // The header: 25 big-endian 32-bit fields, then the window's name up to its size.
    enum {
        kHeaderSize,
        kVersion,
        kFormat,
        kDepth,
        kWidth,
        kHeight,
        kXOffset,
        kByteOrder,
        kBitmapUnit,
        kBitOrder,
        kPad,
        kBitsPerPixel,
        kBytesPerLine,
        kVisualClass,
        kRedMask,
        kGreenMask,
        kBlueMask,
        kBitsPerRgb,
        kColormapEntries,
        kColors,
        kFields = 25
    };
    if (baDump.size() < kFields * 4)
        return QImage();
    const auto field = [&](int n) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(baDump.constData()) + 4 * n);
    };
    const quint32 nWidth = field(kWidth);
    const quint32 nHeight = field(kHeight);
    const quint32 nLine = field(kBytesPerLine);
    const qint64 nData = qint64(field(kHeaderSize)) + qint64(field(kColors)) * 12;
    const quint32 nPixelBytes = field(kBitsPerPixel) / 8;
    if (field(kFormat) != 2 /* ZPixmap */ || (nPixelBytes != 3 && nPixelBytes != 4)
        || field(kBitsPerPixel) % 8 != 0 || nWidth > 16384 || nHeight > 16384
        || nLine < nWidth * nPixelBytes || nData + qint64(nLine) * nHeight > baDump.size())
        return QImage();
    const bool bMsbFirst = field(kByteOrder) != 0;
    const quint32 anMask[3] = {field(kRedMask), field(kGreenMask), field(kBlueMask)};
    const auto channel = [](quint32 nPixel, quint32 nMask) {
        if (nMask == 0)
            return 0u;
        int nShift = 0;
        while (!((nMask >> nShift) & 1u))
            ++nShift;
        return ((nPixel & nMask) >> nShift) * 255u / (nMask >> nShift);
    };
    QImage oImage(int(nWidth), int(nHeight), QImage::Format_RGB32);
    for (quint32 y = 0; y < nHeight; ++y) {
        const auto *pLine = reinterpret_cast<const uchar *>(baDump.constData()) + nData + y * nLine;
        for (quint32 x = 0; x < nWidth; ++x) {
            const uchar *pPixel = pLine + x * nPixelBytes;
            quint32 nPixel = 0;
            for (quint32 i = 0; i < nPixelBytes; ++i)
                nPixel |= quint32(pPixel[bMsbFirst ? nPixelBytes - 1 - i : i]) << (8 * i);
            oImage.setPixel(int(x), int(y),
                            qRgb(int(channel(nPixel, anMask[0])), int(channel(nPixel, anMask[1])),
                                 int(channel(nPixel, anMask[2]))));
        }
    }
    return oImage;
}

} // namespace vdsxtest
