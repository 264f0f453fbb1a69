// Survey files a vessel station pushes to this helm station: grid tiles, the projection, the
// grid index and plans. Every name in a frame comes from the network, so a file only ever
// lands inside this station's helm grid folder or its plans folder.
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VDSXRuntime/DSXData.h"

#include "Platform/ConfigFolder.h"
#include "Platform/HelperPrograms.h"
#include "Platform/Processes.h"
#include "Platform/SafeSave.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
// A name that stays one folder entry: no separators, drive marks or NUL, not "." or "..".
bool isPlainName(const QString &strName)
{
    return !strName.isEmpty() && strName != QLatin1String(".") && strName != QLatin1String("..")
           && !strName.contains(QLatin1Char('/')) && !strName.contains(QLatin1Char('\\'))
           && !strName.contains(QLatin1Char(':')) && !strName.contains(QChar(0));
}

// The survey folder named nFromEnd parts from the end of the sender's path; empty when the
// path is too short or the name is not plain.
QString surveyOf(const QString &strPath, int nFromEnd)
{
    const QStringList lstParts = strPath.split(QLatin1Char('/'));
    if (lstParts.size() < nFromEnd)
        return QString();
    const QString strSurvey = lstParts.at(lstParts.size() - nFromEnd);
    return isPlainName(strSurvey) ? strSurvey : QString();
}

// Creates folder below base and answers whether it really is below it, symbolic links
// resolved.
bool makeInside(const QString &strBase, const QString &strFolder)
{
    if (!QDir().mkpath(strFolder))
        return false;
    const QString strCanonBase = QFileInfo(strBase).canonicalFilePath();
    const QString strCanon = QFileInfo(strFolder).canonicalFilePath();
    return !strCanonBase.isEmpty() && strCanon.startsWith(strCanonBase + QLatin1Char('/'));
}
} // namespace

QString CMXRuntime::helmGridBase() const
{
    return platform::getDataRootDir() + QStringLiteral("Grids/default/");
}

void CMXRuntime::handlePUDataTCP(const QByteArray &baPayload)
{
    const std::shared_ptr<CDSXData> pData = CDSXData::deserialize(baPayload);
    if (!pData || pData->messageType().isEmpty())
        return;
    const QString strName = pData->messageType();
    if (!isPlainName(strName)) {
        LOG4CPLUS_WARN(runtimeLogger(), ("Helm file refused: " + strName).toStdString());
        return;
    }
    const QString strPath = QStringLiteral("%1/%2").arg(pData->sourcePath(), strName);
    const QString strSuffix = strName.section(QLatin1Char('.'), -1);
    if (strSuffix == QLatin1String("tiff")) {
        LOG4CPLUS_INFO(runtimeLogger(),
                       QStringLiteral("Tiff %1 recevied").arg(strPath).toStdString());
        writeTiffFile(QStringLiteral("default"), strPath, pData->data());
    } else if (strSuffix == QLatin1String("properties")
               || strName.contains(QLatin1String("dsx_proj"))) {
        qDebug().noquote() << "Received " << strPath;
        writeSurveyFile(QStringLiteral("default"), strPath, pData->data());
    } else if (strSuffix == QLatin1String("asciiplan")) {
        writePlanFile(strName, pData->data());
    }
}

// Plans go by name into this station's plans folder: the sender's folder may not exist
// here, or be anywhere.
void CMXRuntime::writePlanFile(const QString &strName, const QByteArray &baData)
{
    const QString strPath = platform::getProgramDataDir() + QStringLiteral("plans/") + strName;
    if (baData.size() > helmPlanMax()) {
        LOG4CPLUS_ERROR(runtimeLogger(), ("Plan file too large: " + strName).toStdString());
        return;
    }
    QDir().mkpath(platform::getProgramDataDir() + QStringLiteral("plans"));
    QString strError;
    if (!CSafeSave::writeFile(strPath, baData, &strError)) {
        LOG4CPLUS_ERROR(runtimeLogger(), QStringLiteral("Failed to create file %1. Error is %2")
                                             .arg(strPath, strError)
                                             .toStdString());
        return;
    }
    if (m_oServices.pViewer && m_oConfig.nLiteLevel == 0)
        m_oServices.pViewer->openPlanJob(strPath);
}

