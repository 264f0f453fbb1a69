// The viewer object's projection files, GeoTIFF overlays and map terrain.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/GeoTiffHeader.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/TiffDlg.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"
#include "OrvidClient/RasterSourceDefinition.h"
#include "OrvidClient/WireTypeName.h"
#include "Platform/BoundedCall.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "Projection/Projection.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRadioButton>
#include <QSettings>

#include <xtiffio.h>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

// The map terrain of layer "MAPS": one for the process, 0 when none is shown, and the
// definition it was made from.
uint64_t s_nMapTerrainId = 0;
std::string s_strMapTerrain;

const QString kProjectionFile = QStringLiteral("dsx_projv6.txt");

// Web Mercator as PROJ defines it for that code, in the station's centimetres: latitude and
// longitude go unchanged onto the sphere.
const char kPseudoMercator[] = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 "
                               "+y_0=0 +k=1 +units=cm +nadgrids=@null +wktext +no_defs\r\n";

QString programDataFile(const QString &strName)
{
    const QString strFolder = platform::getProgramDataDir();
    return strFolder.isEmpty() ? strName : QDir(strFolder).filePath(strName);
}

QString tempProjectionPath() { return programDataFile(QStringLiteral("dsx_proj_temp.txt")); }

// The overlay's tile size and imagery factor: zero or less draws nothing (a negative tile size
// even turns into a huge one on the wire), so such a value is taken as the default.
template <class T>
T positiveSetting(const QSettings &oIni, const char *pszKey, T tDefault)
{
    const QVariant vValue = oIni.value(QLatin1String(pszKey), tDefault);
    const T tValue = vValue.value<T>();
    if (tValue > T(0))
        return tValue;
    LOG4CPLUS_WARN(orvidviewer::viewerLogger(),
                   "gui.ini " << pszKey << " = " << vValue.toString().toStdString()
                              << " is not above 0; " << tDefault << " is used");
    return tDefault;
}

QString zoneName(int nZone, bool bNorth, const char *pszDatum)
{
    return QStringLiteral("UTM%1%2_%3")
        .arg(nZone)
        .arg(bNorth ? QStringLiteral("N") : QStringLiteral("S"))
        .arg(QLatin1String(pszDatum));
}

} // namespace

uint64_t COrvidViewer::mapTerrainId() { return s_nMapTerrainId; }

int COrvidViewer::runDialog(QDialog &oDialog) { return m_oParts.fnRunDialog(oDialog); }

Quarn::GraticuleSettings COrvidViewer::graticuleSettings() const
{
    Quarn::GraticuleSettings oSettings;
    oSettings.GraticuleType = m_nGraticuleType;
    oSettings.LabelFormat = m_nGraticuleLabelFormat;
    oSettings.ProjectionPath = m_optProjectionPath;
    oSettings.LineColor = m_aoGraticuleColors[0];
    oSettings.LabelColor = m_aoGraticuleColors[1];
    oSettings.LabelBackgroundColor = m_aoGraticuleColors[2];
    return oSettings;
}

void COrvidViewer::createGraticule()
{
    m_nGraticuleId = objectIdAllocator().allocate();
    addObject(m_nGraticuleId, SObjectEntry{4, QString(), false});
    QString strCandidate = programDataFile(kProjectionFile);
    if (m_nProcessingMode == 3 && !QFileInfo::exists(strCandidate))
        strCandidate = programDataFile(QStringLiteral("helm_projv6.txt"));
    if (QFileInfo::exists(strCandidate)) {
        m_optProjectionPath = strCandidate.toStdString();
        qDebug().noquote() << "Set ProjectionPath to " + strCandidate;
    }
    Quarn::CreateGraticuleMessage oMessage;
    oMessage.Id = m_nGraticuleId;
    oMessage.Visible = true;
    oMessage.Settings = graticuleSettings();
    send(oMessage);
}

