/*
 * Picks up survey files from folders, hands them to the edge client and follows each until the
 * service confirms it, and also reads and edits the service's JSON settings file. Watched folders
 * feed a queue in m_oWaiting: folder events schedule files, offerWaiting takes those due, and the
 * client's answer arrives in onWatchedDone, which finishes, parks or reschedules the file. The
 * collection path scans the tiff and file folders, sends the bytes it read and ends in
 * onCollectedDone. Both paths share m_oDelivery, which judges whether a file may go, and both rely
 * on single-shot timers to resume work that could not be done at once.
 */
#include "NimbaraConnector/NimbaraConnector.h"

#include "NimbaraConnector/EdgeConnector.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "VDSXRuntime/NetworkLog.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMultiHash>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
log4cplus::Logger logger()
{
    // Looked up by name at each call, so no logger object has to exist before other static objects
    // are built.
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CNimbaraConnector"));
}

// What happens to each of thousands of waiting files while the service fails: a few lines of
// each kind a minute and their count.
CNetworkLog &deliveryLog()
{
    // Allocated once and never destroyed, so an answer that arrives while the process is shutting
    // down can still be logged.
    static CNetworkLog &s_oLog = *new CNetworkLog("CNimbaraConnector");
    return s_oLog;
}

// The previous listing of every watched folder, shared by all connectors.
QHash<QString, QList<FileEntry>> &folderListings()
{
    static QHash<QString, QList<FileEntry>> s_hashListings;
    return s_hashListings;
}

// Reads a file whole unless it is larger than the limit; false (with a warning) when it is
// larger, false silently when it does not open.
bool readBounded(const QString &strPath, QByteArray &baData, QString *pstrError = nullptr)
{
    QFile oFile(strPath);
    QString strWhy;
    // The reason given by CRegularFile is preferred; the QFile error text fills in only when it
    // left none.
    if (!CRegularFile::open(oFile, -1, &strWhy) || !oFile.isReadable()) {
        if (pstrError)
            *pstrError = strWhy.isEmpty() ? oFile.errorString() : strWhy;
        return false;
    }
    if (oFile.size() > CNimbaraConnector::kMaxFileBytes) {
        LOG4CPLUS_WARN(logger(),
                       ("Not sending " + strPath + ": larger than 128 MiB").toStdString());
        if (pstrError)
            *pstrError = QStringLiteral("larger than 128 MiB");
        return false;
    }
    // A file that grows while it is read is cut at the limit.
    baData = oFile.read(CNimbaraConnector::kMaxFileBytes);
    return true;
}

// A missing entry is first written with its default, so that it shows up in the ini file for
// someone to edit, and the value is then read back from there.
int guiIniInt(const QString &strGroup, const QString &strKey, int nDefault)
{
    if (!platform::getGuiIniValue(strGroup, strKey).isValid())
        platform::setGuiIniValue(strGroup, strKey, nDefault);
    bool bOk = false;
    const int nValue = platform::getGuiIniValue(strGroup, strKey).toInt(&bOk);
    return bOk ? nValue : 1;
}

// The settings file as a JSON object; false when it does not open or holds no object.
bool readSettingsObject(const QString &strPath, QJsonObject &oObject)
{
    QByteArray baContent;
    if (!CRegularFile::readKept(strPath, CNimbaraConnector::nMaxSettingsBytes, baContent))
        return false;
    // Anything from the first NUL byte on is cut off, since the JSON parser refuses trailing
    // bytes: {"a":1} followed by two NULs would otherwise yield no object at all.
    const int nNul = baContent.indexOf('\0');
    if (nNul >= 0)
        baContent.truncate(nNul);
    const QJsonDocument oDoc = QJsonDocument::fromJson(baContent);
    if (!oDoc.isObject())
        return false;
    oObject = oDoc.object();
    return true;
}

// Writes the whole document, so callers must pass every section they read and not just the one
// they changed. A failure is logged here, and callers only pass on the result.
bool writeSettingsObject(const QString &strPath, const QJsonObject &oObject)
{
    QString strError;
    if (CSafeSave::writeFile(strPath, QJsonDocument(oObject).toJson(QJsonDocument::Indented),
                             &strError))
        return true;
    LOG4CPLUS_WARN(logger(), ("Could not write " + strPath + ": " + strError).toStdString());
    return false;
}

// Lets the settings functions share one rule: an empty path stands for the service's own settings
// file.
QString settingsPathOr(const QString &strFilePath)
{
    return strFilePath.isEmpty() ? CNimbaraConnector::settingsFilePath() : strFilePath;
}
} // namespace

CNimbaraConnector::CNimbaraConnector(QObject *poParent) : QObject(poParent)
{
    // Both timers fire once per start. The work they trigger starts them again only when something
    // is left to wait for, so an idle connector does not wake up.
    m_oRecheck.setSingleShot(true);
    connect(&m_oRecheck, &QTimer::timeout, this, &CNimbaraConnector::offerWaiting);
    m_oCollectAgain.setSingleShot(true);
    connect(&m_oCollectAgain, &QTimer::timeout, this, &CNimbaraConnector::transferFileDataInternal);
}

