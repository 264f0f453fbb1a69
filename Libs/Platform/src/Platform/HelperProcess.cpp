#include "Platform/HelperProcess.h"

#include "Platform/Processes.h"

CHelperProcess::CHelperProcess(QObject *poParent) : QProcess(poParent)
{
    setStandardOutputFile(QProcess::nullDevice());
    setStandardErrorFile(QProcess::nullDevice());
}

void CHelperProcess::forwardErrorOutput()
{
    // An empty name undoes the redirection, so that the channel mode applies again.
    setStandardErrorFile(QString());
    setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

void CHelperProcess::setupChildProcess() { platform::closeDescriptorsOnExec(); }
