#pragma once

#include <QString>
#include <QUrl>

// Which dock a page action fills and from which URL. The pages are served by other
// processes: the parameter pages on port 8088, the local pages on 8188, the web panels on
// 43604.
enum class EWebTarget { SoundSpeed, NewSurvey, Installation, Runtime };

struct SWebPageContext {
    QString strRemote;         // host of every page
    int nControllerMajor = 2;  // above 2 the parameter pages take the sounder as a query
    QString strSounder;        // the active sounder
    bool bNewPanels = false;   // the new-survey page from the web panels
    QString strSoundSpeedPage; // the page names of the controller generation
    QString strInstallPage;
    quint16 nParameterPort = 8088;
    quint16 nLocalPort = 8188;
    quint16 nPanelPort = 43604;
};

struct SWebPageChoice {
    EWebTarget eTarget = EWebTarget::Runtime;
    QUrl oUrl;
    // A new survey and the installation pages are refused while an echo sounder pings.
    enum ERefusal { NotRefused, NewSurveyRefused, InstallationRefused };
    ERefusal eWhilePinging = NotRefused;
};

SWebPageChoice chooseWebPage(const QString &strPage, const SWebPageContext &oContext);
