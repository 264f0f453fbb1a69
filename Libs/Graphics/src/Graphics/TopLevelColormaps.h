#pragma once

#include <QObject>

class QWindow;

// Gives each pop-up, box and other transient top-level window of the application a colormap of
// its own on an X server. Qt makes every window of a GL-capable application with one visual
// and one colormap of its own, neither the screen's. A screen capture that reads the screen per
// visual and colormap (xwd, and the tools built on its way of reading) then reads all of the
// application's windows through the lowest of them, the main window, and the server gives
// undefined pixels, black on Xvfb, where a pop-up covers it: every menu and box of the capture
// is a black rectangle although the screen shows it. With a colormap of its own a pop-up is
// read through itself. Windows with child windows (the main window, with the viewer's window)
// keep Qt's: their children share it and are read through them.
class CTopLevelColormaps : public QObject
{
public:
    // Once per application, on the X server only; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *poObject, QEvent *poEvent) override;

private:
    explicit CTopLevelColormaps(QObject *poParent);
    void giveColormap(QWindow *poWindow);
    void releaseColormap(QWindow *poWindow);
};
