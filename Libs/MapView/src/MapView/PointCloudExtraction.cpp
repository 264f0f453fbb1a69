#include "MapView/PointCloudExtraction.h"

#include "OrvidViewer/DSXGeoJSON.h"
#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewer/UserObjs.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/HelperProcess.h"
#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "Projection/Projection.h"
#include "VTUtils/SurveyData.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgLine = bg::model::linestring<BgPoint>;
// Clockwise with y north, not closed: the four corners once each.
using BgRect = bg::model::polygon<BgPoint, true, false>;

const char *const kGenerator = "PingxPointCloudGenerator.exe";
const char *const kIndexer = "CovTrackIdx.exe";

log4cplus::Logger extractLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMapView2D"));
    return s_oLogger;
}

void debugLine(const QString &strText)
{
    if (extractLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        LOG4CPLUS_DEBUG(extractLogger(), strText.toStdString());
}

void warnLine(const QString &strText) { LOG4CPLUS_WARN(extractLogger(), strText.toStdString()); }

// The raw folder chosen last, kept for the life of the process.
QString &rememberedRawFolder()
{
    static QString s_str;
    return s_str;
}

SExtractionParts completed(SExtractionParts oParts)
{
    if (!oParts.fnRawDataRoot)
        oParts.fnRawDataRoot
            = [] { return QString::fromStdString(CSurveyData().getRawDataRoot()); };
    if (!oParts.fnSurveyName)
        oParts.fnSurveyName = [] { return QString(); };
    if (!oParts.fnCurrentSurvey)
        oParts.fnCurrentSurvey = [] { return QString(); };
    if (!oParts.fnProjection)
        oParts.fnProjection = [] { return CProjection::instance(); };
    if (!oParts.fnChooseFolder)
        oParts.fnChooseFolder = [](const QString &strTitle, const QString &strDir) {
            return QFileDialog::getExistingDirectory(nullptr, strTitle, strDir,
                                                     QFileDialog::ShowDirsOnly
                                                         | QFileDialog::DontResolveSymlinks);
        };
    if (!oParts.fnShowPoints)
        oParts.fnShowPoints = [](const std::vector<double> &vecPoints, bool bFirst) {
            if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
                poViewer->showSelectedPoints(vecPoints, bFirst);
        };
    if (oParts.strWorkFolder.isEmpty())
        oParts.strWorkFolder = QDir::tempPath() + QStringLiteral("/VTPoint");
    return oParts;
}

// One "lat,lon,value" line as east m, north m, value; false when it is not a point.
bool pointOf(const char *pcLine, int nLength, CProjection *poProjection, double adPoint[3])
{
    while (nLength > 0 && pcLine[nLength - 1] == '\r')
        --nLength;
    const char *apcField[3];
    int anFieldLength[3];
    int nFields = 0;
    const char *pcStart = pcLine;
    const char *const pcEnd = pcLine + nLength;
    for (const char *pc = pcLine; nFields < 3; ++pc) {
        if (pc == pcEnd || *pc == ',') {
            apcField[nFields] = pcStart;
            anFieldLength[nFields] = int(pc - pcStart);
            ++nFields;
            pcStart = pc + 1;
            if (pc == pcEnd)
                break;
        }
    }
    if (nFields < 3 || !poProjection)
        return false;
    // A header, an empty field or "nan" is no position: read as 0 it would put a point
    // hundreds of kilometres from the selection.
    double adValue[3];
    for (int n = 0; n < 3; ++n) {
        bool bOk = false;
        adValue[n] = QByteArray::fromRawData(apcField[n], anFieldLength[n]).toDouble(&bOk);
        if (!bOk || !std::isfinite(adValue[n]))
            return false;
    }
    double dNorthing = 0.0;
    double dEasting = 0.0;
    if (poProjection->forward(adValue[0], adValue[1], dNorthing, dEasting) != 0)
        return false;
    adPoint[0] = dEasting / 100.0;
    adPoint[1] = dNorthing / 100.0;
    adPoint[2] = adValue[2];
    return true;
}

// Both values of a [lon, lat] coordinate, or false.
bool lonLat(const QJsonValue &oValue, double &dLon, double &dLat)
{
    const QJsonArray a = oValue.toArray();
    if (a.size() != 2 || !a.at(0).isDouble() || !a.at(1).isDouble())
        return false;
    dLon = a.at(0).toDouble();
    dLat = a.at(1).toDouble();
    return true;
}

} // namespace

