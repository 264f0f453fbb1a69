#pragma once

#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <memory>

class QFile;
class QUdpSocket;

// The active sounder's model and serial numbers, kept by the main window; the pipe-tracker
// sentences carry them.
extern int g_nActiveSounderModel;
extern int g_nActiveSounderSerial;

// Where the two pipe-tracker receivers sit across and below the transducer (metres).
struct SRtdReceiverGeometry {
    float fPos1 = 0.0f;
    float fPos2 = 0.0f;
    float fOffset1 = 0.0f;
    float fOffset2 = 0.0f;
};

// The pipe-tracker link of the cross-track display: a point the operator picks becomes
// bearing and range from two receivers, sent to the local pipe tracker, plus the depth and a
// cross-track error to the two destinations of the settings tokens "CCD_PIPE_TRACK_3P2" and
// "CCD_PIPE_TRACK_XTE" (read once, on the first pick). GUI thread only.
class CRtdPipeTracker
{
public:
    static constexpr uint16_t kTrackerPort = 4001;
    static constexpr uint16_t kPickPort = 15015;

    CRtdPipeTracker();
    ~CRtdPipeTracker();
    CRtdPipeTracker(const CRtdPipeTracker &) = delete;
    CRtdPipeTracker &operator=(const CRtdPipeTracker &) = delete;

    void setTrackerPort(uint16_t nPort) { m_nTrackerPort = nPort; }
    void setPickPort(uint16_t nPort) { m_nPickPort = nPort; }
    // The log file, "_dsx_pipetracker.log" in the temporary folder unless set before the
    // first pick.
    void setLogPath(const QString &strPath) { m_strLogPath = strPath; }
    QString logPath() const { return m_strLogPath; }

    // Bearing and range sentence to the local tracker, depth and cross-track error to the
    // token destinations, one log line. `fDepth` has the transducer depth taken off here when
    // `bSubtract` is set. True when the tracker's datagram was written.
    bool sendPBAR(float fDepth, float fAcross, bool bSubtract, float fTransducerDepth,
                  const SRtdReceiverGeometry &oGeometry);
    // The pick sentence as one datagram from a new, unbound socket to the loopback pick port.
    bool sendPick(float fDepth, float fAcross) const;

    static QString makePickSentence(double dDepth, double dAcross);
    static QString makeRnp40Sentence(int nModel, const QString &strFields);
    static QString makeWrappedSentence(int nModel, int nSerial, const QString &strInner);
    static QString makeDepthSentence(float fDepth);
    static QString makeXteSentence(float fAcross);
    // Bearing from the vertical in degrees, -90 to 90; 0 where the point is the receiver.
    static float bearing(float fAcross, float fPos, float fDepth, float fOffset);
    static float range(float fAcross, float fPos, float fDepth, float fOffset);

private:
    struct SDestination {
        QHostAddress oAddress;
        uint16_t nPort = 0;
        bool bValid = false;
    };
    static SDestination readDestination(const char *szToken);
    void readDestinations();
    bool sendTo(const QString &strText, const QHostAddress &oAddress, uint16_t nPort);
    void writeLog(const QString &strLine);

    uint16_t m_nTrackerPort = kTrackerPort;
    uint16_t m_nPickPort = kPickPort;
    QString m_strLogPath;
    std::unique_ptr<QUdpSocket> m_poSocket;
    std::unique_ptr<QFile> m_poLog;
    bool m_bDestinationsRead = false;
    SDestination m_oDepthDestination;
    SDestination m_oXteDestination;
};
