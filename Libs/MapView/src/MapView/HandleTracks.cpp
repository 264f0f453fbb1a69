/*
 * Turns the binary track files of a survey folder into lines and hands them to the survey's grid.
 * showTracks() forgets what was shown and draws the whole folder, while addTracks() draws only
 * files not yet in the shown list. Both list the folder first, then read the files into one set,
 * and pass that set to the grid only when every file could be read. The list of shown files is the
 * state that ties the two together.
 */
#include "MapView/HandleTracks.h"

#include "Platform/RegularFile.h"

#include "MapView/QaSurveyManager.h"

#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

CHandleTracks *s_poOwned = nullptr;
CHandleTracks *s_poInstalled = nullptr;

// A ship-track file: a 16-byte header, then 16-byte records to the end of the file.
namespace track {
constexpr qint64 kHeaderSize = 16;
constexpr int kHeading = 8;
constexpr int kSpeed = 12;
constexpr qint64 kRecordSize = 16;
constexpr int kNorth = 8;
constexpr int kEast = 12;
} // namespace track

int32_t int32At(const char *pData, int nOffset)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(pData + nOffset));
}

} // namespace

CHandleTracks *CHandleTracks::instance()
{
    // An installed object takes precedence. The owned one is made on first use, and
    // destroyInstance() deletes only that one, so a later call makes a fresh object.
    if (s_poInstalled)
        return s_poInstalled;
    if (!s_poOwned)
        s_poOwned = new CHandleTracks();
    return s_poOwned;
}

void CHandleTracks::destroyInstance()
{
    delete s_poOwned;
    s_poOwned = nullptr;
}

void CHandleTracks::setInstance(CHandleTracks *poTracks) { s_poInstalled = poTracks; }

bool CHandleTracks::showTracks(COrvidGrid *poGrid)
{
    if (!poGrid)
        return false;
    m_strTracksFolder = poGrid->surveyPath() + QStringLiteral("/tracks");
    // A grid just opened has drawn nothing yet, even of a survey shown before in this run:
    // closed and opened again it needs every track.
    m_lstShownFiles.clear();
    // With the shown list just cleared this returns every track in the folder. A missing folder
    // and a folder without tracks both give no list, and the grid is then left untouched.
    const auto lstFiles = listNewTrackFiles();
    if (!lstFiles)
        return false;
    m_lstShownFiles = *lstFiles;
    const auto oSet = readTrackFiles(*lstFiles);
    if (!oSet)
        return false;
    poGrid->setTrackLines(*oSet);
    return true;
}

bool CHandleTracks::addTracks(COrvidGrid *poGrid, QString &strNames)
{
    if (!poGrid)
        return false;
    m_strTracksFolder = poGrid->surveyPath() + QStringLiteral("/tracks");
    const auto lstFiles = listNewTrackFiles();
    if (!lstFiles)
        return false;
    const auto oSet = readTrackFiles(*lstFiles);
    if (!oSet)
        return false;
    poGrid->setTrackLines(*oSet);
    // What was drawn now counts as shown, so that the next addition draws only newer files.
    m_lstShownFiles += *lstFiles;
    strNames = lstFiles->join(QLatin1Char(';'));
    return true;
}

std::optional<QStringList> CHandleTracks::listNewTrackFiles() const
{
    const QDir oFolder(m_strTracksFolder);
    if (!oFolder.exists())
        return std::nullopt;
    QStringList lstFiles;
    const QFileInfoList lstEntries = oFolder.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries
                                                               | QDir::Hidden | QDir::System,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &oEntry : lstEntries) {
        const QString strSuffix = oEntry.completeSuffix();
        // The complete suffix starts at the first dot of the name: "line7.shipstrack" is taken,
        // but "line7.old.shipstrack" has the suffix "old.shipstrack" and is passed over.
        if (strSuffix != QLatin1String("coverage") && strSuffix != QLatin1String("shipstrack"))
            continue;
        if (!m_lstShownFiles.contains(oEntry.absoluteFilePath()))
            lstFiles << oEntry.absoluteFilePath();
    }
    if (lstFiles.isEmpty())
        return std::nullopt;
    return lstFiles;
}