void COrvidViewer::updateProj(const QString &strPath)
{
    qDebug().noquote() << "updateProj " + strPath;
    if (!QFileInfo::exists(strPath)) {
        qDebug().noquote() << "Cannot set proj: " + strPath;
        return;
    }
    std::shared_ptr<CPlanningLib> ptrPlanning;
    if (m_poPlanning)
        ptrPlanning = m_poPlanning->getPlanningLib();
    if (ptrPlanning)
        ptrPlanning->Planning_request(QStringLiteral("$NEW_PROJECTION_PATH=%1\n").arg(strPath));
    m_optProjectionPath = strPath.toStdString();
    qDebug().noquote() << "Set ProjectionPath to " + strPath;
    if (m_nGraticuleId == 0)
        return;
    Quarn::UpdateGraticuleMessage oUpdate;
    oUpdate.Id = m_nGraticuleId;
    oUpdate.Settings = graticuleSettings();
    send(oUpdate);
    const char *pszHelmProj = std::getenv("HELMPROJ");
    if (m_nProcessingMode == 0 && (!pszHelmProj || !*pszHelmProj) && m_poPlanning) {
        QFile oFile(strPath);
        if (CRegularFile::open(oFile, CRegularFile::kMaxSettingsBytes)) {
            // The helm takes the text up to the first zero byte, as a C string.
            const QByteArray baAll = oFile.readAll();
            const QString strText = QString::fromLatin1(
                baAll.constData(), int(qstrnlen(baAll.constData(), uint(baAll.size()))));
            m_poPlanning->sendToHelm(QStringLiteral("$PQDSX,HLM_PROJECTION,%1\n\r").arg(strText));
        }
    }
    CProjection *poProjection = m_oParts.fnProjection();
    if (m_ptrUserObjects)
        m_ptrUserObjects->setProjection(poProjection);
    if (ptrPlanning)
        ptrPlanning->m_poProjection = poProjection;
}

void COrvidViewer::sendProj()
{
    if (m_optProjectionPath && m_poDataManager)
        m_poDataManager->setProjectionCommand(
            QStringLiteral("$NEW_PROJECTION_PATH=%1\n")
                .arg(QString::fromStdString(*m_optProjectionPath)));
}

QString COrvidViewer::detectTiffProjection(const QString &strPath, QString *pstrRefusal)
{
    // The library opens a name with a blocking open: it gets a descriptor the check opened
    // instead, so that nothing put in the file's place since reaches it. The operator's chart
    // may lie anywhere, a link to it too: only what it leads to must be a regular file.
    QFile oFile(strPath);
    QString strWhy;
    int nFd = -1;
    if (CRegularFile::openNamed(oFile, -1, &strWhy) && (nFd = ::dup(oFile.handle())) < 0)
        strWhy = QString::fromLocal8Bit(std::strerror(errno));
    oFile.close();
    if (!strWhy.isEmpty() && QFileInfo::exists(strPath)) {
        if (pstrRefusal)
            *pstrRefusal = strWhy;
        return QString();
    }
    // writer-checked: a descriptor CRegularFile::open opened and checked
    TIFF *poTiff
        = nFd < 0 ? nullptr : XTIFFFdOpen(nFd, QFile::encodeName(strPath).constData(), "r");
    if (!poTiff) {
        if (nFd >= 0)
            ::close(nFd);
        qDebug() << "Unable to Open TIFF";
        return QString();
    }
    const geotiff_header oHeader(poTiff);
    int nZone = 0;
    bool bNorth = true;
    const auto letter = [&bNorth] { return bNorth ? QStringLiteral("N") : QStringLiteral("S"); };
    if (oHeader.getWgs84UtmZone(nZone, bNorth) || oHeader.getUtmProjectionZone(nZone, bNorth)) {
        qDebug().noquote()
            << QStringLiteral("\n\nTiff is WGS_84_UTM: Zone=%1%2\n\n").arg(nZone).arg(letter());
        return zoneName(nZone, bNorth, "WGS84");
    }
    if (oHeader.getNad83UtmZone(nZone, bNorth)) {
        qDebug().noquote()
            << QStringLiteral("\n\nTiff is NAD_83_UTM: Zone=%1%2\n\n").arg(nZone).arg(letter());
        return zoneName(nZone, bNorth, "NAD83");
    }
    if (oHeader.isGeographicMetersDegrees()) {
        qDebug().noquote() << "\n\nTiff has geographic coords, linear units are in meters and "
                              "angular units are in degrees";
        return QString();
    }
    // Web maps project the sphere, not the ellipsoid: taken for the ellipsoidal Mercator such
    // a map lies tens of kilometres off at high latitudes. The code decides before a transform
    // key that may come along with it.
    if (oHeader.isPseudoMercator()) {
        qDebug().noquote() << "\n\nTiff is PSEUDO MERCATOR";
        return QStringLiteral("PSEUDOMERCATOR_WGS84");
    }
    if (oHeader.isMercator()) {
        qDebug().noquote() << "\n\nTiff is MERCATOR";
        return QStringLiteral("MERCATOR_WGS84");
    }
    qDebug().noquote() << "\n\nTiff has non standard meta-information. Not setting projection!";
    return QString();
}

