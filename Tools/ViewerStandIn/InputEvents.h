#pragma once

// The operator's input as the viewer reports it, made from a script line: picks,
// measurements, pointer moves and mouse events with the field values the line gives.

#include <cstdint>
#include <string>
#include <vector>

namespace viewerstandin {

// True for the script actions this file makes messages of.
bool isInputEvent(const std::string &strWhat);

// The whole message (header and body) of that action; false with strError set when the
// argument does not fit the action.
bool inputEventBytes(const std::string &strWhat, const std::string &strArgument,
                     std::vector<uint8_t> &vecBytes, std::string &strError);

// The lines of the usage text that describe them.
const char *inputEventUsage();

} // namespace viewerstandin
