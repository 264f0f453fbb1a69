// The vessel side of the helm exchange: the current survey's projection, grid index and grid
// tiles go to every connected helm station, one file a frame.
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/RegularFile.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VDSXRuntime/DSXData.h"
#include "VDSXRuntime/HelmFramePool.h"

#include "VTUtils/HlmTcpServer.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>

namespace {
const int g_nLengthBytes = 4;

// Into the memory the buffer already has, when no one else shares it.
void readWholeInto(QFile &oFile, QByteArray &baBuffer)
{
    const qint64 nSize = std::max<qint64>(0, std::min<qint64>(oFile.size(), INT_MAX - 1));
    baBuffer.resize(static_cast<int>(nSize));
    const qint64 nRead = nSize > 0 ? oFile.read(baBuffer.data(), nSize) : 0;
    baBuffer.resize(static_cast<int>(std::max<qint64>(0, nRead)));
    // A file still growing gives what it has by now, as a plain read to its end does.
    if (nRead == nSize)
        baBuffer.append(oFile.readAll());
}

QByteArray readWhole(const QString &strPath)
{
    QFile oFile(strPath);
    return CRegularFile::open(oFile, CRegularFile::kMaxLayoutBytes) ? oFile.readAll()
                                                                    : QByteArray();
}
} // namespace

// A helm station that connected before the survey opened got nothing then: the survey's files
// go to every station now, each time a survey opens (its grid index may appear only once the
// open has completed).
void CMXRuntime::setCurrentSurvey(const QString &strFolder)
{
    {
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        m_strCurrentSurvey = strFolder;
    }
    if (!strFolder.isEmpty() && helmPeerCount() > 0)
        sendSurveyInfoToHelm("survey opened");
}

QString CMXRuntime::currentSurvey() const
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    return m_strCurrentSurvey;
}

int CMXRuntime::helmPeerCount() const
{
    const auto pServer = helmServer();
    return pServer ? static_cast<int>(pServer->queuedBytes().size()) : 0;
}

qint64 CMXRuntime::helmQueuedBytes() const
{
    qint64 nQueued = 0;
    if (const auto pServer = helmServer())
        for (const auto &oPeer : pServer->queuedBytes())
            nQueued += static_cast<qint64>(oPeer.second);
    return nQueued;
}

// The frame is the message behind its length, 4 bytes little-endian, made to its size and
// handed to the transport whole, which keeps it without another copy.
bool CMXRuntime::sendHelmFrame(const QByteArray &baMessage)
{
    const auto pServer = helmServer();
    if (!pServer || baMessage.isEmpty() || baMessage.size() > helmFrameMax())
        return false;
    const quint32 nLength = static_cast<quint32>(baMessage.size());
    std::string strFrame;
    strFrame.reserve(static_cast<size_t>(baMessage.size()) + g_nLengthBytes);
    for (int i = 0; i < g_nLengthBytes; ++i)
        strFrame.push_back(static_cast<char>((nLength >> (8 * i)) & 0xFF));
    strFrame.append(baMessage.constData(), static_cast<size_t>(baMessage.size()));
    pServer->write(std::move(strFrame));
    return true;
}

// Runs on the server's threads with its peer set locked. A station that was not there
// before has none of the tiles: the grid pass knows it by its new peer id and sends it them
// all.
void CMXRuntime::onHelmClients(const std::vector<std::string> &lstClients)
{
    if (lstClients.empty()) {
        qDebug().noquote() << "No more connections to Helm data";
        return;
    }
    QString strSummary;
    for (const std::string &strClient : lstClients) {
        strSummary += QString::fromStdString(strClient) + QStringLiteral("  ");
        sendSurveyInfo();
    }
    qDebug().noquote() << "New subscribers for Helm data: " + strSummary;
}

// The window asks from its own thread while the link may be closing: the request waits its
// turn in the link's thread, behind a close already asked for, and never reads the server
// while the link ends it.
void CMXRuntime::sendSurveyInfoToHelm(const std::string &strClient)
{
    if (queueIfForeign([this, strClient] { sendSurveyInfoToHelm(strClient); }))
        return;
    sendSurveyInfo();
}

void CMXRuntime::sendSurveyInfo()
{
    const QString strSurvey = currentSurvey();
    const QString strProj = strSurvey + QStringLiteral("/dsx_projv6.txt");
    const QString strIndex = strSurvey + QStringLiteral("/GridIndex.properties");
    if (strSurvey.isEmpty() || !QFileInfo::exists(strProj))
        return;
    sendHelmFrame(CDSXData::packFile(strProj, readWhole(strProj)));
    if (QFileInfo::exists(strIndex))
        sendHelmFrame(CDSXData::packFile(strIndex, readWhole(strIndex)));
}

