/*
 * Passes the link's projection calls to one projection object and decides which files may replace
 * its contents. setFile() loads a file straight into the live object, while adoptFile() builds a
 * second object, tests it and swaps it in only when nothing speaks against it. The transform calls
 * then work on whatever was loaded last.
 */
#include "VDSXRuntime/LinkProjection.h"

#include "Projection/RuntimeProjection.h"

#include <QFile>

#include <cmath>

CLinkProjection::CLinkProjection() : m_pProjection(std::make_unique<DSXProj::CProjection>()) {}

CLinkProjection::CLinkProjection(const QString &strFolder)
    : m_pProjection(std::make_unique<DSXProj::CProjection>(strFolder))
{}

CLinkProjection::CLinkProjection(std::unique_ptr<DSXProj::CProjection> pProjection)
    : m_pProjection(std::move(pProjection))
{}

// Defined here because the header only forward-declares the projection class, and the unique_ptr
// needs the full type to delete it.
CLinkProjection::~CLinkProjection() = default;

bool CLinkProjection::setFile(const std::string &strPath)
{
    const QString strFile = QFile::decodeName(QByteArray::fromStdString(strPath));
    m_pProjection->setFilePath(strFile);
    return m_pProjection->readProjFile(strFile);
}

// Positions go to the viewer as whole centimetres: a system in metres would put the vessel
// a hundredth of the way from the origin, one in degrees next to it.
QString CLinkProjection::adoptFile(const std::string &strPath, const FnRefusal &fnRefusal)
{
    const QString strFile = QFile::decodeName(QByteArray::fromStdString(strPath));
    // The trial shares the folder but not the live object, so a refusal at any step below leaves
    // the projection in use as it was.
    CLinkProjection oTrial(
        std::make_unique<DSXProj::CProjection>(m_pProjection->folder(), strFile));
    DSXProj::CProjection &oCandidate = *oTrial.m_pProjection;
    if (!oCandidate.isReady())
        return QStringLiteral("it gives no transform");
    const projfile::SUnit &oUnit = oCandidate.targetUnit();
    // A metre system has 1.0 here, which is 0.99 off, and is refused; the tolerance only absorbs
    // rounding of 0.01.
    if (std::fabs(oUnit.dToMetre - 0.01) > 1e-9)
        return QStringLiteral("its unit is %1, not the centimetre")
            .arg(oUnit.strName.empty()
                     ? QStringLiteral("not stated")
                     : QStringLiteral("the ") + QString::fromStdString(oUnit.strName));
    if (fnRefusal) {
        const QString strWhy = fnRefusal(oTrial);
        if (!strWhy.isEmpty())
            return strWhy;
    }
    // The contents change places, not the pointers, so a reference from projection() stays valid;
    // the old contents go with the trial.
    m_pProjection->swap(oCandidate);
    return QString();
}

int CLinkProjection::initTransform() { return m_pProjection->initTransform(); }

int CLinkProjection::forward(double dLat, double dLon, double &dNorthing, double &dEasting)
{
    return m_pProjection->forward(dLat, dLon, dNorthing, dEasting, true);
}

int CLinkProjection::inverse(double dNorthing, double dEasting, double &dLat, double &dLon)
{
    return m_pProjection->inverse(dNorthing, dEasting, dLat, dLon);
}

void CLinkProjection::forwardBatch(std::size_t nCount, const double *pdLat, const double *pdLon,
                                   double *pdNorthing, double *pdEasting, int *pnResults)
{
    m_pProjection->forward(nCount, pdLat, pdLon, pdNorthing, pdEasting, pnResults, true);
}
