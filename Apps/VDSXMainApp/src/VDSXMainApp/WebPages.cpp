/*
 * Sorts a requested page name into the dock that shows it, the URL to load and the refusal that
 * applies while pinging. The name tests run in a fixed order and the first match wins; a name none
 * of them knows goes to the runtime dock. Nothing is loaded or kept here, so the same name and
 * context give the same choice.
 */
#include "VDSXMainApp/WebPages.h"

namespace {

QUrl pageUrl(const QString &strHost, int nPort, const QString &strPath)
{
    QUrl oUrl;
    oUrl.setScheme(QStringLiteral("http"));
    oUrl.setHost(strHost);
    oUrl.setPort(nPort);
    oUrl.setPath(QLatin1Char('/') + strPath);
    return oUrl;
}

// With controller major 3 and a sounder named A&B the query is d=A%26B; with major 2 there is
// none.
QUrl parameterUrl(const QString &strPage, const SWebPageContext &oContext)
{
    QUrl oUrl = pageUrl(oContext.strRemote, oContext.nParameterPort, strPage);
    if (oContext.nControllerMajor > 2) {
        // Encoded as a query value: a sounder name never adds a parameter or a fragment.
        oUrl.setQuery(QStringLiteral("d=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(oContext.strSounder)));
    }
    return oUrl;
}

bool containsName(const QString &strPage, const QString &strName)
{
    // An empty string is contained in every string, so without this check an unset page name would
    // match every page.
    return !strName.isEmpty() && strPage.contains(strName, Qt::CaseInsensitive);
}

} // namespace

SWebPageChoice chooseWebPage(const QString &strPage, const SWebPageContext &oContext)
{
    SWebPageChoice oChoice;
    const bool bNewSurvey
        = strPage.contains(QLatin1String("Survey_newSurvey"), Qt::CaseInsensitive);
    if (containsName(strPage, oContext.strSoundSpeedPage)) {
        oChoice.eTarget = EWebTarget::SoundSpeed;
        oChoice.oUrl = parameterUrl(strPage, oContext);
    } else if (strPage.contains(QLatin1String("Survey_"), Qt::CaseInsensitive)) {
        oChoice.eTarget = EWebTarget::NewSurvey;
        // With the new panels strPage is dropped: every Survey_ page that gets here opens
        // panels/newsurvey.
        oChoice.oUrl = oContext.bNewPanels
                           ? pageUrl(oContext.strRemote, oContext.nPanelPort,
                                     QStringLiteral("panels/newsurvey"))
                           : pageUrl(oContext.strRemote, oContext.nLocalPort, strPage);
    } else if (containsName(strPage, oContext.strInstallPage)) {
        oChoice.eTarget = EWebTarget::Installation;
        oChoice.oUrl = parameterUrl(strPage, oContext);
        oChoice.eWhilePinging = SWebPageChoice::InstallationRefused;
    } else if (strPage.contains(QLatin1String("angular3d.html"))) {
        oChoice.eTarget = EWebTarget::NewSurvey;
        oChoice.oUrl = pageUrl(oContext.strRemote, oContext.nLocalPort, strPage);
    } else {
        oChoice.eTarget = EWebTarget::Runtime;
        oChoice.oUrl = parameterUrl(strPage, oContext);
    }
    // Tested apart from the target: other Survey_ pages stay allowed while pinging.
    if (bNewSurvey)
        oChoice.eWhilePinging = SWebPageChoice::NewSurveyRefused;
    return oChoice;
}
