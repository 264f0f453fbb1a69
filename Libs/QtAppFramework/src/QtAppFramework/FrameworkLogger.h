#pragma once

namespace log4cplus {
class Logger;
}

namespace qtappframework {

// The one logger the framework's own classes report to. Its name is what deployed log
// configurations select, so it stays spelt as they spell it.
log4cplus::Logger &frameworkLogger();

} // namespace qtappframework
