#pragma once

#include <QProcess>

// A process the station starts and watches: its program inherits the standard streams the
// process sets up and none of the station's other descriptors (sockets, FIFOs, files), so a
// helper that outlives the station holds none of its ports.
class CHelperProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};