// The largest numbered folder; a name that is not a number counts as 0.
int CMXRuntime::newestGridLevel(const QString &strMedian) const
{
    int nLevel = 0;
    const QStringList lstFolders
        = QDir(strMedian).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &strName : lstFolders)
        nLevel = std::max(nLevel, strName.toInt());
    return nLevel;
}

// A station whose bytes stay waiting for the stall limit is dropped (it reconnects, and is
// then served afresh); one that still takes an earlier pass is passed over this time. The
// others have their pass whatever the slow one does. The stations gone are forgotten.
std::vector<std::uint64_t> CMXRuntime::helmPeersReady(qv::hlmsocktcp::server &oServer)
{
    // Each one dropped is told through the server's log.
    oServer.dropStalled();
    const std::vector<qv::hlmsocktcp::peer_state> vecPeers = oServer.peers();
    for (auto it = m_hashHelmSent.begin(); it != m_hashHelmSent.end();) {
        const std::uint64_t nId = it.key();
        const bool bThere = std::any_of(vecPeers.begin(), vecPeers.end(),
                                        [nId](const auto &oPeer) { return oPeer.nId == nId; });
        it = bThere ? std::next(it) : m_hashHelmSent.erase(it);
    }
    std::vector<std::uint64_t> vecReady;
    for (const auto &oPeer : vecPeers) {
        if (oPeer.nQueued == 0) {
            vecReady.push_back(oPeer.nId);
            continue;
        }
        qDebug().noquote() << "Helm grid pass deferred:" << QString::fromStdString(oPeer.strName)
                           << "has" << oPeer.nQueued << "bytes waiting";
    }
    return vecReady;
}

bool CMXRuntime::tileChangedFor(std::uint64_t nPeer, const QString &strPath,
                                const SFileVersion &oVersion) const
{
    const auto it = m_hashHelmSent.constFind(nPeer);
    return it == m_hashHelmSent.constEnd() || !it->contains(strPath)
           || it->value(strPath) != oVersion;
}

// A pass with no helm station ready reads nothing and records nothing. Each station is
// served on its own: a tile goes to every ready station that lacks it, and is recorded for
// those only. Only tiles actually queued are recorded: those left out by the pass budget go
// with a later pass.
void CMXRuntime::sendGrids()
{
    const auto pServer = helmServer();
    if (!pServer)
        return;
    const std::vector<std::uint64_t> vecReady = helmPeersReady(*pServer);
    if (vecReady.empty())
        return;
    const QString strSurvey = currentSurvey();
    if (strSurvey.isEmpty())
        return;
    const QString strMedian = strSurvey + QStringLiteral("/Terrain/zMedian/");
    const QString strGrid = strMedian + QString::number(newestGridLevel(strMedian));
    // A pass queues at most its budget for a station, and passes over a station that still
    // has bytes queued: buffers for one pass and its largest frame serve every later pass.
    if (!m_pHelmFrames)
        m_pHelmFrames = std::make_unique<CHelmFramePool>(static_cast<size_t>(helmPassMax())
                                                         + static_cast<size_t>(helmFrameMax()));
    // Each tile goes out as soon as it is read and packed: the server's I/O thread sends it
    // while this thread reads and packs the next one.
    qint64 nQueued = 0;
    std::vector<std::uint64_t> vecTargets;
    const auto fnWanted = [&](const QString &strPath, const SFileVersion &oVersion) {
        vecTargets.clear();
        for (const std::uint64_t nPeer : vecReady)
            if (tileChangedFor(nPeer, strPath, oVersion))
                vecTargets.push_back(nPeer);
        return !vecTargets.empty();
    };
    const auto fnRecord = [&](const QString &strPath, const SFileVersion &oVersion) {
        for (const std::uint64_t nPeer : vecTargets)
            m_hashHelmSent[nPeer].insert(strPath, oVersion);
    };
    readGridFiles(
        strGrid, QStringLiteral("*.tiff"), fnWanted, false, 0,
        [&](const QString &strPath, const QByteArray &baData, const SFileVersion &oVersion) {
            std::shared_ptr<std::string> pFrame = m_pHelmFrames->take();
            CDSXData::packFileFrame(strPath, baData, *pFrame);
            const qint64 nMessage = static_cast<qint64>(pFrame->size()) - g_nLengthBytes;
            if (nMessage > helmFrameMax()) {
                // It will never fit a frame; reading it again each pass would not
                // change that.
                fnRecord(strPath, oVersion);
                return true;
            }
            if (nQueued > 0 && nQueued + nMessage > helmPassMax())
                return false;
            nQueued += nMessage + g_nLengthBytes;
            fnRecord(strPath, oVersion);
            pServer->writeTo(vecTargets, std::shared_ptr<const std::string>(std::move(pFrame)));
            return true;
        });
}