void CMXRuntime::reportWriteFailure(const QString &strPath, const QString &strError)
{
    const QString strText
        = QStringLiteral("Failed to create file %1. Error is %2").arg(strPath, strError);
    qWarning().noquote() << strText;
    if (auto pNotifier = m_oServices.pNotifier)
        platform::postTo(QCoreApplication::instance(), [pNotifier, strText] {
            pNotifier->warning(QStringLiteral("DSX Proxy warning"), strText);
        });
}

// The tile's survey is the folder above Terrain/zMedian/<level>/<row>; tiles get numbered
// names that never replace one stored before.
bool CMXRuntime::writeTiffFile(const QString &strVessel, const QString &strPath,
                               const QByteArray &baData)
{
    const QString strSurvey = surveyOf(strPath, 6);
    if (strSurvey.isEmpty()) {
        LOG4CPLUS_WARN(runtimeLogger(), ("Helm tile without a survey: " + strPath).toStdString());
        return false;
    }
    const QString strFolder = helmGridBase() + strSurvey + QStringLiteral("/Process/");
    if (!makeInside(helmGridBase(), strFolder)) {
        reportWriteFailure(strFolder, QStringLiteral("outside the helm grid folder"));
        return false;
    }
    Q_UNUSED(strVessel);
    QString strFile;
    do {
        ++m_nTileCounter;
        strFile = strFolder + QString::number(m_nTileCounter) + QStringLiteral(".tiff");
    } while (QFileInfo::exists(strFile));
    QString strError;
    if (!CSafeSave::writeFile(strFile, baData, &strError)) {
        reportWriteFailure(strFile, strError);
        return false;
    }
    LOG4CPLUS_INFO(runtimeLogger(), QStringLiteral("Tiff %1 stored").arg(strFile).toStdString());
    return true;
}

bool CMXRuntime::writeSurveyFile(const QString &strVessel, const QString &strPath,
                                 const QByteArray &baData)
{
    const QString strName = strPath.section(QLatin1Char('/'), -1);
    const QString strSurvey = surveyOf(strPath, 2);
    if (strSurvey.isEmpty()) {
        LOG4CPLUS_WARN(runtimeLogger(), ("Helm file without a survey: " + strPath).toStdString());
        return false;
    }
    const QString strFolder = helmGridBase() + strSurvey + QLatin1Char('/');
    if (!makeInside(helmGridBase(), strFolder)) {
        reportWriteFailure(strFolder, QStringLiteral("outside the helm grid folder"));
        return false;
    }
    // A partial write leaves the file that was there, and starts no converter on it.
    QString strError;
    if (!CSafeSave::writeFile(strFolder + strName, baData, &strError)) {
        reportWriteFailure(strFolder + strName, strError);
        return false;
    }
    const QString strKey = strVessel + QLatin1Char('-') + strSurvey;
    if (!strPath.contains(QLatin1String("GridIndex")) || m_lstConvertersStarted.contains(strKey))
        return false;
    m_lstConvertersStarted.append(strKey);
    return startConverter(strVessel, strSurvey, strFolder);
}

bool CMXRuntime::startConverter(const QString &strVessel, const QString &strSurvey,
                                const QString &strFolder)
{
    const platform::SHelperProgram oHelper
        = platform::helperProgram(QStringLiteral("Vantrel.Quarn.Converter.exe"));
    const QStringList lstArgs = oHelper.lstArguments
                                + QStringList{strFolder,
                                              strFolder + QStringLiteral("/Terrain"),
                                              QStringLiteral("--autostart"),
                                              QStringLiteral("--hidden"),
                                              QStringLiteral("--notifyicon"),
                                              QStringLiteral("--remote")};
    const qint64 nPid
        = platform::startDetachedProcess(oHelper.strProgram, lstArgs, oHelper.strWorkingDir);
    if (nPid < 0)
        return false;
    // Pids, folders and the relay belong to the runtime thread.
    platform::postTo(this, [this, nPid, strVessel, strSurvey, strFolder] {
        m_vecPids.push_back(nPid);
        {
            std::lock_guard<std::mutex> oLock(m_oStateMutex);
            m_mapVesselFolder[strVessel] = strFolder;
        }
        Q_EMIT relayToMapView(
            494,
            QStringLiteral("%1;%2;%3;%4").arg(strVessel, QStringLiteral("HELM"), strSurvey).arg(1));
    });
    return true;
}
