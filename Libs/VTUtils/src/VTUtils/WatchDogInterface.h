#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class QTimer;
class QUdpSocket;

// Client of the local watchdog: announces the station with a join sentence every 10 s,
// says when it leaves and passes texts on, as "$VTWDG" sentences in UDP datagrams to
// 127.0.0.1 at the configured port.
class CWatchDogInterface : public QObject
{
    Q_OBJECT
public:
    explicit CWatchDogInterface(QObject *poParent = nullptr);
    ~CWatchDogInterface() override;

    // Creates the socket and the 10 s join timer and draws a new instance id.
    void init(const QString &strApplicationName);
    void setMulticastAddress(const QString &strAddress) { m_strGroupAddress = strAddress; }
    void setPort(int nPort) { m_nPort = nPort; }
    void setCommandLine(const QString &strCommandLine) { m_strCommandLine = strCommandLine; }
    // Sends one datagram; before init the text is dropped and the client initialised as
    // "Unknown".
    void sendSentence(const QString &strText);

    int instanceId() const { return m_nInstanceId; }

    // Placeholder %5 of the join sentence; the main window sets it to 1.
    uint8_t m_nJoinFlag = 0;

public Q_SLOTS:
    void wd_join();
    void wd_leave();
    void wd_info(QString strText);
    void wd_warning(QString strText);
    void wd_error(QString strText);
    void wd_allSensors(QString strText);
    void timerTimeout();

private:
    QString textSentence(int nCode, const QString &strText) const;

    QUdpSocket *m_poSocket = nullptr;
    QTimer *m_poTimer = nullptr;
    QString m_strGroupAddress;
    int m_nPort = 0;
    QString m_strApplicationName;
    int m_nInstanceId = 0;
    QString m_strCommandLine;
};

// The arguments joined with "~" and trimmed at both ends.
QString joinCommandLine(int nArgc, char **ppArgv);
