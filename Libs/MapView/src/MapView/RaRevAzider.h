/*
 * Declares the widget that gives the main window one set of signals and slots for the map, so that
 * it need not connect to the map window itself. The signals carry traffic both ways, and the slots
 * forward to the window or have empty bodies.
 */
#pragma once

#include "MapView/QaProcMode.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class CRaRevAzid2D;
class QStackedWidget;

// The main window's central widget: a stack holding the survey map window, whose signals it
// relays to the main window and back.
class CRaRevAzider : public QWidget
{
    Q_OBJECT
public:
    CRaRevAzider(int nUnused, int nWindowId, void *poOwner, int nViewNumber,
                 QWidget *poParent = nullptr);

    // Owned by the stack, so callers must not delete it.
    CRaRevAzid2D *mapWindow() const { return m_poMapView2D; }

Q_SIGNALS:
    void hereIsTheRubberband(QList<int> rubberband);
    void rubberBandRequested();
    void msgToFile(QString msg);
    void gridChanged();
    void doReloadSelectionSig();
    void lineToggledSig(int lineSelected, QString lineName);
    void toggleLine(bool onOrOff, QString lineName);
    void regionToFile(QRect area, QString path);
    void fileToRegion(QString path);
    void corridorLine(QList<int> rubberband);
    void enablePingDisplays();
    void openAllFile(QString);
    void openAllFileWithTimeSeries(QString);
    void zoomTimeSeries(int, int);
    void timeSeriesActive(bool);
    void relayMxExecMsg(int, QString);
    void processingFinished();
    // Carries 1 or 0 from toggleViews(); the window's signal of the same name carries two
    // rectangles and ends in onViewChanged2D().
    void viewChanged(int);
    void changeColormap(int);
    void safetyCorrEnabled(bool);
    void calibTriggered(bool);
    // As in the window's signal, the points are references, so this relay works only over direct
    // connections.
    void startCalib(QStringList, QPoint &, QPoint &);
    void measureDistance(QPoint &, QPoint &);
    void onNewProjection(QString);

public Q_SLOTS:
    // Being overloaded, this slot needs qOverload or a cast when connected by member pointer.
    void updateStatus(QString status, int curr, int max, bool on2D, bool on3D);
    void updateStatus(QString status, int curr, int max, bool on2D);
    void updateStatus(QString status, int curr, int max);
    bool noAction() { return true; }
    void setProcessingMode(Qa::EProcMode eProcMode);
    void onActionSelectAll();
    void onActionSelectApply();
    void onActionSelectClear();
    void onViewChanged2D(QRect area, QRect viewport);
    void receiveReloadSelectionSig_fromMainW();
    void toggleViews(bool bOn);
    void handleMapViewerTabChanged(int) {}
    void hereIsValtyRubberband(QString, QList<int>) {}
    void set_picking() {}
    void setVALTYpicking() {}

private:
    void constrMainWidget();
    void relaySignals();
    void logText(const QString &strText);

    QStackedWidget *m_poStack = nullptr;
    CRaRevAzid2D *m_poMapView2D = nullptr;
    // Kept only to be passed to the map window; nothing here deletes it.
    void *m_poOwner;
    int m_nWindowId;
    int m_nViewNumber;
};
