#pragma once

#include "VDSXMainApp/WebView.h"

class CSubmissionGuard;
class QWebEngineView;

// A web view on the browser engine. Keeps the engine's headers out of everything else.
class CWebEngineView : public CWebView
{
    Q_OBJECT
public:
    explicit CWebEngineView(QWidget *poParent = nullptr);

    void load(const QUrl &oUrl) override;
    void reload() override;
    QUrl url() const override;
    QString title() const override;
    QMenu *createStandardContextMenu() override;
    void setSubmissionsRefused(bool bRefused) override;

    // Clears the default profile's HTTP cache and sets its download folder.
    static void prepareDefaultProfile(const QString &strDownloadFolder);

private:
    QWebEngineView *m_poView;
    CSubmissionGuard *m_poGuard;
};
