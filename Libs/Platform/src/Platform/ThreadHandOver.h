#pragma once

// Hand-overs between threads that go through Qt's event queue. Qt's own locks are futexes in
// a library built without ThreadSanitizer, so the checker cannot see that a functor posted by
// one thread is run by another only after the post: every capture would look like a race.
// In the ThreadSanitizer build (VDSX_TSAN) these mark the edge for it; elsewhere they cost
// nothing. Only the hand-over itself is marked: a payload touched by a third thread, or by
// the poster after posting, is still reported.

#include <QMetaObject>
#include <QObject>

#include <utility>

#ifdef VDSX_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

// What the calling thread did so far is seen by a thread that later calls
// handOverAcquire() on the same address.
inline void handOverRelease(const void *pAddress)
{
#ifdef VDSX_TSAN
    __tsan_release(const_cast<void *>(pAddress));
#else
    (void)pAddress;
#endif
}

inline void handOverAcquire(const void *pAddress)
{
#ifdef VDSX_TSAN
    __tsan_acquire(const_cast<void *>(pAddress));
#else
    (void)pAddress;
#endif
}

// A functor for QMetaObject::invokeMethod that carries the edge with it. The address is the
// functor's own, wherever Qt's slot object holds it: each construction marks it after the
// functor is whole, the call takes it before touching a capture, and hands back what the call
// did to whichever thread destroys the functor (the poster, when it drops the last
// reference).
template <typename Fn>
class CThreadHandOver
{
public:
    explicit CThreadHandOver(Fn fnCall) : m_fnCall(std::move(fnCall)) { handOverRelease(this); }
    CThreadHandOver(const CThreadHandOver &oOther) : m_fnCall(oOther.m_fnCall)
    {
        handOverRelease(this);
    }
    CThreadHandOver(CThreadHandOver &&oOther) : m_fnCall(std::move(oOther.m_fnCall))
    {
        handOverRelease(this);
    }
    CThreadHandOver &operator=(const CThreadHandOver &) = delete;
    CThreadHandOver &operator=(CThreadHandOver &&) = delete;
    ~CThreadHandOver() { handOverAcquire(this); }

    void operator()()
    {
        handOverAcquire(this);
        m_fnCall();
        handOverRelease(this);
    }

private:
    Fn m_fnCall;
};

template <typename Fn>
CThreadHandOver<Fn> threadHandOver(Fn fnCall)
{
    return CThreadHandOver<Fn>(std::move(fnCall));
}

// Queues fnCall for poTarget's thread, the hand-over marked; queued calls to one object run
// in the order they were posted.
template <typename Fn>
void postTo(QObject *poTarget, Fn fnCall)
{
    QMetaObject::invokeMethod(poTarget, threadHandOver(std::move(fnCall)), Qt::QueuedConnection);
}

// Runs fnCall on poTarget's thread and returns once it has, with both edges marked: the
// captures going over and what fnCall did coming back. Never from poTarget's own thread
// (Qt refuses a blocking call to itself).
template <typename Fn>
void callAndWait(QObject *poTarget, Fn fnCall)
{
    const char cReturned = 0;
    QMetaObject::invokeMethod(poTarget, threadHandOver([&fnCall, &cReturned] {
                                  fnCall();
                                  handOverRelease(&cReturned);
                              }),
                              Qt::BlockingQueuedConnection);
    handOverAcquire(&cReturned);
}

} // namespace platform