struct CPointCloudExtraction::SReading {
    QDir oOutput;
    QStringList lstFiles;
    int nNext = 0;  // the next of lstFiles to open
    int nShown = 0; // the files shown so far
    QFile oFile;    // the file being read; closed between files
    qint64 nLimit = 0;
    qint64 nCounter = 0;
    std::vector<double> vecPoints; // the open file's points so far
    SPointTally oTally;
    SOpenLine oLine;
};

const char *const CPointCloudExtraction::kLoadingText = "Loading point data. Please wait....";
const char *const CPointCloudExtraction::kNoPointsText = "Warning: No point data files found!";

CPointCloudExtraction::CPointCloudExtraction(SExtractionParts oParts,
                                             const SExtractionTimings &oTimings, QObject *poParent)
    : QObject(poParent), m_oParts(completed(std::move(oParts))), m_oTimings(oTimings),
      m_strWorkFolder(m_oParts.strWorkFolder)
{}

// An indexer still running goes with the extraction (the station's close among others).
CPointCloudExtraction::~CPointCloudExtraction()
{
    stopIndexer();
    if (m_bCursorSet)
        QApplication::restoreOverrideCursor();
}

bool CPointCloudExtraction::segmentSelects(const std::array<double, 4> &adRect, double dX0,
                                           double dY0, double dX1, double dY1)
{
    BgRect oRect;
    bg::append(oRect.outer(), BgPoint(adRect[0], adRect[3]));
    bg::append(oRect.outer(), BgPoint(adRect[2], adRect[3]));
    bg::append(oRect.outer(), BgPoint(adRect[2], adRect[1]));
    bg::append(oRect.outer(), BgPoint(adRect[0], adRect[1]));
    BgLine oSegment{BgPoint(dX0, dY0), BgPoint(dX1, dY1)};
    if (bg::relate(oSegment, oRect, bg::de9im::mask("T*F**F***")))
        return true;
    BgLine oBoundary{BgPoint(adRect[0], adRect[3]), BgPoint(adRect[2], adRect[3]),
                     BgPoint(adRect[2], adRect[1]), BgPoint(adRect[0], adRect[1]),
                     BgPoint(adRect[0], adRect[3])};
    return bg::intersects(oSegment, oBoundary);
}

int CPointCloudExtraction::coverageSelects(const QByteArray &baJson, CProjection *poProjection,
                                           const std::array<double, 4> &adRect, bool *pbExamined)
{
    const QJsonDocument oDoc = QJsonDocument::fromJson(baJson);
    if (!oDoc.isObject())
        return -1;
    const QJsonObject oRoot = oDoc.object();
    if (oRoot.isEmpty())
        return -2;
    if (!poProjection)
        return 0;
    for (const QJsonValue &oFeature : oRoot.value(QStringLiteral("features")).toArray()) {
        const QJsonArray aCoordinates = oFeature.toObject()
                                            .value(QStringLiteral("geometry"))
                                            .toObject()
                                            .value(QStringLiteral("coordinates"))
                                            .toArray();
        // Pairs: first and second, third and fourth; a last coordinate alone is not a segment.
        for (int n = 0; n + 1 < aCoordinates.size(); n += 2) {
            double adLon[2];
            double adLat[2];
            double adNorth[2];
            double adEast[2];
            bool bUsable = true;
            for (int k = 0; k < 2 && bUsable; ++k)
                bUsable = lonLat(aCoordinates.at(n + k), adLon[k], adLat[k])
                          && poProjection->forward(adLat[k], adLon[k], adNorth[k], adEast[k]) == 0;
            if (!bUsable)
                continue;
            if (pbExamined)
                *pbExamined = true;
            if (segmentSelects(adRect, adEast[0], adNorth[0], adEast[1], adNorth[1]))
                return 1;
        }
    }
    return 0;
}

qint64 CPointCloudExtraction::pointLimit()
{
    const QByteArray baValue = qgetenv("MAXPOINTS");
    if (baValue.isEmpty())
        return kDefaultMaxPoints;
    bool bOk = false;
    qint64 nValue = baValue.toLongLong(&bOk, 10);
    if (!bOk)
        nValue = 0;
    if (nValue < 1000000 || nValue > 20000000) {
        warnLine(QStringLiteral("Illegal maxpoint value set. Default value set: %1")
                     .arg(kDefaultMaxPoints));
        return kDefaultMaxPoints;
    }
    return nValue;
}