bool CHandleTracks::readTrackFile(const QString &strPath, QRgb nColor, STrackLine &oLine)
{
    QFile oFile(strPath);
    if (!CRegularFile::open(oFile, CRegularFile::kMaxLayoutBytes))
        return false;
    const QByteArray baContent = oFile.readAll();
    const float afColor[3] = {float(qRed(nColor)) / 255.0f, float(qGreen(nColor)) / 255.0f,
                              float(qBlue(nColor)) / 255.0f};
    std::memcpy(oLine.afColor1, afColor, sizeof(afColor));
    std::memcpy(oLine.afColor2, afColor, sizeof(afColor));
    QString strName = QFileInfo(strPath).fileName();
    // "line7.shipstrack" becomes "line7". A name without that ending gives -1, for which left()
    // returns the whole name.
    strName = strName.left(strName.indexOf(QLatin1String(".shipstrack")));
    oLine.setName(strName.toLatin1());
    // A file still shorter than its header counts as read: the line has a name and colours but no
    // points, and the other files of the call are still drawn.
    if (baContent.size() < track::kHeaderSize)
        return true;
    const char *pData = baContent.constData();
    oLine.nNumber = int32At(pData, track::kHeading);
    oLine.nValue = int32At(pData, track::kSpeed);
    // Whole records only: a short last record is still being written.
    const qint64 nRecords = (baContent.size() - track::kHeaderSize) / track::kRecordSize;
    // A file of 60 bytes has 44 after the header, which makes 2 records; the remaining 12 bytes
    // are left out. Each record gives three floats and one index.
    oLine.vecPoints.reserve(size_t(nRecords) * 3);
    oLine.vecIndices.reserve(size_t(nRecords));
    for (qint64 k = 0; k < nRecords; ++k) {
        const char *pRecord = pData + track::kHeaderSize + k * track::kRecordSize;
        const double dNorth = int32At(pRecord, track::kNorth) / 100.0;
        const double dEast = int32At(pRecord, track::kEast) / 100.0;
        if (k == 0) {
            oLine.dOriginNorth = dNorth;
            oLine.dOriginEast = dEast;
        }
        // Points are stored relative to the first record, so the first is always 0, 0, 0 and the
        // rest stay small. As floats, full coordinates would lose detail: near 6,500,000 a float
        // moves in steps of 0.5. The order is east, north, height.
        oLine.vecPoints.push_back(float(dEast - oLine.dOriginEast));
        oLine.vecPoints.push_back(float(dNorth - oLine.dOriginNorth));
        oLine.vecPoints.push_back(0.0f);
        oLine.vecIndices.push_back(int32_t(k));
    }
    return true;
}

std::optional<STrackLineSet> CHandleTracks::readTrackFiles(const QStringList &lstFiles)
{
    // Cleared before reading, so that after a failure currentSet() is empty and does not still
    // hold the lines of an earlier call.
    m_oCurrentSet = STrackLineSet();
    const CQaSurveyManager *poManager = CQaSurveyManager::existing();
    const QRgb nColor = poManager ? poManager->getTrackLineColor() : QRgb(0x7f7f7f00);
    STrackLineSet oSet;
    for (const QString &strFile : lstFiles) {
        // The listing also lets "coverage" files through. They count as shown but give no line, so
        // a folder holding only those yields an empty set, not a failure.
        if (QFileInfo(strFile).suffix() != QLatin1String("shipstrack"))
            continue;
        STrackLine oLine;
        // A file that cannot be read draws nothing of this call, and leaves no half set.
        if (!readTrackFile(strFile, nColor, oLine))
            return std::nullopt;
        oSet.vecLines.push_back(std::move(oLine));
    }
    m_oCurrentSet = oSet;
    return oSet;
}

namespace {

COrvidGrid *stationGrid(const QString &strSurvey)
{
    // A null at any step ends as a null grid, which showTracks() and addTracks() answer with
    // false.
    COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
    COrvidDataManager *poData = poViewer ? poViewer->getDataManager() : nullptr;
    return poData ? poData->getSurvey(strSurvey) : nullptr;
}

} // namespace

bool CHandleTracks::showTracksOf(const QString &strSurvey)
{
    return showTracks(stationGrid(strSurvey));
}

bool CHandleTracks::addTracksOf(const QString &strSurvey)
{
    QString strNames;
    return addTracks(stationGrid(strSurvey), strNames);
}
