#include "OrvidViewer/DSXGeoJSON.h"

namespace {
// Newly made objects are numbered over the process; copies keep their number.
int32_t s_nNextSequence = 0;
} // namespace

CDSXGeoJSON::CDSXGeoJSON() : m_nSequence(s_nNextSequence++) {}

CDSXGeoJSON::~CDSXGeoJSON() = default;