qint64 CPointCloudExtraction::byteBound(qint64 nLimit)
{
    // The generator writes three plain numbers a line, some 30 to 40 bytes; twice that over
    // the whole limit leaves room for any precision it may print.
    constexpr qint64 kBytesPerLine = 64;
    if (nLimit < 0)
        return kBytesPerLine;
    if (nLimit >= std::numeric_limits<qint64>::max() / kBytesPerLine - 1)
        return std::numeric_limits<qint64>::max();
    return (nLimit + 1) * kBytesPerLine;
}

void CPointCloudExtraction::readPointLines(QIODevice &oDevice, CProjection *poProjection,
                                           qint64 nLimit, qint64 &nCounter,
                                           std::vector<double> &vecPoints, SPointTally *poTally)
{
    SPointTally oOwn;
    SOpenLine oLine;
    readPointSlice(oDevice, poProjection, nLimit, nCounter, vecPoints, poTally ? *poTally : oOwn,
                   oLine, std::numeric_limits<qint64>::max());
}

bool CPointCloudExtraction::readPointSlice(QIODevice &oDevice, CProjection *poProjection,
                                           qint64 nLimit, qint64 &nCounter,
                                           std::vector<double> &vecPoints, SPointTally &oTally,
                                           SOpenLine &oLine, qint64 nSliceBytes)
{
    const qint64 nBound = byteBound(nLimit);
    // Bytes, not text, in blocks: the generator writes plain numbers, and decoding every line
    // to UTF-16 would cost as much as the projection.
    constexpr qint64 kBlock = 64 * 1024;
    QByteArray baBlock(int(kBlock), Qt::Uninitialized);
    char *const pcLine = oLine.acBytes.data();
    const auto endLine = [&] {
        ++nCounter;
        double adPoint[3];
        if (!oLine.bLong && pointOf(pcLine, int(oLine.nLength), poProjection, adPoint))
            vecPoints.insert(vecPoints.end(), adPoint, adPoint + 3);
        else
            ++oTally.nSkipped;
        oLine.nLength = 0;
        oLine.bLong = false;
        oLine.bOpen = false;
    };
    // At least a byte a slice, or a reading given none would never end.
    qint64 nSliceLeft = std::max<qint64>(nSliceBytes, 1);
    while (nCounter <= nLimit) {
        const qint64 nRoom = nBound - oTally.nBytes;
        if (nRoom <= 0) {
            // An empty file after the cut does not take back that the reading stopped.
            if (!oDevice.atEnd())
                oTally.bCut = true;
            break;
        }
        if (nSliceLeft <= 0)
            return false;
        const qint64 nRead = oDevice.read(baBlock.data(), std::min({kBlock, nRoom, nSliceLeft}));
        if (nRead <= 0)
            break;
        oTally.nBytes += nRead;
        nSliceLeft -= nRead;
        const char *pc = baBlock.constData();
        const char *const pcEnd = pc + nRead;
        while (pc < pcEnd && nCounter <= nLimit) {
            const auto *pcNewline
                = static_cast<const char *>(std::memchr(pc, '\n', size_t(pcEnd - pc)));
            const qint64 nPart = (pcNewline ? pcNewline : pcEnd) - pc;
            // A longer line is no point line: its rest is passed over, not kept.
            if (!oLine.bLong && oLine.nLength + nPart > kMaxPointLineBytes)
                oLine.bLong = true;
            if (!oLine.bLong) {
                std::memcpy(pcLine + oLine.nLength, pc, size_t(nPart));
                oLine.nLength += nPart;
            }
            oLine.bOpen = true;
            if (!pcNewline)
                break;
            endLine();
            pc = pcNewline + 1;
        }
    }
    if (oLine.bOpen && nCounter <= nLimit) {
        if (oTally.bCut)
            ++oTally.nSkipped;
        else
            endLine();
    }
    oLine = SOpenLine();
    return true;
}

