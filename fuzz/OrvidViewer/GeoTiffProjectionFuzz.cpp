// GeoTIFF files come from anywhere the operator picks them: the input is written as a file
// and read for its projection, and the name found (and the input's first line as a name)
// goes into the projection file writer. Unreadable files and refusals are fine; crashes,
// sanitizer reports and open descriptors left behind are not. The key dump and diagnostics
// of the readers go to /dev/null while an input runs.
#include "FuzzEntry.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Both standard outputs to /dev/null for the life of the object.
class CQuiet
{
public:
    CQuiet()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        m_nOut = ::dup(1);
        m_nErr = ::dup(2);
        const int nNull = ::open("/dev/null", O_WRONLY);
        ::dup2(nNull, 1);
        ::dup2(nNull, 2);
        ::close(nNull);
    }
    ~CQuiet()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_nOut, 1);
        ::dup2(m_nErr, 2);
        ::close(m_nOut);
        ::close(m_nErr);
    }
    CQuiet(const CQuiet &) = delete;
    CQuiet &operator=(const CQuiet &) = delete;

private:
    int m_nOut = -1;
    int m_nErr = -1;
};

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                   .size());
}

struct SWorld {
    SWorld()
    {
        static int s_nArgc = 1;
        static char s_szName[] = "GeoTiffProjectionFuzz";
        static char *s_apszArgv[] = {s_szName, nullptr};
        ptrApp = std::make_unique<QCoreApplication>(s_nArgc, s_apszArgv);
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        strPath = QDir::temp().filePath(QStringLiteral("fuzz-input.tif"));
    }
    void readOnce(const uint8_t *pData, size_t nSize)
    {
        CQuiet oQuiet;
        const QString strName = oViewer.detectTiffProjection(strPath);
        QString strError;
        if (!strName.isEmpty())
            oViewer.writeProjectionFile(strName, strError);
        const QByteArray baFirst
            = QByteArray(reinterpret_cast<const char *>(pData), int(nSize)).split('\n').first();
        oViewer.writeProjectionFile(QString::fromLatin1(baFirst), strError);
    }

    std::unique_ptr<QCoreApplication> ptrApp;
    COrvidViewer oViewer;
    QString strPath;
};

SWorld &world()
{
    static SWorld s_oWorld;
    return s_oWorld;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SWorld &oWorld = world();
    QFile oFile(oWorld.strPath);
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();
    // The first reading may open what the libraries keep for the run (their databases); a
    // second reading of the same file must not leave one more descriptor.
    oWorld.readOnce(pData, nSize);
    const int nDescriptors = openDescriptors();
    oWorld.readOnce(pData, nSize);
    if (openDescriptors() != nDescriptors)
        std::abort();
    return 0;
}

} // namespace

// No input reaches a JSON parser.
VDSX_FUZZ_FAST_UNWIND();
VDSX_FUZZ_ENTRY(world, fuzzOne)
