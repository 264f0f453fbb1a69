#pragma once

// For the tests of programs that link Platform: the process-wide list of files not saved.
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "Platform/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace vdsxtest {

// Saves again, as they are now, the files whose last save in this process failed, so that
// what a close lists as not saved is only what the running test left so. An earlier test of
// the same process (a full disk, a folder that is not there) leaves them listed, and only a
// save that really writes a file takes it off the list. A file that is gone, or whose folder
// went with its disk, is written into its folder made again and removed once it is off the
// list, with the folders made for it; a link or anything else that is no regular file is
// removed first.
inline void saveUnsavedFilesAgain()
{
    for (const QString &strPath : CSafeSave::unsavedFiles()) {
        if (!strPath.startsWith(sandboxDir() + QLatin1Char('/'))) {
            ADD_FAILURE() << "a file outside the sandbox was not saved: " << qPrintable(strPath);
            continue;
        }
        const QFileInfo oInfo(strPath);
        const bool bKeep = oInfo.isFile() && !oInfo.isSymLink();
        if (!bKeep)
            QFile::remove(strPath);
        // The folders made here go again: a test that wants a folder missing finds it missing.
        QString strMade;
        for (QString strDir = oInfo.absolutePath(); !QFileInfo::exists(strDir);
             strDir = QFileInfo(strDir).absolutePath())
            strMade = strDir;
        QDir().mkpath(oInfo.absolutePath());
        EXPECT_TRUE(CSafeSave::writeFile(strPath, bKeep ? readBytes(strPath) : QByteArray()))
            << qPrintable(strPath);
        if (!bKeep)
            QFile::remove(strPath);
        if (!strMade.isEmpty())
            QDir(strMade).removeRecursively();
    }
    EXPECT_EQ(CSafeSave::unsavedFiles(), QStringList());
}

} // namespace vdsxtest
