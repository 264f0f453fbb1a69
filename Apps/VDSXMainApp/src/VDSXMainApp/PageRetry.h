#pragma once

#include <QObject>
#include <QPointer>

class CWebView;

// Retries a web view's page that failed to load, once per period, until it loads. A retry
// first asks the page's server for the page with a plain request and reloads the view only
// once the server answers with the page: reloading a page that is still not there has the
// web engine lay out and draw its error page anew each period, in every such view.
class CPageRetry : public QObject
{
    Q_OBJECT
public:
    explicit CPageRetry(int nPeriodMs, QObject *poParent = nullptr);

    // Reloads poView one period from now, or as soon after as its page can be had.
    void retry(CWebView *poView);

private:
    void probe(const QPointer<CWebView> &poView);

    int m_nPeriodMs;
};
