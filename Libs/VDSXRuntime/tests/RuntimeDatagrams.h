/*
 * Builds binary and text datagrams for the runtime tests. The builders start from zero-filled
 * buffers and write numbers at fixed offsets through putLe, so bytes that no call sets stay zero
 * and the multi-byte fields come out little-endian on any host.
 */
#pragma once

// Depth-tail records, depth sentences and position datagrams as the sounder side sends them.
#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

namespace runtimetest {

// Copies with memcpy because an offset need not suit the alignment of T. The range is not checked:
// nOffset + sizeof(T) must lie within baData.
template <typename T>
inline void putLe(QByteArray &baData, int nOffset, T value)
{
    value = qToLittleEndian(value);
    std::memcpy(baData.data() + nOffset, &value, sizeof(T));
}

struct STailPoint {
    double dLat;
    double dLon;
    qint32 nDepthCm;
};

// A tail record as the ping-display input builds it: the last point cut short by 10 bytes.
inline QByteArray tailRecord(const QList<STailPoint> &lstPoints, quint16 nSeq = 0, int nCount = -1)
{
    const int nPoints = static_cast<int>(lstPoints.size());
    // Points start at 32, 40 bytes apart, so two full ones would end at 112, while 40 * 2 + 22
    // gives 102. The list must hold at least one point, or the fields at 24 and 26 would lie past
    // the end.
    QByteArray baRecord(40 * nPoints + 22, '\0');
    putLe<qint32>(baRecord, 0, baRecord.size());
    std::memcpy(baRecord.data() + 4, "#TLD", 4);
    putLe<quint16>(baRecord, 24, nSeq);
    // A negative nCount writes the real number of points; zero or more puts that count in the
    // header instead, whatever the record holds.
    putLe<quint16>(baRecord, 26, static_cast<quint16>(nCount < 0 ? nPoints : nCount));
    for (int i = 0; i < nPoints; ++i) {
        putLe<double>(baRecord, 32 + 40 * i, lstPoints.at(i).dLat);
        putLe<double>(baRecord, 40 + 40 * i, lstPoints.at(i).dLon);
        putLe<qint32>(baRecord, 48 + 40 * i, lstPoints.at(i).nDepthCm);
    }
    return baRecord;
}

// "$VTDSX,30," with nPoints points of (x, y, depth) in centimetres.
inline QByteArray depthSentence(const QByteArray &baHead, int nPoints)
{
    QByteArray baSentence = "$VTDSX,30," + baHead;
    for (int i = 0; i < nPoints; ++i) {
        QByteArray baPoint(28, '\0');
        // Point 1 is (100, 200, 1000) and point 2 is (200, 400, 1000); bytes 12 to 27 of each stay
        // zero.
        putLe<qint32>(baPoint, 0, 100 * (i + 1));
        putLe<qint32>(baPoint, 4, 200 * (i + 1));
        putLe<qint32>(baPoint, 8, 1000);
        baSentence += baPoint;
    }
    return baSentence;
}

struct SPosition {
    quint16 nModel = 7100;
    quint16 nSerial = 12;
    double dLat = 59.5;
    double dLon = 10.25;
    quint16 nAttitude = 0;
    quint16 nHeading = 9000;
    quint8 nDescriptor = 2;
    QByteArray baName = "Vessel";
};

inline QByteArray positionDatagram(const SPosition &oPos)
{
    QByteArray baData(34, '\0');
    baData[0] = 0x02;
    baData[1] = 'Q';
    putLe<quint16>(baData, 2, oPos.nModel);
    putLe<quint16>(baData, 14, oPos.nSerial);
    // The scales keep the full range inside a qint32: 90 * 20000000 and 180 * 10000000 are both
    // 1800000000. The default latitude of 59.5 becomes 1190000000.
    putLe<qint32>(baData, 16, static_cast<qint32>(oPos.dLat * 20000000.0));
    putLe<qint32>(baData, 20, static_cast<qint32>(oPos.dLon * 10000000.0));
    putLe<quint16>(baData, 24, oPos.nAttitude);
    putLe<quint16>(baData, 30, oPos.nHeading);
    baData[32] = static_cast<char>(oPos.nDescriptor);
    // The name follows the 34 fixed bytes and ends with a zero byte, so "Vessel" gives 41 bytes in
    // all.
    return baData + oPos.baName + QByteArray(1, '\0');
}

} // namespace runtimetest
