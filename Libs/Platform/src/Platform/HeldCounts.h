#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// The log limiters that count lines instead of writing them hold counts no later line may
// ever bring: the burst is over, or the station closes. Each limiter that holds counts keeps
// one of these, and whoever drives the process's log (the station's window) has every one of
// them told now and then and at close, whatever thread wrote last. The process-wide list is
// safe from any thread; a limiter is taken off it, and its teller run to its end, before it
// goes. A teller must not make its own limiter go.
class CHeldCounts
{
public:
    // fnTell(nNowMs, bClosing) writes the counts held: those whose burst is over (nothing for
    // the limiter's interval), or all of them when closing.
    using FnTell = std::function<void(qint64 nNowMs, bool bClosing)>;

    explicit CHeldCounts(FnTell fnTell);
    ~CHeldCounts();
    CHeldCounts(const CHeldCounts &) = delete;
    CHeldCounts &operator=(const CHeldCounts &) = delete;

    // The clock every limiter notes with and is told with: milliseconds of the steady clock,
    // so that a time correction neither keeps a flood's lines back nor tells its counts early.
    static qint64 nowMs();

    // Every limiter writes the counts of the bursts that are over by nNowMs.
    static void tellQuiet(qint64 nNowMs);
    // Every limiter writes every count it holds: the log's last lines.
    static void tellClosing(qint64 nNowMs);

    struct SEntry;

private:
    static void tell(qint64 nNowMs, bool bClosing);

    std::shared_ptr<SEntry> m_ptrEntry;
};