QString CPointCloudExtraction::rawFolder()
{
    const QString strSurvey = m_oParts.fnSurveyName();
    debugLine(QStringLiteral("getPointsFromGrid survey name: /") + strSurvey);
    const QString strCandidate = m_oParts.fnRawDataRoot() + QStringLiteral("/") + strSurvey;
    debugLine(QStringLiteral("getPointsFromGrid raw path: ") + strCandidate);
    if (!strSurvey.isEmpty() && QFileInfo(strCandidate).isDir())
        return strCandidate;
    QString &strRemembered = rememberedRawFolder();
    if (!strRemembered.isEmpty() && QFileInfo(strRemembered).isDir())
        return strRemembered;
    strRemembered
        = platform::getGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"))
              .toString();
    if (strRemembered.isEmpty())
        strRemembered = platform::getDataRootDir();
    const QFileInfo oInfo(strRemembered);
    const QString strStart = oInfo.isDir() ? oInfo.absolutePath() : strRemembered;
    const QString strChosen = m_oParts.fnChooseFolder(tr("Select Rawdata Directory"), strStart);
    if (strChosen.isEmpty())
        return QString();
    platform::setGuiIniValue(QStringLiteral("GENERAL_DEFS"), QStringLiteral("RawPath"), strChosen);
    // The operator's choice, not the folder the dialog started from, is the one the next
    // extraction takes without asking.
    strRemembered = strChosen;
    return strChosen;
}

void CPointCloudExtraction::clearFiles(const QString &strFolder)
{
    QDir oDir(strFolder);
    for (const QString &strName :
         oDir.entryList({QStringLiteral("*.*")}, QDir::Files | QDir::Hidden))
        oDir.remove(strName);
}

void CPointCloudExtraction::end(bool bRead)
{
    if (m_bCursorSet) {
        QApplication::restoreOverrideCursor();
        m_bCursorSet = false;
    }
    m_bRunning = false;
    m_nGeneratorPid = -1;
    m_ptrReading.reset();
    ++m_nReading;
    Q_EMIT extractionFinished(bRead);
}

bool CPointCloudExtraction::getPointsFromGrid(
    const std::vector<Vantrel::Vorn::Orvid::PositionData> &vecPolygon)
{
    debugLine(QStringLiteral("Starting CMapView2D::getPointsFromGrid"));
    // The work and output folders are shared: a second run would delete the first's files.
    if (m_bRunning) {
        Q_EMIT sigSetStatusText(tr("Point extraction already running. Please wait...."), 5000);
        return false;
    }
    double dMinX = 99999999.0;
    double dMaxX = -99999999.0;
    double dMinY = 999999999.0;
    double dMaxY = -999999999.0;
    for (const auto &oPoint : vecPolygon) {
        dMinX = std::min(dMinX, oPoint.X);
        dMaxX = std::max(dMaxX, oPoint.X);
        dMinY = std::min(dMinY, oPoint.Y);
        dMaxY = std::max(dMaxY, oPoint.Y);
    }
    m_adRectCm = {dMinX * 100.0, dMinY * 100.0, dMaxX * 100.0, dMaxY * 100.0};
    m_aadCorners = {{{dMinX, dMaxY}, {dMaxX, dMaxY}, {dMaxX, dMinY}, {dMinX, dMinY}}};

    // The viewer is a process of its own: the operator may select again while the folder
    // question waits, and that selection must not ask again from inside it.
    m_bRunning = true;
    m_strRaw = rawFolder();
    if (m_strRaw.isEmpty()) {
        m_bRunning = false;
        return false;
    }
    Q_EMIT sigSetStatusText(QString::fromLatin1(kLoadingText), 10000);
    clearFiles(m_strWorkFolder);

    if (!QFileInfo(m_strRaw + QStringLiteral("/index")).isDir()) {
        waitCursor();
        startIndexer();
        return true;
    }
    return extractFromCoverage();
}

