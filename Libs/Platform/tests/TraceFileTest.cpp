#include "Platform/TraceFile.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes "new\n" to strPath through one of the two ways in; false when it would not open.
using FWrite = std::function<bool(const QString &, bool)>;

bool writeThroughFile(const QString &strPath, bool bAppend)
{
    QFile oFile(strPath);
    return platform::openTraceFile(oFile, bAppend) && oFile.write("new\n") == 4;
}

bool writeThroughStream(const QString &strPath, bool bAppend)
{
    std::FILE *pFile = platform::openTraceStream(strPath, bAppend);
    if (!pFile)
        return false;
    const bool bWritten = std::fputs("new\n", pFile) >= 0;
    return std::fclose(pFile) == 0 && bWritten;
}

struct SRow {
    const char *pszName;
    FWrite fnWrite;
    bool bAppend;
    QByteArray baAfter; // of a file that held "old\n"
};

const SRow kRows[] = {
    {"file, begun anew", writeThroughFile, false, "new\n"},
    {"file, appended", writeThroughFile, true, "old\nnew\n"},
    {"stream, begun anew", writeThroughStream, false, "new\n"},
    {"stream, appended", writeThroughStream, true, "old\nnew\n"},
};

} // namespace

// Another user of the temporary folder plants a link at a trace's fixed name: the trace is
// not written, and the file the link points at keeps every byte.
TEST(TraceFile, ALinkPlantedAtTheNameIsNeverFollowed)
{
    for (const SRow &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir;
        ASSERT_TRUE(oDir.isValid());
        const QString strVictim = oDir.filePath(QStringLiteral("victim"));
        const QString strTrace = oDir.filePath(QStringLiteral("trace.log"));
        ASSERT_NO_FATAL_FAILURE(vdsxtest::writeBytes(strVictim, "precious\n"));
        ASSERT_TRUE(QFile::link(strVictim, strTrace));

        EXPECT_FALSE(oRow.fnWrite(strTrace, oRow.bAppend));
        EXPECT_EQ(vdsxtest::readBytes(strVictim), QByteArray("precious\n"));
    }
}

// A plain name is written as asked: begun anew or appended to.
TEST(TraceFile, APlainNameIsBegunAnewOrAppendedTo)
{
    for (const SRow &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        QTemporaryDir oDir;
        ASSERT_TRUE(oDir.isValid());
        const QString strTrace = oDir.filePath(QStringLiteral("trace.log"));
        ASSERT_NO_FATAL_FAILURE(vdsxtest::writeBytes(strTrace, "old\n"));

        EXPECT_TRUE(oRow.fnWrite(strTrace, oRow.bAppend));
        EXPECT_EQ(vdsxtest::readBytes(strTrace), oRow.baAfter);
    }
}
