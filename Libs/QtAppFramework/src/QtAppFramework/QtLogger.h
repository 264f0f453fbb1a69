#pragma once

#include "QtAppFramework/Logger.h"

#include <QHostAddress>
#include <QMultiMap>
#include <QObject>
#include <QString>

#include <mutex>

// The recursive lock a Qt logger hands to its file-logger part.
class CQtRecursiveMutex : public gcn::IRecursiveMutex
{
public:
    void lock() override { m_oMutex.lock(); }
    void unlock() override { m_oMutex.unlock(); }

private:
    std::recursive_mutex m_oMutex;
};

// The logger components create: file and standard output, plus the debugger output, one
// UDP datagram per text and destination, and the signal msg. Any thread may log.
class CQtLogger : public QObject, public CLogger
{
    Q_OBJECT
public:
    CQtLogger(const char *szFileName, unsigned nMaxFileSize, int nSenderId,
              QObject *poParent = nullptr);
    ~CQtLogger() override;

    using CLogger::log;
    virtual void log(const QString &strText, unsigned nType);
    virtual void log(const QString &strText);
    void log(const char *szText, unsigned nType) override;
    void enableOutput(unsigned nDevices) override;
    void disableOutput(unsigned nDevices) override;

    void addDestination(const QString &strHost, ushort nPort);
    void removeDestination(const QString &strHost, ushort nPort);

Q_SIGNALS:
    void logUDP(const char *szMsg, QHostAddress oDestAddr, ushort nDestPort);
    void msg(QString strMsg, uint nMsgType, uint nMsgSender);
    void msgToFile(QString msg);

public Q_SLOTS:
    void handleLogUDP(const char *szMsg, QHostAddress oDestAddr, ushort nDestPort);

private:
    void logLocked(const char *szText, const QString &strText, unsigned nType);
    void outputStep(const char *szText, unsigned nType);
    void closeUdpSocket();

    CQtRecursiveMutex m_oLock;
    // A plain datagram socket: it is used from whichever thread logs, under m_oLock.
    int m_nUdpSocket = -1;
    QMultiMap<QString, ushort> m_oDestinations;
    int m_nSenderId;
};
