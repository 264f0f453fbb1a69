/*
 * Swaps descriptor 2 for a temporary file, then restores it and reads the file back into
 * m_strText.
 */
#include "StderrCapture.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace vdsxtest {

CStderrCapture::CStderrCapture()
{
    // Text buffered before the capture must still reach the real standard error.
    std::cerr.flush();
    std::fflush(stderr);
    m_poFile = std::tmpfile();
    m_nSavedFd = ::dup(STDERR_FILENO);
    if (!m_poFile || m_nSavedFd < 0 || ::dup2(::fileno(m_poFile), STDERR_FILENO) < 0)
        std::abort(); // a test that cannot see its output must not pass by accident
}

CStderrCapture::~CStderrCapture() { restore(); }

void CStderrCapture::restore()
{
    // The saved descriptor doubles as the capturing flag, so the destructor does nothing after
    // text().
    if (m_nSavedFd < 0)
        return;
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(m_nSavedFd, STDERR_FILENO);
    ::close(m_nSavedFd);
    m_nSavedFd = -1;
    // The duplicated descriptor shares its offset with m_poFile, which the writes left at the end.
    std::rewind(m_poFile);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, m_poFile)) > 0;)
        m_strText.append(buf, n);
    std::fclose(m_poFile);
    m_poFile = nullptr;
}

std::string CStderrCapture::text()
{
    restore();
    return m_strText;
}

} // namespace vdsxtest
