// The README's start script on a clone of stand-ins: its package installer, build and station
// start only record that they ran. A start after one that installed and built, with nothing
// changed since, goes straight to the station; any change to the clone or to the installed
// packages, a failed build or the operator's request brings both checks back.
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kScriptMs = 60000;

bool writeFile(const QString &strPath, const QByteArray &baText)
{
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && oFile.write(baText) == baText.size();
}

bool copyScript(const QString &strName, const QString &strTo)
{
    QDir().mkpath(QFileInfo(strTo).absolutePath());
    return QFile::copy(QStringLiteral(VDSX_SOURCE_ROOT "/scripts/") + strName, strTo)
           && QFile::setPermissions(strTo, QFile::permissions(strTo) | QFile::ExeOwner);
}

// A clone with the real run script and stand-ins for what it runs; each stand-in appends
// its name to a record outside the clone. The build stand-in fails while a file says so.
class CScriptClone
{
public:
    CScriptClone()
    {
        m_bReady = m_oDir.isValid() && copyScript(QStringLiteral("run-station.sh"), script())
                   && copyScript(QStringLiteral("env.sh"), root("scripts/env.sh"))
                   && standIn("install-deps.sh", "install") && standIn("build.sh", "build")
                   && standIn("start-station.sh", "start")
                   && writeFile(root("Libs/Sonar/Sonar.cpp"), "int sonar();\n")
                   && writeFile(packages(), "Package: one\n");
        // Everything from before the first start, even the same second.
        ageAll();
    }

    bool ready() const { return m_bReady; }
    QString root(const char *pszPath = "") const
    {
        return m_oDir.filePath(QStringLiteral("clone/") + QLatin1String(pszPath));
    }
    QString packages() const { return m_oDir.filePath(QStringLiteral("dpkg-status")); }
    QString failBuild() const { return m_oDir.filePath(QStringLiteral("fail-build")); }

    // Runs the script once; the stand-ins that ran, in order.
    QStringList start(const QStringList &lstEnv = {})
    {
        QFile::remove(record());
        QProcess oScript;
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.insert(QStringLiteral("VDSX_BUILD_DIR"), root("build"));
        oEnv.insert(QStringLiteral("VDSX_RUN_SYSTEM_FILES"), packages());
        oEnv.remove(QStringLiteral("VDSX_RECHECK"));
        for (const QString &strPair : lstEnv)
            oEnv.insert(strPair.section(QLatin1Char('='), 0, 0),
                        strPair.section(QLatin1Char('='), 1));
        oScript.setProcessEnvironment(oEnv);
        oScript.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        oScript.start(QStringLiteral("bash"), {script()});
        if (!oScript.waitForFinished(int(vdsxtest::scaledMs(kScriptMs))))
            oScript.kill();
        oScript.waitForFinished(int(vdsxtest::scaledMs(5000)));
        QFile oRecord(record());
        if (!oRecord.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(oRecord.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString script() const { return root("scripts/run-station.sh"); }
    QString record() const { return m_oDir.filePath(QStringLiteral("ran.txt")); }

    bool standIn(const char *pszFile, const char *pszName)
    {
        QByteArray baBody = "#!/usr/bin/env bash\necho " + QByteArray(pszName) + " >> '"
                            + record().toUtf8() + "'\n";
        if (QByteArray(pszName) == "build")
            baBody += "mkdir -p \"$VDSX_BUILD_DIR\"\n[ ! -e '" + failBuild().toUtf8()
                      + "' ] || exit 1\n";
        const QString strPath = root("scripts/") + QLatin1String(pszFile);
        return writeFile(strPath, baBody)
               && QFile::setPermissions(strPath, QFile::permissions(strPath) | QFile::ExeOwner);
    }

    void ageAll()
    {
        const QDateTime oPast = QDateTime::currentDateTime().addSecs(-120);
        QDirIterator oAll(m_oDir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                          QDirIterator::Subdirectories);
        QStringList lstPaths{m_oDir.path(), root()};
        while (oAll.hasNext())
            lstPaths << oAll.next();
        for (const QString &strPath : lstPaths) {
            QFile oFile(strPath);
            // Folders open read-only too; their times are what a new file in them changes.
            if (oFile.open(QIODevice::ReadOnly))
                oFile.setFileTime(oPast, QFileDevice::FileModificationTime);
        }
    }

    QTemporaryDir m_oDir;
    bool m_bReady = false;
};

const QStringList kChecked{QStringLiteral("install"), QStringLiteral("build"),
                           QStringLiteral("start")};
const QStringList kSkipped{QStringLiteral("start")};

} // namespace

// One clone through a row of starts, each after the change its row names.
TEST(RunScript, ChecksPackagesAndBuildOnlyWhenSomethingChanged)
{
    CScriptClone oClone;
    ASSERT_TRUE(oClone.ready());
    const struct {
        const char *pszName;
        std::function<void()> fnChange;
        QStringList lstEnv;
        QStringList lstRan;
    } aStarts[] = {
        {"first start", [] {}, {}, kChecked},
        {"nothing changed", [] {}, {}, kSkipped},
        {"again nothing changed", [] {}, {}, kSkipped},
        {"a source edited",
         [&] { writeFile(oClone.root("Libs/Sonar/Sonar.cpp"), "int sonar(int);\n"); },
         {},
         kChecked},
        {"nothing changed after the rebuild", [] {}, {}, kSkipped},
        {"a folder added", [&] { QDir().mkpath(oClone.root("Libs/Beam")); }, {}, kChecked},
        {"a package installed",
         [&] { writeFile(oClone.packages(), "Package: two\n"); },
         {},
         kChecked},
        {"asked to check", [] {}, {QStringLiteral("VDSX_RECHECK=1")}, kChecked},
        {"the build fails",
         [&] {
             writeFile(oClone.failBuild(), "");
             writeFile(oClone.root("Libs/Sonar/Sonar.cpp"), "int sonar(bad\n");
         },
         {},
         {QStringLiteral("install"), QStringLiteral("build")}},
        {"the failed build mended",
         [&] {
             QFile::remove(oClone.failBuild());
             writeFile(oClone.root("Libs/Sonar/Sonar.cpp"), "int sonar(int);\n");
         },
         {},
         kChecked},
        {"the stamp gone",
         [&] { QFile::remove(oClone.root("build/vdsx-run-stamp.txt")); },
         {},
         kChecked},
        {"at last nothing changed", [] {}, {}, kSkipped},
    };
    for (const auto &s : aStarts) {
        s.fnChange();
        EXPECT_EQ(oClone.start(s.lstEnv).join(QLatin1Char(' ')).toStdString(),
                  s.lstRan.join(QLatin1Char(' ')).toStdString())
            << s.pszName;
    }
}