CNimbaraConnector::~CNimbaraConnector() = default;

void CNimbaraConnector::setEdge(CEdgeConnector *poEdge) { m_poEdge = poEdge; }

CEdgeConnector *CNimbaraConnector::edge() const { return m_poEdge.data(); }

// The lock is needed because the vessel may be read from another thread while the owning thread
// changes it. Sends read it through currentVessel at the moment they go out, so files still
// waiting are filed under the new vessel.
void CNimbaraConnector::setCurrentVessel(const QString &strVessel)
{
    std::lock_guard<std::mutex> oLock(m_oVesselMutex);
    m_strCurrentVessel = strVessel;
}

QString CNimbaraConnector::currentVessel() const
{
    std::lock_guard<std::mutex> oLock(m_oVesselMutex);
    return m_strCurrentVessel;
}

QString CNimbaraConnector::settingsFilePath()
{
    return QDir(platform::getVendorDataDir())
        .filePath(QStringLiteral("EdgeConnector/appsettings.json"));
}

QVariant CNimbaraConnector::getJsonSetting(const QString &strSection, const QString &strKey,
                                           const QString &strFilePath)
{
    if (strSection.isEmpty() || strKey.isEmpty())
        return QVariant();
    // A FIFO, a device or a link out of its folder in the file's place is never opened.
    QByteArray baContent;
    // A file that cannot be read gives a valid variant holding a null text, while a missing key
    // gives an invalid variant. Callers can tell the two apart with isValid().
    if (!CRegularFile::readKept(settingsPathOr(strFilePath), nMaxSettingsBytes, baContent))
        return QVariant(QString());
    return jsonSettingFromBytes(baContent, strSection, strKey);
}

QVariant CNimbaraConnector::jsonSettingFromBytes(const QByteArray &baContent,
                                                 const QString &strSection, const QString &strKey)
{
    if (strSection.isEmpty() || strKey.isEmpty())
        return QVariant();
    // The service's own reader stops at the first NUL byte; so does this one.
    const int nNul = baContent.indexOf('\0');
    const QByteArray baText = nNul < 0 ? baContent : baContent.left(nNul);
    const QJsonDocument oDoc = QJsonDocument::fromJson(baText);
    if (!oDoc.isObject())
        return QVariant();
    const QJsonValue oSection = oDoc.object().value(strSection);
    if (!oSection.isObject())
        return QVariant();
    // An absent key comes back as undefined and an explicit null as null; both are reported as no
    // setting. Other values keep their JSON type, which is what isJsonBool relies on.
    const QJsonValue oValue = oSection.toObject().value(strKey);
    if (oValue.isUndefined() || oValue.isNull())
        return QVariant();
    return oValue.toVariant();
}

// Checks the stored type, not whether the value converts: the text "true" would convert to a
// boolean through toBool, but it is not one here.
bool isJsonBool(const QVariant &vValue) { return vValue.userType() == QMetaType::Bool; }

bool writeEdgeConnectorLogSettings(const QString &strFilePath)
{
    const QString strPath = settingsPathOr(strFilePath);
    QJsonObject oDoc;
    if (!readSettingsObject(strPath, oDoc))
        return false;
    // The log path is absolute and beside the settings file, so it does not depend on the working
    // directory of the process that reads it: /data/EdgeConnector/appsettings.json gives a file in
    // /data/EdgeConnector/Logs.
    const QString strLogFile = QFileInfo(strPath).absolutePath()
                               + QStringLiteral("/Logs/devSubseaEdgeConnector-log-internal_.log");
    // Serilog starts a new file each day and also whenever the current one reaches 10485760 bytes
    // (10 MiB), so a busy day is spread over several files.
    const QJsonObject oFileArgs{
        {QStringLiteral("path"), strLogFile},
        {QStringLiteral("outputTemplate"),
         QStringLiteral("{Timestamp:G} {Message}{NewLine:1}{Exception:1}")},
        {QStringLiteral("rollingInterval"), QStringLiteral("Day")},
        {QStringLiteral("fileSizeLimitBytes"), 10485760},
        {QStringLiteral("rollOnFileSizeLimit"), true},
    };
    const QJsonObject oSerilog{
        {QStringLiteral("Using"), QJsonArray()},
        {QStringLiteral("MinimumLevel"),
         QJsonObject{{QStringLiteral("Default"), QStringLiteral("Information")},
                     {QStringLiteral("Override"),
                      QJsonObject{{QStringLiteral("Microsoft"), QStringLiteral("Warning")},
                                  {QStringLiteral("System"), QStringLiteral("Warning")}}}}},
        {QStringLiteral("Enrich"),
         QJsonArray{QStringLiteral("FromLogContext"), QStringLiteral("WithMachineName"),
                    QStringLiteral("WithProcessId"), QStringLiteral("WithThreadId")}},
        {QStringLiteral("WriteTo"),
         QJsonArray{QJsonObject{{QStringLiteral("Name"), QStringLiteral("Console")}},
                    QJsonObject{{QStringLiteral("Name"), QStringLiteral("File")},
                                {QStringLiteral("Args"), oFileArgs}}}},
    };
    // insert replaces an existing "Serilog" section as a whole, so hand-made changes inside it are
    // lost, while the other sections stay as they were read.
    oDoc.insert(QStringLiteral("Serilog"), oSerilog);
    return writeSettingsObject(strPath, oDoc);
}

