#pragma once

#include "RealTimeDisplay/RtdDisplayFactory.h"

// Stands in until the real-time display classes exist: registers nothing, makes nothing.
class CRtdDisplayFactoryPlaceholder : public IRtdDisplayFactory
{
public:
    void rtdInitClasses() override {}
    IRtdDisplay *createDisplay(int, gcn::ILogger *) override { return nullptr; }
};
