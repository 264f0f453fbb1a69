/*
 * Turns a kind and a sounder's name into a file name, and a file name back into its kind. One
 * table serves both ways: edgeFileName puts the sounder where the placeholder stands, while
 * edgeDataKind puts the placeholder where the sounder stands and looks for an equal entry.
 * classifyEdgeFileName falls back to the suffix for names the table does not match. Nothing is
 * kept between calls; the caller holds the table.
 */
#include "NimbaraConnector/EdgeFileNames.h"

#include <QStringList>

namespace {
const QString kSounderHolder = QStringLiteral("SOUNDER_NAME");

struct SPattern {
    int nKind;
    const char *pszPattern;
};

const SPattern kPatterns[] = {
    {0, "UNKNOWN.txt"},
    {1, "edgeNumDispDalcomEx_%1.dat"},
    {2, "edgeNumDispHalcomEx_%1.dat"},
    {3, "edgeMainApp_%1.dat"},
    {4, "edgeMainApp31_%1.dat"},
    {5, "edgeMainConfig_%1.dat"},
    {6, "edgeMXRT_%1.dat"},
    {7, "edgeMXPos_%1.dat"},
    {8, "edgeVDSXWEBv_%1.dat"},
    {9, "edgeSidescan_%1.dat"},
    {10, "edgeWcol_%1.dat"},
    {11, "edgePingDisp_%1.dat"},
    {12, "edgeMxExec_%1.dat"},
    {13, "edgeDepthTail_%1.dat"},
    {21, "edgeCopyParams_%1.dat"},
    {22, "edgeLandTelnet_%1.dat"},
    {23, "edgePUBroadcast_%1.dat"},
    {24, "edgePUStatus_%1.dat"},
    {25, "edgePUFullXml_%1.xml"},
    {26, "edgePUUpdateXml_%1.xml"},
    {27, "edgePUBIST_%1.xml"},
    {28, "edgeBoatTelnet_%1.xml"},
};
} // namespace

EdgeFileNameTable makeEdgeFileNames()
{
    EdgeFileNameTable oNames;
    // "UNKNOWN.txt" has no %1, so it is stored as it is, and edgeFileName returns it for kind 0
    // with any non-empty sounder.
    for (const SPattern &oPattern : kPatterns)
        oNames.insert(
            oPattern.nKind,
            QString::fromLatin1(oPattern.pszPattern).replace(QLatin1String("%1"), kSounderHolder));
    return oNames;
}

QString edgeFileName(const EdgeFileNameTable &oNames, int nKind, const QString &strSounder)
{
    if (strSounder.isEmpty() || !oNames.contains(nKind))
        return QString();
    QString strName = oNames.value(nKind);
    return strName.replace(kSounderHolder, strSounder, Qt::CaseSensitive);
}

int edgeDataKind(const EdgeFileNameTable &oNames, const QString &strFileName, QString *pstrSounder)
{
    if (strFileName.contains(QLatin1String(".asciiplan")))
        return edgekind::kPlan;
    // The sounder runs from the first underscore to the next dot: "edgeMXRT_A_1.dat" gives "A_1",
    // and the name becomes "edgeMXRT_SOUNDER_NAME.dat", kind 6. A name without an underscore
    // leaves *pstrSounder as it was.
    const int nUnderscore = strFileName.indexOf(QLatin1Char('_'));
    if (nUnderscore < 0) {
        if (strFileName.contains(QLatin1String(".tiff")))
            return edgekind::kTerrainTiff;
        if (strFileName.contains(QLatin1String(".7z")))
            return edgekind::kPointData7z;
        return edgekind::kUnknown;
    }
    const int nDot = strFileName.indexOf(QLatin1Char('.'), nUnderscore + 1);
    const QString strSounder
        = strFileName.mid(nUnderscore + 1, nDot < 0 ? -1 : nDot - nUnderscore - 1);
    if (pstrSounder)
        *pstrSounder = strSounder;
    // An empty sounder part would be found between every two characters.
    if (strSounder.isEmpty())
        return edgekind::kUnknown;
    QString strPattern = strFileName;
    strPattern.replace(strSounder, kSounderHolder, Qt::CaseSensitive);
    // No two patterns in kPatterns are equal, so the hash's unspecified order cannot change the
    // result.
    for (auto it = oNames.cbegin(); it != oNames.cend(); ++it)
        if (it.key() != edgekind::kUnknown && it.value() == strPattern)
            return it.key();
    return edgekind::kUnknown;
}

int edgeSuffixKind(const QString &strFileName)
{
    // "txt" is not among the suffixes below, so this file is known by its whole name.
    if (strFileName == QLatin1String("dsx_projv6.txt"))
        return edgekind::kProjection;
    const QStringList lstParts = strFileName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (lstParts.size() < 2)
        return edgekind::kUnknown;
    // The second part, not the last: "line.tiff.tmp" counts as a tiff, while "a.b.tiff" yields "b"
    // and stays unknown.
    const QString &strSuffix = lstParts.at(1);
    struct SSuffix {
        const char *pszSuffix;
        int nKind;
    };
    static const SSuffix kSuffixes[] = {
        {"tiff", edgekind::kTerrainTiff}, {"properties", edgekind::kGridProperties},
        {"asciiplan", edgekind::kPlan},   {"asvp", edgekind::kSoundVelocity},
        {"7z", edgekind::kPointData7z},   {"shipstrack", edgekind::kShipTrack},
    };
    for (const SSuffix &oSuffix : kSuffixes)
        if (strSuffix == QLatin1String(oSuffix.pszSuffix))
            return oSuffix.nKind;
    return edgekind::kUnknown;
}

int classifyEdgeFileName(const QString &strFileName)
{
    // "line_7.tiff" becomes "line_SOUNDER_NAME.tiff", which equals no pattern, so its suffix
    // decides: kind 14.
    const int nKind = edgeDataKind(makeEdgeFileNames(), strFileName);
    return nKind != edgekind::kUnknown ? nKind : edgeSuffixKind(strFileName);
}
