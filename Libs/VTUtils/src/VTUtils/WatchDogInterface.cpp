/*
 * Builds $VTWDG sentences for the local watchdog and sends them as UDP datagrams to the loopback
 * address. init must come first: it creates the socket and the timer and draws the id that the
 * join, leave and text sentences carry. Each timer tick then repeats the join until wd_leave
 * deletes the timer; a later init creates a new one.
 */
#include "VTUtils/WatchDogInterface.h"

#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <random>

namespace {
const QString &sentencePrefix()
{
    static const QString s_strPrefix = QStringLiteral("$VTWDG");
    return s_strPrefix;
}

int drawInstanceId()
{
    std::random_device oSource;
    std::mt19937 oEngine(oSource());
    std::uniform_real_distribution<double> oDist(0.0, 2147483647.0);
    // The upper bound is the largest int, so the truncated draw is non-negative and fits.
    return static_cast<int>(oDist(oEngine));
}

QString idText(int nId) { return QString::number(static_cast<uint>(nId)); }
} // namespace

CWatchDogInterface::CWatchDogInterface(QObject *poParent) : QObject(poParent) {}

CWatchDogInterface::~CWatchDogInterface()
{
    // Without a socket, wd_leave would run init through sendSentence and build a socket and a
    // timer during destruction.
    if (m_poSocket)
        wd_leave();
    if (m_poTimer) {
        m_poTimer->stop();
        delete m_poTimer;
        m_poTimer = nullptr;
    }
}

void CWatchDogInterface::init(const QString &strApplicationName)
{
    if (!m_poSocket)
        m_poSocket = new QUdpSocket(this);
    if (!m_poTimer) {
        m_poTimer = new QTimer(this);
        m_poTimer->setInterval(10000);
        connect(m_poTimer, &QTimer::timeout, this, &CWatchDogInterface::timerTimeout);
    }
    m_poTimer->start();
    m_nInstanceId = drawInstanceId();
    m_strApplicationName = strApplicationName;
}

void CWatchDogInterface::sendSentence(const QString &strText)
{
    if (!m_poSocket) {
        init(QStringLiteral("Unknown"));
        return;
    }
    m_poSocket->writeDatagram(strText.toLocal8Bit(), QHostAddress(QHostAddress::LocalHost),
                              static_cast<quint16>(m_nPort));
    m_poSocket->flush();
}

void CWatchDogInterface::wd_join()
{
    // One arg() call fills the placeholders in a single pass, so a %2 inside the application name
    // or the command line stays as it is.
    const QString strSentence
        = QStringLiteral("%1,1,%2,20,%3,%4,%5,Running*aa\n")
              .arg(sentencePrefix(), idText(m_nInstanceId), m_strApplicationName, m_strCommandLine,
                   QString::number(m_nJoinFlag));
    sendSentence(strSentence);
}

void CWatchDogInterface::wd_leave()
{
    sendSentence(QStringLiteral("%1,2,%2\n").arg(sentencePrefix(), idText(m_nInstanceId)));
    if (m_poTimer) {
        m_poTimer->stop();
        delete m_poTimer;
        m_poTimer = nullptr;
    }
}

QString CWatchDogInterface::textSentence(int nCode, const QString &strText) const
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(sentencePrefix(), QString::number(nCode), idText(m_nInstanceId), strText);
}

void CWatchDogInterface::wd_info(QString strText) { sendSentence(textSentence(3, strText)); }
void CWatchDogInterface::wd_warning(QString strText) { sendSentence(textSentence(4, strText)); }
void CWatchDogInterface::wd_error(QString strText) { sendSentence(textSentence(5, strText)); }
void CWatchDogInterface::wd_allSensors(QString strText) { sendSentence(textSentence(6, strText)); }
void CWatchDogInterface::timerTimeout() { wd_join(); }

QString joinCommandLine(int nArgc, char **ppArgv)
{
    // Each argument gets a trailing ~ and one is chopped at the end: app and -x give app~-x. Null
    // entries are skipped, and a null array gives an empty string.
    QString strResult;
    for (int i = 0; i < nArgc && ppArgv; ++i) {
        if (!ppArgv[i])
            continue;
        strResult += QString::fromLocal8Bit(ppArgv[i]) + QLatin1Char('~');
    }
    if (strResult.endsWith(QLatin1Char('~')))
        strResult.chop(1);
    return strResult.trimmed();
}
