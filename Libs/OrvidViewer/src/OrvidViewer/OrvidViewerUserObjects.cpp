// The viewer object's side of the user objects: the component's set-up, the commands that
// reach it, dynamic objects, saved positions and the selected grid points.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "Projection/Projection.h"
#include "QtAppFramework/SettingsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>
#include <QVariant>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdlib>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;

namespace {

// Numbers of two settings in the application group, which initUserObjects reads when it makes the
// component.
constexpr int kObjectsIpPortSetting = 20;
constexpr int kObjSendAllSetting = 22;

// Bounds for MAXPOINTS, both ends allowed. The default must lie within them, as it also replaces
// an illegal value.
constexpr long kDefaultMaxPoints = 10000000;
constexpr long kMinMaxPoints = 1000000;
constexpr long kMaxMaxPoints = 20000000;

void logObjectsInfo(const QString &strText)
{
    // Without this test the text would be converted to the local encoding even when the level is
    // off.
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        LOG4CPLUS_INFO(orvidviewer::viewerLogger(), strText.toLocal8Bit().toStdString());
}

void logWarn(const QString &strText)
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        LOG4CPLUS_WARN(orvidviewer::viewerLogger(), strText.toLocal8Bit().toStdString());
}

// The positions the operator saved, one line each; kept as every file of the station's is.
QString savedPositionsPath()
{
    return QDir(platform::getProgramDataDir()).filePath(QStringLiteral("savedpos.txt"));
}

// The selected-points buffer of the process; 0 until the first one is made.
uint64_t s_nSelectedPointsBuffer = 0;

long maxPoints()
{
    const char *psz = std::getenv("MAXPOINTS");
    // An unset variable is the normal case and gives the default without a warning.
    if (!psz)
        return kDefaultMaxPoints;
    bool bOk = false;
    const long nValue = QString::fromLocal8Bit(psz).toLong(&bOk);
    // A value of 5000000 is taken as it is. 500000 is below the minimum and "abc" is no number, so
    // both are warned about and replaced by 10000000.
    if (bOk && nValue >= kMinMaxPoints && nValue <= kMaxMaxPoints)
        return nValue;
    logWarn(
        QStringLiteral("Illegal maxpoint value set. Default value set: %1").arg(kDefaultMaxPoints));
    return kDefaultMaxPoints;
}

// One part of a dynamic object's text as a number; false when it is none or not finite.
bool finitePart(const QString &strPart, double &dValue)
{
    bool bOk = false;
    dValue = strPart.trimmed().toDouble(&bOk);
    // The conversion accepts words such as "nan" and "inf" as numbers, so success alone does not
    // make a usable coordinate.
    return bOk && std::isfinite(dValue);
}

} // namespace

void COrvidViewer::initUserObjects()
{
    // Makes the component once; later calls return here, so commands can call this freely. When
    // the factory gives nothing the pointer stays null and the next call tries again.
    if (m_ptrUserObjects)
        return;
    m_ptrUserObjects = m_oParts.fnMakeUserObjects();
    if (!m_ptrUserObjects)
        return;
    // Set here for a new component only. After a viewer restart, rebuildScene gives the existing
    // one the new connection.
    m_ptrUserObjects->setDispatcher(getDispatcher());
    m_ptrUserObjects->setProjection(m_oParts.fnProjection());
    if (CSettingsManager *poSettings = CSettingsManager::instance()) {
        QVariant vAddress;
        QVariant vSendAll;
        poSettings->getValue(orvidviewer::kApplicationGroup, kObjectsIpPortSetting, vAddress);
        poSettings->getValue(orvidviewer::kApplicationGroup, kObjSendAllSetting, vSendAll);
        // A setting that was not filled in leaves its QVariant invalid, which reads as an empty
        // address and as false. Both are read at creation only, so this function does not pass on
        // later changes.
        m_ptrUserObjects->m_strObjectsAddress = vAddress.toString();
        m_ptrUserObjects->m_bSendAll = vSendAll.toBool();
    }
}

void COrvidViewer::readGeoJsonFile(const QString &strPath)
{
    // The component is made on first use, so this command may be the first to need it. The other
    // forwarding commands below begin the same way.
    initUserObjects();
    m_ptrUserObjects->readGeoJsonFile(strPath);
}

void COrvidViewer::saveGeoJsonFile(const QString &strPath)
{
    initUserObjects();
    m_ptrUserObjects->saveGeoJsonFile(strPath);
}

void COrvidViewer::addFromGeoid(const QString &strPath)
{
    initUserObjects();
    m_ptrUserObjects->addFromGeoid(strPath);
}

