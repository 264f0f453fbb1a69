#include "Platform/HelperProcess.h"

#include "Platform/Processes.h"

void CHelperProcess::setupChildProcess() { platform::closeDescriptorsOnExec(); }