bool writeEdgeConnectorMqttSettings(const QString &strFilePath)
{
    const QString strPath = settingsPathOr(strFilePath);
    QJsonObject oDoc;
    if (!readSettingsObject(strPath, oDoc))
        return false;
    // toObject returns a copy, so the changed section has to be put back into the document. Other
    // keys of "MQTT" survive; only "RetainedSubTopics" is replaced. When "MQTT" is not an object,
    // the document is written back with its content unchanged and the result still tells whether
    // that write worked.
    const QJsonValue oMqtt = oDoc.value(QStringLiteral("MQTT"));
    if (oMqtt.isObject()) {
        QJsonObject oObject = oMqtt.toObject();
        oObject.insert(QStringLiteral("RetainedSubTopics"),
                       QJsonArray{QStringLiteral("/DSXBinary/GuiConfig"),
                                  QStringLiteral("/DSXBinary/PU_Full")});
        oDoc.insert(QStringLiteral("MQTT"), oObject);
    }
    return writeSettingsObject(strPath, oDoc);
}

TYPE_GRIDENGINE CNimbaraConnector::getGEType()
{
    return guiIniInt(QStringLiteral("RUNTIME"), QStringLiteral("GRIDENGINE"), 1);
}

// The quarantine in seconds. collectFiles reads it anew for each collection, and compares it with
// the gap between two modification times of a file, not with the file's age.
int CNimbaraConnector::getSendfileQuarantine()
{
    return guiIniInt(QStringLiteral("REMOTESETTINGS"), QStringLiteral("SENDFILE_QUARANTINE_SEC"),
                     30);
}

bool CNimbaraConnector::sendWhole(const QString &strPath, const QByteArray &baData)
{
    return m_poEdge && m_poEdge->sendDataToNimbara(strPath, 0, currentVessel(), baData, 0);
}

void CNimbaraConnector::transferFile(const QString &strPath)
{
    QByteArray baData;
    // The client is checked first, so a large file is not read into memory when there is nobody to
    // hand it to.
    if (m_poEdge && readBounded(strPath, baData))
        sendWhole(strPath, baData);
}

// Files the block under the vessel given by the caller, not under the current one as sendWhole
// does, because relayed data belongs to the vessel it came from.
bool CNimbaraConnector::transferFileData(const QString &strFileName, const QString &strVesselId,
                                         const QByteArray &baData)
{
    return m_poEdge && m_poEdge->sendDataToNimbara(strFileName, 0, strVesselId, baData, 0);
}

QMap<QString, CNimbaraConnector::SCollected>
CNimbaraConnector::collectFiles(const QString &strFolder, const QString &strFilter,
                                bool bQuarantine, bool bMedianOnly, int nMinutes, qint64 *pnWaitMs)
{
    QMap<QString, SCollected> mapFiles;
    if (strFolder.isEmpty())
        return mapFiles;
    // The filter text alone decides whether this is a tiff collection, which switches on the
    // median rule below and the parent files at the end.
    const bool bTiff = strFilter.contains(QLatin1String(".tiff"));
    LOG4CPLUS_INFO(logger(), "Get all terrain files");
    const qint64 nSince = QDateTime::currentSecsSinceEpoch() - qint64(nMinutes) * 60;
    qDebug().noquote() << "Getting files newer than "
                              + QDateTime::fromSecsSinceEpoch(nSince).toString();
    const int nQuarantine = getSendfileQuarantine();
    qint64 nTotal = 0;
    QDirIterator oIt(strFolder, QStringList{strFilter}, QDir::Files, QDirIterator::Subdirectories);
    while (oIt.hasNext()) {
        const QString strPath = QFileInfo(oIt.next()).absoluteFilePath();
        // With bMedianOnly, a tiff below a "terrain" folder is kept only if its path also has a
        // "zMedian" folder. Tiffs outside "terrain" are not touched by this rule.
        if (bMedianOnly && bTiff
            && strPath.contains(QLatin1String("/terrain/"), Qt::CaseInsensitive)
            && !strPath.contains(QLatin1String("/zMedian/")))
            continue;
        const qint64 nModified = oIt.fileInfo().lastModified().toSecsSinceEpoch();
        // Zero minutes means no age limit. With 10, a file last modified 601 seconds before the
        // scan is left out.
        if (nMinutes != 0 && nModified < nSince)
            continue;
        // A path not confirmed before gives 0, so a file with a present-day modification time
        // passes the quarantine at its first sight. With a last confirmed time of 1000 and a
        // quarantine of 30, a version modified at 1030 is still held back and one at 1031 goes.
        const qint64 nLast = m_hashLastCollected.value(strPath);
        // The quarantine is tested before isReady, so a file held back by it does not affect
        // *pnWaitMs. Without pnWaitMs the delivery state is not asked at all, which is how
        // getAllFileData gets files whatever their sending state.
        if ((!bQuarantine || nModified - nLast > nQuarantine)
            && (!pnWaitMs || isReady(strPath, pnWaitMs))) {
            QByteArray baData;
            QString strError;
            if (readBounded(strPath, baData, &strError)) {
                nTotal += baData.size();
                mapFiles.insert(strPath, {baData, nModified, true});
                LOG4CPLUS_INFO(logger(), ("Getting " + strPath).toStdString());
            } else {
                LOG4CPLUS_DEBUG(logger(),
                                QStringLiteral("CNimbaraConnector::getAllFileData(): Could not "
                                               "open file: %1 (%2)")
                                    .arg(QFileInfo(strPath).fileName(), strError)
                                    .toStdString());
            }
        }
        // Checked after the file was added, so the one that crosses the budget is still returned
        // and the result can exceed it by almost one whole file. The parent files are left out in
        // that case.
        if (nTotal > kCollectBudgetBytes) {
            qWarning() << "CNimbaraConnector::getAllFileData - WARNING - collected too much "
                          "data from files:"
                       << nTotal / 1000 << "kB";
            return mapFiles;
        }
    }
    if (nMinutes == 0 && bTiff)
        addParentFiles(mapFiles, pnWaitMs);
    LOG4CPLUS_INFO(logger(), "Sending " << mapFiles.size() << " terrain files");
    return mapFiles;
}

