// The viewer's status replies and the survey-grid and raster notifications.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"
#include "OrvidClient/MessageWriter.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/WireTypeName.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

namespace {

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace QtClient = Vorn::Orvid::QtClient;

bool allFinite(std::initializer_list<double> lst)
{
    // One NaN or infinity is enough to fail the whole list. The handlers test a message's
    // coordinates here before any camera, outline or label is computed from them.
    for (double d : lst)
        if (!std::isfinite(d))
            return false;
    return true;
}

QString now() { return QDateTime::currentDateTime().toString(Qt::TextDate); }

} // namespace

void COrvidViewer::onErrorMessageReceived(const ErrorMessage *message)
{
    // Each begin needs its end below, so no return may come between the two.
    if (m_poHostWindow)
        m_poHostWindow->beginDelayServerMessages();
    const QString strText = QString::fromStdString(message->Message);
    const log4cplus::Logger oLogger = orvidviewer::viewerLogger();
    // The level is asked first so that the text is not converted to the local encoding for a line
    // nobody logs.
    if (oLogger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        LOG4CPLUS_WARN(oLogger, strText.toLocal8Bit().toStdString());
    if (m_poHostWindow)
        m_poHostWindow->endDelayServerMessages();
    // A viewer that did not read for a while has not seen what was sent meanwhile: a
    // liveness request among it would be waited for until the restart question, or, with the
    // question open, its answer that withdraws it would never come.
    const bool bWatching
        = m_bLivenessAsking || (m_poLivenessTimer && m_poLivenessTimer->isActive());
    // The writer's notice is recognised by its exact text, so the comparison must use the writer's
    // own constant. The request is sent again only while an answer matters: with the restart
    // question open or the liveness timer running.
    if (message->Message == QtClient::MessageWriter::kWriteResumedText && bWatching)
        send(QueryInteractionActionsMessage{});
}

void COrvidViewer::onHandshakeMessageReceived(const HandshakeMessage *message)
{
    qDebug() << "Got HandshakeMessage Code=" << message->Code;
}

void COrvidViewer::onListObjectsResponseMessageReceived(const ListObjectsResponseMessage *message)
{
    qDebug() << "Got ListObjectsResponseMessage count=" << message->Objects.size();
}

void COrvidViewer::onTerminatedMessageReceived(const TerminatedMessage *message)
{
    // Only traced: a restart is not started from here.
    qDebug() << "Got TerminatedMessage Code=" << message->Code;
}

void COrvidViewer::onViewerDestroyedMessageReceived(const ViewerDestroyedMessage *message)
{
    qDebug() << "Got onViewerDestroyedMessage Id:" << message->ViewerId;
}

void COrvidViewer::HandleStaticMethoInfoMessage(const Quarn::SurveyStaticMetaInfoMessage &oMessage)
{
    qDebug() << "COrvidViewer::HandleStaticMethoInfoMessage()";
    qDebug() << now() + QStringLiteral(" GridLoaded done");
    // May be null from here on, which is why each later use of the grid in this handler tests it
    // first.
    m_poCurrentGrid = m_poDataManager->getSurvey(int(oMessage.Id));
    Q_EMIT sigSetStatusText(QStringLiteral("Loading grid. Please wait...."), 2000);
    // A grid the data manager does not hold has no real-time flag or path to go by: the
    // camera stays, and the survey counts as another one.
    if (m_poCurrentGrid && !m_bGridPlaced && m_poCurrentGrid->isRealTime()
        && allFinite({oMessage.RefX, oMessage.RefY})) {
        // Set even when the reference is unchanged and no camera is sent, so later grid messages
        // leave the operator's view alone.
        m_bGridPlaced = true;
        if (oMessage.RefX != m_adGridReference[0] || oMessage.RefY != m_adGridReference[1]) {
            SetCameraDataMessage oCamera;
            CameraData oData;
            // The camera stands 1000 above the reference point and its target is the same point at
            // height 0, so it looks straight down.
            oData.CameraPosition = QtClient::makePosition(oMessage.RefX, oMessage.RefY, 1000.0);
            oData.TargetPosition = QtClient::makePosition(oMessage.RefX, oMessage.RefY, 0.0);
            oCamera.CameraData = oData;
            send(oCamera);
        }
        m_adGridReference[0] = oMessage.RefX;
        m_adGridReference[1] = oMessage.RefY;
        m_adGridReference[2] = 0.0;
    }
    // Tells the receivers whether the grid just loaded is the one being opened, judged by path. A
    // null grid gives false.
    const bool bSame
        = m_poCurrentGrid && m_poDataManager->openingSurveyPath() == m_poCurrentGrid->surveyPath();
    Q_EMIT openSurveyCompletedSig(true, bSame);
    if (m_poShipModel)
        m_poShipModel->setTailColorByGrid(true);
    qDebug() << now() + QStringLiteral(" GridLoaded done");
    // One refresh for the run: every grid message restarts it rather than adding another.
    if (!m_poGridColourTimer) {
        m_poGridColourTimer = new QTimer(this);
        connect(m_poGridColourTimer, &QTimer::timeout, this, [this] { refreshGridColours(); });
    }
    // Starting a running timer begins its period again. With the default 5000 ms, grid messages at
    // 0 and 3 seconds give the first refresh at 8 seconds. The timer is not single-shot, so
    // refreshes repeat until it is stopped, as restartViewer does.
    m_poGridColourTimer->start(m_oTimings.nGridColourMs);
}

void COrvidViewer::refreshGridColours()
{
    // Asked anew at each tick, because the active survey can change or close between two
    // refreshes.
    COrvidGrid *poGrid = m_poDataManager->getActiveSurvey();
    if (!poGrid)
        return;
    ColorMap *poMap = poGrid->getColorMap(0, 0, 0);
    if (poMap && m_poShipModel)
        m_poShipModel->setTailColorMap(poMap, 0);
}

void COrvidViewer::HandleExtentUpdatedMessage(const Quarn::SurveyExtentUpdatedMessage &oMessage)
{
    if (allFinite({oMessage.MinX, oMessage.MinY, oMessage.MaxX, oMessage.MaxY})) {
        const double dCentreX = (oMessage.MinX + oMessage.MaxX) / 2.0;
        const double dCentreY = (oMessage.MinY + oMessage.MaxY) / 2.0;
        // The home position follows every finite extent as the survey grows, while its height and
        // the camera itself are set by the first one only. Later messages therefore do not pull
        // the view away from the operator.
        m_adHomeCamera[0] = dCentreX;
        m_adHomeCamera[1] = dCentreY;
        if (!m_bExtentSeen) {
            m_bExtentSeen = true;
            const double dWidth = oMessage.MaxX - oMessage.MinX;
            const double dHeight = oMessage.MaxY - oMessage.MinY;
            const double dSize = dHeight > dWidth ? dHeight : dWidth;
            // The longer side plus a tenth, to leave a margin: an extent 400 wide and 1000 high
            // gives 1100.
            m_adHomeCamera[2] = dSize * 1.1;
            sendCamera(dCentreX, dCentreY, m_adHomeCamera[2]);
            m_poDataManager->setSurveyCentre(int(oMessage.Id), dCentreX, dCentreY);
        }
    }
    Q_EMIT sigSetStatusText(QStringLiteral("Grid loaded successfully!"), 2000);
}

void COrvidViewer::registerTiffOverlay(uint64_t nRasterId, const std::string &strPath,
                                       bool bAskToMove)
{
    // HandleRasterCreatedMessage looks the entry up by the raster's id to name the label and to
    // decide on the question. Registering an id again replaces its entry.
    m_mapTiffOverlays[nRasterId] = STiffOverlay{strPath, bAskToMove};
}

void COrvidViewer::HandleRasterCreatedMessage(const RasterCreatedMessage &oMessage)
{
    if (!oMessage.CommonData.Extents)
        return;
    const Extents &oExtents = *oMessage.CommonData.Extents;
    if (!allFinite({oExtents.MinX, oExtents.MinY, oExtents.MaxX, oExtents.MaxY}))
        return;
    // The subtraction is done in double and only the difference narrowed. Large map coordinates
    // cut to float first would lose the metres and distort the outline.
    const float fWidth = float(oExtents.MaxX - oExtents.MinX);
    const float fHeight = float(oExtents.MaxY - oExtents.MinY);
    const double dCentreX = (oExtents.MinX + oExtents.MaxX) / 2.0;
    const double dCentreY = (oExtents.MinY + oExtents.MaxY) / 2.0;

    CreateLineMessage oOutline;
    oOutline.Id = objectIdAllocator().allocate();
    oOutline.ParentId = oMessage.Id;
    oOutline.PositionData = QtClient::makePosition(oExtents.MinX, oExtents.MinY, 0.1);
    oOutline.Layer = std::string("TIFF");
    oOutline.Visible = true;
    oOutline.Pickable = true;
    oOutline.MaterialData.Material.EmissiveColor = QtClient::makeColor(0.5f, 0.5f, 1.0f, 1.0f);
    oOutline.MaterialData.Material.LineWidth = 3.0f;
    // Corners are relative to the lower left one set above. Extents of 100 to 300 by 50 to 150
    // give the origin 100, 50 and the corners 0,0, 200,0, 200,100 and 0,100. The indices come back
    // to corner 0 to close the rectangle.
    oOutline.LineData.Positions = {0, 0, 0, fWidth, 0, 0, fWidth, fHeight, 0, 0, fHeight, 0};
    oOutline.LineData.Indices = {0, 1, 2, 3, 0, -1};
    send(oOutline);

    // The label names the file of this raster: with several overlays under way, the one
    // loaded last is not necessarily the one the viewer reports.
    const auto it = m_mapTiffOverlays.find(oMessage.Id);
    // Copied rather than referenced: the question below runs a modal box, and the map may change
    // while it is open.
    const STiffOverlay oOverlay = it != m_mapTiffOverlays.end() ? it->second : STiffOverlay{};
    CreateLabelMessage oLabel;
    oLabel.Id = objectIdAllocator().allocate();
    oLabel.ParentId = oMessage.Id;
    oLabel.PositionData = QtClient::makePosition(dCentreX, dCentreY, -12101.0);
    oLabel.Layer = std::string("TIFF");
    oLabel.LabelStyle.TextSize = 18.0;
    oLabel.LabelStyle.TextColor = QtClient::makeColor(1.0f, 1.0f, 1.0f, 1.0f);
    oLabel.LabelStyle.OutlineColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oLabel.LabelStyle.AlwaysOnTop = false;
    oLabel.LabelData.Text
        = QFileInfo(QString::fromStdString(oOverlay.strPath)).fileName().toStdString();
    oLabel.LabelData.ShowAnchor = true;
    send(oLabel);

    // Hands over the ids of both children with the raster's, and does so before the question, so
    // the overlay is on record while the box waits for an answer.
    m_poDataManager->attachTiffOverlay(oMessage.Id, oOutline.Id, oLabel.Id);
    if (!oOverlay.bAskToMove)
        return;
    QMessageBox oBox(QMessageBox::Question, tr("Move to TIFF"), tr("Move camera to TIFF location?"),
                     QMessageBox::Yes | QMessageBox::No);
    // Only the centre comes from the raster. The height is the home camera's, so the size of the
    // image does not change the zoom.
    if (runBox(oBox) == QMessageBox::Yes)
        sendCamera(dCentreX, dCentreY, m_adHomeCamera[2]);
}
