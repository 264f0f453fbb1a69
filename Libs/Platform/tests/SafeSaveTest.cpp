#include "Platform/GuiIni.h"
#include "Platform/MachineSettings.h"
#include "Platform/SafeSave.h"

#include "SmallDisk.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray readBytes(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &strPath, const QByteArray &oData)
{
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(oFile.write(oData), oData.size());
}

// Sets an environment variable for the life of the object.
class CEnvironment
{
public:
    CEnvironment(const char *szName, const QString &strValue)
        : m_szName(szName), m_oOld(qgetenv(szName))
    {
        qputenv(szName, QFile::encodeName(strValue));
    }
    ~CEnvironment() { qputenv(m_szName, m_oOld); }

private:
    const char *m_szName;
    QByteArray m_oOld;
};

} // namespace

// Nothing the settings class writes may read back as different: that would turn every
// save into a reported failure and put the old file back.
TEST(SafeSave, EveryValueTypeReadsBackAsWritten)
{
    const QString strPath = vdsxtest::sandboxDir() + QStringLiteral("/types.ini");
    QFile::remove(strPath);
    const struct {
        const char *pszName;
        QVariant vValue;
    } kCases[] = {
        {"int", 42},
        {"negative double", -0.1},
        {"bool", true},
        {"text", QStringLiteral("a, b = c ; \"d\"")},
        {"empty text", QString()},
        {"non-Latin text", QStringLiteral("\u00c5lesund \u6e2c")},
        {"list of one", QStringList{QStringLiteral("one")}},
        {"empty list", QStringList()},
        {"list of two", QStringList{QStringLiteral("a"), QStringLiteral("b,c")}},
        {"variant list", QVariantList{1, QStringLiteral("x")}},
        {"bytes", QByteArray("\0\1\2", 3)},
        {"size", QSize(-1, -1)},
        {"rect", QRect(1, 2, 3, 4)},
        {"point", QPoint(-5, 6)},
        {"date and time", QDateTime(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC)},
        {"no value", QVariant()},
    };
    QSettings oSettings(strPath, QSettings::IniFormat);
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        oSettings.setValue(QStringLiteral("Group/%1").arg(QLatin1String(oCase.pszName)),
                           oCase.vValue);
        EXPECT_TRUE(CSafeSave::syncSettings(oSettings));
    }
}

TEST(SafeSave, ReadOnlyDiskIsReportedAndKeepsTheFile)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QString strPath = oDisk.path() + QStringLiteral("/kept.ini");
    writeBytes(strPath, "[G]\nKey=old\n");
    ASSERT_TRUE(oDisk.setReadOnly(true));
    QSettings oSettings(strPath, QSettings::IniFormat);
    oSettings.setValue(QStringLiteral("G/Key"), QStringLiteral("new"));
    EXPECT_FALSE(CSafeSave::syncSettings(oSettings));
    EXPECT_FALSE(CSafeSave::writeFile(strPath, "new"));
    EXPECT_EQ(readBytes(strPath), QByteArray("[G]\nKey=old\n"));
    EXPECT_TRUE(oDisk.setReadOnly(false));
}

// On a disk that fills up, a save either writes the new contents whole and says so, or
// leaves the old file exactly as it was and says that.
TEST(SafeSave, SavesOnAFullDiskKeepTheOldFileOrWriteTheNewOneWhole)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const CEnvironment oData("ProgramData", oDisk.path());
    const QString strMachine = oDisk.path() + QStringLiteral("/machine.ini");
    const CEnvironment oMachine("VDSX_MACHINE_SETTINGS", strMachine);
    const QString strRaw = oDisk.path() + QStringLiteral("/raw.bin");
    QDir().mkpath(QFileInfo(platform::getGuiIniPath()).absolutePath());

    // About three pages each, so that a few free pages are too few.
    const QString strOld(10000, QLatin1Char('o'));
    const QString strNew(10000, QLatin1Char('n'));
    const struct {
        const char *pszName;
        QString strPath;
        std::function<bool(const QString &)> fnSave;
    } kFiles[] = {
        {"plain file", strRaw,
         [&](const QString &strValue) { return CSafeSave::writeFile(strRaw, strValue.toUtf8()); }},
        {"gui.ini", platform::getGuiIniPath(),
         [](const QString &strValue) {
             return platform::setGuiIniValue(QStringLiteral("Display"), QStringLiteral("Big"),
                                             strValue);
         }},
        {"machine.ini", strMachine,
         [](const QString &strValue) {
             return platform::setMachineValue(QStringLiteral("Big"), strValue);
         }},
    };
    for (const auto &oFile : kFiles) {
        for (int nFree : {0, 1, 2, 3, 6}) {
            SCOPED_TRACE(std::string(oFile.pszName) + ", free pages " + std::to_string(nFree));
            oDisk.releaseFill();
            QFile::remove(oFile.strPath);
            ASSERT_TRUE(oFile.fnSave(strOld));
            const QByteArray oOld = readBytes(oFile.strPath);
            ASSERT_TRUE(oDisk.leaveFreePages(nFree));
            const bool bSaved = oFile.fnSave(strNew);
            const QByteArray oOnDisk = readBytes(oFile.strPath);
            if (bSaved) {
                EXPECT_TRUE(oOnDisk.contains(strNew.toUtf8())) << oOnDisk.size() << " bytes";
                EXPECT_FALSE(oOnDisk.contains(strOld.toUtf8()));
            } else {
                EXPECT_TRUE(oOnDisk == oOld) << oOnDisk.size() << " bytes";
            }
            if (nFree == 0) {
                EXPECT_FALSE(bSaved);
            }
            // Nothing is left behind beside the file.
            oDisk.releaseFill();
            EXPECT_EQ(QDir(QFileInfo(oFile.strPath).absolutePath())
                          .entryList(QDir::Files | QDir::Hidden)
                          .filter(QFileInfo(oFile.strPath).fileName())
                          .size(),
                      1);
        }
    }
}