// The grid index and the projection of the survey go with its tiffs, whatever their age.
void CNimbaraConnector::addParentFiles(QMap<QString, SCollected> &mapFiles, qint64 *pnWaitMs)
{
    // Taken from the file folder and not from the folder being scanned: /survey/files gives
    // /survey. A trailing slash would make QFileInfo return the folder itself, so the folder has
    // to be set without one.
    const QString strParent = QFileInfo(m_strFileFolder).absolutePath();
    for (const char *pszName : {"GridIndex.properties", "dsx_projv6.txt"}) {
        const QString strPath = strParent + QLatin1Char('/') + QLatin1String(pszName);
        QByteArray baData;
        if (m_strFileFolder.isEmpty() || (pnWaitMs && !isReady(strPath, pnWaitMs))
            || !readBounded(strPath, baData))
            continue;
        // Stored without a mark, so onCollectedDone records no time for them and the quarantine
        // does not apply to them.
        mapFiles.insert(strPath, {baData, 0, false});
        LOG4CPLUS_INFO(logger(), ("Sending " + strPath).toStdString());
    }
}

// Ready to be sent: settled, past any back-off and not already on its way.
bool CNimbaraConnector::isReady(const QString &strPath, qint64 *pnWaitMs)
{
    qint64 nWait = 0;
    // Only a Waiting file changes *pnWaitMs, where 0 stands for no wait noted yet. With waits of
    // 5000 and then 2000 the caller ends up with 2000, the moment at which another collection
    // first makes sense.
    switch (m_oDelivery.look(strPath, &nWait)) {
    case CEdgeFileDelivery::EState::Ready:
        return true;
    case CEdgeFileDelivery::EState::Gone:
    case CEdgeFileDelivery::EState::Sending:
    case CEdgeFileDelivery::EState::Held:
    case CEdgeFileDelivery::EState::Sent:
        return false;
    case CEdgeFileDelivery::EState::Waiting:
        *pnWaitMs = *pnWaitMs > 0 ? std::min(*pnWaitMs, nWait) : nWait;
        return false;
    }
    return false;
}

// Hands out the bytes only and drops the modification times. Nothing is recorded, so calling it
// twice gives the same files again unless they changed or the quarantine state did.
QMap<QString, QByteArray> CNimbaraConnector::getAllFileData(const QString &strFolder,
                                                            const QString &strFilter,
                                                            bool bQuarantine, bool bMedianOnly,
                                                            int nMinutes)
{
    QMap<QString, QByteArray> mapFiles;
    const QMap<QString, SCollected> mapCollected
        = collectFiles(strFolder, strFilter, bQuarantine, bMedianOnly, nMinutes);
    for (auto it = mapCollected.cbegin(); it != mapCollected.cend(); ++it)
        mapFiles.insert(it.key(), it->baData);
    return mapFiles;
}

