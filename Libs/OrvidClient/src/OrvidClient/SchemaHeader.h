#pragma once

// Schema family: the message header that precedes every message body.

#include "OrvidClient/SchemaDefinition.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

#define VORN_FIELDS_MessageHeader(F) F(0, Type, std::string, "")
VORN_SCHEMA_STRUCT(MessageHeader, NoBase, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
