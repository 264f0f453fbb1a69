#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QTimer;
class QToolBar;

// The base of the 2D map view: a hidden tool bar over a framed area in which the view embeds
// the viewer's window, and a status display that hides itself a few seconds after the last
// finished progress report.
class CMapViewPane : public QWidget
{
    Q_OBJECT
public:
    explicit CMapViewPane(QWidget *poParent = nullptr);

    QToolBar *toolBar() const { return m_poToolBar; }
    QFrame *frame() const { return m_poFrame; }
    QTimer *hideTimer() const { return m_poHideTimer; }
    int countdown() const { return m_nCountdown; }
    // The status widgets are optional; the station creates none. Not owned by the call.
    void setStatusWidgets(QLabel *poLabel, QProgressBar *poProgress);
    // The hide timer's period; 1000 ms unless a test asks for a shorter one.
    void setHideTickMs(int nMs) { m_nHideTickMs = nMs; }

Q_SIGNALS:
    void msgToFile(QString msg);

public Q_SLOTS:
    void setStatusText(QString strStatus);
    void updateStatus(QString strStatus, int nCompleted, int nTotal);
    bool noAction() { return true; }
    void timeout();

private:
    int m_nCountdown = 5;
    QLabel *m_poStatusLabel = nullptr;
    QProgressBar *m_poProgressBar = nullptr;
    QGridLayout *m_poLayout = nullptr;
    QFrame *m_poFrame = nullptr;
    QToolBar *m_poToolBar = nullptr;
    QTimer *m_poHideTimer = nullptr;
    int m_nHideTickMs = 1000;
};