// The indexer may take long over a large survey: it runs while the window goes on, and the
// extraction goes on when it has ended. Its output is not read (CHelperProcess sends it to
// the null device), so however much it writes the station holds none of it.
void CPointCloudExtraction::startIndexer()
{
    const platform::SHelperProgram oIndexer
        = platform::helperProgram(QString::fromLatin1(kIndexer));
    const QStringList lstArgs
        = oIndexer.lstArguments
          + QStringList{m_strRaw, m_oParts.fnCurrentSurvey(), QStringLiteral("notrack")};
    m_poIndexer = new CHelperProcess(this);
    m_poIndexer->setWorkingDirectory(oIndexer.strWorkingDir);
    const QString strCommand
        = oIndexer.strProgram + QLatin1Char(' ') + lstArgs.join(QLatin1Char(' '));
    CHelperProcess *poIndexer = m_poIndexer;
    const auto onEnded = [this, poIndexer, strCommand] {
        if (m_poIndexer != poIndexer)
            return;
        m_poIndexer = nullptr;
        m_poIndexerBound->stop();
        const bool bFailed = poIndexer->error() == QProcess::FailedToStart
                             || poIndexer->exitStatus() != QProcess::NormalExit
                             || poIndexer->exitCode() != 0;
        const QString strWhy = poIndexer->error() == QProcess::FailedToStart
                                   ? poIndexer->errorString()
                                   : tr("exit code %1").arg(poIndexer->exitCode());
        poIndexer->deleteLater();
        if (bFailed)
            debugLine(QStringLiteral("Failed to launch ") + strCommand);
        // Without any index the run would end as a survey without points, the indexer's
        // failure unseen.
        if (bFailed && !QFileInfo(m_strRaw + QStringLiteral("/index")).isDir()) {
            fail(QStringLiteral("%1 failed (%2), no coverage index in %3")
                     .arg(QString::fromLatin1(kIndexer), strWhy, m_strRaw),
                 tr("Coverage indexer failed (%1): no coverage index, no points extracted")
                     .arg(strWhy));
            return;
        }
        extractFromCoverage();
    };
    connect(poIndexer, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            onEnded);
    connect(poIndexer, &QProcess::errorOccurred, this, [onEnded](QProcess::ProcessError eError) {
        if (eError == QProcess::FailedToStart)
            onEnded();
    });
    if (!m_poIndexerBound) {
        m_poIndexerBound = new QTimer(this);
        m_poIndexerBound->setSingleShot(true);
        // Killed, it ends as a failed run: the extraction goes on with the coverage there is.
        connect(m_poIndexerBound, &QTimer::timeout, this, [this] {
            if (m_poIndexer) {
                warnLine(QStringLiteral("%1 still running after %2 ms; ended")
                             .arg(QString::fromLatin1(kIndexer))
                             .arg(m_oTimings.nIndexerTimeoutMs));
                m_poIndexer->kill();
            }
        });
    }
    m_poIndexerBound->start(m_oTimings.nIndexerTimeoutMs);
    // The wait may be long: the status line says what it is for.
    Q_EMIT sigSetStatusText(tr("Indexing the coverage of %1 (at most %2 min). Please wait....")
                                .arg(m_strRaw)
                                .arg((m_oTimings.nIndexerTimeoutMs + 59999) / 60000),
                            0);
    poIndexer->start(oIndexer.strProgram, lstArgs);
}

void CPointCloudExtraction::waitCursor()
{
    if (m_bCursorSet)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bCursorSet = true;
}

void CPointCloudExtraction::stopIndexer()
{
    CHelperProcess *poIndexer = m_poIndexer;
    m_poIndexer = nullptr;
    if (!poIndexer)
        return;
    poIndexer->disconnect(this);
    // SIGKILL: the wait is for the kernel to reap it, not for the indexer.
    poIndexer->kill();
    poIndexer->waitForFinished(1000);
    delete poIndexer;
}

