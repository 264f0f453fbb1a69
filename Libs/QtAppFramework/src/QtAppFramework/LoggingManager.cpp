/*
 * Turns each reported message into one Latin-1 line, gives it to the logger if that is enabled and
 * the type mask lets it through, and then shows it in the windows whose key shares a bit with the
 * sender's mask. The names, masks and windows that steer this sit in maps filled by the setters.
 * The logger's settings are pushed to the logger present at the time of the call, and setLogger()
 * does not repeat them, so the logger has to be set first.
 */
#include "QtAppFramework/LoggingManager.h"

#include "QtAppFramework/OutputWindow.h"
#include "QtAppFramework/QtLogger.h"

#include <QFile>
#include <QWidget>

CLoggingManager *CLoggingManager::s_poInstance = nullptr;

CLoggingManager *CLoggingManager::instance()
{
    if (!s_poInstance)
        s_poInstance = new CLoggingManager();
    return s_poInstance;
}

// A later instance() builds a new manager with empty maps and no logger.
void CLoggingManager::releaseInstance()
{
    delete s_poInstance;
    s_poInstance = nullptr;
}

CLoggingManager::CLoggingManager() = default;

CLoggingManager::~CLoggingManager() { setLogger(nullptr); }

CQtLogger *CLoggingManager::logger() const { return m_poLogger.data(); }

void CLoggingManager::setLogger(CQtLogger *poLogger)
{
    // Without this test, setting the current logger again would delete it and then keep the dead
    // pointer.
    if (poLogger == m_poLogger)
        return;
    if (m_poLogger) {
        m_poLogger->disableOutput(0xFFFF);
        delete m_poLogger.data();
    }
    m_poLogger = poLogger;
}

void CLoggingManager::setSenderName(int nSender, const QString &strName)
{
    m_oSenderNames[nSender] = strName;
}

void CLoggingManager::setSenderMask(int nSender, int nMask) { m_oSenderMasks[nSender] = nMask; }

bool CLoggingManager::addOutputWindow(int nMask, QWidget *poWindow)
{
    for (auto it = m_oOutputWindows.constBegin(); it != m_oOutputWindows.constEnd(); ++it) {
        // A window can be registered once under a non-zero mask. Key 0 matches no sender, so a
        // window held there may still be added under a real mask. A mask already in use has its
        // window replaced.
        if (it.value() == poWindow && it.key() != 0)
            return false;
    }
    m_oOutputWindows[nMask] = poWindow;
    return true;
}

void CLoggingManager::enable()
{
    if (m_poLogger)
        m_poLogger->enable();
}

void CLoggingManager::disable()
{
    if (m_poLogger)
        m_poLogger->disable();
}

bool CLoggingManager::isEnabled() { return m_poLogger && m_poLogger->isEnabled(); }

void CLoggingManager::log(QString strMsg, uint nMsgType) { log(strMsg, nMsgType, 0); }

void CLoggingManager::log(QString strMsg) { log(strMsg, 1, 0); }

void CLoggingManager::log(QString strMsg, uint nMsgType, uint nMsgSender)
{
    // A leading character of code 8 marks a raw message: it is stripped here, and the line gets no
    // sender column.
    const bool bRaw = strMsg.startsWith(QChar(8));
    if (bRaw)
        strMsg.remove(0, 1);
    if (!strMsg.endsWith(QLatin1Char('\n')))
        strMsg += QLatin1Char('\n');
    const QByteArray oLine = formatLine(strMsg, bRaw, nMsgSender);
    // The type mask holds back the logger only; the windows get the message whatever its type.
    if (m_poLogger && m_poLogger->isEnabled() && (nMsgType & m_nTypeMask))
        m_poLogger->log(oLine.constData());
    routeToWindows(QString::fromLatin1(oLine).trimmed(), bRaw, nMsgType, nMsgSender);
}