// A file counts as collected once the service confirmed it; until then it is offered again
// at each collection past its back-off, and a file the client cannot take now waits for the
// next pass.
void CNimbaraConnector::transferFileDataInternal()
{
    if (!m_poEdge)
        return;
    m_bCollectAgain = false;
    const int nRetryMs = m_oDelivery.timing().nRetryFirstMs;
    // Asked before any folder is scanned, since a collection can read about 50 MB that would be
    // thrown away if the client is busy.
    if (!m_poEdge->canSend()) {
        m_bCollectAgain = true;
        collectAfter(nRetryMs);
        return;
    }
    qint64 nWaitMs = 0;
    // Both collections go out: tiffs and the file folder's files, one set in path order.
    QMap<QString, SCollected> mapSend;
    // Kinds 3 and 4 switch on the tiff folder and the file folder. Both scans lower the same
    // nWaitMs, and because the map is keyed by absolute path, a file found by both goes out once.
    if (m_setTransferKinds.contains(3))
        mapSend = collectFiles(m_strTiffFolder, QStringLiteral("*.tiff"), true, false, 0, &nWaitMs);
    if (m_setTransferKinds.contains(4)) {
        const QMap<QString, SCollected> mapFiles
            = collectFiles(m_strFileFolder, QStringLiteral("*.*"), true, false, 0, &nWaitMs);
        for (auto it = mapFiles.cbegin(); it != mapFiles.cend(); ++it)
            mapSend.insert(it.key(), it.value());
    }
    for (auto it = mapSend.cbegin(); it != mapSend.cend(); ++it) {
        const QString strPath = it.key();
        const qint64 nModified = it->nModified;
        const bool bMark = it->bMark;
        // The callback holds copies of the path, time and mark, because the answer can come long
        // after mapSend is gone. The time is that of the version collected here, so a later change
        // of the file is not taken as confirmed.
        if (!sendTracked(strPath, &it->baData, [this, strPath, nModified, bMark](bool bConfirmed) {
                onCollectedDone(strPath, nModified, bMark, bConfirmed);
            })) {
            // After a refusal the rest of the set is not tried. It is read again at the next
            // collection, at the latest after the first retry delay.
            nWaitMs = nWaitMs > 0 ? std::min<qint64>(nWaitMs, nRetryMs) : nRetryMs;
            break;
        }
    }
    m_oDelivery.pruneMissing();
    if (nWaitMs > 0) {
        m_bCollectAgain = true;
        collectAfter(nWaitMs);
    }
}

void CNimbaraConnector::onCollectedDone(const QString &strPath, qint64 nModified, bool bMark,
                                        bool bConfirmed)
{
    if (!bConfirmed) {
        m_oDelivery.failed(strPath);
        deliveryLog().write(CNetworkLog::Info, QStringLiteral("delivery"),
                            QStringLiteral("not confirmed"),
                            "Not confirmed, offered again: " + strPath);
        return;
    }
    // A file that changed on its way gets no mark. Its old time stays in the table, so the new
    // version is measured against the last version really confirmed and not held back by this one.
    if (m_oDelivery.confirmed(strPath) != CEdgeFileDelivery::EOutcome::Changed && bMark)
        m_hashLastCollected.insert(strPath, nModified);
}

QList<FileEntry> CNimbaraConnector::listDirectoryFiles(const QString &strFolder,
                                                       const QString &strFilter)
{
    QList<FileEntry> lstEntries;
    const qint64 nNow = QDateTime::currentMSecsSinceEpoch();
    // Folders and hidden entries are listed too when their names match. offerWaitingFile later
    // drops a folder, which the delivery state reports as Gone.
    const QFileInfoList lstInfos = QDir(strFolder).entryInfoList(
        QStringList{strFilter}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
        QDir::Name);
    for (const QFileInfo &oInfo : lstInfos)
        lstEntries.append({oInfo.absoluteFilePath(), oInfo.size(), nNow});
    return lstEntries;
}

// An entry is new when no earlier one has both its path and its size: a file that grew from 10 to
// 20 bytes is returned, one still at 10 is not. seenAt is left out of the comparison, since it
// differs from listing to listing and would make every file look new.
QList<FileEntry> CNimbaraConnector::newOrChangedFiles(const QList<FileEntry> &lstPrevious,
                                                      const QList<FileEntry> &lstCurrent)
{
    // By path: a folder of thousands is compared in one pass, not each against each.
    QMultiHash<QString, qint64> hashPrevious;
    hashPrevious.reserve(lstPrevious.size());
    for (const FileEntry &oOld : lstPrevious)
        hashPrevious.insert(oOld.path, oOld.size);
    QList<FileEntry> lstNew;
    for (const FileEntry &oEntry : lstCurrent) {
        if (!hashPrevious.contains(oEntry.path, oEntry.size))
            lstNew.append(oEntry);
    }
    return lstNew;
}

namespace {
// Which files of a watched folder go: archives of point data, ship tracks or sound-velocity
// profiles, by the folder's name.
QString watchFilter(const QString &strFolder)
{
    // The first match wins, and "XYZ" may stand anywhere in the path, so /XYZ/tracks is searched
    // for *.7z and not for ship tracks.
    if (strFolder.contains(QLatin1String("XYZ"), Qt::CaseInsensitive))
        return QStringLiteral("*.7z");
    if (strFolder.endsWith(QLatin1String("tracks"), Qt::CaseInsensitive))
        return QStringLiteral("*.shipstrack");
    return QStringLiteral("*.asvp");
}

// The filters are all "*.suffix", matched as the folder listing matches them (any case),
// without building a pattern for every event.
bool matchesFilter(const QString &strFileName, const QString &strFilter)
{
    // Dropping the star leaves the suffix with its dot: "*.7z" becomes ".7z", which matches "A.7Z"
    // but not "a7z". A filter of another form would not work here.
    return strFileName.endsWith(QStringView(strFilter).mid(1), Qt::CaseInsensitive);
}

// Recognises the name renameSent7z gives, so that a confirmed archive is not picked up again under
// its new name.
bool isSentName(const QString &strPath) { return strPath.contains(QLatin1String("_sent.7z")); }
} // namespace

