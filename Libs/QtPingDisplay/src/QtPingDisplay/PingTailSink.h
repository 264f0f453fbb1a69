#pragma once

class QByteArray;

// Where the depth-tail records go: the runtime link's processRTDepths, which draws the tail
// behind the vessel and forwards the record to the helm station. Called on the ping-display
// state machine's input thread; the record is the caller's, the sink copies what it keeps.
class IPingTailSink
{
public:
    virtual ~IPingTailSink() = default;
    virtual void processRTDepths(const QByteArray &oRecord) = 0;
};
