#include "VDSXMainApp/MessageHandler.h"

#include "VDSXMainApp/StationGlobals.h"

#include "Platform/HeldCounts.h"
#include "Platform/PrintableText.h"
#include "Platform/RefusalLog.h"

#include <QMetaObject>
#include <QPlainTextEdit>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
std::mutex s_oPaneMutex;
std::atomic<QPlainTextEdit *> s_poPane{nullptr};

log4cplus::Logger &handlerLogger()
{
    static log4cplus::Logger s_oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Dsx5Main"));
    return s_oLogger;
}

void logByType(QtMsgType eType, const std::string &strText)
{
    log4cplus::Logger &oLogger = handlerLogger();
    switch (eType) {
    case QtDebugMsg:
        LOG4CPLUS_DEBUG(oLogger, strText);
        break;
    case QtWarningMsg:
        LOG4CPLUS_WARN(oLogger, strText);
        break;
    case QtCriticalMsg:
        LOG4CPLUS_ERROR(oLogger, strText);
        break;
    case QtFatalMsg:
        LOG4CPLUS_FATAL(oLogger, strText);
        break;
    case QtInfoMsg:
        break;
    }
}

// The characters of a message the log keeps: a library quotes what a peer sent, at any length.
// A fatal message, the program's own reason for ending, is kept whole.
constexpr int kLoggedChars = 500;

QString loggedText(QtMsgType eType, const QString &strMsg)
{
    return eType == QtFatalMsg ? strMsg : platform::cutText(strMsg, kLoggedChars);
}

std::string countedLine(const QString &strMsg, int nCount)
{
    return (nCount > 1 ? strMsg + QStringLiteral(" (%1 times)").arg(nCount) : strMsg).toStdString();
}

// The toolkit and the libraries warn once for each event, and a peer can make events without
// end (every datagram that a socket or a decoder objects to): a warning or error is a line
// the first time its category and form come, and then once a minute with its count, told
// also when the flood ends and at close. The form is the text with its numbers left out, so
// that a count or address that changes makes no new form; digits within a word ("3D") stay.
// Debug and information notes are not counted, nor anything before the window is up: every
// note of the start (a settings group's "Not Implemented" for each id, say) gets its line.
QString formOf(const QString &strMsg)
{
    QString strForm;
    strForm.reserve(qMin(strMsg.size(), 200));
    bool bInWord = false;
    for (const QChar c : strMsg) {
        if (strForm.size() >= 200)
            break;
        if (!c.isDigit() || bInWord)
            strForm += c;
        else if (!strForm.endsWith(QLatin1Char('#')))
            strForm += QLatin1Char('#');
        if (!c.isDigit())
            bInWord = c.isLetter();
    }
    return strForm;
}

// How many of this message the line stands for, 0 when it is only counted now.
int warningsDue(QtMsgType eType, const QMessageLogContext &oContext, const QString &strMsg)
{
    if ((eType != QtWarningMsg && eType != QtCriticalMsg) || !g_poMainWindow.load())
        return 1;
    static CRefusalLog &s_oRepeats = *new CRefusalLog(60000, 256, 1);
    static const bool s_bTold = [] {
        s_oRepeats.tellHeldTo([](const CRefusalLog::SHeld &oHeld) {
            logByType(QtMsgType(oHeld.nTag), countedLine(oHeld.strLast, oHeld.nCount));
        });
        return true;
    }();
    Q_UNUSED(s_bTold)
    return s_oRepeats.note(QLatin1String(oContext.category ? oContext.category : ""),
                           formOf(strMsg), CHeldCounts::nowMs(),
                           platform::printableText(strMsg, kLoggedChars), eType);
}

QString paneLine(const QString &strMsg)
{
    const QString strLine = strMsg.trimmed();
    if (strLine.size() <= kDebugPaneMaxLineChars)
        return strLine.toHtmlEscaped();
    return strLine.left(kDebugPaneMaxLineChars).toHtmlEscaped()
           + QStringLiteral(" [... %1 characters more]")
                 .arg(strLine.size() - kDebugPaneMaxLineChars);
}
} // namespace

void setDebugPaneTarget(QPlainTextEdit *poPane)
{
    if (poPane)
        poPane->setMaximumBlockCount(kDebugPaneMaxLines);
    std::lock_guard<std::mutex> oLock(s_oPaneMutex);
    s_poPane = poPane;
}

void qDebugMsgHandler(QtMsgType eType, const QMessageLogContext &oContext, const QString &strMsg)
{
    const int nCount = warningsDue(eType, oContext, strMsg);
    if (nCount == 0)
        return;
    logByType(eType, countedLine(loggedText(eType, strMsg), nCount));
    // A fatal message ends the process next: no pane would ever show it, and whoever started
    // the station sees only that it died. Before the window, warnings and errors go to
    // standard error as well as to the log; the start's debug lines are the log's alone.
    if (!g_poMainWindow.load() || eType == QtFatalMsg) {
        if (eType != QtDebugMsg && eType != QtInfoMsg)
            std::fprintf(stderr, "%s\n", stderrText(eType, strMsg).constData());
        return;
    }
    // Posting is safe from any thread while the pane lives; the lock keeps the pane from
    // being cleared between the test and the post. Text from messages is shown, never
    // interpreted as markup.
    std::lock_guard<std::mutex> oLock(s_oPaneMutex);
    if (QPlainTextEdit *poPane = s_poPane.load())
        QMetaObject::invokeMethod(poPane, "appendHtml", Qt::QueuedConnection,
                                  Q_ARG(QString, paneLine(strMsg)));
}

void stderrMsgHandler(QtMsgType eType, const QMessageLogContext &oContext, const QString &strMsg)
{
    const char *pszCategory = oContext.category;
    const bool bCategory = pszCategory && *pszCategory && std::strcmp(pszCategory, "default") != 0;
    std::fprintf(stderr, "%s%s%s\n", bCategory ? pszCategory : "", bCategory ? ": " : "",
                 stderrText(eType, strMsg).constData());
    std::fflush(stderr);
}

QByteArray stderrText(QtMsgType eType, const QString &strMsg)
{
    return eType == QtFatalMsg
               ? (QStringLiteral("Fatal: ") + platform::printableLines(strMsg)).toLocal8Bit()
               : platform::printableText(strMsg, INT_MAX).toLocal8Bit();
}
