/*
 * Sits between the 2D map view and the rest of the station: requests come in through the slots,
 * and what happens on the map goes out through the signals. Some signals run the other way:
 * CRaRevAzider fires gridChanged, rubberBandRequested and toggleLine on this window from outside.
 * The slots with empty bodies accept a call and change nothing.
 */
#pragma once

#include "MapView/QaProcMode.h"

#include "QtAppFramework/NestedMainWindow.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class CMapView2D;
class QHBoxLayout;

// The survey map window: a nested main window around the 2D map view, keeping the map side's
// processing mode.
class CRaRevAzid2D : public CNestedMainWindow
{
    Q_OBJECT
public:
    CRaRevAzid2D(int nId, void *poOwner, int nViewNumber);

    // Starts out null, so callers have to test it before use.
    CMapView2D *mapView() const { return m_poMapView; }
    Qa::EProcMode processingMode() const { return m_eProcMode; }

Q_SIGNALS:
    void gridChanged();
    void viewChanged(QRect area, QRect viewport);
    void hereIsTheRubberband(QList<int> rubberband);
    void rubberBandRequested();
    void msgToFile(QString msg);
    void reloadSelectionSig();
    void lineToggledSig(int lineSelected, QString lineName);
    void toggleLine(bool onOrOff, QString lineName);
    void regionToFile(QRect area, QString path);
    void fileToRegion(QString path);
    void hereIsValtyRubberband(QString, QList<int> rubberband);
    void corridorLine(QList<int> rubberband);
    void enablePingDisplays1();
    void openAllFile(QString);
    void openAllFileWithTimeSeries(QString);
    void zoomTimeSeries(int, int);
    void timeSeriesActive(bool);
    void processingFinished();
    void changeColormap(int);
    void safetyCorrEnabled(bool);
    // The points travel as non-const references, which Qt cannot copy into a queued event.
    // Receivers must therefore be connected directly, and they can change the emitter's points.
    void startCalib(QStringList, QPoint &, QPoint &);
    void measureDistance(QPoint &, QPoint &);
    void calibTriggered(bool);
    void onNewProjection(QString);

public Q_SLOTS:
    void updateStatus(QString status, int curr, int max);
    void about();
    void activate() {}
    void deactivate() {}
    void viewAll();
    void setProcessingMode(Qa::EProcMode eProcMode);
    void onActionSelectAll();
    void onActionSelectApply();
    void onActionSelectClear();
    void clearStickyArea() {}
    void clearProcPntSelection() {}
    void setShipPositionOffset(QPoint &) {}
    void receiveReloadSig();
    void receiveLineToggle(int lineSelected, QString lineName);

private:
    void constrCentralWidget();
    void wireMapView();
    // Into the log and out through msgToFile.
    void logText(const QString &strText);
    // The text of one selection slot for the current mode; a survey display falls through
    // to the undefined-mode text.
    void logSelection(const char *pszSlot, const char *const apszTexts[4]);

    CMapView2D *m_poMapView = nullptr;
    QHBoxLayout *m_poLayout = nullptr;
    // Has no initialiser here, so the constructor must set it.
    int m_nViewNumber;
    // processingMode() reports Qa::Undefined until another mode is stored here.
    Qa::EProcMode m_eProcMode = Qa::Undefined;
};