void CNimbaraConnector::pathChanged(QString strPath)
{
    m_setWatched.insert(strPath);
    const QList<FileEntry> lstCurrent = listDirectoryFiles(strPath, watchFilter(strPath));
    // The comparison must come before the new listing is stored, or nothing would ever differ. A
    // folder without a stored listing compares against an empty one, so all its matching files
    // count as new.
    const QList<FileEntry> lstNew = newOrChangedFiles(folderListings().value(strPath), lstCurrent);
    folderListings().insert(strPath, lstCurrent);
    const qint64 nNow = m_oDelivery.nowMs();
    for (const FileEntry &oEntry : lstNew) {
        if (isSentName(oEntry.path))
            continue;
        LOG4CPLUS_DEBUG(logger(), ("New file: " + oEntry.path).toStdString());
        m_oWaiting.schedule(oEntry.path, strPath, nNow);
    }
    offerWaiting();
}

void CNimbaraConnector::setWatchedFolders(const QStringList &lstFolders)
{
    m_setWatched.clear();
    // The absolute path has no trailing slash, which is the form watchedFolderOf cuts out of a
    // file path. A folder kept in another form would not be found, and its events would be
    // ignored.
    for (const QString &strFolder : lstFolders)
        m_setWatched.insert(QDir(strFolder).absolutePath());
    offerAllWatched();
}

// Files left unsent when the station last closed go without waiting for the folder to change
// again.
void CNimbaraConnector::offerAllWatched()
{
    const qint64 nNow = m_oDelivery.nowMs();
    for (const QString &strFolder : qAsConst(m_setWatched)) {
        const QList<FileEntry> lstCurrent = listDirectoryFiles(strFolder, watchFilter(strFolder));
        // Stored so that a later pathChanged reports only what came after this listing.
        folderListings().insert(strFolder, lstCurrent);
        for (const FileEntry &oEntry : lstCurrent) {
            // A file that keeps its name once sent (all but archives) is not sent again
            // unchanged.
            const auto it = m_hashWatchedSent.constFind(oEntry.path);
            if (!isSentName(oEntry.path)
                && (it == m_hashWatchedSent.cend()
                    || *it != CEdgeFileDelivery::versionOf(oEntry.path)))
                m_oWaiting.schedule(oEntry.path, strFolder, nNow);
        }
    }
    offerWaiting();
}

// Decides whether an event concerns this connector. /data/XYZ/v1.7z belongs to /data/XYZ if that
// folder is watched; a file in a subfolder does not, as only the direct parent is looked up. An
// empty result tells the callers to ignore the event.
QString CNimbaraConnector::watchedFolderOf(const QString &strPath) const
{
    const int nSlash = strPath.lastIndexOf(QLatin1Char('/'));
    const QString strFolder = strPath.left(nSlash);
    if (nSlash < 0 || !m_setWatched.contains(strFolder) || isSentName(strPath)
        || !matchesFilter(strPath.mid(nSlash + 1), watchFilter(strFolder)))
        return QString();
    return strFolder;
}

// A writer that never closes its file: the file goes once it has been quiet.
void CNimbaraConnector::fileWritten(const QString &strPath)
{
    const QString strFolder = watchedFolderOf(strPath);
    if (strFolder.isEmpty())
        return;
    // The delivery state is told of the write first, because offerWaiting may look at this same
    // file and has to judge it by the latest event.
    m_oDelivery.written(strPath);
    m_oWaiting.schedule(strPath, strFolder,
                        m_oDelivery.nowMs() + std::max(0, m_oDelivery.timing().nSettleMs));
    offerWaiting();
}

void CNimbaraConnector::fileClosed(const QString &strPath)
{
    const QString strFolder = watchedFolderOf(strPath);
    if (strFolder.isEmpty())
        return;
    // The close must be known before offerWaiting runs: a file still seen as Held would just be
    // parked again, with no further close to bring it back.
    m_oDelivery.closed(strPath);
    m_oWaiting.schedule(strPath, strFolder, m_oDelivery.nowMs());
    offerWaiting();
}

// Only a file that waits needs a look: it may be gone or back under its name.
void CNimbaraConnector::fileGone(const QString &strPath)
{
    if (!m_oWaiting.contains(strPath))
        return;
    m_oWaiting.schedule(strPath, m_oWaiting.folderOf(strPath), m_oDelivery.nowMs());
    offerWaiting();
}

