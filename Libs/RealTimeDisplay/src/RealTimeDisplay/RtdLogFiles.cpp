#include "RealTimeDisplay/RtdLogFiles.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/logger.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The appender keeps the name it opened only for itself; a member pointer taken through a
// derived class reads it without touching the appender.
struct SFileNameOf : log4cplus::FileAppenderBase {
    static std::string of(const log4cplus::FileAppenderBase &oAppender)
    {
        const log4cplus::tstring &strName = oAppender.*(&SFileNameOf::filename);
        return LOG4CPLUS_TSTRING_TO_STRING(strName);
    }
    // A file that could not be opened (refused, or its folder missing) takes no line: the
    // station's appender then writes them to standard error.
    static bool isOpen(const log4cplus::FileAppenderBase &oAppender)
    {
        return (oAppender.*(&SFileNameOf::out)).is_open();
    }
};

std::string absolute(const std::string &strPath)
{
    std::error_code oError;
    const std::filesystem::path oPath = std::filesystem::absolute(strPath, oError);
    return oError ? strPath : oPath.lexically_normal().string();
}

} // namespace

std::vector<std::string> rtdLogFiles(const log4cplus::Logger &oLogger)
{
    const log4cplus::tstring strRoot = log4cplus::Logger::getRoot().getName();
    std::vector<std::string> vecFiles;
    log4cplus::Logger oAt = oLogger;
    for (;;) {
        for (const log4cplus::SharedAppenderPtr &ptrAppender : oAt.getAllAppenders()) {
            const auto *poFile
                = dynamic_cast<const log4cplus::FileAppenderBase *>(ptrAppender.get());
            if (!poFile || !SFileNameOf::isOpen(*poFile))
                continue;
            const std::string strFile = absolute(SFileNameOf::of(*poFile));
            if (!strFile.empty()
                && std::find(vecFiles.begin(), vecFiles.end(), strFile) == vecFiles.end())
                vecFiles.push_back(strFile);
        }
        // The root has no parent; asking it for one only complains on the log's own output.
        if (oAt.getName() == strRoot || !oAt.getAdditivity())
            break;
        oAt = oAt.getParent();
    }
    return vecFiles;
}

std::string rtdLoggedToText(const log4cplus::Logger &oLogger)
{
    const std::vector<std::string> vecFiles = rtdLogFiles(oLogger);
    if (vecFiles.empty())
        return "Not logged to a file.";
    std::string strText = vecFiles.size() == 1 ? "Logged to file " : "Logged to files ";
    for (size_t i = 0; i < vecFiles.size(); ++i)
        strText += (i ? ", " : "") + vecFiles[i];
    return strText + ".";
}
