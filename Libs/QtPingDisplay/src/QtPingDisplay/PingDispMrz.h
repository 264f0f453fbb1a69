#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// Where the seabed worker reads a depth datagram ("#MRZ"). The ping-info fields sit at
// fixed places behind a 12-byte common part; the blocks after it are found with the
// announced lengths and counts, and each reader returns only bytes inside the datagram.
namespace mrz {
constexpr std::size_t kCommonLength = 24;
constexpr std::size_t kPingCounter = 26;
constexpr std::size_t kPortCoverage = 96;
constexpr std::size_t kStbdCoverage = 98;
constexpr std::size_t kNumTxSectors = 128;
constexpr std::size_t kBytesPerTxSector = 130;
// Receive-info block, from its start.
constexpr std::size_t kRxLength = 0;
constexpr std::size_t kRxNumSoundings = 2;
constexpr std::size_t kRxBytesPerSounding = 6;
constexpr std::size_t kRxNumExtra = 26;
constexpr std::size_t kRxNumExtraClasses = 28;
constexpr std::size_t kRxBytesPerExtraClass = 30;
constexpr std::size_t kRxFieldsSize = 32;
// Sounding fields.
constexpr std::size_t kSndDetectionType = 8;
constexpr std::size_t kSndAcross = 100;
constexpr std::size_t kSndSeabedCentre = 116;
constexpr std::size_t kSndSeabedCount = 118;
constexpr std::size_t kSndFieldsSize = 120;
} // namespace mrz

QByteArray getMrzPingInfo(const QByteArray &oDgm);
QList<QByteArray> getMrzTxSectors(const QByteArray &oDgm);
QByteArray getMrzRxInfo(const QByteArray &oDgm);
QList<QByteArray> getMrzSoundings(const QByteArray &oDgm);
// The seabed-image samples, two bytes each (a trailing odd byte is not a sample).
QByteArray getMrzSeabedSamples(const QByteArray &oDgm);
// The ping counter of a tagged depth or water-column datagram ("#M..."), else 0xFFFFFFFF.
uint32_t getPingCounter(const QByteArray &oDgm);