QMap<QString, QByteArray> CMXRuntime::getAllFileData(const QString &strFolder,
                                                     const QString &strFilter, bool bOnlyChanged,
                                                     bool bTerrainOnly, uint nMinutes,
                                                     QHash<QString, qint64> *pTimes)
{
    QMap<QString, QByteArray> mapFiles;
    std::function<bool(const QString &, const SFileVersion &)> fnWanted;
    if (bOnlyChanged)
        fnWanted = [this](const QString &strPath, const SFileVersion &oVersion) {
            return !m_hashSentFileTimes.contains(strPath)
                   || m_hashSentFileTimes.value(strPath) != oVersion;
        };
    readGridFiles(
        strFolder, strFilter, fnWanted, bTerrainOnly, nMinutes,
        [&](const QString &strPath, const QByteArray &baData, const SFileVersion &oVersion) {
            mapFiles.insert(strPath, baData);
            m_hashSentFileTimes.insert(strPath, oVersion);
            if (pTimes)
                pTimes->insert(strPath, oVersion.nMtime);
            return true;
        });
    return mapFiles;
}

int CMXRuntime::readGridFiles(
    const QString &strFolder, const QString &strFilter,
    const std::function<bool(const QString &, const SFileVersion &)> &fnWanted, bool bTerrainOnly,
    uint nMinutes,
    const std::function<bool(const QString &, const QByteArray &, const SFileVersion &)> &fnFile)
{
    int nFiles = 0;
    if (strFolder.isEmpty())
        return nFiles;
    const bool bTiffFilter = strFilter.contains(QLatin1String(".tiff"));
    LOG4CPLUS_INFO(runtimeLogger(), "Get all terrain files");
    const qint64 nSince = QDateTime::currentSecsSinceEpoch() - qint64(nMinutes) * 60;
    qDebug().noquote() << "Getting files newer than "
                              + QDateTime::fromSecsSinceEpoch(nSince).toString();
    QStringList lstPaths;
    QDirIterator oIt(strFolder, QStringList{strFilter}, QDir::Files, QDirIterator::Subdirectories);
    while (oIt.hasNext())
        lstPaths.append(QFileInfo(oIt.next()).absoluteFilePath());
    lstPaths.sort();
    // Base64 makes four of every three bytes; the pass budget counts encoded bytes.
    const qint64 nReadMax = helmPassMax() / 4 * 3;
    qint64 nTotal = 0;
    for (const QString &strPath : lstPaths) {
        if (bTerrainOnly && bTiffFilter
            && strPath.contains(QLatin1String("/terrain/"), Qt::CaseInsensitive)
            && !strPath.contains(QLatin1String("/zMedian/")))
            continue;
        const QFileInfo oInfo(strPath);
        const SFileVersion oVersion{oInfo.lastModified().toSecsSinceEpoch(), oInfo.size()};
        if (nMinutes != 0 && oVersion.nMtime < nSince)
            continue;
        if (fnWanted && !fnWanted(strPath, oVersion))
            continue;
        if (nTotal > 0 && nTotal + oInfo.size() > nReadMax) {
            qWarning().noquote() << "getAllFileData - WARNING - collected too much data from files:"
                                 << nTotal / 1000 << "kB";
            break;
        }
        QFile oFile(strPath);
        if (!CRegularFile::open(oFile, -1)) {
            LOG4CPLUS_DEBUG(runtimeLogger(),
                            QStringLiteral("CNimbaraConnector::getAllFileData(): Could not open "
                                           "file: %1 (%2)")
                                .arg(strPath, oFile.errorString())
                                .toStdString());
            continue;
        }
        readWholeInto(oFile, m_baTileBuffer);
        const QByteArray &baData = m_baTileBuffer;
        nTotal += baData.size();
        LOG4CPLUS_INFO(runtimeLogger(), QStringLiteral("Getting %1").arg(strPath).toStdString());
        ++nFiles;
        if (!fnFile(strPath, baData, oVersion))
            break;
    }
    LOG4CPLUS_INFO(runtimeLogger(),
                   QStringLiteral("Sending %1 terrain files").arg(nFiles).toStdString());
    return nFiles;
}
