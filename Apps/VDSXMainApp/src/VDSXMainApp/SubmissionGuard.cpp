#include "VDSXMainApp/SubmissionGuard.h"

#include <QByteArray>

namespace {

// A read changes nothing on the server; whatever else a page sends may.
bool readsOnly(const QByteArray &oMethod)
{
    return oMethod == "GET" || oMethod == "HEAD" || oMethod == "OPTIONS";
}

} // namespace

CSubmissionGuard::CSubmissionGuard(QObject *poParent) : QWebEngineUrlRequestInterceptor(poParent)
{
    connect(this, &CSubmissionGuard::refusalNoted, this, &CSubmissionGuard::tell,
            Qt::QueuedConnection);
}

void CSubmissionGuard::setRefusing(bool bRefusing) { m_bRefusing.store(bRefusing); }

bool CSubmissionGuard::refusing() const { return m_bRefusing.load(); }

void CSubmissionGuard::noteRefusal()
{
    if (!m_bNoticePending.exchange(true))
        Q_EMIT refusalNoted(QPrivateSignal());
}

void CSubmissionGuard::interceptRequest(QWebEngineUrlRequestInfo &oInfo)
{
    if (!refusing())
        return;
    if (readsOnly(oInfo.requestMethod())
        && oInfo.navigationType() != QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted)
        return;
    oInfo.block(true);
    noteRefusal();
}

// The notice stays pending while its receivers run (a box the operator answers): what the
// page sends meanwhile is stopped without another notice.
void CSubmissionGuard::tell()
{
    Q_EMIT refused();
    m_bNoticePending.store(false);
}
