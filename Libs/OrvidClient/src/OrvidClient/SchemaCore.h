#pragma once

// Schema family: core - the connection messages that the client library sends and
// receives itself.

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

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
