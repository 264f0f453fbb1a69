#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

// Stops what a page sends while its window refuses: every form submission, whatever its
// method, and every request of another method than GET, HEAD or OPTIONS (a script's POST,
// PUT, DELETE, a beacon). Loads and reads still go, so the page stays readable. The engine
// may ask from a thread of its own: the state is atomic, and each refusal is told on the
// guard's thread through a queued signal, one at a time, however many requests are stopped.
class CSubmissionGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit CSubmissionGuard(QObject *poParent = nullptr);

    void setRefusing(bool bRefusing);
    bool refusing() const;
    // Something was stopped: told by refused() unless a notice is already on its way or
    // being handled.
    void noteRefusal();

    void interceptRequest(QWebEngineUrlRequestInfo &oInfo) override;

Q_SIGNALS:
    // On the guard's thread; no other is sent until every receiver of this one returns.
    void refused();
    void refusalNoted(QPrivateSignal);

private:
    void tell();

    std::atomic<bool> m_bRefusing{false};
    std::atomic<bool> m_bNoticePending{false};
};
