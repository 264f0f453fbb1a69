#pragma once

#include <cstdio>
#include <string>

namespace vdsxtest {

// Captures what the process writes to standard error (stdio, iostreams and Qt's default
// message handler alike) from construction until text() or destruction. Captures do not
// nest, and the capture belongs to the whole process: other threads' output lands in it too.
class CStderrCapture
{
public:
    CStderrCapture();
    ~CStderrCapture();
    CStderrCapture(const CStderrCapture &) = delete;
    CStderrCapture &operator=(const CStderrCapture &) = delete;

    // Ends the capture and returns everything written since construction; later calls
    // return the same text.
    std::string text();

private:
    void restore();

    int m_nSavedFd = -1;
    std::FILE *m_poFile = nullptr;
    std::string m_strText;
};

} // namespace vdsxtest
