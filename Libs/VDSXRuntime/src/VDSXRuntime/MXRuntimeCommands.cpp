// Command sentences of the master's planning bridge and the map tools, and the plan-file
// announcement: a helm station follows the master's survey, plan and projection with them.
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/GetToken.h"
#include "VTUtils/QaDatagram.h"

#include "Platform/ConfigFolder.h"
#include "Platform/DataRootPath.h"
#include "Platform/PrintableText.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <stdexcept>

namespace {
const char g_szProjectionPrefix[] = "$PQDSX,HLM_PROJECTION,";

enum ECommand {
    CmdValty = 30,
    CmdMapRotation = 32,
    CmdOpenGrid = 37,
    CmdCloseGrid = 38,
    CmdShowPlan = 39,
    CmdHidePlan = 40,
    CmdActLine = 41,
    CmdDeactLine = 42,
    CmdLogState = 43,
    CmdDynObj = 45,
    CmdCorrWidth = 46
};

QString fieldOf(const CQaDatagram &oParser, int nField)
{
    std::string strField;
    oParser.getField(nField, strField);
    return QString::fromStdString(strField);
}

int intField(const CQaDatagram &oParser, int nField)
{
    bool bOk = false;
    const int nValue = fieldOf(oParser, nField).trimmed().toInt(&bOk);
    if (!bOk)
        throw std::invalid_argument("not a number");
    return nValue;
}

float floatField(const CQaDatagram &oParser, int nField)
{
    bool bOk = false;
    const float fValue = fieldOf(oParser, nField).trimmed().toFloat(&bOk);
    if (!bOk)
        throw std::invalid_argument("not a number");
    return fValue;
}

// A full disk fails only the last flush of a short text: the file there stays as it was.
bool writeWhole(const QString &strPath, const QByteArray &baContent)
{
    QString strError;
    if (CSafeSave::writeFile(strPath, baContent, &strError))
        return true;
    LOG4CPLUS_ERROR(runtimeLogger(), QStringLiteral("Failed to create file %1. Error is %2")
                                         .arg(strPath, strError)
                                         .toStdString());
    return false;
}
} // namespace

// A grid or plan path of the master: its drive from the token, then moved below this
// station's data root. Empty when the path would leave it.
QString CMXRuntime::helmPath(const QString &strPath) const
{
    const QString strToken
        = m_oServices.fnTokenText
              ? m_oServices.fnTokenText(QStringLiteral("HELM_GRID_PATH"))
              : QString::fromStdString(
                  CGlobalTokenStore::instance().getTokValueStr("HELM_GRID_PATH"));
    qDebug().noquote() << "Replace drive with " << strToken;
    QString strDrive = strPath;
    if (strToken.size() == 1 && !strDrive.isEmpty())
        strDrive[0] = strToken.at(0);
    return platform::rerootToDataRoot(strDrive);
}

void CMXRuntime::processPQDSX(QByteArray &baDatagram)
{
    if (m_nMode == ModeHelmDisplay)
        LOG4CPLUS_DEBUG(runtimeLogger(),
                        platform::printableText(QString::fromUtf8(baDatagram)).toStdString());
    try {
        runCommand(baDatagram);
    } catch (...) {
        checkHelmProjection(baDatagram);
        throw;
    }
    checkHelmProjection(baDatagram);
}