void COrvidViewer::loadSavedPos()
{
    initUserObjects();
    m_ptrUserObjects->loadSavedPos();
}

void COrvidViewer::removeAllObjects()
{
    initUserObjects();
    m_ptrUserObjects->removeAll();
}

void COrvidViewer::addObjectsFromDatabase()
{
    initUserObjects();
    Q_EMIT sigSetStatusText(QStringLiteral("Reading objects from dataabase"), 2000);
    SetCursorMessage oCursor;
    oCursor.Cursor = "WaitCursor";
    send(oCursor);
    // The result is held until the normal cursor has been sent, so a failed read does not leave
    // the viewer showing the wait cursor.
    const bool bRead = m_ptrUserObjects->addFromDatabase();
    oCursor.Cursor = "Default";
    send(oCursor);
    if (!bRead)
        Q_EMIT sigSetStatusText(
            tr("Objects not read from the database: %1").arg(m_ptrUserObjects->databaseError()), 0);
}

void COrvidViewer::saveObjectsToDatabase()
{
    initUserObjects();
    Q_EMIT sigSetStatusText(QStringLiteral("Saving objects to dataabase"), 2000);
    SetCursorMessage oCursor;
    oCursor.Cursor = "WaitCursor";
    send(oCursor);
    // Runs between the two cursor messages, as the read does. A return added here would have to
    // send "Default" first.
    m_ptrUserObjects->addObjectsToDB();
    oCursor.Cursor = "Default";
    send(oCursor);
}

void COrvidViewer::askSaveObjects()
{
    // The component is deliberately not made here: if no command has needed it, there are no
    // objects to lose.
    if (!m_ptrUserObjects || !m_ptrUserObjects->isDirty())
        return;
    logObjectsInfo(QStringLiteral("Objects not saved"));
    QMessageBox oBox(QMessageBox::Question, QStringLiteral("Save objects"),
                     QStringLiteral("Objecst are not saved. Save now?"),
                     QMessageBox::Yes | QMessageBox::No);
    oBox.setDefaultButton(QMessageBox::NoButton);
    if (runBox(oBox) != QMessageBox::Yes)
        return;
    const QString strFolder = platform::getGuiIniValue(QStringLiteral("RUNTIME"),
                                                       QStringLiteral("JSONPath"), QDir::homePath())
                                  .toString();
    const QString strName = m_oParts.fnSaveFileName(
        nullptr, tr("Save Objects"), strFolder, tr("GeoJSON (*.json *.geojson);; All files (*.*)"));
    // An empty name means the operator cancelled the file dialog. Nothing is written then, and the
    // objects stay as they are.
    if (!strName.isEmpty())
        m_ptrUserObjects->saveGeoJsonFile(strName);
}

void COrvidViewer::savePosition()
{
    logObjectsInfo(QStringLiteral("Save position"));
    if (!m_poShipModel)
        return;
    int nX = 0;
    int nY = 0;
    m_poShipModel->getPosition(nX, nY);
    double dLat = 0.0;
    double dLon = 0.0;
    CProjection *poProjection = m_oParts.fnProjection();
    // Without a position there is nothing to save or mark.
    if (!poProjection || poProjection->inverse(nY, nX, dLat, dLon) != 0) {
        logWarn(QStringLiteral("Save position: the vessel's position cannot be converted"));
        return;
    }
    // The time is turned into UTC before formatting, to match the label. Nine significant digits
    // cover the digits before the point as well: 57.1234567 keeps seven decimals, 123.456789 keeps
    // six.
    const QByteArray baLine
        = (m_oParts.fnNow().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"))
           + QStringLiteral("-UTC Lat/Lon: ") + QString::number(dLat, 'g', 9) + QLatin1Char('/')
           + QString::number(dLon, 'g', 9) + QLatin1Char('\n'))
              .toLocal8Bit();
    // The lines saved before stay whatever happens to this one: the file is written whole
    // with it added, or not at all (and then the failure is told as every save's is).
    const QString strPath = savedPositionsPath();
    QByteArray baFile;
    QString strWhy;
    // A file that does not exist yet is no failure: baFile stays empty and the new line becomes
    // the first. One that exists but cannot be read must not reach the write, which would replace
    // all earlier lines with this one.
    if (QFileInfo::exists(strPath)
        && !CRegularFile::read(strPath, CRegularFile::kMaxSettingsBytes, baFile, &strWhy)) {
        logWarn(
            QStringLiteral("Save position: %1 not read, nothing saved (%2)").arg(strPath, strWhy));
        Q_EMIT sigSetStatusText(QStringLiteral("Not saved: %1 (%2)").arg(strPath, strWhy), 5000);
    } else if (CSafeSave::writeFile(strPath, baFile + baLine)) {
        Q_EMIT sigSetStatusText(QStringLiteral("Current position saved to file"), 2000);
    }
    // The point wants longitude first, the reverse of the line in the file. It is added only if
    // the component already exists; saving a position does not create it.
    if (m_ptrUserObjects)
        m_ptrUserObjects->newVornPoint({dLon, dLat}, true, 0, true, QString(), 0.0);
}

