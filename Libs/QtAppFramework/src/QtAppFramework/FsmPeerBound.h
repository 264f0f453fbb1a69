#pragma once

#include <QtGlobal>

#include <functional>

// How many signals that peers' input made (datagrams) a state machine's input queue holds
// before it drops the next ones, and how often it tells of its drops. A machine whose jobs
// fall behind a flood then holds a bounded number of datagrams, not an ever longer backlog
// of stale ones.
struct SFsmPeerBound {
    // Several seconds of a full sounder's datagrams at their usual rate.
    static constexpr int kDefaultMaxSignals = 8192;
    // As much as the receivers' own hand-over holds: a stream's records are larger than a
    // UDP datagram.
    static constexpr qint64 kDefaultMaxBytes = qint64(256) << 20;
    static constexpr qint64 kDefaultLogIntervalMs = 60000;

    int nMaxSignals = kDefaultMaxSignals;
    qint64 nMaxBytes = kDefaultMaxBytes;
    qint64 nLogIntervalMs = kDefaultLogIntervalMs;
    // Milliseconds for the drop lines' interval; the steady clock when empty.
    std::function<qint64()> fnNowMs;
};
