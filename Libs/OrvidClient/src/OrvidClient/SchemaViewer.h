#pragma once

// Schema family: viewer - messages that concern one hosted viewer.

#include "OrvidClient/SchemaCommonTypes.h"

namespace Vantrel {
namespace Vorn {
namespace Orvid {

#define VORN_FIELDS_ViewerMessage(F)                                                               \
    F(0, ViewerId, int32_t, 0)                                                                     \
    F(1, Confirmation, int32_t, 1)
VORN_SCHEMA_STRUCT(ViewerMessage, Message, Core)

} // namespace Orvid
} // namespace Vorn
} // namespace Vantrel