bool COrvidViewer::writeProjectionFile(const QString &strName, QString &strError)
{
    const QString strFirst = strName.split(QLatin1Char('_')).first();
    QByteArray baText = "<DSX_Projection>\r\nEPSG:4326\r\n";
    if (strFirst.contains(QLatin1String("PSEUDOMERCATOR"))) {
        baText += kPseudoMercator;
    } else if (strFirst.contains(QLatin1String("MERCATOR"))) {
        baText += "+proj=merc +datum=WGS84 +units=cm\r\n";
    } else if (strFirst.contains(QLatin1String("UTM"))) {
        QString strZone = strFirst;
        strZone.remove(QLatin1String("UTM"));
        const QChar cHemisphere = strZone.isEmpty() ? QChar() : strZone.back();
        QString strHemisphere;
        if (cHemisphere == QLatin1Char('N') || cHemisphere == QLatin1Char('n'))
            strHemisphere = QStringLiteral("+north");
        else if (cHemisphere == QLatin1Char('S') || cHemisphere == QLatin1Char('s'))
            strHemisphere = QStringLiteral("+south");
        else {
            strError = QStringLiteral("Argument projection parameters not accepted");
            return false;
        }
        strZone.remove(cHemisphere);
        baText += QStringLiteral("+proj=utm +zone=%1 %2 +approx +units=cm +ellps=WGS84\r\n")
                      .arg(strZone, strHemisphere)
                      .toLocal8Bit();
    } else {
        strError = QStringLiteral("Argument projection not recognized");
        return false;
    }
    // Whole or not at all: the projection is compared with the one in use by its contents.
    // Why it was not saved is told by the save.
    if (!CSafeSave::writeFile(tempProjectionPath(), baText)) {
        strError = QStringLiteral("Unable to open projection file");
        return false;
    }
    return true;
}

bool COrvidViewer::installProjectionFile(const QString &strTemp, const QString &strTarget)
{
    QByteArray baContent;
    if (!CRegularFile::read(strTemp, CRegularFile::kMaxSettingsBytes, baContent))
        return false;
    // The station's file is replaced in one step: a failed write keeps the one in use.
    if (!m_oParts.fnReplaceFile(strTarget, baContent))
        return false;
    QFile::remove(strTemp);
    return true;
}

