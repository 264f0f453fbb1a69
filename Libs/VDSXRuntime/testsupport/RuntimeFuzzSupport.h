#pragma once

#include "VDSXRuntime/MXRuntime.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

// A runtime without sockets for the fuzz entry points and benchmarks: configuration folder
// in a temporary folder, requests sent to the discard port, no pause, quiet messages, and
// recording fakes for every service. Call it once per input and drop the runtime after.
std::unique_ptr<CMXRuntime> makeFuzzRuntime();
// Lets deferred deletions run after a runtime was dropped.
void settleFuzzRuntime();
QByteArray fuzzBytes(const uint8_t *pData, size_t nSize);
// The benchmarks' application, made on the first call: configuration and data folders in a
// temporary folder of its own, quiet messages. Later calls find it made.
void ensureBenchApplication();
