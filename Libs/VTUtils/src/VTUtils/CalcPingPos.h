#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Gives depth datagrams a position interpolated between the two position datagrams ("#SPO")
// that bracket the ping in time, and hands every depth datagram on as a heap copy through
// processFinished (the receiver owns the array and releases it with delete[]), positioned or
// not. The owner fills both buffers and sets the ellipsoid, the gap and the age; checkBuffers
// flushes what has grown too old.
class CCalcPingPos : public QObject
{
    Q_OBJECT

public:
    using DepthKey = std::pair<int, int>;

    static constexpr uint32_t nMaxPassOnBytes = 800000;
    static constexpr uint64_t nPosKeepNs = 10000000000ULL;
    // Ping-info fields, relative to the structure after the common part.
    static constexpr std::size_t nPosMethodOffset = 120;
    static constexpr std::size_t nPosStatusOffset = 121;
    static constexpr std::size_t nLatOffset = 124;
    static constexpr std::size_t nLonOffset = 132;
    static constexpr std::size_t nPingInfoMinSize = 140;

    explicit CCalcPingPos(QObject *poParent = nullptr);
    ~CCalcPingPos() override;

    void setEllipsoid(double dSemiMajorAxis, double dInverseFlattening);
    void setMaxPosGap(uint64_t nSeconds) { m_nMaxPosGapSec = nSeconds; }
    void setMaxDepthAge(uint64_t nNanoseconds) { m_nMaxDepthAgeNs = nNanoseconds; }
    // Buffers a position datagram by its time; false when it is not a usable "#SPO".
    bool addPosition(const std::string &strDgm);
    void addDepth(int nKey1, int nKey2, const std::string &strDgm);
    std::size_t positionCount() const;
    std::size_t depthCount() const;
    uint64_t lastPingTime() const;

    int calcPingPos(const std::string *pDepth, const std::string *pPosFrom,
                    const std::string *pPosTo, double *pdLat, double *pdLon,
                    double *pdHeading) const;
    int freeDepthBuff(uint64_t nCurrentTimeNs);
    int freePosBuff(uint64_t nCurrentTimeNs);

Q_SIGNALS:
    void processFinished(char *pData, int nLength);
    void processError(QString strText, char *pData, int nLength);
    void start();

public Q_SLOTS:
    void checkBuffers(qulonglong nCurrentTime);
    void doInterpol() {}
    void doInterpol2();

private:
    enum class EPassOn { eEmitted, eKeep, eEndPass };

    void interpolatePass();
    EPassOn passOn(const std::string &strDgm, bool bPositioned);
    bool emitCopy(const std::string &strDgm, int nPositionStatus);
    double heading(double dLatFrom, double dLonFrom, double dLatTo, double dLonTo) const;

    static QMutex s_oClassMutex; // serialises buffer work across all instances

    std::map<uint64_t, std::string> m_mapPositions;
    std::map<DepthKey, std::string> m_mapDepths;
    double m_dSemiMajorAxis = 6378137.0;
    double m_dInverseFlattening = 298.257223563;
    uint64_t m_nMaxPosGapSec = 10;
    uint64_t m_nMaxDepthAgeNs = 10000000000ULL;
    uint64_t m_nLastPingTime = 0;
    mutable QMutex m_oMutex; // guards the last ping time
};
