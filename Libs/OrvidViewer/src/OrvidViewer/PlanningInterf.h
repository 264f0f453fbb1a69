#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CPlanningLib;
class CProjection;
class QDialog;
class QTimer;
class QUdpSocket;
class QWebSocket;

// The waits of the bridge. The defaults are the station's; tests use short ones.
struct SPlanningTimings {
    int nLineRepeatMs = 20000;     // the active-line sentence again
    int nHelmUpdateDelayMs = 2000; // a scheduled helm plan update
    int nPlanWriteWaitMs = 1000;   // for the component to write the default job
    int nPlanPageRetryMs = 1000;   // a refused planning page connects again
};

// What the bridge calls outside itself. Empty members take the station's own.
struct SPlanningParts {
    std::function<std::shared_ptr<CPlanningLib>()> fnMakeLib;
    // File dialogs: title, start folder, filter; the chosen file, empty on Cancel.
    std::function<QString(const QString &, const QString &, const QString &)> fnOpenFile;
    std::function<QString(const QString &, const QString &, const QString &)> fnSaveFile;
    // Runs a modal dialog and returns its result.
    std::function<int(QDialog &)> fnRunDialog;
    // A warning box: title, text.
    std::function<void(const QString &, const QString &)> fnWarn;
    std::function<int(const char *)> fnTokenInt;
    std::function<CProjection *()> fnProjection;
    // Hands a file to the runtime link's helm exchange.
    std::function<void(const QString &)> fnSendFileToHelm;
};

// The bridge between the viewer object, the planning component and the helmsman display:
// job and line requests, the component's notifications, the job files and the helm
// sentences (UDP, one Latin-1 datagram each) with the helm copy of the plan.
class CPlanningInterf : public QObject
{
    Q_OBJECT
public:
    explicit CPlanningInterf(bool bHelm, QObject *poParent = nullptr);
    CPlanningInterf(int nMode, SPlanningParts oParts, const SPlanningTimings &oTimings = {});
    ~CPlanningInterf() override;

    virtual std::shared_ptr<CPlanningLib> getPlanningLib();
    // The active planned line's heading in 1/100 degree; -1 without one.
    virtual int getLineHeading() const;
    void requestJobAction(int nCode, const QString &strName);
    bool requestLineAction(int nCode);
    bool requestNewObject(const QString &strRequest);
    void handleLineMessage(int nLine, bool bForward);
    void exportPlan();
    int saveAndShowPlan(bool bCurrent);
    void scheduleHelmPlanUpdate();
    void setHelmOpened(bool bOpened) { m_bHelmOpened = m_bHelmOpened || bOpened; }
    void setHelmFolder(const QString &strFolder) { m_strHelmFolder = strFolder; }
    // One sentence to the helmsman display.
    virtual void sendToHelm(const QString &strSentence);
    virtual void updateHelmAddr(const QString &strAddress);

    bool isHelm() const { return m_nMode == 1; }
    quint16 helmPort() const { return m_nHelmPort; }
    QHostAddress helmAddress() const { return m_oHelmAddress; }
    QString currentJob() const { return m_strCurrentJob; }
    int activeLine() const { return m_nActiveLine; }
    QTimer *resendTimer() const { return m_poResendTimer; }
    // The plans folder, ending with '/'.
    static QString plansDir();
    // The job file a save dialog's answer names: ".asciiplan" added when it lacks it.
    static QString jobFileName(const QString &strChosen);

    // Longest text one UDP datagram carries.
    static constexpr int kMaxDatagram = 65507;

Q_SIGNALS:
    void sendWsMessage(QString strText);
    void sigPlanToVessel(QString strPath);
    void sigPlanToMain(QString strText);
    // A helm plan update ended (copied or not); for callers that wait on it.
    void helmPlanUpdated(bool bCopied);

public Q_SLOTS:
    void connectToPlanning();
    void slotMsgFromPlanning(QString strMessage);
    void webSocketError(QAbstractSocket::SocketError eError);
    void planSocketConnection();
    void processWebSocketMessage(QString strText);
    void webSocketDisconnected();
    void onSendWsMessage(QString strText);

private:
    void sendLineRequest(const QString &strRequest);
    QString corridorSuffix();
    void sendDatagram(const QString &strSentence);
    void setUpSocket();
    void runHelmPlanUpdate();
    void finishHelmPlanUpdate();
    QString planDirSetting() const;
    void storePlanDir(const QString &strFile);

    int m_nMode = 0;
    SPlanningParts m_oParts;
    SPlanningTimings m_oTimings;
    std::shared_ptr<CPlanningLib> m_ptrLib;
    QString m_strCurrentJob;
    QUdpSocket *m_poHelmSocket = nullptr;
    QHostAddress m_oHelmAddress;
    bool m_bHelmAddressSet = false;
    bool m_bHelmSetUpDone = false;
    quint16 m_nHelmPort = 25135;
    QString m_strHelmFolder;
    bool m_bHelmOpened = false;
    QTimer *m_poResendTimer = nullptr;
    QString m_strActiveLineSentence;
    int m_nActiveLine = 0;
    bool m_bUpdateRunning = false;
    bool m_bUpdateAgain = false;
    QWebSocket *m_poWebSocket = nullptr; // declared link; nothing creates it
    bool m_bWsConnected = false;
};
