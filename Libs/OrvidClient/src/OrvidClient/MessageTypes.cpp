/*
 * Turns the bytes of an incoming message into a struct chosen by the type name in its header, and
 * lists the types that go the other way. The two add functions fill a table whose entries pair the
 * address of a struct's metadata with a function that decodes that struct. readMessage() reads the
 * header, looks up its type name and lets the entry's function read the body from the same reader.
 * The metadata address travels with the result, and messageAs() compares it before casting.
 */
#include "OrvidClient/MessageTypes.h"

#include "OrvidClient/OrvidSchema.h"

namespace Vorn {
namespace Orvid {
namespace Codec {

namespace {
using namespace ::Vantrel::Vorn::Orvid;
namespace Quarn = ::Vantrel::Vorn::Orvid::Extensions::Quarn;
} // namespace

// The map's transparent comparator lets a string_view be looked up without building a std::string.
// The returned pointer leads into a map node, so adding further types does not invalidate it.
const CIncomingReaders::SEntry *CIncomingReaders::find(std::string_view strTypeName) const
{
    const auto it = m_mapEntries.find(strTypeName);
    return it == m_mapEntries.end() ? nullptr : &it->second;
}

std::vector<std::string> CIncomingReaders::typeNames() const
{
    std::vector<std::string> vec;
    vec.reserve(m_mapEntries.size());
    // Names come out in the map's sorted order, not in the order they were added.
    for (const auto &entry : m_mapEntries)
        vec.push_back(entry.first);
    return vec;
}

SReceivedMessage CIncomingReaders::readMessage(CCompactReader &oReader) const
{
    const MessageHeader oHeader = read<MessageHeader>(oReader);
    const SEntry *poEntry = find(oHeader.Type);
    // The header has been consumed by now but the body has not, so after this exception the reader
    // stands at the start of an unread body, not at the next message.
    if (!poEntry)
        throw CDecodeError(kUnknownMessageText + oHeader.Type);
    // The entry's function continues where the header ended; whatever it throws passes through to
    // the caller, and no partly read message is returned.
    return SReceivedMessage{poEntry->poType, poEntry->pfnRead(oReader)};
}

// A type missing from the table is refused by readMessage(), so a new incoming message needs a
// line here or in the extension's function. The order of the calls does not matter, and adding a
// type twice only overwrites its entry with the same values.
void addCoreIncomingReaders(CIncomingReaders &oReaders)
{
    oReaders.add<ViewerCreatedMessage>();
    oReaders.add<ViewerDestroyedMessage>();
    oReaders.add<ExtensionLoadedMessage>();
    oReaders.add<RasterCreatedMessage>();
    oReaders.add<QueryNavigationStateResponseMessage>();
    oReaders.add<QueryObjectDistanceResponseMessage>();
    oReaders.add<QueryInteractionActionsResponseMessage>();
    oReaders.add<QueryProjectedCoordinatesResponseMessage>();
    oReaders.add<QueryTerrainColorsResponseMessage>();
    oReaders.add<QueryTerrainElevationsResponseMessage>();
    oReaders.add<ListObjectsResponseMessage>();
    oReaders.add<MouseEventMessage>();
    oReaders.add<MouseMovedMessage>();
    oReaders.add<KeyboardEventMessage>();
    oReaders.add<ObjectPickedMessage>();
    oReaders.add<ShowContextMenuMessage>();
    oReaders.add<MeasurementMessage>();
    oReaders.add<HandshakeMessage>();
    oReaders.add<ErrorMessage>();
    oReaders.add<TerminatedMessage>();
}

// Kept apart from the core types so that these names are refused as unknown until the extension's
// readers are added. Both functions may fill the same table, since entries are keyed by qualified
// name.
void addQuarnIncomingReaders(CIncomingReaders &oReaders)
{
    oReaders.add<Quarn::SurveyStaticMetaInfoMessage>();
    oReaders.add<Quarn::SurveyExtentUpdatedMessage>();
    oReaders.add<Quarn::SurveyZRangeUpdatedMessage>();
    oReaders.add<Quarn::SurveyPropertyRangeUpdatedMessage>();
}

// Built on the first call, which C++ makes safe among threads, and shared by later ones. Only
// addresses of static metadata are stored, so the pointers need no freeing. TerminatedMessage
// travels both ways and therefore stands here and among the core incoming readers.
const std::vector<const SStructMetadata *> &outgoingMessageTypes()
{
    static const std::vector<const SStructMetadata *> s_vec = {
        // Connection
        &OrvidVersionMessage::s_oMetadata,
        &TerminateMessage::s_oMetadata,
        &TerminatedMessage::s_oMetadata,
        // Scene objects
        &CreateCubeMessage::s_oMetadata,
        &CreateLineMessage::s_oMetadata,
        &CreateMeshMessage::s_oMetadata,
        &CreateModelMessage::s_oMetadata,
        &DestroyObjectMessage::s_oMetadata,
        &PositionUpdateMessage::s_oMetadata,
        &RotationUpdateMessage::s_oMetadata,
        &UpdateLineMessage::s_oMetadata,
        &UpdateMaterialMessage::s_oMetadata,
        &UpdateMeshMessage::s_oMetadata,
        &UpdatePositionHistoryMessage::s_oMetadata,
        &UpdatePropertiesMessage::s_oMetadata,
        &UpdateScaleMessage::s_oMetadata,
        &UpdateVisibilityMessage::s_oMetadata,
        // Viewer, camera and interaction requests
        &LoadExtensionMessage::s_oMetadata,
        &CreateViewerMessage::s_oMetadata,
        &ResizeViewerMessage::s_oMetadata,
        &DestroyViewerMessage::s_oMetadata,
        &UpdateConfigurationMessage::s_oMetadata,
        &CreateLayersMessage::s_oMetadata,
        &UpdateLayersVisibilityMessage::s_oMetadata,
        &SetCursorMessage::s_oMetadata,
        &EnableDollyMessage::s_oMetadata,
        &EnableDoubleClickMessage::s_oMetadata,
        &SetInteractionModeMessage::s_oMetadata,
        &SetInteractionActionsMessage::s_oMetadata,
        &SetCameraDataMessage::s_oMetadata,
        &SetNavigationPresetMessage::s_oMetadata,
        &SetProjectionModeMessage::s_oMetadata,
        &QueryNavigationStateMessage::s_oMetadata,
        // The liveness request: the viewer answers it at once
        &QueryInteractionActionsMessage::s_oMetadata,
        // Labels, overlays, rasters, terrains and ocean
        &CreateLabelMessage::s_oMetadata,
        &CreateOverlayLabelMessage::s_oMetadata,
        &UpdateOverlayLabelMessage::s_oMetadata,
        &CreateRasterSource::s_oMetadata,
        &CreateTerrainMessage::s_oMetadata,
        &CreateTerrainFromJsonMessage::s_oMetadata,
        &CreateOceanMessage::s_oMetadata,
        // Survey-grid extension
        &Quarn::CreateGridEngineTerrainMessage::s_oMetadata,
        &Quarn::UpdateGridEngineTerrainMessage::s_oMetadata,
        &Quarn::SetColorMapRangeMessage::s_oMetadata,
        &Quarn::CreateLegendMessage::s_oMetadata,
        &Quarn::UpdateLegendMessage::s_oMetadata,
        &Quarn::CreateGraticuleMessage::s_oMetadata,
        &Quarn::UpdateGraticuleMessage::s_oMetadata,
        &Quarn::CreatePointBufferMessage::s_oMetadata,
        &Quarn::UpdatePointBufferMessage::s_oMetadata,
        &Quarn::AddToPointBufferMessage::s_oMetadata,
    };
    return s_vec;
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