void COrvidViewer::addTIFF(const QString &strPath, int nInteractive)
{
    // An image on a share whose server is gone would hold the GUI thread in the check or the
    // open for as long as the share: it is looked at on a thread of its own, waited for a
    // while.
    const std::optional<std::pair<QString, QString>> optRead
        = CBoundedCall::run<std::pair<QString, QString>>(
            [strPath] {
                QString strWhy;
                const QString strFound = detectTiffProjection(strPath, &strWhy);
                return std::make_pair(strFound, strWhy);
            },
            m_oTimings.nFileWaitMs);
    const QString strRefusal = !optRead ? QStringLiteral("its disk did not answer within %1 s")
                                              .arg(m_oTimings.nFileWaitMs / 1000.0)
                                        : optRead->second;
    // Not handed to the viewer either: it would open it the same way.
    if (!strRefusal.isEmpty()) {
        qWarning().noquote() << "GeoTIFF image" << strPath << "not loaded:" << strRefusal;
        if (nInteractive) {
            QMessageBox oBox(
                QMessageBox::Warning, QStringLiteral("Warning"),
                QStringLiteral("The GeoTIFF image %1 was not loaded: %2.").arg(strPath, strRefusal),
                QMessageBox::Ok);
            runBox(oBox);
        }
        return;
    }
    QString strName = optRead->first;
    if (!strName.isEmpty()) {
        QString strError;
        const QString strTemp = tempProjectionPath();
        if (!writeProjectionFile(strName, strError)) {
            qDebug().noquote()
                << "COrvidViewer::addTIFF(): WARNING: Error when creating projection-file: "
                       + strError;
            // What is in the temporary file now is not this image's projection.
            QFile::remove(strTemp);
            strName.clear();
        }
    }
    if (!strName.isEmpty()) {
        const QString strTemp = tempProjectionPath();
        const int nStored = m_poMapSide ? m_poMapSide->projectionHash() : 0;
        const int nNew = m_poMapSide ? m_poMapSide->fileHash(strTemp) : 0;
        if (nNew != nStored && nStored != 0) {
            if (!nInteractive)
                return;
            QMessageBox oBox(QMessageBox::Question, QStringLiteral("GeoTiff projection"),
                             QStringLiteral("Projection in GeoTiff differs from current "
                                            "projection. Continue loading GeoTiff? WARNING! All "
                                            "loaded surveys will be unloaded."),
                             QMessageBox::Yes | QMessageBox::No);
            oBox.setDefaultButton(QMessageBox::NoButton);
            if (runBox(oBox) != QMessageBox::Yes)
                return;
            m_poMapSide->closeAllSurveys();
        }
        const QString strTarget = programDataFile(kProjectionFile);
        if (installProjectionFile(strTemp, strTarget)) {
            if (CProjection *poProjection = m_oParts.fnProjection()) {
                poProjection->setFilePath(strTarget);
                poProjection->readProjFile(strTarget);
                poProjection->initTransform();
            }
            updateProj(strTarget);
        } else {
            qDebug().noquote() << "COrvidViewer::addTIFF(): WARNING: Could not replace " + strTarget
                                      + ", keeping the projection in use";
            QFile::remove(strTemp);
        }
    } else {
        QMessageBox oBox(QMessageBox::Warning, QStringLiteral("Warning"),
                         QStringLiteral("Error when extracting projection - metadata. Could not "
                                        "create projection file. Using standard projection"),
                         QMessageBox::Ok);
        runBox(oBox);
        qDebug().noquote() << "COrvidViewer::addTIFF(): WARNING: Error when extracting "
                              "projection-metadata. Could not create projection file. Using "
                              "standard.";
    }
    m_bAskToMoveTiff = nInteractive != 0;

    double dHeight = -12100.0;
    if (nInteractive) {
        CTiffDlg oDialog;
        QStringList lstLoaded;
        if (m_poDataManager)
            m_poDataManager->getTiffPaths(lstLoaded);
        if (!lstLoaded.isEmpty())
            oDialog.radioTop()->setChecked(true);
        if (runDialog(oDialog) != QDialog::Accepted)
            return;
        dHeight = oDialog.layerHeight();
    }

    if (m_poDataManager)
        m_poDataManager->addTiff(sendTiffOverlay(strPath, dHeight, m_bAskToMoveTiff));
    else
        sendTiffOverlay(strPath, dHeight, m_bAskToMoveTiff);
    m_strLastTiffPath = strPath.toStdString();
}

