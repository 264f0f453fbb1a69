// The calibration tool's stand-in. Options of its own, each as "--name=value" or "--name value"
// (everything else is recorded as the arguments the station passed):
//   --port=<n>               WebSocket port on 127.0.0.1, 0 to 65535 (default 11225)
//   --listen-after-ms=<n>    start listening that late (default 0)
//   --record=<file>          append "args <...>", "connected", "recv <frame>", "closed" lines
//   --on-connect=<file>      send each line of the file to each station that connects
//   --on-corridor=<file>     send each line of the file after each SETCORRIDOR
// (frames come from files: the helper table's argument list splits at commas)
//   --no-window              no window (otherwise a window titled "Calibration")
// Closing the window tells the station "CALIBRATION_CLOSED" and ends the tool; SIGUSR1 closes
// it as an operator would, so a test decides when that happens. SIGTERM ends the tool silently.
// A port or a delay that is no such number, or an option of its own without its value, is
// refused (exit 2): the tool would otherwise listen where nobody looks, or at once.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace {

const QString kClosed = QStringLiteral("$WSDSXQA,CALIBRATION,CALIBRATION_CLOSED");

int s_aStopPipe[2] = {-1, -1};
const char kStopByte = 's';
const char kCloseByte = 'c';
extern "C" void onStop(int) { (void)!::write(s_aStopPipe[1], &kStopByte, 1); }
extern "C" void onCloseRequest(int) { (void)!::write(s_aStopPipe[1], &kCloseByte, 1); }

struct SOptions {
    quint16 nPort = 11225;
    int nListenAfterMs = 0;
    QString strRecord;
    QStringList lstOnConnect;
    QStringList lstOnCorridor;
    bool bWindow = true;
    QStringList lstArgs;
};

