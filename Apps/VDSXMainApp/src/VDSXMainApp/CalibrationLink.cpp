/*
 * Builds the sentences sent to the calibration tool, sorts the ones it sends back, and finds the
 * raw files for line names. Incoming text goes through classify, which cuts out the parameter
 * payload; isForwardablePayload then tells whether that payload may be passed on. The size limits
 * belong to the socket and are set separately by boundIncoming.
 */
#include "VDSXMainApp/CalibrationLink.h"

#include <QDir>
#include <QFileInfo>
#include <QWebSocket>

namespace {

const QLatin1String kPrefix("$WSDSXQA,CALIBRATION,");
const QLatin1String kParameters("$WSDSXQA,CALIBRATION,CALIBRATION_PARAMETERS,");
const QLatin1String kClosed("$WSDSXQA,CALIBRATION,CALIBRATION_CLOSED");

void walk(const QString &strFolder, int nDepth, QStringList &lstFiles)
{
    // The root is depth 0, so folders down to depth 32 are still read and deeper ones are left
    // out.
    if (nDepth > calib::kMaxWalkDepth)
        return;
    const QFileInfoList lstEntries = QDir(strFolder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &oEntry : lstEntries) {
        // The list is shared by the whole recursion, so once it is full the outer calls stop at
        // their next entry too.
        if (lstFiles.size() >= calib::kMaxWalkFiles)
            return;
        // A link to a parent folder would otherwise lead the walk round in circles.
        if (oEntry.isSymLink())
            continue;
        if (oEntry.isDir())
            walk(oEntry.filePath(), nDepth + 1, lstFiles);
        else if (oEntry.fileName().endsWith(QLatin1String(".pingx"), Qt::CaseInsensitive))
            lstFiles << oEntry.absoluteFilePath();
    }
}

} // namespace

QString calib::showMessage() { return kPrefix + QStringLiteral("SHOW"); }

QString calib::terminateMessage() { return kPrefix + QStringLiteral("TERMINATE_CALIB"); }

QString calib::addLineMessage(const QStringList &lstFiles)
{
    return kPrefix + QStringLiteral("ADDLINE,LINE=") + lstFiles.join(QLatin1Char(';'));
}

QString calib::corridorMessage(const QPoint &oStart, const QPoint &oEnd)
{
    return kPrefix
           + QStringLiteral("SETCORRIDOR,STARTX=%1,STARTY=%2,ENDX=%3,ENDY=%4")
                 .arg(oStart.x())
                 .arg(oStart.y())
                 .arg(oEnd.x())
                 .arg(oEnd.y());
}

calib::EIncoming calib::classify(const QString &strText, QString *pstrPayload)
{
    // The prefix ends in a comma, so a parameter sentence without a payload field counts as Other.
    // The payload argument is written in this branch alone.
    if (strText.startsWith(kParameters)) {
        if (pstrPayload)
            *pstrPayload = strText.mid(kParameters.size());
        return EIncoming::Parameters;
    }
    if (strText.startsWith(kClosed))
        return EIncoming::Closed;
    return EIncoming::Other;
}

bool calib::isForwardablePayload(const QString &strPayload)
{
    if (strPayload.size() > kMaxPayload)
        return false;
    // Besides the ASCII controls this refuses U+0080 to U+009F and the Unicode line and paragraph
    // separators, which can also break a line.
    for (const QChar c : strPayload)
        if (c == QLatin1Char('$') || c == QLatin1Char('*') || c.unicode() < 0x20
            || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0)
            || c == QChar(0x2028) || c == QChar(0x2029))
            return false;
    return true;
}

void calib::boundIncoming(QWebSocket &oSocket)
{
    oSocket.setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingBytes));
    oSocket.setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingBytes));
    oSocket.setReadBufferSize(kReadBufferBytes);
}

bool calib::closedForSize(const QWebSocket &oSocket)
{
    return oSocket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData;
}

QString calib::kindName(EIncoming eKind)
{
    switch (eKind) {
    case EIncoming::Parameters:
        return QStringLiteral("parameters");
    case EIncoming::Closed:
        return QStringLiteral("closed");
    case EIncoming::Other:
        break;
    }
    return QStringLiteral("other");
}

QStringList calib::findRawFiles(const QString &strRoot, const QStringList &lstLines,
                                QStringList *plstSkipped)
{
    QStringList lstAll;
    walk(strRoot, 0, lstAll);
    QStringList lstFound;
    for (const QString &strLine : lstLines) {
        // An empty name is in every path; it names no line.
        if (strLine.isEmpty())
            continue;
        // The name match is case-sensitive, unlike the suffix test in walk, and the first match in
        // walk order wins.
        for (const QString &strFile : lstAll) {
            if (!strFile.contains(strLine))
                continue;
            // The search goes on after a refused path, so a later file can still serve the line.
            // The contains test reports a path once even when several lines meet it.
            if (strFile.contains(QLatin1Char(';'))) {
                if (plstSkipped && !plstSkipped->contains(strFile))
                    *plstSkipped << strFile;
                continue;
            }
            lstFound << strFile;
            break;
        }
    }
    return lstFound;
}