void CNimbaraConnector::serviceAnswersAgain()
{
    // Back-offs are kept in two places, the delivery state and the queue. Ending only one would
    // leave the file either not due yet or due but still reported as Waiting.
    m_oDelivery.endBackOffs();
    m_oWaiting.endBackOffs();
    offerWaiting();
    if (m_bCollectAgain)
        collectAfter(0);
}

int CNimbaraConnector::waitingCount() const { return m_oWaiting.size(); }

// Takes the files due, first due first, until the client can take no more or the slice is
// used up; the rest waits for the re-check timer, the next answer or the next event, so the
// event loop is never held for long whatever number waits.
void CNimbaraConnector::offerWaiting()
{
    if (!m_poEdge)
        return;
    QElapsedTimer oSlice;
    oSlice.start();
    // Each pass must take the file out of the due ones, by removing, parking or rescheduling it,
    // or else leave the loop. If offerWaitingFile returned true with the file still due, nextDue
    // would name it again and again.
    while (true) {
        qint64 nWaitMs = -1;
        const QString strPath = m_oWaiting.nextDue(m_oDelivery.nowMs(), &nWaitMs);
        if (strPath.isEmpty()) {
            // With no file due, nWaitMs holds the time until the next one, and the -1 it started
            // with means there is none to time. Parked files are brought back by an answer or an
            // event.
            if (nWaitMs >= 0)
                recheckAfter(nWaitMs);
            return;
        }
        // A request's answer brings the files back sooner than the re-check.
        if (!m_poEdge->canSend() || !offerWaitingFile(strPath)) {
            recheckAfter(m_oDelivery.timing().nRetryFirstMs);
            return;
        }
        if (oSlice.elapsed() >= kOfferSliceMs) {
            // A zero delay continues with the remaining files after the event loop has handled its
            // pending events.
            recheckAfter(0);
            return;
        }
    }
}

bool CNimbaraConnector::offerWaitingFile(const QString &strPath)
{
    const QString strFolder = m_oWaiting.folderOf(strPath);
    qint64 nWait = 0;
    qint64 nSize = 0;
    // A true return means the file has been dealt with for now and the next one may be looked at.
    // False leaves its place in the queue unchanged, so the same file is tried first next time.
    switch (m_oDelivery.look(strPath, &nWait, &nSize)) {
    case CEdgeFileDelivery::EState::Ready:
        break;
    case CEdgeFileDelivery::EState::Gone:
        // Gone (or a folder): nothing left to send.
        m_oWaiting.remove(strPath);
        m_oDelivery.forget(strPath);
        return true;
    // Reached when the service already has this content and only the writer's close was awaited,
    // so the file is finished without a second send.
    case CEdgeFileDelivery::EState::Sent:
        m_oDelivery.forget(strPath);
        finishWatched(strPath);
        return true;
    case CEdgeFileDelivery::EState::Waiting:
        // The wait is relative and the queue keeps points in time: at 10000 with a wait of 3000
        // the file is due at 13000.
        m_oWaiting.schedule(strPath, strFolder, m_oDelivery.nowMs() + nWait);
        return true;
    case CEdgeFileDelivery::EState::Sending:
    case CEdgeFileDelivery::EState::Held: // its writer's close brings it back
        m_oWaiting.park(strPath, strFolder);
        return true;
    }
    // Tested before the client is asked for room. A file that can never go would otherwise stay
    // first in line and keep back all files behind it.
    if (nSize > kMaxFileBytes) {
        LOG4CPLUS_WARN(logger(),
                       ("Not sending " + strPath + ": larger than 128 MiB").toStdString());
        m_oWaiting.remove(strPath);
        m_oDelivery.forget(strPath);
        return true;
    }
    // offerWaiting asked without a size; now that the size is known, the client is asked whether
    // it can take this very file.
    if (!m_poEdge->canSend(nSize))
        return false;
    // Read as the service takes it: an archive is never held whole.
    if (sendTracked(strPath, nullptr, [this, strFolder, strPath](bool bConfirmed) {
            onWatchedDone(strFolder, strPath, bConfirmed);
        }))
        m_oWaiting.park(strPath, strFolder);
    else
        m_oWaiting.schedule(strPath, strFolder,
                            m_oDelivery.nowMs() + m_oDelivery.timing().nRetryFirstMs);
    return true;
}

void CNimbaraConnector::onWatchedDone(const QString &strFolder, const QString &strPath,
                                      bool bConfirmed)
{
    // Never sends from here: the client may be telling this from its destructor.
    recheckAfter(0);
    // The delay from failed goes in through scheduleBackOff, the kind of wait that
    // serviceAnswersAgain can cut short with endBackOffs.
    if (!bConfirmed) {
        m_oWaiting.scheduleBackOff(strPath, strFolder, m_oDelivery.failed(strPath));
        deliveryLog().write(CNetworkLog::Info, QStringLiteral("delivery"),
                            QStringLiteral("not confirmed"),
                            "Not confirmed, offered again: " + strPath);
        return;
    }
    switch (m_oDelivery.confirmed(strPath)) {
    case CEdgeFileDelivery::EOutcome::Done:
        finishWatched(strPath);
        break;
    case CEdgeFileDelivery::EOutcome::Held:
        // Still open for writing: renamed only after its writer closed it unchanged.
        m_oWaiting.park(strPath, strFolder);
        break;
    case CEdgeFileDelivery::EOutcome::Changed:
        // Changed while it was on its way: the new content goes whole once its writer is done.
        m_oWaiting.schedule(strPath, strFolder, m_oDelivery.nowMs());
        break;
    }
}