void COrvidViewer::addDynObj(const QString &strName, const QString &strText)
{
    const QStringList lstParts = strText.split(QLatin1Char(','));
    // Accepts three numbers, or three numbers and a letter for their kind. Without the letter they
    // are longitude and latitude in degrees, then the height: "10.5,57.2,0" is 10.5 east, 57.2
    // north.
    if (lstParts.size() != 3 && lstParts.size() != 4)
        return;
    double adValue[3] = {0.0, 0.0, 0.0};
    // All three parts must be numbers, the height included, or the whole text is dropped. No
    // object is updated with half a position.
    for (int i = 0; i < 3; ++i) {
        if (!finitePart(lstParts[i], adValue[i])) {
            orvidviewer::logDynamicObjects(
                true, QStringLiteral("not a position"),
                QStringLiteral("Dynamic object %1: \"%2\" is not a position, ignored")
                    .arg(strName, strText));
            return;
        }
    }
    double dLon = adValue[0];
    double dLat = adValue[1];
    if (lstParts.size() == 4) {
        // Only the first character counts, and it is not trimmed as the numbers are. The test for
        // an empty part is needed because front() may not be called on an empty string; the null
        // character used instead matches none of the letters.
        const QChar cKind = lstParts[3].isEmpty() ? QChar() : lstParts[3].front();
        if (cKind == QLatin1Char('P')) {
            CProjection *poProjection = m_oParts.fnProjection();
            // Projected parts come as x, y and go in as y, x, each times 100: "6000,64000,0,P"
            // calls the projection with 6400000 and 600000.
            if (!poProjection
                || poProjection->inverse(adValue[1] * 100.0, adValue[0] * 100.0, dLat, dLon) != 0) {
                orvidviewer::logDynamicObjects(
                    true, QStringLiteral("not converted"),
                    QStringLiteral("Dynamic object %1: \"%2\" cannot be converted, ignored")
                        .arg(strName, strText));
                return;
            }
        } else if (cKind == QLatin1Char('R')) {
            // In radians the first part is the latitude and the second the longitude, the other
            // way round from degrees: "1,0.5,0,R" gives latitude 57.2958 and longitude 28.6479.
            dLat = adValue[0] * 180.0 / orvidviewer::kPi;
            dLon = adValue[1] * 180.0 / orvidviewer::kPi;
        } else if (cKind != QLatin1Char('D')) {
            dLon = 0.0;
            dLat = 0.0;
        }
    }
    const double dZ = adValue[2];
    // A conversion can overflow a finite part (radians near the largest double).
    if (!std::isfinite(dLon) || !std::isfinite(dLat)) {
        orvidviewer::logDynamicObjects(
            true, QStringLiteral("not a position"),
            QStringLiteral("Dynamic object %1: \"%2\" is not a position, ignored")
                .arg(strName, strText));
        return;
    }
    orvidviewer::logDynamicObjects(
        false, QStringLiteral("position"),
        QStringLiteral("%1,%2,%3,%4").arg(dLon).arg(dLat).arg(dZ).arg(strName));
    // Reached only by a text that passed every check, so a bad one does not create the component.
    initUserObjects();
    SDynObj oObject;
    oObject.dLongitude = dLon;
    oObject.dLatitude = dLat;
    oObject.dZ = dZ;
    m_ptrUserObjects->updateDynObj(strName.toLocal8Bit().toStdString(), oObject);
}

