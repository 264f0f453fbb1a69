#pragma once

namespace log4cplus {
class Logger;
}

// The ping display's state machine and the tail it makes ("PingDispFSM").
log4cplus::Logger &pingFsmLogger();

// The ping display's interface and the water-column joining it feeds ("CQtPingDisplayInterface").
log4cplus::Logger &pingInterfaceLogger();

// The display docks' settings: values of the display-settings file refused or brought into
// their page's range ("RTDPINGDISP").
log4cplus::Logger &pingSettingsLogger();
