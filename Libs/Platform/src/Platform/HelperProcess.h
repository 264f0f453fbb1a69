#pragma once

#include <QProcess>

// A process the station starts and watches: its program inherits the standard streams the
// process sets up and none of the station's other descriptors (sockets, FIFOs, files), so a
// helper that outlives the station holds none of its ports. Its standard output and error go
// to the null device unless the owner says otherwise: output kept in a pipe nobody reads grows
// in the station's memory for as long as the helper writes.
class CHelperProcess : public QProcess
{
public:
    explicit CHelperProcess(QObject *poParent = nullptr);

    // The helper's error output goes where the station's goes (its standard output still to
    // the null device): for short commands whose complaints belong in the station's output.
    void forwardErrorOutput();

protected:
    void setupChildProcess() override;
};
