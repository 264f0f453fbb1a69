#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QMenu;

// A view of one web page as the main window's docks use it. The station's views are web
// engine views (WebEngineView.h); only the services' factory makes them, so that the window
// and its tests never start a browser engine by themselves.
class CWebView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void load(const QUrl &oUrl) = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    // The page's own context menu; the caller owns it.
    virtual QMenu *createStandardContextMenu() = 0;
    // While refused, nothing the page submits leaves the view (its forms, whatever their
    // method, and its scripts' requests other than reads); loads and reads still go. Each
    // refusal is told by submissionRefused(), one at a time: none while the receivers of the
    // one before have not returned.
    virtual void setSubmissionsRefused(bool bRefused) = 0;

Q_SIGNALS:
    void loadFinished(bool bOk);
    void titleChanged(const QString &strTitle);
    void submissionRefused();
};