bool CPointCloudExtraction::extractFromCoverage()
{
    const QString &strRaw = m_strRaw;
    const std::array<double, 4> &adRectCm = m_adRectCm;
    CProjection *poProjection = m_oParts.fnProjection();
    QStringList lstRawFiles;
    bool bExamined = false;
    // In name order, not the file system's: the generator's list is then the same on every disk.
    QStringList lstCoverage;
    const QString strIndex = strRaw + QStringLiteral("/index");
    // An index that cannot be listed would look like a survey without coverage.
    if (QFileInfo(strIndex).isDir() && !QDir(strIndex).isReadable())
        return fail(QStringLiteral("CMapView2D::getPointsFromGrid(): Unable to read the index ")
                        + strIndex,
                    tr("Coverage index %1 cannot be read: no points extracted").arg(strIndex));
    // Special files too: one that is no regular file is refused and told, not passed over.
    QDirIterator oWalk(strIndex, {QStringLiteral("*.json")}, QDir::Files | QDir::System,
                       QDirIterator::Subdirectories);
    while (oWalk.hasNext())
        lstCoverage << oWalk.next();
    lstCoverage.sort();
    for (const QString &strPath : qAsConst(lstCoverage)) {
        // Without this file's coverage the points would be cut short where nobody sees it.
        const QString strUnusable = tr("Coverage file %1 cannot be used: no points extracted");
        QFile oFile(strPath);
        if (!CRegularFile::open(oFile, CRegularFile::kMaxLayoutBytes, nullptr,
                                QIODevice::ReadOnly | QIODevice::Text))
            return fail(
                QStringLiteral("CMapView2D::getPointsFromGrid(): Unable to open coveragefile: ")
                    + strPath,
                strUnusable.arg(strPath));
        const int nSelects = coverageSelects(oFile.readAll(), poProjection, adRectCm, &bExamined);
        if (nSelects == -1)
            return fail(
                QStringLiteral("CMapView2D::getPointsFromGrid(): Unable to create jsonDocument."),
                strUnusable.arg(strPath));
        if (nSelects == -2)
            return fail(QStringLiteral("CMapView2D::getPointsFromGrid(): json object is empty."),
                        strUnusable.arg(strPath));
        QDir().mkpath(m_strWorkFolder);
        if (nSelects == 1)
            lstRawFiles << QFileInfo(strPath).completeBaseName() + QStringLiteral(".pingx")
                        << QStringLiteral(",");
    }

    QDir().mkpath(m_strWorkFolder);
    const QString strProcessFiles = m_strWorkFolder + QStringLiteral("/Processfiles.txt");
    // The helper's work list: a list cut short by a full disk would have it process part of
    // the selection and report success.
    QString strWhy;
    if (!CSafeSave::writeFile(strProcessFiles, lstRawFiles.join(QString()).toUtf8(), &strWhy))
        return fail(QStringLiteral("CMapView2D::getPointsFromGrid(): Unable to write Processfile: ")
                        + strProcessFiles + QStringLiteral(" (") + strWhy + QLatin1Char(')'),
                    tr("Point extraction: %1 not written (%2)").arg(strProcessFiles, strWhy));

    CDSXGeoJSON oCrop;
    oCrop.m_nType = CDSXGeoJSON::Polygon;
    if (bExamined && poProjection)
        for (const auto &adCorner : m_aadCorners) {
            double dLat = 0.0;
            double dLon = 0.0;
            if (poProjection->inverse(adCorner[1] * 100.0, adCorner[0] * 100.0, dLat, dLon) == 0)
                oCrop.m_vecCoordinates.insert(oCrop.m_vecCoordinates.end(), {dLon, dLat});
        }
    CUserObjs oCropList;
    oCropList.addObject(oCrop);
    // Without it the generator would take every point of the files listed.
    if (!oCropList.saveGeoJson(m_strWorkFolder + QStringLiteral("/cropPolygon.json")))
        return fail(
            QStringLiteral("CMapView2D::getPointsFromGrid(): Unable to write the crop "
                           "polygon in ")
                + m_strWorkFolder,
            tr("Point extraction: the crop polygon not written in %1").arg(m_strWorkFolder));

    waitCursor();
    const QStringList lstArgs{QStringLiteral("-f ") + strRaw + QStringLiteral("/"),
                              QStringLiteral("-o ") + outputFolder(),
                              QStringLiteral("-d ") + m_strWorkFolder};
    LOG4CPLUS_INFO(extractLogger(),
                   kGenerator << " " << lstArgs.join(QLatin1Char(' ')).toStdString());
    clearFiles(outputFolder());
    const platform::SHelperProgram oGenerator
        = platform::helperProgram(QString::fromLatin1(kGenerator));
    m_nGeneratorPid = platform::startDetachedProcess(
        oGenerator.strProgram, oGenerator.lstArguments + lstArgs, oGenerator.strWorkingDir);
    if (m_nGeneratorPid <= 0)
        return fail(QStringLiteral("Failed to start Point Cloud Process. Unable to continue."),
                    tr("Point cloud generator could not be started."));
    m_nPolls = 0;
    QTimer::singleShot(m_oTimings.nPollMs, this, &CPointCloudExtraction::gePointData);
    debugLine(QStringLiteral("Finshed CMapView2D::getPointsFromGrid"));
    return true;
}

