#pragma once

#include "RealTimeDisplay/RtdCommand.h"

// Tells the ping-display interface, through a queued signal, that a datagram it registered
// the command for was stored.
class CQtCmndConfigure : public CRtdCommand
{
    Q_OBJECT
public:
    void execute() override { Q_EMIT sendConfigurePingDisp(); }

Q_SIGNALS:
    void sendConfigurePingDisp();
};
