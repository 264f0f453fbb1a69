#pragma once

#include "VDSXRuntime/RuntimeServices.h"

// Shows the runtime link's warnings to the operator in a box that does not wait for an
// answer; unattended runs write them to the log instead. GUI thread only.
class CStationNotifier : public IRuntimeNotifier
{
public:
    void warning(const QString &strTitle, const QString &strText) override;
};
