#include "VDSXRuntime/LinkProjection.h"

#include "Projection/RuntimeProjection.h"

#include <QFile>

CLinkProjection::CLinkProjection() : m_pProjection(std::make_unique<DSXProj::CProjection>()) {}

CLinkProjection::CLinkProjection(const QString &strFolder)
    : m_pProjection(std::make_unique<DSXProj::CProjection>(strFolder))
{}

CLinkProjection::~CLinkProjection() = default;

bool CLinkProjection::setFile(const std::string &strPath)
{
    const QString strFile = QFile::decodeName(QByteArray::fromStdString(strPath));
    m_pProjection->setFilePath(strFile);
    return m_pProjection->readProjFile(strFile);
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
