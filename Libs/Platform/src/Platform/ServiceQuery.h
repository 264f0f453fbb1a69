#pragma once

#include <QObject>
#include <QTimer>

class CHelperProcess;

// Asks the service manager whether a system service runs (as platform::isServiceActive does)
// without waiting for its answer: the caller's thread goes on, and answered() comes from its
// event loop. One question is open at a time. A service manager that does not answer within
// the bound is ended, and the service counts as not running.
class CServiceQuery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit CServiceQuery(QObject *poParent = nullptr);
    ~CServiceQuery() override;

    // Starts the question; false (and no answer) while one is open.
    bool ask(const QString &strServiceName, int nTimeoutMs = kDefaultTimeoutMs);
    bool isOpen() const { return m_bOpen; }

Q_SIGNALS:
    // Once per question, never from within ask().
    void answered(bool bRunning);

private:
    void answer(bool bRunning);
    void onFinished();
    void onTimeout();
    void letGo();

    CHelperProcess *m_poProcess = nullptr;
    QTimer m_oBound;
    bool m_bOpen = false;
};
