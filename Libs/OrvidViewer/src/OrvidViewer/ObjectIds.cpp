#include "OrvidViewer/ObjectIds.h"

namespace {
// Made during static initialisation, before any scene object can exist.
Vorn::Orvid::QtClient::ObjectIdAllocator s_oObjectIds(100, 0);
} // namespace

Vorn::Orvid::QtClient::ObjectIdAllocator &objectIdAllocator() { return s_oObjectIds; }
