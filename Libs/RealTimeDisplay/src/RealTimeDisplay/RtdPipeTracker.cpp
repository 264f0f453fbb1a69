/*
 * Turns a picked point into text sentences and sends each as one UDP datagram. sendPBAR() computes
 * bearing and range from both receivers, logs them, nests the result in two sentence layers for
 * the local tracker, then serves the two optional destinations. The socket, the log file and the
 * destinations are set up on first use and kept for later picks. sendPick() stands apart from all
 * this and shares only the port settings.
 */
#include "RealTimeDisplay/RtdPipeTracker.h"

#include "VTUtils/GetToken.h"
#include "VTUtils/NmeaWaypointOutput.h"
#include "Platform/TraceFile.h"

#include <QDir>
#include <QFile>
#include <QUdpSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdio>

int g_nActiveSounderModel = 0;
int g_nActiveSounderSerial = 0;

namespace {
constexpr double kRadToDeg = 180.0 / M_PI;
constexpr double kMetresPerNauticalMile = 1852.0;

log4cplus::Logger logger() { return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("RTDPINGDISP")); }

// Exclusive OR of the characters after the leading "$".
QString checksum(const QString &strSentence)
{
    // Latin-1 gives one byte per character. For "$AB" the sum is 0x41 ^ 0x42 = 0x03, written as
    // "03".
    const QByteArray oBytes = strSentence.toLatin1();
    unsigned char nSum = 0;
    for (int i = 1; i < oBytes.size(); ++i)
        nSum ^= static_cast<unsigned char>(oBytes.at(i));
    return QString::asprintf("%02X", nSum);
}
} // namespace

CRtdPipeTracker::CRtdPipeTracker()
    : m_strLogPath(QDir(QDir::tempPath()).filePath(QStringLiteral("_dsx_pipetracker.log")))
{}

CRtdPipeTracker::~CRtdPipeTracker() = default;

// The line feed comes before the carriage return here, the reverse of the depth and cross-track
// sentences. Depth 12.5 and across -3 give "$VTDSX,951,12.50,-3.00".
QString CRtdPipeTracker::makePickSentence(double dDepth, double dAcross)
{
    return QStringLiteral("$VTDSX,951,") + QString::asprintf("%.02f,%.02f", dDepth, dAcross)
           + QStringLiteral("\n\r");
}

QString CRtdPipeTracker::makeRnp40Sentence(int nModel, const QString &strFields)
{
    QString strText
        = QStringLiteral("$RNP40,MXX=") + QString::number(nModel) + QLatin1Char(',') + strFields;
    // The tracker reads the body in character pairs.
    if (strText.size() % 2 != 0)
        strText += QLatin1Char('0');
    // The padding is already in strText, so the checksum covers it. With model 710 and fields
    // "A=1," the text has 11 + 3 + 1 + 4 = 19 characters, "$" included, and one "0" makes it 20. A
    // single backslash precedes the line end.
    return strText + QLatin1Char('*') + checksum(strText) + QStringLiteral("\\\r\n");
}

// The inner sentence keeps its own checksum and line end; the wrapper adds no checksum of its own.
QString CRtdPipeTracker::makeWrappedSentence(int nModel, int nSerial, const QString &strInner)
{
    return QStringLiteral("$VTDSX,950,") + QString::number(nModel) + QLatin1Char('_')
           + QString::number(nSerial) + QLatin1Char(':') + strInner + QStringLiteral("\n\r");
}

// Zero-padded to six characters before the unit: 7.5 becomes "007.50m". Larger depths simply grow
// wider.
QString CRtdPipeTracker::makeDepthSentence(float fDepth)
{
    return QString::asprintf("%06.2fm\r\n", static_cast<double>(fDepth));
}

// The offset goes out as a magnitude in nautical miles, its sign as a letter: 18.52 m gives
// "0.0100" and "R", -18.52 m the same number and "L". Zero counts as "L".
QString CRtdPipeTracker::makeXteSentence(float fAcross)
{
    const QString strText
        = QString::asprintf("$GPXTE,A,A,%.4f,%c,N", std::fabs(fAcross) / kMetresPerNauticalMile,
                            fAcross > 0.0f ? 'R' : 'L');
    return strText + QLatin1Char('*') + checksum(strText) + QStringLiteral("\r\n");
}

float CRtdPipeTracker::bearing(float fAcross, float fPos, float fDepth, float fOffset)
{
    // At the receiver's own depth the ratio is infinite and the arctangent gives 90 or -90
    // degrees. Only 0 / 0, or an input that is already NaN, reaches the check below.
    const float fRatio = (fAcross - fPos) / (fDepth - fOffset);
    // A point on the receiver itself has no direction; the tracker is told straight down.
    if (std::isnan(fRatio))
        return 0.0f;
    return static_cast<float>(std::atan(fRatio) * kRadToDeg);
}

// Straight-line distance in the across-depth plane: 3 m across and 4 m below the receiver give 5
// m.
float CRtdPipeTracker::range(float fAcross, float fPos, float fDepth, float fOffset)
{
    const double dAcross = static_cast<double>(fAcross - fPos);
    const double dDepth = static_cast<double>(fDepth - fOffset);
    return std::sqrt(static_cast<float>(dAcross * dAcross + dDepth * dDepth));
}

