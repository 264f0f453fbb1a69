// The viewer's replies and notifications, as the reader's table decodes them from the pipe,
// into one viewer object without a viewer process (offscreen, recording neighbours, boxes
// answered at once): the survey-grid, raster, range and status messages, the camera and
// distance replies and the cursor moves (both readouts on, the coordinate format taken from
// the input's length) go where the reader's thread would deliver them, and so do the
// operator's picks, measurements, mouse and key events, under the interaction modes that the
// input's last byte switches on. Refusals of the codec are fine; crashes and sanitizer
// reports are not.
#include "FuzzEntry.h"
#include "OrvidViewerFakes.h"

#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/MessageWrappers.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QApplication>

#include <exception>
#include <memory>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
namespace Codec = Vorn::Orvid::Codec;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

constexpr int kMaxMessages = 32;

struct SWorld {
    SWorld()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int s_nArgc = 1;
        static char s_szName[] = "ViewerEventFuzz";
        static char *s_apszArgv[] = {s_szName, nullptr};
        ptrApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        // The handlers trace every message; an entry logs nothing per input.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        SOrvidViewerTimings oTimings = orvidviewertest::shortTimings();
        oTimings.oPipes.nOpenAttempts = 1;
        ptrViewer = std::make_unique<COrvidViewer>(nullptr, QStringLiteral("no-viewer-fuzz"),
                                                   oWorld.parts(), oTimings);
        // Grids of both kinds under small ids, so that the grid messages find some.
        oWorld.poDataManager->addGrid(1, QStringLiteral("/s/one"), false);
        orvidviewertest::CFakeGrid *poActive
            = oWorld.poDataManager->addGrid(2, QStringLiteral("/s/two"), true);
        for (uint64_t nRaster : {0u, 1u, 2u})
            ptrViewer->registerTiffOverlay(nRaster, "/maps/r.tif", nRaster == 2);
        // A screen and host of some size, so that camera replies reach the map scale.
        ptrViewer->setScreenSize(1080, 30.0f);
        ptrViewer->setHostHeightSource([] { return 800; });
        ptrViewer->setDepthUnderCursor(1);
        ptrViewer->setPositionUnderCursor(1);
        // Track lines of the active grid (the first ids of the run), so that picks, the
        // calibration list and its summaries find some; one more of a survey without a grid.
        STrackLineSet oLines;
        for (const char *pszName : {"0003_a", "0004_b"}) {
            STrackLine oLine;
            oLine.setName(pszName);
            oLine.nNumber = 87;
            oLine.nValue = 1250;
            oLines.vecLines.push_back(oLine);
        }
        poActive->setTrackLines(oLines);
        for (const COrvidGrid::SLineEntry &oEntry : poActive->trackLines())
            ptrViewer->addObject(oEntry.nId, {2, QStringLiteral("survey2"), false});
        ptrViewer->addObject(3, {2, QStringLiteral("survey9"), false});
        readers = [] {
            Codec::CIncomingReaders o;
            Codec::addCoreIncomingReaders(o);
            Codec::addQuarnIncomingReaders(o);
            return o;
        }();
    }

    template <class T>
    bool route(const Codec::SReceivedMessage &oReceived)
    {
        const T *po = Codec::messageAs<T>(oReceived);
        if (po)
            ptrViewer->onMessageReceived(std::make_shared<QtClient::Message<T>>(*po));
        return po != nullptr;
    }

    void deliver(const Codec::SReceivedMessage &o)
    {
        if (route<Quarn::SurveyStaticMetaInfoMessage>(o)
            || route<Quarn::SurveyExtentUpdatedMessage>(o)
            || route<Quarn::SurveyZRangeUpdatedMessage>(o)
            || route<Quarn::SurveyPropertyRangeUpdatedMessage>(o) || route<RasterCreatedMessage>(o))
            return;
        if (const auto *poError = Codec::messageAs<ErrorMessage>(o)) {
            route<ErrorMessage>(o);
            ptrViewer->onErrorMessageReceived(poError);
        } else if (const auto *poHandshake = Codec::messageAs<HandshakeMessage>(o)) {
            ptrViewer->onHandshakeMessageReceived(poHandshake);
        } else if (const auto *poList = Codec::messageAs<ListObjectsResponseMessage>(o)) {
            ptrViewer->onListObjectsResponseMessageReceived(poList);
        } else if (const auto *poEnd = Codec::messageAs<TerminatedMessage>(o)) {
            ptrViewer->onTerminatedMessageReceived(poEnd);
        } else if (const auto *poGone = Codec::messageAs<ViewerDestroyedMessage>(o)) {
            ptrViewer->onViewerDestroyedMessageReceived(poGone);
        } else if (const auto *poCamera
                   = Codec::messageAs<QueryNavigationStateResponseMessage>(o)) {
            ptrViewer->onQueryNavigationRespMsgRcvd(poCamera);
        } else if (const auto *poDistance
                   = Codec::messageAs<QueryObjectDistanceResponseMessage>(o)) {
            ptrViewer->onQueryObjectDistanceResponseMessageReceived(poDistance);
        } else if (const auto *poMoved = Codec::messageAs<MouseMovedMessage>(o)) {
            ptrViewer->onMouseMovedMessageReceived(poMoved);
        } else if (const auto *poPicked = Codec::messageAs<ObjectPickedMessage>(o)) {
            ptrViewer->onObjectPickedMessageReceived(poPicked);
        } else if (const auto *poMeasured = Codec::messageAs<MeasurementMessage>(o)) {
            ptrViewer->onMeasurementMessageReceived(poMeasured);
        } else if (const auto *poMouse = Codec::messageAs<MouseEventMessage>(o)) {
            ptrViewer->MouseEventMessageReceived(poMouse);
        } else if (const auto *poKey = Codec::messageAs<KeyboardEventMessage>(o)) {
            ptrViewer->KeyboardEventMessageReceived(poKey);
        }
    }

    // Bit 0 measuring, 1 calibration, 2 planning, 3 user objects, 4 point selection,
    // 5 rectangle selection; bits 6 and 7 the kind of object to draw (none, line, point,
    // marker).
    void setModes(uint8_t nFlags)
    {
        static const int s_anKinds[] = {-1, 0, 2, 20};
        const int nKind = s_anKinds[(nFlags >> 6) & 3];
        ptrViewer->toggleMeasDist((nFlags & 1) != 0);
        ptrViewer->toggleCalibMode((nFlags & 2) != 0);
        ptrViewer->togglePlanMode((nFlags & 4) != 0, nKind);
        ptrViewer->setUserMode((nFlags & 8) != 0, nKind);
        ptrViewer->togglePointSelection((nFlags & 16) != 0);
        ptrViewer->setRegionSelectMode((nFlags & 32) != 0);
        ptrViewer->m_nPlanObjectType = nKind;
    }

    std::unique_ptr<QApplication> ptrApp;
    orvidviewertest::CViewerWorld oWorld;
    std::unique_ptr<COrvidViewer> ptrViewer;
    Codec::CIncomingReaders readers;
};

// Never destroyed: at exit Qt's per-thread data is gone before function-local statics, and
// a window the entry made (a tooltip) would be torn down on it.
SWorld &world()
{
    static SWorld *s_poWorld = new SWorld;
    return *s_poWorld;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SWorld &oWorld = world();
    oWorld.ptrViewer->setGraticuleFormat(int(nSize % 4));
    oWorld.setModes(nSize > 0 ? pData[nSize - 1] : 0);
    Codec::CCompactReader oReader(pData, nSize);
    for (int i = 0; i < kMaxMessages && oReader.remaining() > 0; ++i) {
        Codec::SReceivedMessage oReceived;
        try {
            oReceived = oWorld.readers.readMessage(oReader);
        } catch (const std::exception &) {
            break;
        }
        oWorld.deliver(oReceived);
    }
    oWorld.oWorld.ptrRecord->lstCalls.clear();
    oWorld.oWorld.ptrRecord->lstBoxes.clear();
    QCoreApplication::processEvents();
    return 0;
}

} // namespace

// No input reaches a JSON parser.
VDSX_FUZZ_FAST_UNWIND();
VDSX_FUZZ_LASTING_WORLD_ENTRY(world, fuzzOne)
