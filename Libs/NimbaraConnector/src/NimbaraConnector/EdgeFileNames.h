#pragma once

#include <QHash>
#include <QString>

// Everything handed to the edge-connector service travels as a named file, and the name
// decides the topic it is published under. The kinds are fixed numbers shared with the
// shore side; kinds 14 to 20 (survey files) have no name pattern and are only recognised.
namespace edgekind {
constexpr int kUnknown = 0;
constexpr int kMxExec = 12;
constexpr int kTerrainTiff = 14;
constexpr int kGridProperties = 15;
constexpr int kProjection = 16;
constexpr int kPlan = 17;
constexpr int kSoundVelocity = 18;
constexpr int kPointData7z = 19;
constexpr int kShipTrack = 20;
constexpr int kCopyParams = 21;
constexpr int kLandTelnet = 22;
constexpr int kPuBroadcast = 23;
constexpr int kPuStatus = 24;
constexpr int kPuFullXml = 25;
constexpr int kPuUpdateXml = 26;
constexpr int kMax = 28;
} // namespace edgekind

using EdgeFileNameTable = QHash<int, QString>;

// Kind to file name, the sounder's place in each name held by "SOUNDER_NAME".
EdgeFileNameTable makeEdgeFileNames();

// The kind's file name for that sounder; empty when the sounder name is empty or the kind
// has no name pattern.
QString edgeFileName(const EdgeFileNameTable &oNames, int nKind, const QString &strSounder);

// The kind of a file name (no folders) by the name table; 0 when the table knows none.
// pstrSounder, when given, receives the text taken for the sounder's name.
int edgeDataKind(const EdgeFileNameTable &oNames, const QString &strFileName,
                 QString *pstrSounder = nullptr);

// The kind of a survey file by its suffix (the second '.'-part of the name); 0 for a name
// without one.
int edgeSuffixKind(const QString &strFileName);

// edgeDataKind on a fresh table, then edgeSuffixKind when that finds nothing.
int classifyEdgeFileName(const QString &strFileName);
