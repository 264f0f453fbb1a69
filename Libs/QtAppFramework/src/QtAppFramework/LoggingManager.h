#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class CQtLogger;
class QWidget;

// The switchboard between components that report text and where text is shown: it
// formats each message with a short sender column, hands it to its logger and routes it
// to the output windows whose channel mask matches the sender's. GUI thread only.
class CLoggingManager : public QObject
{
    Q_OBJECT
public:
    // Messages of this sender are shown without a sender column.
    static constexpr uint SenderRaw = 1024;
    // The longest line handed on, line feed included.
    static constexpr int MaxLineBytes = 999;

    static CLoggingManager *instance();
    static void releaseInstance();

    CQtLogger *logger() const;
    bool addOutputWindow(int nMask, QWidget *poWindow);

    // Set-up that no part of the station performs today: without a logger, names and
    // masks, messages reach neither files nor windows. The manager owns the logger; a
    // logger that a Qt parent deletes first is simply gone.
    void setLogger(CQtLogger *poLogger);
    void setSenderName(int nSender, const QString &strName);
    void setSenderMask(int nSender, int nMask);

    void setLogFileName(const QString &strName);
    void setLogFileSizeMax(uint nSize);
    void setOutputDeviceMask(uint nMask);
    void setMsgTypeMask(uint nMask);
    void setServerAddress(const QString &strAddress);
    void setServerPort(uint nPort);

    QString logFileName() const { return m_strFileName; }
    uint logFileSizeMax() const { return m_nMaxFileSize; }
    uint outputDeviceMask() const { return m_nDeviceMask; }
    uint msgTypeMask() const { return m_nTypeMask; }

public Q_SLOTS:
    void enable();
    void disable();
    bool isEnabled();
    void log(QString strMsg, uint nMsgType, uint nMsgSender);
    void log(QString strMsg, uint nMsgType);
    void log(QString strMsg);
    void setHidden(bool bHidden);

private:
    CLoggingManager();
    ~CLoggingManager() override;
    QByteArray formatLine(const QString &strMsg, bool bRaw, uint nMsgSender) const;
    void routeToWindows(const QString &strLine, bool bRaw, uint nMsgType, uint nMsgSender);

    static CLoggingManager *s_poInstance;
    QPointer<CQtLogger> m_poLogger;
    QMap<int, QString> m_oSenderNames;
    QMap<int, QPointer<QWidget>> m_oOutputWindows;
    QMap<int, int> m_oSenderMasks;
    quint32 m_nDeviceMask = 0;
    quint32 m_nTypeMask = 0xFFFF;
    QString m_strFileName;
    quint32 m_nMaxFileSize = 0;
    QString m_strServerAddress;
    quint16 m_nServerPort = 0;
};