uint64_t COrvidViewer::createUserObjectFromPoints(bool bFlag)
{
    std::vector<double> vecPoints;
    CProjection *poProjection = m_oParts.fnProjection();
    // Measured points are x, y pairs. Each is converted on its own, so one that fails drops out
    // and the rest still form the object.
    for (const auto &oPoint : m_vecMeasuredPoints) {
        double dLat = 0.0;
        double dLon = 0.0;
        // A point without a position would be drawn at a made-up place: it is left out.
        if (!poProjection
            || poProjection->inverse(oPoint.second * 100.0, oPoint.first * 100.0, dLat, dLon) != 0)
            continue;
        // The list is flat, longitude before latitude: three points give six values.
        vecPoints.push_back(dLon);
        vecPoints.push_back(dLat);
    }
    uint64_t nId = 0;
    // With no component, or no point left after conversion, nothing is made and the 0 returned
    // tells the caller so.
    if (m_ptrUserObjects && !vecPoints.empty()) {
        // 0 makes a line, 1 a polygon and 2 a point. Any other value, such as the -1 set below,
        // makes nothing.
        switch (m_nPlanObjectType) {
        case 0:
            nId = m_ptrUserObjects->newVornLine(vecPoints, 0, bFlag, QString(), 3);
            break;
        case 1:
            nId = m_ptrUserObjects->newVornPolygon(vecPoints, 0, bFlag, QString(), 3);
            break;
        case 2:
            nId = m_ptrUserObjects->newVornPoint(vecPoints, true, 0, bFlag, QString(), 0.0);
            break;
        default:
            break;
        }
    }
    // Type and points are used up whether or not an object came of them, so the next measurement
    // starts empty and a second call straight away returns 0.
    m_nPlanObjectType = -1;
    m_vecMeasuredPoints.clear();
    return nId;
}

void COrvidViewer::viewUserObj()
{
    logObjectsInfo(QStringLiteral("viewUserObj"));
    // Leaves m_bViewUserObjPending untouched: the request is cleared only once the object has
    // really been handed over. Editing and deleting follow the same pattern with their own flags.
    if (m_nPickedObjectId == 0 || !m_ptrUserObjects)
        return;
    m_ptrUserObjects->viewObject(m_nPickedObjectId);
    m_bViewUserObjPending = false;
}

void COrvidViewer::editUserObj()
{
    if (m_nPickedObjectId == 0 || !m_ptrUserObjects)
        return;
    m_ptrUserObjects->editObject(m_nPickedObjectId);
    m_bEditUserObjPending = false;
}

void COrvidViewer::deleteUserObj()
{
    if (m_nPickedObjectId == 0 || !m_ptrUserObjects)
        return;
    m_ptrUserObjects->deleteObj(m_nPickedObjectId, true, true);
    m_bDeleteUserObjPending = false;
}

void COrvidViewer::selectValtyObjects(const QString &) {}

void COrvidViewer::showSelectedPoints(const std::vector<double> &vecPoints, bool bFirst)
{
    // A selection may come in several calls. The first replaces the old buffer with a new one, and
    // the calls after it only add their points to that buffer.
    if (bFirst) {
        if (s_nSelectedPointsBuffer > 0) {
            DestroyObjectMessage oDestroy;
            oDestroy.Id = s_nSelectedPointsBuffer;
            send(oDestroy);
            // Gone in the viewer: without a new buffer below, later points must not go to it,
            // nor may the next selection destroy it again.
            s_nSelectedPointsBuffer = 0;
            m_nSelectedPointsObjectId = 0;
        }
        // Looked up after the old buffer is gone, so a selection without an active survey still
        // clears the earlier points from the view.
        COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
        if (!poGrid)
            return;
        const long nCapacity = maxPoints();
        Quarn::CreatePointBufferMessage oBuffer;
        oBuffer.Id = objectIdAllocator().allocate();
        oBuffer.Layer = std::string("SelectedPoints");
        oBuffer.Settings.Capacity = nCapacity;
        // A tenth of the capacity, so ten sub-buffers: the default 10000000 gives 1000000. The
        // upper limit in maxPoints keeps the result at 2000000 or less, well inside int32_t.
        oBuffer.Settings.PointsPerSubBuffer = int32_t(nCapacity / 10);
        oBuffer.Settings.PointSize = float(m_nDepthTailPointSize);
        // The points colour as the grid they come from.
        if (const ColorMap *poMap = poGrid->getColorMap(0, 0, 0))
            oBuffer.Settings.ColorMap = poGrid->colorMapData(*poMap, false, true);
        oBuffer.Settings.IncludeInRangeCalculation = false;
        send(oBuffer);
        m_oSelectedPointsSettings = oBuffer.Settings;
        // Remembered for the whole process, not per viewer object, so that the following calls and
        // the next selection's destroy find the buffer.
        s_nSelectedPointsBuffer = oBuffer.Id;
        m_nSelectedPointsObjectId = oBuffer.Id;
    }
    // Runs for the first call as well, whose points go into the buffer created just above. The
    // create message must therefore be sent before this one.
    Quarn::AddToPointBufferMessage oAdd;
    oAdd.Id = s_nSelectedPointsBuffer;
    oAdd.Positions = vecPoints;
    send(oAdd);
}