void CPointCloudExtraction::gePointData()
{
    // A reading under way goes on in its own slices: a second look would start it over.
    if (!m_bRunning || m_ptrReading)
        return;
    // Our own generator's process, not any process of that name.
    if (m_nGeneratorPid > 0 && platform::isProcessAlive(m_nGeneratorPid)) {
        if (++m_nPolls >= m_oTimings.nMaxPolls) {
            warnLine(QStringLiteral("%1 still running after %2 looks; its points are not read")
                         .arg(QString::fromLatin1(kGenerator))
                         .arg(m_nPolls));
            Q_EMIT sigSetStatusText(tr("Point cloud generator does not finish."), 0);
            end(false);
            return;
        }
        debugLine(QString::fromLatin1(kGenerator)
                  + QStringLiteral(" still running. Retry in 3 secs"));
        Q_EMIT sigSetStatusText(QString::fromLatin1(kLoadingText), 3000);
        QTimer::singleShot(m_oTimings.nPollMs, this, &CPointCloudExtraction::gePointData);
        return;
    }
    debugLine(QStringLiteral("Process all point files..."));
    const QDir oOutput(outputFolder() + QStringLiteral("/"));
    const QStringList lstFiles
        = oOutput.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    if (lstFiles.isEmpty()) {
        warnLine(QString::fromLatin1(kNoPointsText));
        Q_EMIT sigSetStatusText(QString::fromLatin1(kNoPointsText), 0);
        end(false);
        return;
    }
    ++m_nReading;
    m_ptrReading = std::make_unique<SReading>();
    m_ptrReading->oOutput = oOutput;
    m_ptrReading->lstFiles = lstFiles;
    m_ptrReading->nLimit = pointLimit();
    readSlice();
}

// The files can hold hundreds of megabytes: read in one go they would freeze the window for
// many seconds. The projection belongs to the window's thread, so the reading stays there
// and gives the event loop its turn between slices.
void CPointCloudExtraction::readSlice()
{
    SReading &oReading = *m_ptrReading;
    const quint64 nReading = m_nReading;
    // Taken for every slice: the projection in force may change between them.
    CProjection *poProjection = m_oParts.fnProjection();
    // A file's opening and showing counts as a block, so that many small files share out
    // among slices too.
    constexpr qint64 kFileBytes = 64 * 1024;
    qint64 nSliceLeft = kSliceBytes;
    while (nSliceLeft > 0) {
        if (!oReading.oFile.isOpen() && !openNextFile()) {
            const SPointTally oTally = oReading.oTally;
            m_ptrReading.reset();
            tellSkipped(oTally);
            end(true);
            return;
        }
        bool bDone = true;
        if (oReading.oFile.isOpen()) {
            const qint64 nBefore = oReading.oTally.nBytes;
            bDone = readPointSlice(oReading.oFile, poProjection, oReading.nLimit, oReading.nCounter,
                                   oReading.vecPoints, oReading.oTally, oReading.oLine, nSliceLeft);
            nSliceLeft -= oReading.oTally.nBytes - nBefore;
        }
        if (!bDone)
            break;
        oReading.oFile.close();
        oReading.oFile.setFileName(QString());
        nSliceLeft -= kFileBytes;
        const bool bFirst = oReading.nShown++ == 0;
        m_oParts.fnShowPoints(oReading.vecPoints, bFirst);
        // The viewer's call may have let the run end (and another begin).
        if (nReading != m_nReading)
            return;
        oReading.vecPoints.clear();
    }
    QTimer::singleShot(0, this, [this, nReading] {
        if (m_ptrReading && nReading == m_nReading)
            readSlice();
    });
}

bool CPointCloudExtraction::openNextFile()
{
    SReading &oReading = *m_ptrReading;
    if (oReading.nNext >= oReading.lstFiles.size())
        return false;
    oReading.oFile.setFileName(oReading.oOutput.filePath(oReading.lstFiles.at(oReading.nNext++)));
    // One that cannot be opened is shown without points, as an empty one.
    if (!CRegularFile::open(oReading.oFile, -1, nullptr, QIODevice::ReadOnly))
        oReading.oFile.close();
    return true;
}

void CPointCloudExtraction::tellSkipped(const SPointTally &oTally)
{
    if (oTally.nSkipped == 0 && !oTally.bCut)
        return;
    QString strText = tr("Point data: %n line(s) that are not points skipped", nullptr,
                         int(std::min<qint64>(oTally.nSkipped, std::numeric_limits<int>::max())));
    if (oTally.bCut)
        strText += tr("; reading stopped after %1 MB").arg(oTally.nBytes / (1024 * 1024));
    warnLine(strText);
    Q_EMIT sigSetStatusText(strText, 0);
}

bool CPointCloudExtraction::fail(const QString &strLog, const QString &strStatus)
{
    warnLine(strLog);
    Q_EMIT sigSetStatusText(strStatus, 0);
    end(false);
    return false;
}
