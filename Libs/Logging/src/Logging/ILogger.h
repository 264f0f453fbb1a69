#pragma once

#include <cstdint>

namespace gcn {

// The lock a logger is handed at construction; it must be recursive because the logger's
// operations call one another while holding it.
class IRecursiveMutex
{
public:
    virtual ~IRecursiveMutex() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

// What every component writes log texts through: the state-machine trace, the logging
// manager and the real-time buffers' refusal lines.
class ILogger
{
public:
    // Output device bits.
    enum : unsigned {
        StdOut = 0x01,
        File = 0x02,
        Debugger = 0x04,
        Udp = 0x08,
        Signal = 0x10,
    };

    virtual ~ILogger() = default;
    virtual void log(const char *szText, unsigned nType) = 0;
    virtual void log(const char *szText) = 0;
    virtual void enableOutput(unsigned nDevices) = 0;
    virtual void disableOutput(unsigned nDevices) = 0;
    virtual bool isOutputEnabled(unsigned nDevices) = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() = 0;
};

} // namespace gcn
