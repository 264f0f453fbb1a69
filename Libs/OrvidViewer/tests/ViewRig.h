#pragma once

// The viewer object set up on a stand-in of its own, with an injected screen and host
// height, its camera poll and liveness left to the test, and what the stand-in received
// since a mark.

#include "ViewerRig.h"

#include "OrvidViewer/ShipModel.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <map>

using orvidviewertest::CFakeGrid;

namespace {

struct SViewRig {
    // bRealShip: the viewer object's own vessel model instead of the recording one.
    explicit SViewRig(const QString &strScript = QString(), int nMode = 0, bool bRealShip = false)
        : oStandIn(VDSX_VIEWER_STAND_IN, strScript)
    {
        qputenv("CAMTIMER", "600000");
        qunsetenv("NOSMOOTHCAM");
        qunsetenv("RARIVURIR");
        SOrvidViewerParts oParts = oWorld.parts();
        if (bRealShip)
            oParts.fnMakeShipModel
                = [](std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr) {
                      auto *po = new CShipModel(std::move(ptr));
                      po->setBoatViewSource([] { return CShipModel::SBoatView(); });
                      return po;
                  };
        SOrvidViewerTimings oTimings = manualLiveness();
        oTimings.nLivenessFirstMs = 600000;
        oTimings.n2DZoomNudgeMs = 20;
        oTimings.n2DMoveToVesselMs = 40;
        // The set-up's own graticule never comes: the tests give it its id themselves.
        oTimings.nGraticuleDelayMs = 600000;
        poLayout = new QVBoxLayout(&oHost);
        ptrViewer = std::make_unique<COrvidViewer>(
            nullptr, QString::fromStdString(oStandIn.pipeName()), oParts, oTimings);
        // 1024 pixels over 32 cm, a host of 800 pixels: the view is 0.25 m high (figures
        // that binary fractions hold exactly).
        ptrViewer->setScreenSize(1024, 32.0f);
        ptrViewer->setHostHeightSource([this] { return nHostHeight; });
        ptrViewer->setHostWidget(&oHost, poLayout);
        ptrViewer->initViewer(nMode);
        qunsetenv("CAMTIMER");
        bReady = flush();
        mark();
    }
    ~SViewRig() { ptrViewer.reset(); }

    bool flush() { return flushThroughMarker(*ptrViewer, oStandIn); }
    // What was sent so far is no longer "fresh".
    void mark()
    {
        flush();
        lstMarked = oStandIn.loggedTypes();
    }
    // The messages of type T the stand-in received since the last mark (flush first).
    template <class T>
    std::vector<T> fresh() const
    {
        const auto nOld = size_t(lstMarked.count(typeName(T::s_oMetadata)));
        std::vector<T> vec = sent<T>(oStandIn);
        vec.erase(vec.begin(), vec.begin() + long(std::min(nOld, vec.size())));
        return vec;
    }
    // The short type names received since the mark, the flush markers left out.
    QStringList freshTypes() const
    {
        QStringList lst = oStandIn.loggedTypes().mid(lstMarked.size());
        lst.removeAll(typeName(SetCursorMessage::s_oMetadata));
        for (QString &str : lst)
            str = str.mid(str.lastIndexOf('.') + 1);
        return lst;
    }
    // Hex bodies of the messages of that type since the mark.
    // (The ViewerId field is left out: the ids of the process's viewers count up.)
    std::vector<std::string> freshBodies(const Codec::SStructMetadata &oType) const
    {
        const auto vecAll = oStandIn.loggedBytes(typeName(oType));
        char szField[8];
        std::snprintf(szField, sizeof szField, "10%02x", unsigned(viewerId() * 2));
        std::vector<std::string> vec;
        for (size_t i = size_t(lstMarked.count(typeName(oType))); i < vecAll.size(); ++i) {
            std::string str = bodyHex(vecAll[i], headerSize(vecAll[i]));
            if (viewerId() != 0 && str.compare(2, 4, szField) == 0)
                str.erase(2, 4);
            vec.push_back(str);
        }
        return vec;
    }
    // Hands the viewer object a camera-state reply as the host window would.
    void reply(double dX, double dY, double dZ, double dViewport, double dFocal = 0.0,
               double dFieldOfView = 0.0)
    {
        QueryNavigationStateResponseMessage oReply;
        oReply.CameraState.Position.X = dX;
        oReply.CameraState.Position.Y = dY;
        oReply.CameraState.Position.Z = dZ;
        oReply.CameraState.ViewportHeight = dViewport;
        oReply.CameraState.FocalDistance = dFocal;
        oReply.CameraState.FieldOfView = dFieldOfView;
        ptrViewer->onQueryNavigationRespMsgRcvd(&oReply);
    }
    QStringList &calls() { return oWorld.ptrRecord->lstCalls; }
    int32_t viewerId() const { return ptrViewer->hostWindow()->viewerId(); }

    orvidtest::CStandInProcess oStandIn;
    CViewerWorld oWorld;
    QWidget oHost;
    QVBoxLayout *poLayout = nullptr;
    std::unique_ptr<COrvidViewer> ptrViewer;
    int nHostHeight = 800;
    bool bReady = false;
    QStringList lstMarked;
};

} // namespace
