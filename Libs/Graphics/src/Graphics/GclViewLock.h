#pragma once

// A lock a chart view takes around every scene change and render. Render takes it twice,
// so an implementation must allow nested locking. Nothing in the station installs one.
class CGclViewLock
{
public:
    virtual ~CGclViewLock() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};
