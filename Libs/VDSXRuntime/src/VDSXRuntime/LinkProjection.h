#pragma once

#include "VDSXRuntime/RuntimeServices.h"

#include <QString>

#include <memory>

namespace DSXProj {
class CProjection;
}

// The runtime link's projection: a real-time projection object of the link's own, made over
// the configuration folder (or a given one) with its default file loaded. Used from the
// runtime thread only, except the tail batches, which take the class lock.
class CLinkProjection : public IRuntimeProjection
{
public:
    CLinkProjection();
    explicit CLinkProjection(const QString &strFolder);
    ~CLinkProjection() override;

    bool setFile(const std::string &strPath) override;
    QString adoptFile(const std::string &strPath, const FnRefusal &fnRefusal) override;
    int initTransform() override;
    int forward(double dLat, double dLon, double &dNorthing, double &dEasting) override;
    int inverse(double dNorthing, double dEasting, double &dLat, double &dLon) override;
    void forwardBatch(std::size_t nCount, const double *pdLat, const double *pdLon,
                      double *pdNorthing, double *pdEasting, int *pnResults) override;

    DSXProj::CProjection &projection() { return *m_pProjection; }

private:
    explicit CLinkProjection(std::unique_ptr<DSXProj::CProjection> pProjection);

    std::unique_ptr<DSXProj::CProjection> m_pProjection;
};