::STiffOverlay COrvidViewer::sendTiffOverlay(const QString &strPath, double dHeight,
                                             bool bAskToMove)
{
    const std::unique_ptr<const QSettings> poIni = platform::openGuiIni();
    const float fImageryFactor = positiveSetting(*poIni, "RUNTIME/imageryFactor", 10.0f);
    const int nTileSize = positiveSetting(*poIni, "RUNTIME/tileSize", 127);

    CreateRasterSource oRaster;
    oRaster.Id = objectIdAllocator().allocate();
    oRaster.SourceDefinition = QtClient::makeRasterSourceDefinition(strPath.toStdString());
    send(oRaster);

    CreateTerrainMessage oTerrain;
    oTerrain.Id = objectIdAllocator().allocate();
    oTerrain.Layer = std::string("TIFF");
    oTerrain.PositionData = QtClient::makePosition(0.0, 0.0, dHeight);
    oTerrain.TerrainData.TextureSources = {oRaster.Id};
    oTerrain.TerrainProperties.tileSize = uint32_t(nTileSize);
    oTerrain.TerrainProperties.imageryOffset = 1;
    oTerrain.TerrainProperties.imageryFactor = fImageryFactor;
    send(oTerrain);

    // The reply names the raster: its outline and label are found by that id, whatever ids
    // came between.
    registerTiffOverlay(oRaster.Id, strPath.toStdString(), bAskToMove);
    ::STiffOverlay oOverlay{oTerrain.Id, oRaster.Id, strPath, 0, 0};
    oOverlay.dHeight = dHeight;
    return oOverlay;
}

// A new viewer shows the overlays the old one had, in their order and at the heights the
// operator chose: the files and their projection were taken when they were first loaded, so
// nothing is asked and nothing is installed again.
void COrvidViewer::resendTiffOverlays()
{
    m_mapTiffOverlays.clear();
    if (!m_poDataManager)
        return;
    QList<::STiffOverlay> lstOverlays;
    for (const ::STiffOverlay &oOld : m_poDataManager->tiffOverlays())
        lstOverlays << sendTiffOverlay(oOld.strPath, oOld.dHeight, false);
    m_poDataManager->replaceTiffOverlays(lstOverlays);
}

void COrvidViewer::unloadTiff(const QString &strPath)
{
    if (m_poDataManager)
        m_poDataManager->unloadTiff(strPath);
}

void COrvidViewer::addTerrainFromJson(const QString &strText)
{
    // Whether removed or replaced, the terrain shown so far goes: a forgotten one could
    // never be removed again.
    if (s_nMapTerrainId != 0) {
        DestroyObjectMessage oDestroy;
        oDestroy.Id = s_nMapTerrainId;
        send(oDestroy);
        objectIdAllocator().release(s_nMapTerrainId);
        s_nMapTerrainId = 0;
    }
    s_strMapTerrain.clear();
    if (strText == QLatin1String("REMOVE"))
        return;
    s_strMapTerrain = strText.toStdString();
    sendMapTerrain();
}

void COrvidViewer::sendMapTerrain()
{
    if (s_strMapTerrain.empty())
        return;
    // A restart finds the old viewer's id here: the new viewer never knew it.
    if (s_nMapTerrainId != 0)
        objectIdAllocator().release(s_nMapTerrainId);
    CreateTerrainFromJsonMessage oTerrain;
    oTerrain.Id = objectIdAllocator().allocate();
    oTerrain.Layer = std::string("MAPS");
    oTerrain.PositionData = QtClient::makePosition(0.0, 0.0, -1000.0);
    oTerrain.TerrainDefinition = s_strMapTerrain;
    send(oTerrain);
    s_nMapTerrainId = oTerrain.Id;
}
