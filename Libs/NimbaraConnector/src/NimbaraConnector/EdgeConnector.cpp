#include "NimbaraConnector/EdgeConnector.h"

#include "VDSXRuntime/DSXData.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
log4cplus::Logger logger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CEdgeConnector"));
}
} // namespace

CEdgeConnector::CEdgeConnector(QObject *poParent)
    : QObject(poParent), m_poHttp(new QNetworkAccessManager(this)),
      m_poErrorResetTimer(new QTimer(this)), m_strHost(QStringLiteral("localhost")), m_nPort(1337)
{
    m_poErrorResetTimer->setInterval(10000);
    logger();
}

CEdgeConnector::~CEdgeConnector() = default;

QByteArray CEdgeConnector::makeDsxData(const QString &strFilePath,
                                       const QByteArray &baContent) const
{
    const QByteArray baEncoded = CDSXData::packFile(strFilePath, baContent);
    if (baEncoded.isEmpty()) {
        LOG4CPLUS_WARN(logger(), "CEdgeConnector::makeDsxData(): Dsxdata is empty");
        return QByteArray();
    }
    return baEncoded;
}
