#pragma once

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <string>

class CPuMsgModel;

// What the main window uses of the sounder runtime link: requests, the sounder and vessel
// selection, the relays and the display slots. CMXRuntime is the link the station runs;
// tests put a recording link in its place.
//
// Threads: the object lives in the window's runtime thread. The request and selection calls
// may be made from any thread; the accessors return copies read under the link's lock.
class CRuntimeLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Relayed with the sounder's name when the processing unit selected a sounder the
    // current vessel does not have: the link keeps the sounder it had.
    static constexpr int kRelaySelectionRefused = 1451;

    // Queues one request sentence; callable from any thread.
    Q_INVOKABLE virtual void sendRequestToMxexec(int nType, const QString &strArg,
                                                 bool bSecond = false)
        = 0;
    // Tells the local ports that this operator station closes.
    Q_INVOKABLE virtual void sendClosing() = 0;
    virtual void setActiveSounder(const QString &strName) = 0;
    virtual void setCurrentVessel(const QString &strVessel) = 0;
    virtual QString activeSounder() const = 0;
    virtual QString currentVessel() const = 0;
    virtual bool esMapFlag(const QString &strSounder) const = 0;
    // The survey folder recorded for the vessel; empty when none (nothing is inserted).
    virtual QString vesselFolder(const QString &strVessel) const = 0;
    // The link's processing-unit message model; null when it keeps none.
    virtual CPuMsgModel *msgModel() const { return nullptr; }
    // Sends the combined-sounder pair stored in gui.ini; callable from any thread. True when a
    // pair is stored.
    virtual bool sendCombinedSounders() { return false; }
    // Model and serial number of the active sounder; left as they are when none is active.
    virtual void getSounderModelSerial(uint &nModel, uint &nSerial) = 0;
    // The sounder flag the ping-display set-up carries: 1 (tagged datagrams, what every
    // sounder of today sends and what the ping displays read by default) until whoever
    // learns otherwise sets it; 0 makes the displays read the older framing. Any thread.
    virtual quint8 sounderFlag() const { return m_nSounderFlag.load(); }
    void setSounderFlag(quint8 nFlag) { m_nSounderFlag.store(nFlag); }
    // Distance and heading between two map points, sent to the chart display; callable from
    // any thread.
    Q_INVOKABLE virtual void measureDistance(const QPoint &oFirst, const QPoint &oSecond) = 0;
    // One depth-tail record of the ping input, on the input's thread; the link draws the tail
    // behind the vessel and relays it. A link without tails drops it.
    virtual void takeDepthTail(const QByteArray &baRecord) {}

public Q_SLOTS:
    virtual void shutdown() = 0;
    virtual void onDropSounder() = 0;
    virtual void wcolVisible(int nVisible) = 0;
    virtual void staveVisible(bool bVisible) = 0;
    virtual void scopeVisible(bool bVisible) = 0;
    virtual void onStaveLogging(bool bOn) = 0;
    virtual void onWcolDepthPicked(double dDepth) = 0;
    virtual void onWcolBeamPicked(int nBeam) = 0;
    virtual void userSetCoverage(int nPort, int nStarboard) = 0;
    virtual void requestDefaultCoverage() = 0;
    // The current survey's projection file; run in the link's thread.
    virtual void setProjFile(std::string strPath) = 0;

Q_SIGNALS:
    void relayToMapView(int nCode, QString strText);
    // Timing-unit item names and their states, by value.
    void sigUpdateTiqon(QStringList lstNames, QVector<int> vecStates);
    void configureSonarDisp(uint nConfig);
    void configureWCDisp(bool bOn);
    void signalSetPortCoverage(int nAngle);
    void signalSetStarbCoverage(int nAngle);
    // The first vessel position of a helm display or a remote operator: the map view starts
    // following the vessel.
    void sigToggleFollowShip();

private:
    std::atomic<quint8> m_nSounderFlag{1};
};
