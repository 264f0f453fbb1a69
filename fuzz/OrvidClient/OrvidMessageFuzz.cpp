// Reader of the viewer pipe: a stream of header + body pairs, read the way the transport
// reads it, through the table of incoming readers (twenty core messages, four of the
// survey-grid extension). The same stream is then replayed with a typed round trip per
// message and per record that messages carry: decoded, re-encoded and decoded again, the
// two encodings must agree. The whole input is also read as the every-type probe.
// Refusals are fine; crashes, sanitizer reports and unstable round trips are not.
#include "OrvidClient/MessageTypes.h"
#include "OrvidTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using Vorn::Orvid::Codec::CCompactReader;
using Vorn::Orvid::Codec::CIncomingReaders;

namespace {

using RoundTrip = void (*)(CCompactReader &);

template <class T>
void roundTrip(CCompactReader &oReader)
{
    const T oFirst = Vorn::Orvid::Codec::read<T>(oReader);
    const orvidtest::Bytes vecFirst = orvidtest::encode(oFirst);
    const orvidtest::Bytes vecSecond = orvidtest::encode(orvidtest::decode<T>(vecFirst));
    if (vecFirst != vecSecond) {
        std::fprintf(stderr, "unstable round trip of %s\n",
                     T::s_oMetadata.strQualifiedName.c_str());
        std::abort();
    }
}

template <class... T>
void add(std::map<std::string, RoundTrip> &map)
{
    (map.emplace(T::s_oMetadata.strQualifiedName, &roundTrip<T>), ...);
}

const CIncomingReaders &incomingReaders()
{
    static const CIncomingReaders s_oReaders = [] {
        CIncomingReaders o;
        Vorn::Orvid::Codec::addCoreIncomingReaders(o);
        Vorn::Orvid::Codec::addQuarnIncomingReaders(o);
        return o;
    }();
    return s_oReaders;
}

const std::map<std::string, RoundTrip> &roundTrips()
{
    static const auto s_map = [] {
        std::map<std::string, RoundTrip> map;
        // Every incoming message.
        add<ViewerCreatedMessage, ViewerDestroyedMessage, ExtensionLoadedMessage,
            RasterCreatedMessage, QueryNavigationStateResponseMessage,
            QueryObjectDistanceResponseMessage, QueryInteractionActionsResponseMessage,
            QueryProjectedCoordinatesResponseMessage, QueryTerrainColorsResponseMessage,
            QueryTerrainElevationsResponseMessage, ListObjectsResponseMessage, MouseEventMessage,
            MouseMovedMessage, KeyboardEventMessage, ObjectPickedMessage, ShowContextMenuMessage,
            MeasurementMessage, HandshakeMessage, ErrorMessage, TerminatedMessage>(map);
        add<Quarn::SurveyStaticMetaInfoMessage, Quarn::SurveyExtentUpdatedMessage,
            Quarn::SurveyZRangeUpdatedMessage, Quarn::SurveyPropertyRangeUpdatedMessage>(map);
        // The records and bases they carry, readable on their own for the seeds that name them.
        add<Message, ViewerMessage, NavigationMessage, QueryMessage, ResponseMessage,
            ObjectCreatedMessage, CreateOverlayMessage, PositionData, RotationData, CameraData,
            LabelStyle, MouseAction, KeyboardAction, CameraStateData, CommonRasterData, Extents,
            TilingInfo, QueryObjectDistanceMessage, QueryProjectedCoordinatesMessage,
            QueryTerrainColorsMessage, QueryTerrainElevationsMessage, Quarn::FloatRange,
            Quarn::AddToPointBufferMessage, orvidtest::ValueProbe>(map);
        // The reader table and this map must not drift apart.
        for (const std::string &strName : incomingReaders().typeNames())
            if (map.count(strName) == 0) {
                std::fprintf(stderr, "no round trip for %s\n", strName.c_str());
                std::abort();
            }
        return map;
    }();
    return s_map;
}

void readAsTransport(const uint8_t *pnData, size_t nSize)
{
    CCompactReader oReader(pnData, nSize);
    try {
        while (oReader.remaining() != 0)
            incomingReaders().readMessage(oReader);
    } catch (const std::exception &) {}
}

void readWithRoundTrips(const uint8_t *pnData, size_t nSize)
{
    CCompactReader oReader(pnData, nSize);
    try {
        while (oReader.remaining() != 0) {
            const MessageHeader oHeader = Vorn::Orvid::Codec::read<MessageHeader>(oReader);
            const auto it = roundTrips().find(oHeader.Type);
            if (it != roundTrips().end())
                it->second(oReader);
            else
                oReader.skip(Vorn::Orvid::Codec::EDataType::Struct);
        }
    } catch (const std::exception &) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pnData, size_t nSize)
{
    readAsTransport(pnData, nSize);
    readWithRoundTrips(pnData, nSize);
    try {
        CCompactReader oReader(pnData, nSize);
        roundTrip<orvidtest::ValueProbe>(oReader);
    } catch (const std::exception &) {}
    return 0;
}
