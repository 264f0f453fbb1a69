/*
 * Gives each object its own context, transform, texts and target unit, built from a projection
 * file on construction. A hash of the file decides whether its texts are read again, and
 * initTransform() then turns the texts into a transform and its unit. Points are converted singly
 * or in batches, and swap() exchanges the state of two objects. One mutex serves all objects of
 * the class and is not recursive.
 */
#include "Projection/RuntimeProjection.h"

#include "Platform/ConfigFolder.h"

#include <QDir>
#include <QFileInfo>

#include <proj.h>

#include <mutex>
#include <utility>

namespace DSXProj {

namespace {

// Shared by every object of the class and apart from the map side's lock.
std::mutex g_oClassMutex;

} // namespace

const char *const CProjection::kDefaultTarget = "+proj=merc +datum=WGS84 +units=cm";

CProjection::CProjection() : CProjection(platform::getProgramDataDir()) {}

CProjection::CProjection(const QString &strFolder) : m_strFolder(strFolder)
{
    {
        // The inner block releases the lock before initTransform() takes it again; holding it
        // through the constructor would deadlock.
        std::lock_guard<std::mutex> oLock(g_oClassMutex);
        m_pContext = projfile::createContext(m_strFolder);
    }
    const QString strPath = defaultFilePath();
    if (!QFileInfo::exists(strPath))
        projfile::writeFile(strPath, kDefaultTarget);
    m_strFilePath = strPath;
    if (readProjFile(strPath))
        initTransform();
}

// Unlike the constructor above, this one writes no default file and builds the transform whatever
// readProjFile() returns.
CProjection::CProjection(const QString &strFolder, const QString &strFile) : m_strFolder(strFolder)
{
    {
        std::lock_guard<std::mutex> oLock(g_oClassMutex);
        m_pContext = projfile::createContext(m_strFolder);
    }
    m_strFilePath = strFile;
    readProjFile(strFile);
    initTransform();
}

CProjection::~CProjection()
{
    std::lock_guard<std::mutex> oLock(g_oClassMutex);
    projfile::release(m_pContext, m_pTransform);
}

QString CProjection::defaultFilePath() const
{
    return QDir(m_strFolder).filePath(QLatin1String(projfile::kFileName));
}

bool CProjection::readProjFile(const QString &strPath)
{
    const int nHash = fileHash(strPath);
    // False means the content matches what was last read, so the transform need not be rebuilt. A
    // stored hash of 0 never counts as a match. An unopened file is remembered as -1.
    if (m_nFileHash != 0 && m_nFileHash == nHash)
        return false;
    m_nFileHash = nHash;
    projfile::readTexts(strPath, m_oTexts);
    return true;
}

int CProjection::initTransform()
{
    std::lock_guard<std::mutex> oLock(g_oClassMutex);
    m_bReady = projfile::replaceTransform(m_pContext, m_pTransform, m_oTexts);
    // The unit is read from the transform just put in place, so this must follow the replacement;
    // without a transform the factor becomes 0.
    m_oUnit = projfile::targetUnit(m_pContext, m_pTransform);
    return m_bReady ? 0 : -1;
}

int CProjection::forwardOne(double dLat, double dLon, double &dNorthing, double &dEasting)
{
    return projfile::convert(m_pTransform, PJ_FWD, dLon, dLat, dEasting, dNorthing);
}

int CProjection::forward(double dLat, double dLon, double &dNorthing, double &dEasting, bool bLock)
{
    // Without the lock, the caller must make sure that no other thread uses or replaces this
    // transform meanwhile.
    if (!bLock)
        return forwardOne(dLat, dLon, dNorthing, dEasting);
    std::lock_guard<std::mutex> oLock(g_oClassMutex);
    return forwardOne(dLat, dLon, dNorthing, dEasting);
}

std::size_t CProjection::forward(std::size_t nCount, const double *pdLat, const double *pdLon,
                                 double *pdNorthing, double *pdEasting, int *pnResults, bool bLock)
{
    // One lock covers the whole batch, so initTransform() or swap() cannot change the transform
    // between two points.
    std::unique_lock<std::mutex> oLock(g_oClassMutex, std::defer_lock);
    if (bLock)
        oLock.lock();
    std::size_t nGood = 0;
    for (std::size_t i = 0; i < nCount; ++i) {
        const int nResult = forwardOne(pdLat[i], pdLon[i], pdNorthing[i], pdEasting[i]);
        if (pnResults)
            pnResults[i] = nResult;
        // A failed point does not stop the batch: results 0, -1, 0 return 2, and pnResults, when
        // given, shows which one failed.
        if (nResult == 0)
            ++nGood;
    }
    return nGood;
}

int CProjection::inverse(double dNorthing, double dEasting, double &dLat, double &dLon)
{
    std::lock_guard<std::mutex> oLock(g_oClassMutex);
    return projfile::convert(m_pTransform, PJ_INV, dEasting, dNorthing, dLon, dLat);
}

void CProjection::swap(CProjection &oOther)
{
    // The folder is const and stays behind, so both objects must share it.
    Q_ASSERT(m_strFolder == oOther.m_strFolder);
    std::lock_guard<std::mutex> oLock(g_oClassMutex);
    // The context moves along with the transform created in it. The class-wide mutex already
    // covers both objects, so it is taken once.
    std::swap(m_pContext, oOther.m_pContext);
    std::swap(m_pTransform, oOther.m_pTransform);
    std::swap(m_strFilePath, oOther.m_strFilePath);
    std::swap(m_bReady, oOther.m_bReady);
    std::swap(m_oTexts, oOther.m_oTexts);
    std::swap(m_nFileHash, oOther.m_nFileHash);
    std::swap(m_oUnit, oOther.m_oUnit);
}

int CProjection::fileHash(const QString &strPath) { return projfile::fileHash(strPath); }

} // namespace DSXProj