// Lines longer than the line buffer are cut and still end with a line feed.
QByteArray CLoggingManager::formatLine(const QString &strMsg, bool bRaw, uint nMsgSender) const
{
    QByteArray oLine;
    if (bRaw || nMsgSender == SenderRaw) {
        oLine = strMsg.toLatin1();
    } else {
        const auto it = m_oSenderNames.constFind(int(nMsgSender));
        const QString strName = it != m_oSenderNames.constEnd() ? it.value() : tr("Unknown");
        // The name is cut or padded to seven characters so that texts line up: "Sonar" gives
        // "Sonar  : " and "Navigation" gives "Navigat: ".
        oLine = strName.toLatin1().left(7).leftJustified(7, ' ') + ": " + strMsg.toLatin1();
    }
    // A line of 1200 bytes keeps its first 998 and gets a line feed, 999 in all.
    if (oLine.size() > MaxLineBytes) {
        oLine.truncate(MaxLineBytes - 1);
        oLine += '\n';
    }
    return oLine;
}

void CLoggingManager::routeToWindows(const QString &strLine, bool bRaw, uint nMsgType,
                                     uint nMsgSender)
{
    // A sender without a mask reads as 0 and reaches no window.
    const int nSenderMask = m_oSenderMasks.value(int(nMsgSender), 0);
    if (nSenderMask == 0)
        return;
    for (auto it = m_oOutputWindows.constBegin(); it != m_oOutputWindows.constEnd(); ++it) {
        // Null for a window that has been deleted, or for a widget that is no COutputWindow; both
        // are passed over.
        auto *poWindow = qobject_cast<COutputWindow *>(it.value().data());
        // One shared bit is enough: sender mask 6 reaches key 2 but not key 1.
        if (!poWindow || !(nSenderMask & it.key()))
            continue;
        if (bRaw)
            poWindow->insertPlainText(strLine);
        else
            poWindow->log(strLine, nMsgType);
    }
}

void CLoggingManager::setHidden(bool bHidden)
{
    for (const QPointer<QWidget> &poWindow : qAsConst(m_oOutputWindows)) {
        if (poWindow)
            poWindow->setHidden(bHidden);
    }
}

void CLoggingManager::setLogFileName(const QString &strName)
{
    if (strName.isEmpty())
        return;
    m_strFileName = strName;
    if (m_poLogger)
        m_poLogger->setFileName(QFile::encodeName(strName).toStdString());
}

void CLoggingManager::setLogFileSizeMax(uint nSize)
{
    // A smaller size is ignored and the earlier limit stays.
    if (nSize < 10000)
        return;
    m_nMaxFileSize = nSize;
    if (m_poLogger)
        m_poLogger->setMaxFileSize(nSize);
}

void CLoggingManager::setOutputDeviceMask(uint nMask)
{
    m_nDeviceMask = nMask;
    if (!m_poLogger)
        return;
    // All devices go off first, so that one missing from the new mask does not stay on. Only the
    // low four bits are passed on: 0x13 enables 3.
    m_poLogger->disableOutput(0xFFFF);
    m_poLogger->enableOutput(nMask & 0x0F);
}

void CLoggingManager::setMsgTypeMask(uint nMask) { m_nTypeMask = nMask; }

void CLoggingManager::setServerAddress(const QString &strAddress)
{
    if (!m_poLogger)
        return;
    // The old pair must be removed before the address changes, as it is what identifies the
    // destination.
    m_poLogger->removeDestination(m_strServerAddress, m_nServerPort);
    m_strServerAddress = strAddress;
    m_poLogger->addDestination(m_strServerAddress, m_nServerPort);
}

void CLoggingManager::setServerPort(uint nPort)
{
    if (!m_poLogger)
        return;
    m_poLogger->removeDestination(m_strServerAddress, m_nServerPort);
    m_nServerPort = quint16(nPort);
    m_poLogger->addDestination(m_strServerAddress, m_nServerPort);
}
