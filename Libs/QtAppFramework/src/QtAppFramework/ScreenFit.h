#pragma once

#include <QObject>

class QRect;
class QWidget;

// Keeps every dialog inside the screen it opens on: one taller or wider than the screen's
// free area is made to fit (never under its own minimum; its scroll areas then scroll), and
// one that stands partly off that area is moved back onto it. Installed on the application,
// it does so for each dialog as it is shown.
class CScreenFit : public QObject
{
    Q_OBJECT
public:
    explicit CScreenFit(QObject *poParent = nullptr);

    // Fits a window, frame included where the window has one yet, into oAvailable.
    static void fit(QWidget &oWindow, const QRect &oAvailable);

protected:
    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;
};
