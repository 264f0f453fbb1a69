// Readers and writers of the station's own files against what may stand in a file's place:
// each is refused with a reason, at once, and nothing outside the folder is touched.
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SettingsFile.h"
#include "Platform/SafeSave.h"
#include "Platform/TraceFile.h"

#include "BadInputs.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vdsxtest::readBytes;
using vdsxtest::writeBytes;

struct SInput {
    const char *pszName;
    // Makes the input at the path; false when the machine cannot.
    std::function<bool(const QString &)> fnMake;
    // Per user below, in order: Y when it reads or saves, N when it refuses.
    const char *pszExpected;
};

bool link(const QString &strTarget, const QString &strPath)
{
    return ::symlink(QFile::encodeName(strTarget).constData(),
                     QFile::encodeName(strPath).constData())
           == 0;
}

const std::vector<SInput> &inputs()
{
    static const std::vector<SInput> s_aInputs{
        {"empty", [](const QString &s) { return QFile(s).open(QIODevice::WriteOnly); }, "YYYY"},
        {"truncated",
         [](const QString &s) {
             writeBytes(s, "[Display]\nBig=\"abc");
             return true;
         },
         "YYYY"},
        {"random",
         [](const QString &s) {
             QRandomGenerator oGen(7);
             QByteArray o(4096, 0);
             for (char &c : o)
                 c = char(oGen.bounded(256));
             writeBytes(s, o);
             return true;
         },
         // No settings file: read as none, and never saved back with its garble.
         "YNNY"},
        {"link inside its folder",
         [](const QString &s) {
             writeBytes(s + QStringLiteral(".real"), "[Display]\nBig=1\n");
             return link(QFileInfo(s).fileName() + QStringLiteral(".real"), s);
         },
         "YYYY"},
        {"oversized",
         [](const QString &s) {
             QFile o(s);
             return o.open(QIODevice::WriteOnly) && o.resize(CRegularFile::kMaxSettingsBytes + 1);
         },
         "NNNY"},
        {"link to a device", [](const QString &s) { return link(QStringLiteral("/dev/zero"), s); },
         "NNNN"},
        {"link out of its folder",
         [](const QString &s) {
             const QString strOther = vdsxtest::sandboxDir() + QStringLiteral("/elsewhere.ini");
             writeBytes(strOther, "[Display]\nBig=outside\n");
             return link(strOther, s);
         },
         "NNNN"},
        {"FIFO",
         [](const QString &s) { return ::mkfifo(QFile::encodeName(s).constData(), 0600) == 0; },
         "NNNN"},
    };
    return s_aInputs;
}

// A fresh folder per case, so that nothing of one case meets the next.
QString freshFolder()
{
    static int s_nCount = 0;
    const QString strDir = vdsxtest::sandboxDir() + QStringLiteral("/regular%1").arg(++s_nCount);
    QDir(strDir).removeRecursively();
    QDir().mkpath(strDir);
    return strDir + QLatin1Char('/');
}

struct SNode {
    dev_t nDev;
    ino_t nIno;
    mode_t nMode;
};

SNode nodeOf(const char *pszPath)
{
    struct stat o {};
    ::stat(pszPath, &o);
    return {o.st_dev, o.st_ino, o.st_mode};
}

} // namespace

// Every reader and writer of a settings file, against every input: a refused input gives
// no value and no save, and neither the device nor the file a link leaves for is changed.
// A FIFO with no writer would block each of them for ever, so none may wait on it.
TEST(RegularFile, ReadersAndWritersRefuseWhatIsNotARegularFileInItsFolder)
{
    const struct {
        const char *pszName;
        // True when it read or saved; the file is "gui.ini" of the folder it is given.
        std::function<bool(const QString &)> fnUse;
    } kUsers[] = {
        {"read",
         [](const QString &s) {
             QByteArray o;
             return CRegularFile::read(s, CRegularFile::kMaxSettingsBytes, o);
         }},
        {"settings read",
         [](const QString &s) {
             const CSettingsFile o(s);
             return o.refusal().isEmpty();
         }},
        {"gui.ini save",
         [](const QString &) {
             return platform::setGuiIniValue(QStringLiteral("Display"), QStringLiteral("Big"), 2);
         }},
        {"file save", [](const QString &s) { return CSafeSave::writeFile(s, "new"); }},
    };
    const SNode oZero = nodeOf("/dev/zero");
    for (size_t nUser = 0; nUser < std::size(kUsers); ++nUser) {
        const auto &oUser = kUsers[nUser];
        for (const SInput &oInput : inputs()) {
            SCOPED_TRACE(std::string(oUser.pszName) + " of " + oInput.pszName);
            const vdsxtest::CScopedEnv oData("ProgramData", freshFolder());
            const QString strPath = platform::getGuiIniPath();
            QDir().mkpath(QFileInfo(strPath).absolutePath());
            ASSERT_TRUE(oInput.fnMake(strPath));
            const QByteArray oOutside
                = readBytes(vdsxtest::sandboxDir() + QStringLiteral("/elsewhere.ini"));
            const bool bAccepted = oInput.pszExpected[nUser] == 'Y';
            EXPECT_EQ(oUser.fnUse(strPath), bAccepted);
            const SNode oAfter = nodeOf("/dev/zero");
            EXPECT_TRUE(oAfter.nIno == oZero.nIno && oAfter.nMode == oZero.nMode);
            EXPECT_EQ(readBytes(vdsxtest::sandboxDir() + QStringLiteral("/elsewhere.ini")),
                      oOutside);
            if (std::string(oInput.pszExpected) == "NNNN") {
                EXPECT_FALSE(CRegularFile::refusal(strPath, -1).isEmpty());
            }
        }
    }
}

