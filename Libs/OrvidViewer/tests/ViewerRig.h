#pragma once

// The viewer object on a stand-in of its own, and what the stand-in received.

#include "OrvidViewer/OrvidViewer.h"
#include "OrvidViewerFakes.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"

#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidHostWindow.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Codec = Vorn::Orvid::Codec;
using orvidviewertest::CViewerWorld;

namespace {

using namespace Vantrel::Vorn::Orvid;

inline QString typeName(const Codec::SStructMetadata &oType)
{
    return QString::fromStdString(oType.strQualifiedName);
}

// The messages of type T the stand-in received, decoded.
template <class T>
std::vector<T> sent(const orvidtest::CStandInProcess &oStandIn)
{
    std::vector<T> vec;
    for (const auto &vecBytes : oStandIn.loggedBytes(typeName(T::s_oMetadata))) {
        Codec::CCompactReader oReader(vecBytes.data(), vecBytes.size());
        Codec::read<MessageHeader>(oReader);
        vec.push_back(Codec::read<T>(oReader));
    }
    return vec;
}

template <class T>
int countSent(const orvidtest::CStandInProcess &oStandIn)
{
    return oStandIn.loggedLines(typeName(T::s_oMetadata)).size();
}

// Sends a cursor marker and waits until the stand-in logged it: one pipe keeps the order, so
// everything sent before has been logged too. Markers are counted, not cursors: an earlier
// message still on its way must not pass for the marker. False at once for a viewer that
// never reached its stand-in (it has no dispatcher).
template <class TViewer>
bool flushThroughMarker(TViewer &oViewer, const orvidtest::CStandInProcess &oStandIn)
{
    const auto ptrDispatcher = oViewer.getDispatcher();
    if (!ptrDispatcher)
        return false;
    const auto countMarkers = [&] {
        int n = 0;
        for (const auto &oCursor : sent<SetCursorMessage>(oStandIn))
            n += oCursor.Cursor == "marker" ? 1 : 0;
        return n;
    };
    const int nBefore = countMarkers();
    SetCursorMessage oMarker;
    oMarker.Cursor = "marker";
    ptrDispatcher->send(oMarker);
    return vdsxtest::waitFor([&] { return countMarkers() > nBefore; });
}

// Hex of the body of each logged message of that type (the header is cut off).
inline std::string bodyHex(const std::vector<uint8_t> &vecAll, size_t nHeader)
{
    std::string str;
    char a[4];
    for (size_t i = nHeader; i < vecAll.size(); ++i) {
        std::snprintf(a, sizeof a, "%02x", vecAll[i]);
        str += a;
    }
    return str;
}

inline size_t headerSize(const std::vector<uint8_t> &vecAll)
{
    Codec::CCompactReader oReader(vecAll.data(), vecAll.size());
    Codec::read<MessageHeader>(oReader);
    return vecAll.size() - oReader.remaining();
}

inline std::string loggedBody(const orvidtest::CStandInProcess &oStandIn,
                              const Codec::SStructMetadata &oType, size_t nIndex = 0)
{
    const auto vecAll = oStandIn.loggedBytes(typeName(oType));
    return nIndex < vecAll.size() ? bodyHex(vecAll[nIndex], headerSize(vecAll[nIndex]))
                                  : std::string("(none)");
}

// Fires one tick of a timer as its period would.
inline void tick(QTimer *poTimer) { QMetaObject::invokeMethod(poTimer, "timeout"); }

// A viewer object on a stand-in of its own, embedded in a host widget of the test.
struct SRig {
    explicit SRig(const QString &strScript = QString(), bool bProjectionWorks = true,
                  SOrvidViewerTimings oTimings = orvidviewertest::shortTimings())
        : oStandIn(VDSX_VIEWER_STAND_IN, strScript), oWorld(bProjectionWorks)
    {
        poLayout = new QVBoxLayout(&oHost);
        ptrViewer = std::make_unique<COrvidViewer>(
            nullptr, QString::fromStdString(oStandIn.pipeName()), oWorld.parts(), oTimings);
    }
    ~SRig() { ptrViewer.reset(); }

    // Everything sent so far has reached the stand-in once this returns true.
    bool flush() { return flushThroughMarker(*ptrViewer, oStandIn); }
    QStringList &calls() { return oWorld.ptrRecord->lstCalls; }
    QStringList &boxes() { return oWorld.ptrRecord->lstBoxes; }

    orvidtest::CStandInProcess oStandIn;
    CViewerWorld oWorld;
    QWidget oHost;
    QVBoxLayout *poLayout = nullptr;
    std::unique_ptr<COrvidViewer> ptrViewer;
};

// Waits long enough to be sure a liveness timer never fires on its own in a test.
inline SOrvidViewerTimings manualLiveness()
{
    SOrvidViewerTimings o = orvidviewertest::shortTimings();
    o.nLivenessTickMs = 600000;
    return o;
}

// A position in the viewer's world, as its pick and cursor replies carry one.
inline PositionData at(double dX, double dY, double dZ = 0.0)
{
    PositionData o;
    o.X = dX;
    o.Y = dY;
    o.Z = dZ;
    return o;
}

} // namespace
