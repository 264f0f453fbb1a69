#include "RuntimeFakes.h"

#include <QFile>
#include <QThread>

void CFakeCallLog::add(const QString &strName, const QStringList &lstArgs)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // The thread is taken here, in the caller's context, which is what makes the entry name the
    // calling thread. The pointer is not owned, so compare it rather than follow it once that
    // thread may be gone.
    m_lstCalls.append({strName, lstArgs, QThread::currentThread()});
}

QList<SFakeCall> CFakeCallLog::calls() const
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return m_lstCalls;
}

QList<SFakeCall> CFakeCallLog::callsOf(const QString &strName) const
{
    // The loop runs over the copy from calls(), which has released the mutex by then. Holding the
    // lock here as well would deadlock, as std::mutex is not recursive.
    QList<SFakeCall> lstOf;
    for (const SFakeCall &oCall : calls())
        if (oCall.strName == strName)
            lstOf.append(oCall);
    return lstOf;
}

int CFakeCallLog::count(const QString &strName) const { return callsOf(strName).size(); }

void CFakeViewer::addDynObj(const QString &strName, const QString &strText)
{
    m_pLog->add(QStringLiteral("addDynObj"), {strName, strText});
}

void CFakeViewer::updateHelmAddr(const QString &strGroup)
{
    m_pLog->add(QStringLiteral("updateHelmAddr"), {strGroup});
}

void CFakeViewer::pushDepthTail(const std::vector<double> &vecPoints, const QString &strName)
{
    {
        // The tail is stored before the call is logged, so whoever sees the pushDepthTail entry
        // also finds its tail in tails(). The inner scope releases this mutex first, so the two
        // locks are never nested.
        std::lock_guard<std::mutex> oLock(m_oTailMutex);
        m_vecTails.push_back(vecPoints);
    }
    // Logs the number of whole triples, not of values: 9 doubles give "3", and so do 10.
    m_pLog->add(QStringLiteral("pushDepthTail"),
                {strName, QString::number(static_cast<qulonglong>(vecPoints.size() / 3))});
}

std::vector<std::vector<double>> CFakeViewer::tails() const
{
    std::lock_guard<std::mutex> oLock(m_oTailMutex);
    return m_vecTails;
}

void CFakeViewer::updatePosition(int nEasting, int nNorthing, int nHeading, const QString &strId)
{
    m_pLog->add(
        QStringLiteral("updatePosition"),
        {QString::number(nEasting), QString::number(nNorthing), QString::number(nHeading), strId});
}

void CFakeViewer::onShipPosition(const QByteArray &baDatagram)
{
    m_pLog->add(QStringLiteral("onShipPosition"), {QString::number(baDatagram.size())});
}

void CFakeViewer::openPlanJob(const QString &strPath)
{
    m_pLog->add(QStringLiteral("openPlanJob"), {strPath});
}

void CFakeViewer::selectPlanObject(int nIndex)
{
    m_pLog->add(QStringLiteral("selectPlanObject"), {QString::number(nIndex)});
}

void CFakeViewer::setLoggingState(bool bLogging)
{
    m_pLog->add(QStringLiteral("setLoggingState"), {QString::number(bLogging ? 1 : 0)});
}

void CFakeViewer::setCorridorWidth(float fWidth)
{
    // The default number format keeps six significant digits, so 12.5f is logged as "12.5".
    m_pLog->add(QStringLiteral("setCorridorWidth"), {QString::number(static_cast<double>(fWidth))});
}

void CFakeViewer::updateProj(const QString &strPath)
{
    m_pLog->add(QStringLiteral("updateProj"), {strPath});
}

void CFakeViewer::projectionChanged() { m_pLog->add(QStringLiteral("projectionChanged"), {}); }

void CFakeSurveyManager::surveyLoadGrid(const QString &strPath, bool bAsk)
{
    m_pLog->add(QStringLiteral("surveyLoadGrid"), {strPath, QString::number(bAsk ? 1 : 0)});
}

void CFakeMapView::addValtyObject(const QString &strKind)
{
    m_pLog->add(QStringLiteral("addValtyObject"), {strKind});
}

void CFakeMapView::selectValtyObjects(const QString &strSentence)
{
    m_pLog->add(QStringLiteral("selectValtyObjects"), {strSentence});
}

int CFakeSurveyManager::fileHash(const QString &strPath)
{
    m_pLog->add(QStringLiteral("fileHash"), {strPath});
    QFile oFile(strPath);
    // An unreadable file answers -1, after the call has been logged.
    if (!oFile.open(QIODevice::ReadOnly))
        return -1;
    // Setting the lowest bit keeps the result from ever being 0, the initial nStoredHash, so a
    // readable file never matches a manager that has stored nothing. A hash of 6 becomes 7, and 7
    // stays 7.
    return static_cast<int>(qHash(oFile.readAll()) | 1u);
}

int CFakeSurveyManager::projectionHash() { return nStoredHash; }

void CFakeSurveyManager::closeAllSurveys() { m_pLog->add(QStringLiteral("closeAllSurveys"), {}); }

