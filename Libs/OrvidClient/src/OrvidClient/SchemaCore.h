#pragma once

// Schema family: core - the connection messages that the client library sends and
// receives itself, extension loading and the viewer's error report.

#include "OrvidClient/SchemaCommonTypes.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

#define VORN_FIELDS_OrvidVersionMessage(F) F(0, ProtocolVersion, int32_t, 7)
VORN_SCHEMA_STRUCT(OrvidVersionMessage, Message, Core)

#define VORN_FIELDS_TerminateMessage(F) F(0, Code, int32_t, 0)
VORN_SCHEMA_STRUCT(TerminateMessage, Message, Core)

#define VORN_FIELDS_TerminatedMessage(F) F(0, Code, int32_t, 0)
VORN_SCHEMA_STRUCT(TerminatedMessage, Message, Core)

#define VORN_FIELDS_LoadExtensionMessage(F) F(0, Name, std::string, "")
VORN_SCHEMA_STRUCT(LoadExtensionMessage, Message, Core)

#define VORN_FIELDS_ExtensionLoadedMessage(F)                                                      \
    F(0, Success, bool, false)                                                                     \
    F(1, Name, std::string, "")
VORN_SCHEMA_STRUCT(ExtensionLoadedMessage, Message, Core)

// Code 999 marks the errors that the client library raises itself.
#define VORN_FIELDS_ErrorMessage(F)                                                                \
    F(0, Message, std::string, "")                                                                 \
    F(1, Code, int32_t, 0)                                                                         \
    F(2, Fatal, bool, false)                                                                       \
    F(3, Viewer, std::optional<int32_t>, {})                                                       \
    F(4, Source, std::optional<uint64_t>, {})
VORN_SCHEMA_STRUCT(ErrorMessage, Message, Core)

// Known to the schema only: never written or read by the station.
#define VORN_FIELDS_CrashProcessMessage(F) F(0, Type, int32_t, 0)
VORN_SCHEMA_STRUCT(CrashProcessMessage, Message, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