void CNimbaraConnector::finishWatched(const QString &strPath)
{
    m_oWaiting.remove(strPath);
    // The version is read before the rename, while the file still has this name. A negative size
    // means it no longer exists, and then there is nothing to rename or remember.
    const CEdgeFileDelivery::SVersion oVersion = CEdgeFileDelivery::versionOf(strPath);
    if (oVersion.nSize < 0)
        return;
    if (strPath.endsWith(QLatin1String(".7z")))
        renameSent7z(strPath);
    else
        m_hashWatchedSent.insert(strPath, oVersion);
}

// Returns whether the client took the request, not whether the service has the file; that comes
// later through fnDone. The caller must have checked m_poEdge.
bool CNimbaraConnector::sendTracked(const QString &strPath, const QByteArray *pbaData,
                                    std::function<void(bool)> fnDone)
{
    // Marked as on its way before the client is called, and taken back by refused if the client
    // declines, so the file cannot stay marked without a request behind it.
    m_oDelivery.sending(strPath);
    // The client may keep the callback longer than this object lives. The QPointer turns null when
    // the connector is destroyed, and a late answer is then dropped instead of reaching a dead
    // object.
    const QPointer<CNimbaraConnector> poGuard(this);
    const auto fnGuarded = [poGuard, fnDone](bool bConfirmed) {
        if (poGuard)
            fnDone(bConfirmed);
    };
    const bool bTaken
        = pbaData ? m_poEdge->sendDataToNimbara(strPath, 0, currentVessel(), *pbaData, 0, fnGuarded)
                  : m_poEdge->sendFile(strPath, currentVessel(), 0, fnGuarded);
    if (!bTaken)
        m_oDelivery.refused(strPath);
    return bTaken;
}

namespace {
// QTimer takes an int, so longer waits are cut: 3000000000 ms becomes 2147483647. Firing early
// does no harm, as the wait is worked out again then; a negative wait becomes 0.
int timerMs(qint64 nWaitMs)
{
    return int(std::clamp<qint64>(nWaitMs, 0, std::numeric_limits<int>::max()));
}

// Only ever brings a timer forward. With 500 ms left, a request for 2000 changes nothing and one
// for 100 restarts it. Several callers can thus ask for a wake-up without delaying each other's.
void startSooner(QTimer &oTimer, int nMs)
{
    if (!oTimer.isActive() || oTimer.remainingTime() > nMs)
        oTimer.start(nMs);
}
} // namespace

void CNimbaraConnector::recheckAfter(qint64 nWaitMs) { startSooner(m_oRecheck, timerMs(nWaitMs)); }

void CNimbaraConnector::collectAfter(qint64 nWaitMs)
{
    startSooner(m_oCollectAgain, timerMs(nWaitMs));
}

// v1.3.7z becomes v1.3_sent.7z beside it, so that two archives never share a sent name; a name
// already taken is never overwritten.
void CNimbaraConnector::renameSent7z(const QString &strPath) const
{
    const QString strTarget = strPath.chopped(3) + QStringLiteral("_sent.7z");
    // QFile::rename does not overwrite either, so a target that appears after the check is also
    // kept. The file has been delivered by now, so a failed rename is only logged.
    if (QFileInfo::exists(strTarget) || !QFile::rename(strPath, strTarget))
        deliveryLog().write(CNetworkLog::Warn, QStringLiteral("delivery"),
                            QStringLiteral("not renamed"),
                            "Sent file " + strPath + " not renamed to " + strTarget);
}

// Meant to be called once per tick. QMap keeps its keys sorted, so begin() is the smallest path,
// and nNum goes to the client along with the block.
void CNimbaraConnector::sendBatch(int nNum)
{
    if (!m_mapBatch.isEmpty()) {
        const auto it = m_mapBatch.begin();
        // Path and bytes are copied out first, because erasing the entry ends the life of what the
        // iterator points to.
        const QString strPath = it.key();
        const QByteArray baData = it.value();
        m_mapBatch.erase(it);
        // A block the client cannot take now goes at the next tick.
        if (m_poEdge && !m_poEdge->sendDataToNimbara(strPath, nNum, currentVessel(), baData, 0))
            m_mapBatch.insert(strPath, baData);
    }
    // Checked even when there was nothing to send, so a tick with an empty batch also stops the
    // timer. A block put back after a refusal keeps it running.
    if (m_mapBatch.isEmpty() && m_poBatchTimer)
        m_poBatchTimer->stop();
}