QStringList lines(const QString &strPath)
{
    QFile oFile(strPath);
    // writer-checked: the stand-in's own record for the tests
    if (!oFile.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(oFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The whole number the text is, from 0 to nMax; -1 when it is none.
int numberOf(const QString &strText, int nMax)
{
    bool bOk = false;
    const int nValue = strText.toInt(&bOk);
    return bOk && nValue >= 0 && nValue <= nMax && !strText.startsWith(QLatin1Char('+')) ? nValue
                                                                                         : -1;
}

// The options of the tool's own, the rest kept as the station's; false with a reason for a
// value that is no such thing.
bool parse(const QStringList &lstArgs, SOptions &o, QString &strError)
{
    const QStringList lstOwn = {QStringLiteral("--port"), QStringLiteral("--listen-after-ms"),
                                QStringLiteral("--record"), QStringLiteral("--on-connect"),
                                QStringLiteral("--on-corridor")};
    for (int i = 1; i < lstArgs.size(); ++i) {
        const QString &strArg = lstArgs.at(i);
        const QString strName = strArg.section(QLatin1Char('='), 0, 0);
        if (strArg == QLatin1String("--no-window")) {
            o.bWindow = false;
            continue;
        }
        if (!lstOwn.contains(strName)) {
            o.lstArgs << strArg;
            continue;
        }
        QString strValue;
        if (strArg.contains(QLatin1Char('=')))
            strValue = strArg.section(QLatin1Char('='), 1);
        else if (i + 1 < lstArgs.size())
            strValue = lstArgs.at(++i);
        else {
            strError = strName + QStringLiteral(" needs a value");
            return false;
        }
        if (strName == QLatin1String("--port")) {
            const int nPort = numberOf(strValue, 65535);
            if (nPort < 0) {
                strError = QStringLiteral("--port takes a port from 0 to 65535, not \"%1\"")
                               .arg(strValue);
                return false;
            }
            o.nPort = quint16(nPort);
        } else if (strName == QLatin1String("--listen-after-ms")) {
            o.nListenAfterMs = numberOf(strValue, std::numeric_limits<int>::max());
            if (o.nListenAfterMs < 0) {
                strError = QStringLiteral("--listen-after-ms takes a whole number of 0 or more, "
                                          "not \"%1\"")
                               .arg(strValue);
                return false;
            }
        } else if (strName == QLatin1String("--record")) {
            o.strRecord = strValue;
        } else if (strName == QLatin1String("--on-connect")) {
            o.lstOnConnect << lines(strValue);
        } else {
            o.lstOnCorridor << lines(strValue);
        }
    }
    return true;
}

// The tool's end of the link, on a thread of its own: a window that is slow to come up (a
// font cache being built) never holds the link up.
class CLink : public QObject
{
    Q_OBJECT
public:
    explicit CLink(const SOptions &oOptions)
        : m_oOptions(oOptions),
          m_oServer(QStringLiteral("Calibration"), QWebSocketServer::NonSecureMode, this)
    {}

public Q_SLOTS:
    void start()
    {
        record(QStringLiteral("args ") + m_oOptions.lstArgs.join(QLatin1Char(' ')));
        connect(&m_oServer, &QWebSocketServer::newConnection, this, &CLink::adopt);
        QTimer::singleShot(m_oOptions.nListenAfterMs, this, &CLink::listen);
    }
    // Tells every station the tool closes.
    void sayClosed()
    {
        for (const QPointer<QWebSocket> &poSocket : m_lstSockets)
            if (poSocket) {
                poSocket->sendTextMessage(kClosed);
                poSocket->flush();
            }
    }
    void stop()
    {
        for (const QPointer<QWebSocket> &poSocket : m_lstSockets)
            delete poSocket.data();
        m_oServer.close();
    }

Q_SIGNALS:
    void stateChanged(QString strState);
    void frameReceived(QString strFrame);
    void failed();

private:
    void listen()
    {
        if (!m_oServer.listen(QHostAddress(QHostAddress::LocalHost), m_oOptions.nPort)) {
            record(QStringLiteral("cannot listen: ") + m_oServer.errorString());
            Q_EMIT failed();
            return;
        }
        record(QStringLiteral("listening %1").arg(m_oServer.serverPort()));
    }

    void adopt()
    {
        while (QWebSocket *poSocket = m_oServer.nextPendingConnection()) {
            m_lstSockets << poSocket;
            record(QStringLiteral("connected"));
            Q_EMIT stateChanged(QStringLiteral("Connected to the station"));
            connect(poSocket, &QWebSocket::textMessageReceived, this,
                    [this, poSocket](const QString &strFrame) { onFrame(poSocket, strFrame); });
            connect(poSocket, &QWebSocket::disconnected, this, [this, poSocket] {
                record(QStringLiteral("closed"));
                Q_EMIT stateChanged(QStringLiteral("Waiting for the station"));
                poSocket->deleteLater();
            });
            for (const QString &strFrame : m_oOptions.lstOnConnect)
                poSocket->sendTextMessage(strFrame);
        }
    }

    void onFrame(QWebSocket *poSocket, const QString &strFrame)
    {
        record(QStringLiteral("recv ") + strFrame);
        Q_EMIT frameReceived(strFrame);
        if (strFrame.startsWith(QLatin1String("$WSDSXQA,CALIBRATION,SETCORRIDOR,"))) {
            for (const QString &strReply : m_oOptions.lstOnCorridor)
                poSocket->sendTextMessage(strReply);
        }
    }

    void record(const QString &strLine)
    {
        if (m_oOptions.strRecord.isEmpty())
            return;
        QFile oFile(m_oOptions.strRecord);
        // writer-checked: the stand-in's own record for the tests
        // The stand-in's record for the tests, appended; not a file of the station's: may be lost.
        if (oFile.open(QIODevice::WriteOnly | QIODevice::Append))
            oFile.write(strLine.toUtf8() + '\n');
    }

    SOptions m_oOptions;
    QWebSocketServer m_oServer;
    QList<QPointer<QWebSocket>> m_lstSockets;
};

class CStandIn : public QWidget
{
public:
    explicit CStandIn(CLink *poLink) : m_poLink(poLink)
    {
        setWindowTitle(QStringLiteral("Calibration"));
        auto *poLayout = new QVBoxLayout(this);
        auto *poState = new QLabel(QStringLiteral("Waiting for the station"), this);
        auto *poFrames = new QListWidget(this);
        poLayout->addWidget(poState);
        poLayout->addWidget(poFrames);
        resize(480, 320);
        connect(poLink, &CLink::stateChanged, poState, &QLabel::setText);
        connect(poLink, &CLink::frameReceived, poFrames,
                [poFrames](const QString &strFrame) { poFrames->addItem(strFrame); });
    }

protected:
    void closeEvent(QCloseEvent *poEvent) override
    {
        QMetaObject::invokeMethod(m_poLink, &CLink::sayClosed, Qt::BlockingQueuedConnection);
        QWidget::closeEvent(poEvent);
        QTimer::singleShot(100, qApp, &QCoreApplication::quit);
    }

private:
    CLink *m_poLink;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication oApp(argc, argv);
    SOptions oOptions;
    QString strError;
    if (!parse(oApp.arguments(), oOptions, strError)) {
        std::fprintf(stderr, "CalibrationStandIn: %s\n", qPrintable(strError));
        return 2;
    }
    if (::pipe2(s_aStopPipe, O_CLOEXEC) != 0)
        return 1;
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    std::signal(SIGUSR1, onCloseRequest);
    QThread oThread;
    auto *poLink = new CLink(oOptions);
    poLink->moveToThread(&oThread);
    QObject::connect(&oThread, &QThread::started, poLink, &CLink::start);
    QObject::connect(&oThread, &QThread::finished, poLink, &QObject::deleteLater);
    QObject::connect(poLink, &CLink::failed, &oApp, [] { QCoreApplication::exit(2); });
    oThread.start();
    CStandIn oWindow(poLink);
    QSocketNotifier oStop(s_aStopPipe[0], QSocketNotifier::Read);
    QObject::connect(&oStop, &QSocketNotifier::activated, &oApp, [&oWindow] {
        char c = 0;
        (void)!::read(s_aStopPipe[0], &c, 1);
        if (c == kCloseByte)
            oWindow.close();
        else
            QCoreApplication::quit();
    });
    if (oOptions.bWindow)
        oWindow.show();
    const int nResult = oApp.exec();
    QMetaObject::invokeMethod(poLink, &CLink::stop, Qt::BlockingQueuedConnection);
    oThread.quit();
    oThread.wait();
    return nResult;
}

#include "main.moc"