int CFakeSurveyManager::initProjection(const QString &strFile, const QString &strName,
                                       const QString &strFolder)
{
    m_pLog->add(QStringLiteral("initProjection"), {strFile, strName, strFolder});
    // The answer comes from nInitResult alone. Only with 0 is the hash stored, by the same formula
    // as in fileHash(), so projectionHash() then equals fileHash() of the same content. A file
    // that can't be opened leaves the earlier hash.
    if (nInitResult == 0) {
        QFile oFile(strFile);
        if (oFile.open(QIODevice::ReadOnly))
            nStoredHash = static_cast<int>(qHash(oFile.readAll()) | 1u);
    }
    return nInitResult;
}

void CFakeMapView::moveToVessel(bool bClicked, int nNorth, int nEast)
{
    // North is logged before east here, while updatePosition() logs the easting first.
    m_pLog->add(QStringLiteral("moveToVessel"),
                {bClicked ? QStringLiteral("1") : QStringLiteral("0"), QString::number(nNorth),
                 QString::number(nEast)});
}

// True means the content changed. Content is compared, not the path: the same bytes under another
// name give false, as does an unreadable file, or an empty one on a fresh fake. The transform flag
// stays as it was until initTransform() runs.
bool CFakeProjection::setFile(const std::string &strPath)
{
    m_pLog->add(QStringLiteral("setFile"), {QString::fromStdString(strPath)});
    QFile oFile(QString::fromStdString(strPath));
    if (!oFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray baContent = oFile.readAll();
    if (baContent == m_baContent)
        return false;
    m_baContent = baContent;
    return true;
}

// Tries the file on a second projection and takes it over only when nothing objects. An empty
// answer means adopted; otherwise it is the reason, and this projection keeps its content and
// transform.
QString CFakeProjection::adoptFile(const std::string &strPath, const FnRefusal &fnRefusal)
{
    m_pLog->add(QStringLiteral("adoptFile"), {QString::fromStdString(strPath)});
    // The trial has a log of its own, so its setFile and initTransform calls don't appear in the
    // shared one, where only adoptFile shows.
    CFakeProjection oTrial(std::make_shared<CFakeCallLog>());
    oTrial.setFile(strPath);
    if (oTrial.initTransform() < 0)
        return QStringLiteral("it gives no transform");
    // Makes forward() and inverse() of the trial return -1, which fnRefusal can notice. Without an
    // fnRefusal nothing checks it and the file is adopted. The flag is not copied to this object.
    oTrial.bFailForward = oTrial.m_baContent.startsWith("FAR");
    const QString strWhy = fnRefusal ? fnRefusal(oTrial) : QString();
    if (!strWhy.isEmpty())
        return strWhy;
    // The trial's initTransform() has succeeded at this point, so the flag is set directly.
    // Without that, an earlier failed initTransform() would keep forward() at -1 after a good file
    // was adopted.
    m_baContent = oTrial.m_baContent;
    m_bTransform = true;
    return QString();
}

int CFakeProjection::initTransform()
{
    m_pLog->add(QStringLiteral("initTransform"), {});
    // Only the leading bytes count, so content without that prefix, even none at all, gives a
    // transform.
    m_bTransform = !m_baContent.startsWith("FAIL");
    return m_bTransform ? 0 : -1;
}

int CFakeProjection::forward(double dLat, double dLon, double &dNorthing, double &dEasting)
{
    if (!m_bTransform)
        return -1;
    // For example, latitude 54.321 gives northing 5432100, and 0.001 degree is 100 units.
    dNorthing = dLat * 100000.0;
    dEasting = dLon * 100000.0;
    // With bFailForward the outputs are already written when -1 is returned; without a transform
    // they are left untouched.
    return bFailForward ? -1 : 0;
}

int CFakeProjection::inverse(double dNorthing, double dEasting, double &dLat, double &dLon)
{
    // Mirrors forward(), including both ways to fail: northing 5432100 gives back 54.321.
    if (!m_bTransform)
        return -1;
    dLat = dNorthing / 100000.0;
    dLon = dEasting / 100000.0;
    return bFailForward ? -1 : 0;
}

void CFakeNotifier::warning(const QString &strTitle, const QString &strText)
{
    m_pLog->add(QStringLiteral("warning"), {strTitle, strText});
}

// Members are initialised in the order the struct declares them, so pLog must stay declared ahead
// of the fakes that receive it.
SFakeServices::SFakeServices()
    : pLog(std::make_shared<CFakeCallLog>()), pViewer(std::make_shared<CFakeViewer>(pLog)),
      pSurvey(std::make_shared<CFakeSurveyManager>(pLog)),
      pMapView(std::make_shared<CFakeMapView>(pLog)),
      pProjection(std::make_shared<CFakeProjection>(pLog)),
      pNotifier(std::make_shared<CFakeNotifier>(pLog))
{}

SRuntimeServices SFakeServices::services() const
{
    SRuntimeServices o;
    o.pViewer = pViewer;
    o.pSurveyManager = pSurvey;
    o.pMapView = pMapView;
    o.pProjection = pProjection;
    o.pNotifier = pNotifier;
    // Answers a null string for whatever text is asked; a caller that needs another answer
    // replaces it in the returned record.
    o.fnTokenText = [](const QString &) { return QString(); };
    return o;
}