TEST(RegularFile, ReadGivesTheWholeFileAndAMissingOneIsNoRefusal)
{
    const QString strPath = freshFolder() + QStringLiteral("plain.json");
    QByteArray oData;
    EXPECT_TRUE(CRegularFile::refusal(strPath, 10).isEmpty());
    EXPECT_FALSE(CRegularFile::read(strPath, 10, oData));
    writeBytes(strPath, "0123456789");
    ASSERT_TRUE(CRegularFile::read(strPath, 10, oData));
    EXPECT_EQ(oData, QByteArray("0123456789"));
    QString strWhy;
    EXPECT_FALSE(CRegularFile::read(strPath, 9, oData, &strWhy));
    EXPECT_TRUE(strWhy.contains(QStringLiteral("more than"))) << strWhy.toStdString();
}

namespace {
QStringList s_lstWarnings;
void keepWarning(QtMsgType eType, const QMessageLogContext &, const QString &strMsg)
{
    if (eType == QtWarningMsg)
        s_lstWarnings << strMsg;
}
} // namespace

// A settings file read at each use (the helper table, at every helper's start) is refused in
// the log once, not at every read; once taken again, a new refusal is told again.
TEST(RegularFile, ASettingsFileRefusedAtEachReadIsToldOnce)
{
    const QString strPath = freshFolder() + QStringLiteral("helpers.ini");
    s_lstWarnings.clear();
    const QtMessageHandler fnOld = qInstallMessageHandler(keepWarning);
    writeBytes(strPath, QByteArray("[A]\x01garble", 10));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(CSettingsFile(strPath).refusal().isEmpty());
    const int nToldFirst = s_lstWarnings.filter(strPath).size();
    writeBytes(strPath, "[A]\nB=1\n");
    const QString strTaken = CSettingsFile(strPath).refusal();
    writeBytes(strPath, QByteArray("[A]\x01garble", 10));
    EXPECT_FALSE(CSettingsFile(strPath).refusal().isEmpty());
    EXPECT_FALSE(CSettingsFile(strPath).refusal().isEmpty());
    qInstallMessageHandler(fnOld);
    EXPECT_EQ(nToldFirst, 1) << s_lstWarnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(strTaken, QString());
    EXPECT_EQ(s_lstWarnings.filter(strPath).size(), 2)
        << s_lstWarnings.join(QLatin1Char('\n')).toStdString();
}

// A file read at each use (the style sheet at each palette, the edge settings at each check)
// is refused in the log once, by its name, not at every read; a trace is refused so too.
TEST(RegularFile, ARefusalOfAKeptFileASettingsFileOrATraceIsToldOnceByName)
{
    const QString strFolder = vdsxtest::newFolder(QStringLiteral("told-once")) + QLatin1Char('/');
    const struct {
        const char *pszName;
        std::function<void(const QString &)> fnRead;
    } kRows[] = {
        {"kept file",
         [](const QString &strPath) {
             QByteArray oData;
             CRegularFile::readKept(strPath, CRegularFile::kMaxSettingsBytes, oData);
         }},
        {"settings file", [](const QString &strPath) { CSettingsFile oFile(strPath); }},
        {"trace",
         [](const QString &strPath) {
             QFile oTrace(strPath);
             platform::openTraceFile(oTrace, true);
         }},
    };
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        const QString strPath = strFolder + QString::fromLatin1(oRow.pszName);
        ASSERT_EQ(::mkfifo(QFile::encodeName(strPath).constData(), 0600), 0);
        s_lstWarnings.clear();
        const QtMessageHandler fnOld = qInstallMessageHandler(keepWarning);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(vdsxtest::finishesWithoutBlocking(strPath, [&] { oRow.fnRead(strPath); }));
        qInstallMessageHandler(fnOld);
        EXPECT_EQ(s_lstWarnings.filter(strPath).size(), 1)
            << s_lstWarnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(s_lstWarnings.filter(QStringLiteral("FIFO")).size(), 1)
            << s_lstWarnings.join(QLatin1Char('\n')).toStdString();
    }
}
