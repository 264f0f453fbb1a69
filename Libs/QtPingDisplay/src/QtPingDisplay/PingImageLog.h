#pragma once

namespace log4cplus {
class Logger;
}

// The logger of the ping-image generator and its workers ("CPingDispGenerator").
log4cplus::Logger &pingImageLogger();
