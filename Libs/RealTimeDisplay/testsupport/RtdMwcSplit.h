#pragma once

// Cuts one whole "#MWC" datagram into the partitions a processing unit sends when a ping
// does not fit one datagram: the exact inverse of the station's join. Every partition
// keeps the 24-byte header with its own partition fields; from version 2 on the later
// partitions also repeat the common part (its length is the uint16 at 24).

#include "RtdDgmBuilder.h"

namespace rtdtest {

// nParts of about equal size (at least 1; fewer when the datagram has too few bytes).
std::vector<Bytes> splitMwc(const Bytes &oFull, unsigned nParts);

} // namespace rtdtest
