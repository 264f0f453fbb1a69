#include "Platform/TraceFile.h"

#include "BadInputs.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

namespace {

// What another account of the machine may plant at a trace's fixed name in the shared
// temporary folder, each as the planted thing's path and a check that it is as it was.
struct SPlanted {
    const char *pszName;
    // Plants the thing at the path; false when this machine cannot (the row is skipped).
    std::function<bool(const QString &)> fnPlant;
    std::function<bool(const QString &)> fnUnchanged;
};

bool isFifo(const QString &strPath)
{
    struct stat oStat {};
    return ::lstat(QFile::encodeName(strPath).constData(), &oStat) == 0 && S_ISFIFO(oStat.st_mode);
}

const QByteArray kOthers = "another account's\n";

std::vector<SPlanted> plantedThings()
{
    return {
        {"FIFO nobody reads",
         [](const QString &s) { return ::mkfifo(QFile::encodeName(s).constData(), 0666) == 0; },
         isFifo},
        {"device",
         [](const QString &s) {
             return ::mknod(QFile::encodeName(s).constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
         },
         [](const QString &s) {
             struct stat oStat {};
             return ::lstat(QFile::encodeName(s).constData(), &oStat) == 0
                    && S_ISCHR(oStat.st_mode);
         }},
        {"another account's file, writable by all",
         [](const QString &s) {
             vdsxtest::writeBytes(s, kOthers);
             const QByteArray oName = QFile::encodeName(s);
             // Only root can give a file away; elsewhere the row cannot be made.
             return ::chown(oName.constData(), 65534, 65534) == 0
                    && ::chmod(oName.constData(), 0666) == 0;
         },
         [](const QString &s) { return vdsxtest::readBytes(s) == kOthers; }},
    };
}

} // namespace

// A FIFO planted at a trace's name held the station's start (the token trace, opened while the
// tokens load) until somebody read it; a device took the trace, and another account's file
// was cut or fed. Each is refused at once and stays as it was; a name with nothing at it is
// made anew, this account's own.
TEST(TraceFile, WhatAnotherAccountPlantsAtTheNameIsRefusedWithoutWaiting)
{
    // A writer released from a FIFO by a reader that came and went writes into a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);
    for (const SRow &oRow : kRows) {
        for (const SPlanted &oPlanted : plantedThings()) {
            SCOPED_TRACE(std::string(oRow.pszName) + ", " + oPlanted.pszName);
            QTemporaryDir oDir;
            ASSERT_TRUE(oDir.isValid());
            const QString strTrace = oDir.filePath(QStringLiteral("missingtokens.txt"));
            if (!oPlanted.fnPlant(strTrace)) {
                std::printf("[  SKIPPED ] row %s: cannot be made here\n", oPlanted.pszName);
                continue;
            }
            bool bWritten = true;
            EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(
                strTrace, [&] { bWritten = oRow.fnWrite(strTrace, oRow.bAppend); }));
            EXPECT_FALSE(bWritten);
            EXPECT_TRUE(oPlanted.fnUnchanged(strTrace));
        }
        QTemporaryDir oDir;
        const QString strTrace = oDir.filePath(QStringLiteral("missingtokens.txt"));
        EXPECT_TRUE(oRow.fnWrite(strTrace, oRow.bAppend));
        EXPECT_EQ(vdsxtest::readBytes(strTrace), QByteArray("new\n"));
        EXPECT_EQ(QFileInfo(strTrace).ownerId(), ::geteuid());
    }
}