void CMXRuntime::runCommand(const QByteArray &baDatagram)
{
    const CQaDatagram oParser(baDatagram.constData());
    if (!oParser.isValid())
        return;
    const auto pViewer = m_oConfig.nLiteLevel > 0 ? nullptr : m_oServices.pViewer;
    const auto pMapView = m_oServices.pMapView;
    const auto pSurvey = m_oServices.pSurveyManager;
    auto onGui = [](auto fnCall) { platform::postTo(QCoreApplication::instance(), fnCall); };
    switch (oParser.getCommand()) {
    case CmdValty: {
        if (!pMapView)
            break;
        const QString strText = QString::fromUtf8(baDatagram);
        if (strText.contains(QLatin1String("GET_NEW_LINE")))
            onGui([pMapView] { pMapView->addValtyObject(QStringLiteral("LINE")); });
        else if (strText.contains(QLatin1String("GET_NEW_POLYGON")))
            onGui([pMapView] { pMapView->addValtyObject(QStringLiteral("POLYGON")); });
        else if (strText.contains(QLatin1String("GET_SELECTIONS")))
            onGui([pMapView, strText] { pMapView->selectValtyObjects(strText); });
        break;
    }
    case CmdOpenGrid: {
        // With a helm data client the vessel station's files arrive by themselves.
        const QString strPath = m_bHelmClient ? QString() : helmPath(fieldOf(oParser, 2));
        if (pSurvey && !strPath.isEmpty())
            onGui([pSurvey, strPath] { pSurvey->surveyLoadGrid(strPath, false); });
        break;
    }
    case CmdCloseGrid:
        if (pSurvey)
            onGui([pSurvey] { pSurvey->closeAllSurveys(); });
        break;
    case CmdShowPlan: {
        const QString strPath = m_bHelmClient ? QString() : helmPath(fieldOf(oParser, 2));
        if (pViewer && !strPath.isEmpty())
            pViewer->openPlanJob(strPath);
        break;
    }
    case CmdHidePlan:
        if (pViewer)
            pViewer->openPlanJob(QString());
        break;
    case CmdActLine: {
        const int nLine = intField(oParser, 2);
        if (pViewer && nLine != -1)
            pViewer->selectPlanObject(nLine);
        break;
    }
    case CmdDeactLine:
        if (pViewer)
            pViewer->selectPlanObject(-1);
        break;
    case CmdLogState: {
        const int nState = intField(oParser, 2);
        if (pViewer)
            pViewer->setLoggingState(nState != 0);
        break;
    }
    case CmdDynObj:
        if (pViewer)
            pViewer->addDynObj(fieldOf(oParser, 2),
                               QStringLiteral("%1,%2,%3,%4")
                                   .arg(fieldOf(oParser, 3), fieldOf(oParser, 4),
                                        fieldOf(oParser, 5), fieldOf(oParser, 6)));
        break;
    case CmdCorrWidth: {
        const float fWidth = floatField(oParser, 2);
        if (pViewer)
            pViewer->setCorridorWidth(fWidth);
        break;
    }
    default:
        break;
    }
}

// Only the projection sentence writes the station's projection copy: any other command
// would have replaced it with its own text. A projection that gives no transform is
// undone, so the vessel keeps being placed by the one that worked.
void CMXRuntime::checkHelmProjection(const QByteArray &baDatagram)
{
    if (!baDatagram.startsWith(g_szProjectionPrefix))
        return;
    const QByteArray baContent = baDatagram.mid(static_cast<int>(qstrlen(g_szProjectionPrefix)));
    const QString strPath = platform::getProgramDataDir() + QStringLiteral("tmpProj.txt");
    QByteArray baOld;
    const bool bHadOld = CRegularFile::read(strPath, CRegularFile::kMaxSettingsBytes, baOld);
    if (!writeWhole(strPath, baContent))
        return;
    if (!m_pProjection)
        return;
    const std::string strFile = strPath.toStdString();
    m_pProjection->setFile(strFile);
    if (m_pProjection->initTransform() >= 0) {
        if (m_oServices.pViewer && m_oConfig.nLiteLevel == 0)
            m_oServices.pViewer->updateProj(strPath);
        return;
    }
    LOG4CPLUS_WARN(runtimeLogger(), "CMXRuntime::processPQDSX - projection refused, old kept");
    if (bHadOld) {
        writeWhole(strPath, baOld);
        m_pProjection->setFile(strFile);
        m_pProjection->initTransform();
    } else {
        QFile::remove(strPath);
    }
}

void CMXRuntime::processPlanFile(QByteArray &)
{
    const QString strPlan
        = platform::getProgramDataDir() + QStringLiteral("plans/_remote.asciiplan");
    if (QFileInfo::exists(strPlan) && m_oServices.pViewer && m_oConfig.nLiteLevel == 0)
        m_oServices.pViewer->openPlanJob(strPlan);
}
