// Where the viewer's FIFOs live without a runtime folder: each station has a folder of its own,
// which its viewer shares and which goes when the station ends.
#include "Platform/Fifo.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// A probe that reports its FIFO folder and the folder's mode, and ends when told.
class CFolderProbe
{
public:
    CFolderProbe(const QString &strTmp, const QString &strInherited = QString())
    {
        QProcessEnvironment oEnv = QProcessEnvironment::systemEnvironment();
        oEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        oEnv.remove(QStringLiteral("VDSX_FIFO_DIR"));
        oEnv.insert(QStringLiteral("TMPDIR"), strTmp);
        if (!strInherited.isEmpty())
            oEnv.insert(QStringLiteral("VDSX_FIFO_DIR"), strInherited);
        m_oProcess.setProcessEnvironment(oEnv);
        m_oProcess.start(QStringLiteral(VDSX_PLATFORM_PROBE), {QStringLiteral("fifo-folder")});
        if (m_oProcess.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)))
            && vdsxtest::waitFor([&] { return m_oProcess.canReadLine(); }, 10000)) {
            const QStringList lst
                = QString::fromLocal8Bit(m_oProcess.readLine()).trimmed().split(QLatin1Char(' '));
            m_strFolder = lst.value(0);
            m_strMode = lst.value(1);
            m_strEnvironment = lst.value(2);
        }
    }
    ~CFolderProbe() { end(); }
    QString folder() const { return m_strFolder; }
    QString mode() const { return m_strMode; }
    QString environment() const { return m_strEnvironment; }
    bool end()
    {
        if (m_oProcess.state() == QProcess::NotRunning)
            return true;
        m_oProcess.closeWriteChannel();
        return m_oProcess.waitForFinished(int(vdsxtest::scaledMs(10000)))
               && m_oProcess.exitCode() == 0;
    }

private:
    QProcess m_oProcess;
    QString m_strFolder;
    QString m_strMode;
    QString m_strEnvironment;
};

} // namespace

TEST(FifoFolder, EachStationHasAPrivateFolderItsViewerSharesAndThatGoesWithIt)
{
    const QString strTmp = vdsxtest::sandboxDir() + QStringLiteral("/fifo-tmp");
    ASSERT_TRUE(QDir().mkpath(strTmp));
    const QString strPrefix = strTmp + QStringLiteral("/vdsx-%1-").arg(::geteuid());
    CFolderProbe oFirst(strTmp);
    CFolderProbe oSecond(strTmp);
    for (const CFolderProbe *pProbe : {&oFirst, &oSecond}) {
        EXPECT_TRUE(pProbe->folder().startsWith(strPrefix)) << pProbe->folder().toStdString();
        EXPECT_TRUE(pProbe->folder().endsWith(QLatin1Char('/')));
        EXPECT_EQ(pProbe->mode(), QStringLiteral("700")) << pProbe->folder().toStdString();
        EXPECT_TRUE(QFileInfo(pProbe->folder()).isDir());
        // Only the viewer is told the folder, in its own environment: the station's own stays
        // as it was, for every other program it starts.
        EXPECT_EQ(pProbe->environment().toStdString(), "not-in-environment");
    }
    EXPECT_NE(oFirst.folder(), oSecond.folder());

    // The viewer a station starts uses the station's folder and leaves it to the station.
    const QString strFirst = oFirst.folder();
    {
        CFolderProbe oViewer(strTmp, QDir::cleanPath(strFirst));
        EXPECT_EQ(oViewer.folder(), strFirst);
        ASSERT_TRUE(oViewer.end());
    }
    EXPECT_TRUE(QFileInfo(strFirst).isDir());
    // A FIFO its viewer left goes with the folder.
    std::string strError;
    ASSERT_TRUE(
        platform::createFifo((strFirst + QStringLiteral("dsx5Out")).toStdString(), strError))
        << strError;

    const QString strSecond = oSecond.folder();
    ASSERT_TRUE(oFirst.end());
    ASSERT_TRUE(oSecond.end());
    EXPECT_FALSE(QFileInfo::exists(strFirst));
    EXPECT_FALSE(QFileInfo::exists(strSecond));
}

// A folder handed down is used only when nobody else could have made or changed it: anything
// else could let another user read or feed the viewer's pipes. The process then makes its own.
TEST(FifoFolder, AHandedFolderThatIsNotPrivateIsNotUsed)
{
    const QString strTmp = vdsxtest::sandboxDir() + QStringLiteral("/fifo-handed");
    QDir(strTmp).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(strTmp));
    const QString strPrefix = strTmp + QStringLiteral("/vdsx-%1-").arg(::geteuid());
    const QString strPrivate = strTmp + QStringLiteral("/private");
    ASSERT_TRUE(QDir().mkpath(strPrivate));
    ASSERT_EQ(::chmod(QFile::encodeName(strPrivate).constData(), 0700), 0);
    const QString strOpen = strTmp + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(strOpen));
    ASSERT_EQ(::chmod(QFile::encodeName(strOpen).constData(), 0755), 0);
    const QString strSticky = strTmp + QStringLiteral("/sticky");
    ASSERT_TRUE(QDir().mkpath(strSticky));
    ASSERT_EQ(::chmod(QFile::encodeName(strSticky).constData(), 01777), 0);
    const QString strLink = strTmp + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(strPrivate, strLink));
    const QString strFile = strTmp + QStringLiteral("/file");
    {
        QFile oFile(strFile);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(strFile).constData(), 0700), 0);

    const struct {
        const char *szName;
        QString strHanded;
        bool bUsed;
    } aCases[] = {{"private folder", strPrivate, true},
                  {"readable by others", strOpen, false},
                  {"writable by all", strSticky, false},
                  {"link to a private folder", strLink, false},
                  {"file", strFile, false},
                  {"missing", strTmp + QStringLiteral("/missing"), false}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.szName);
        CFolderProbe oViewer(strTmp, c.strHanded);
        if (c.bUsed) {
            EXPECT_EQ(oViewer.folder().toStdString(),
                      (c.strHanded + QLatin1Char('/')).toStdString());
        } else {
            EXPECT_TRUE(oViewer.folder().startsWith(strPrefix)) << oViewer.folder().toStdString();
            EXPECT_EQ(oViewer.mode().toStdString(), "700");
        }
        EXPECT_TRUE(oViewer.end());
    }
}
