#pragma once

#include <string>
#include <vector>

namespace log4cplus {
class Logger;
}

// The files a logger's lines are written to: those of its own file appenders and, while it
// passes its lines on, of its ancestors', as absolute paths in the order met, each once.
std::vector<std::string> rtdLogFiles(const log4cplus::Logger &oLogger);

// "Logged to file <path>." for the files above ("files <a>, <b>." for more than one), or
// "Not logged to a file." when none of them writes a file.
std::string rtdLoggedToText(const log4cplus::Logger &oLogger);
