#pragma once

#include <QObject>

#include <functional>
#include <string>

class CQtPingDisplayInterface;

// The one object through which the station reaches the real-time ping displays: owns the
// ping-display interface and switches it between sounders. GUI thread only.
class CQtPingDisplayManager : public QObject
{
    Q_OBJECT
public:
    // Creates the singleton on the first call.
    static CQtPingDisplayManager *instance();
    static void deleteInstance();
    // For tests: makes the interface the singleton will own (default: the logging
    // manager's logger, no own logger, the process's display factory).
    static void setInterfaceMaker(std::function<CQtPingDisplayInterface *()> fMaker);

    CQtPingDisplayInterface *getInterface() const { return m_poInterface; }
    // Retry periods of the TCP connect polling; tests shorten them.
    void setConnectDelays(int nFirstMs, int nRetryMs);

public slots:
    void setupDisplays(void *pData, bool bForce);
    void setupDisplays(void *pData) { setupDisplays(pData, false); }
    void clearDisplays();
    void connectToTcpServer();
    void checkConnectTcp();
    void disconnectTCP();
    void setProjPath(std::string stPrj);

private:
    explicit CQtPingDisplayManager(CQtPingDisplayInterface *poInterface);
    ~CQtPingDisplayManager() override;

    CQtPingDisplayInterface *m_poInterface = nullptr;
    int m_nSpare = 0;
    int m_nFirstCheckMs = 1000;
    int m_nRetryMs = 5000;
};
