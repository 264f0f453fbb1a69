/*
 * Converts between latitude/longitude and the projected grid for the map side, and turns a
 * survey's older description into the current file format. A projection comes into force in three
 * steps: a file path is stored, the texts are read from a file, and the transform is built from
 * those texts; init() runs all three on the default file. One mutex guards the transform, path,
 * texts and ready flag. It is not recursive, so a method holding it must not call another that
 * takes it.
 */
#include "Projection/Projection.h"

#include "Platform/ConfigFolder.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <proj.h>

#include <mutex>

namespace {

// PROJ contexts are not shared between threads safely; every call of this class goes
// through this lock, as do the texts and the path it reads and writes.
std::mutex g_oProjMutex;

} // namespace

const char *const CProjection::kDefaultTarget = "+proj=merc +units=cm +ellps=WGS84";

CProjection *CProjection::instance()
{
    // The initialiser of a local static runs once even when several threads arrive together, so
    // all callers wait until init() has finished. The object is never deleted, so its destructor
    // does not run at exit.
    static CProjection *s_poInstance = [] {
        auto *poProjection = new CProjection(platform::getProgramDataDir());
        poProjection->init();
        return poProjection;
    }();
    return s_poInstance;
}

int CProjection::stationInverse(double dNorthing, double dEasting, double &dLat, double &dLon)
{
    return instance()->inverse(dNorthing, dEasting, dLat, dLon);
}

CProjection::CProjection(const QString &strFolder) : m_strFolder(strFolder)
{
    // createContext() expects its caller to hold the lock, even though no other thread can know
    // this object yet, because PROJ's database cache is shared by the whole process.
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    m_pContext = projfile::createContext(m_strFolder);
}

CProjection::~CProjection()
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    projfile::release(m_pContext, m_pTransform);
}

QString CProjection::defaultFilePath() const
{
    return QDir(m_strFolder).filePath(QLatin1String(projfile::kFileName));
}

int CProjection::init()
{
    const QString strPath = defaultFilePath();
    // An existing file is left as it is, whatever it contains. The default has to be written
    // before readProjFile() looks for it.
    if (!QFileInfo::exists(strPath))
        projfile::writeFile(strPath, kDefaultTarget);
    setFilePath(strPath);
    readProjFile(strPath);
    return initTransform();
}

// Stores the path only. The projection in force stays the same until readProjFile() and
// initTransform() are called.
void CProjection::setFilePath(const QString &strPath)
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    m_strFilePath = strPath;
}

QString CProjection::filePath() const
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    return m_strFilePath;
}

void CProjection::readProjFile(const QString &strPath)
{
    projfile::SProjTexts oTexts;
    // The disk is read into a local copy before the lock is taken, so conversions on other threads
    // do not wait for the file.
    if (!projfile::readTexts(strPath, oTexts))
        return;
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    m_oTexts = oTexts;
}

// The former transform is destroyed even when the new texts are refused, so after -1 conversions
// fail until a later call succeeds.
int CProjection::initTransform()
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    m_bReady = projfile::replaceTransform(m_pContext, m_pTransform, m_oTexts);
    return m_bReady ? 0 : -1;
}

int CProjection::transform(int nDirection, double dX, double dY, double &dOutX, double &dOutY)
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    return projfile::convert(m_pTransform, nDirection, dX, dY, dOutX, dOutY);
}

int CProjection::forward(double dLat, double dLon, double &dNorthing, double &dEasting)
{
    // PROJ is given longitude and easting first, so both pairs are crossed here: latitude 60,
    // longitude 5 goes in as dX = 5, dY = 60, and dOutX comes back as the easting.
    return transform(PJ_FWD, dLon, dLat, dEasting, dNorthing);
}

int CProjection::inverse(double dNorthing, double dEasting, double &dLat, double &dLon)
{
    return transform(PJ_INV, dEasting, dNorthing, dLon, dLat);
}

QString CProjection::getEpsgCode() const
{
    QString strTarget;
    {
        std::lock_guard<std::mutex> oLock(g_oProjMutex);
        strTarget = QString::fromStdString(m_oTexts.strTarget);
    }
    if (strTarget.contains(QLatin1String("merc")))
        return QStringLiteral("3395");
    if (!strTarget.contains(QLatin1String("utm")))
        return QString();
    QString strZone;
    const int nZone = strTarget.indexOf(QLatin1String("+zone="));
    if (nZone >= 0) {
        const int nStart = nZone + 6;
        const int nEnd = strTarget.indexOf(QLatin1Char('+'), nStart);
        // The zone runs from after "+zone=" to the next '+' or the end of the text. "+proj=utm
        // +zone=5 +north" gives "5", padded below to "05", hence "32605".
        strZone = strTarget.mid(nStart, nEnd < 0 ? -1 : nEnd - nStart).trimmed();
    }
    const QString strPrefix = strTarget.contains(QLatin1String("north")) ? QStringLiteral("326")
                                                                         : QStringLiteral("327");
    return strPrefix + strZone.rightJustified(2, QLatin1Char('0'));
}

bool CProjection::convertSurveyProjFile(const QString &strPath)
{
    QString strFolder;
    int nSep = strPath.lastIndexOf(QLatin1Char('\\'));
    if (nSep < 0)
        nSep = strPath.lastIndexOf(QLatin1Char('/'));
    // The separator stays on the folder because the file name is appended directly. A bare file
    // name leaves the folder empty, and the result goes to the working directory.
    if (nSep >= 0)
        strFolder = strPath.left(nSep + 1);
    QFile oDescription(strPath);
    // A description that cannot be read would give a target PROJ refuses, and a survey
    // that could not be opened again once it replaced a working file.
    if (!CRegularFile::open(oDescription, CRegularFile::kMaxSettingsBytes))
        return false;
    std::string strTarget = "+proj=";
    bool bSouth = false;
    // One parameter a line after the header line; lines are cut as the format's reader cuts.
    QByteArray baRaw = oDescription.readAll();
    baRaw.replace("\r\n", "\n");
    const QList<QByteArray> lstLines = baRaw.split('\n');
    bool bFailed = false;
    for (int n = 1; n < lstLines.size() && !bFailed; ++n) {
        QByteArray baLine = lstLines.at(n);
        // An overlong line is cut and still searched below; bFailed then ends the loop before the
        // next line.
        if (baLine.size() > projfile::kMaxLine) {
            baLine.truncate(projfile::kMaxLine);
            bFailed = true;
        }
        const int nProj = baLine.indexOf("proj=");
        if (nProj >= 0)
            strTarget += baLine.mid(nProj + 5).toStdString();
        const int nZone = baLine.indexOf("zone=");
        if (nZone >= 0)
            strTarget += " +zone=" + baLine.mid(nZone + 5).toStdString();
        if (baLine.contains("south"))
            bSouth = true;
    }
    // South holds if a line read above mentioned it, otherwise north. Lines "proj=utm" and
    // "zone=32" give "+proj=utm +zone=32 +north +datum=WGS84 +units=cm".
    strTarget += bSouth ? " +south" : " +north";
    strTarget += " +datum=WGS84 +units=cm";
    return projfile::writeFile(strFolder + QLatin1String(projfile::kFileName), strTarget);
}

bool CProjection::isReady() const
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    return m_bReady;
}

std::string CProjection::sourceCrs() const
{
    // The returned copy is made before the lock is released, so readProjFile() cannot change the
    // text midway.
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    return m_oTexts.strSource;
}

std::string CProjection::targetCrs() const
{
    std::lock_guard<std::mutex> oLock(g_oProjMutex);
    return m_oTexts.strTarget;
}