// Both failures are logged and return a destination with bValid false, which sendPBAR() skips.
CRtdPipeTracker::SDestination CRtdPipeTracker::readDestination(const char *szToken)
{
    SDestination oDestination;
    STokenValue oValue;
    if (g_oGetToken.get_token_value(szToken, oValue) != 0) {
        LOG4CPLUS_WARN(logger(), "Pipe tracker: no destination token " << szToken);
        return oDestination;
    }
    oDestination.bValid = CNmeaWaypointOutput::parseDestination(
        oValue.stringValue, oDestination.oAddress, oDestination.nPort);
    if (!oDestination.bValid)
        LOG4CPLUS_WARN(logger(), "Pipe tracker: " << szToken << " is not \"address:port\"");
    return oDestination;
}

void CRtdPipeTracker::readDestinations()
{
    if (m_bDestinationsRead)
        return;
    // Set before reading, so a missing or malformed token is warned about once and not on each
    // pick. Changed tokens take effect only with a new tracker object.
    m_bDestinationsRead = true;
    m_oDepthDestination = readDestination("CCD_PIPE_TRACK_3P2");
    m_oXteDestination = readDestination("CCD_PIPE_TRACK_XTE");
}

// writeDatagram() returns -1 on failure, which never equals the size. True says that the datagram
// was handed to the network, not that it arrived.
bool CRtdPipeTracker::sendTo(const QString &strText, const QHostAddress &oAddress, uint16_t nPort)
{
    if (!m_poSocket)
        m_poSocket = std::make_unique<QUdpSocket>();
    const QByteArray oBytes = strText.toLatin1();
    return m_poSocket->writeDatagram(oBytes, oAddress, nPort) == oBytes.size();
}

void CRtdPipeTracker::writeLog(const QString &strLine)
{
    if (!m_poLog || !m_poLog->isOpen()) {
        m_poLog = std::make_unique<QFile>(m_strLogPath);
        // A trace of the picks sent, begun anew each run: a log, not a file the station keeps,
        // so a full disk costs only its lines.
        if (!platform::openTraceFile(*m_poLog, false)) {
            // Dropping the file object makes the next pick try to open the log again.
            m_poLog.reset();
            return;
        }
    }
    m_poLog->write(strLine.toLatin1());
    // Flushed line by line, so the trace can be followed while the program runs.
    m_poLog->flush();
}

// The result speaks for the local tracker's datagram alone; log trouble or a failed send to the
// other two destinations does not change it.
bool CRtdPipeTracker::sendPBAR(float fDepth, float fAcross, bool bSubtract, float fTransducerDepth,
                               const SRtdReceiverGeometry &oGeometry)
{
    const float fTx = bSubtract ? fTransducerDepth : 0.0f;
    // Depth below the transducer, the level the receiver offsets count from: a depth of 50 with 4
    // subtracted gives 46. Without bSubtract the caller's depth must already be relative to it.
    const float fBelow = fDepth - fTx;
    const SRtdReceiverGeometry &g = oGeometry;
    const float fPba1 = bearing(fAcross, g.fPos1, fBelow, g.fOffset1);
    std::printf("cross track: fAcross: %.2f, fPos1: %.2f, fDepth: %.2f\n", double(fAcross),
                double(g.fPos1), double(fBelow));
    const float fPba2 = bearing(fAcross, g.fPos2, fBelow, g.fOffset2);
    std::printf("cross track: fAcross: %.2f, fPos2: %.2f, fDepth: %.2f\n", double(fAcross),
                double(g.fPos2), double(fBelow));
    const float fPbr1 = range(fAcross, g.fPos1, fBelow, g.fOffset1);
    const float fPbr2 = range(fAcross, g.fPos2, fBelow, g.fOffset2);
    // The closing comma matters: a padding "0" added by makeRnp40Sentence() then stands behind it
    // and does not become another digit of PBR2.
    const QString strFields
        = QString::asprintf("PBA1=%.2f,PBR1=%.2f,PBA2=%.2f,PBR2=%.2f,", double(fPba1),
                            double(fPbr1), double(fPba2), double(fPbr2));
    writeLog(QString::asprintf("sendPBAR: fAcross%.2f, fPos1=%.2f, fPos2=%.2f, fDepth=%.2f, "
                               "fTXDepth= %.2f, PBA1=%.2f, PBA2=%.2f, Rx1Offset=%.2f, "
                               "Rx2Offset=%.2f\n",
                               double(fAcross), double(g.fPos1), double(g.fPos2), double(fBelow),
                               double(fTx), double(fPba1), double(fPba2), double(g.fOffset1),
                               double(g.fOffset2)));
    const QString strInner = makeRnp40Sentence(g_nActiveSounderModel, strFields);
    const bool bSent
        = sendTo(makeWrappedSentence(g_nActiveSounderModel, g_nActiveSounderSerial, strInner),
                 QHostAddress(QHostAddress::LocalHost), m_nTrackerPort);
    // Placed after the tracker's datagram, so the first pick's token look-up does not delay it.
    readDestinations();
    if (m_oDepthDestination.bValid)
        sendTo(makeDepthSentence(fBelow), m_oDepthDestination.oAddress, m_oDepthDestination.nPort);
    if (m_oXteDestination.bValid)
        sendTo(makeXteSentence(fAcross), m_oXteDestination.oAddress, m_oXteDestination.nPort);
    return bSent;
}

// Being const, it cannot create the shared socket and uses one of its own. The depth goes out as
// given, with no transducer depth taken off.
bool CRtdPipeTracker::sendPick(float fDepth, float fAcross) const
{
    QUdpSocket oSocket;
    const QByteArray oBytes = makePickSentence(fDepth, fAcross).toLatin1();
    return oSocket.writeDatagram(oBytes, QHostAddress(QHostAddress::LocalHost), m_nPickPort)
           == oBytes.size();
}
