// Projection files come from survey folders and from other stations: feed arbitrary bytes as
// a survey's older description ("dsx_proj.txt") and convert it, then read the result and the
// bytes themselves as projection files and build transforms from them.
#include "Projection/Projection.h"
#include "Projection/RuntimeProjection.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {
struct SFixture {
    SFixture()
        : oProjection(oDir.path() + QLatin1Char('/')), oRuntime(oDir.path() + QLatin1Char('/'))
    {
        oProjection.init();
        strInput = oDir.filePath(QStringLiteral("dsx_proj.txt"));
        strOutput = oDir.filePath(QStringLiteral("dsx_projv6.txt"));
    }
    QTemporaryDir oDir;
    CProjection oProjection;
    DSXProj::CProjection oRuntime;
    QString strInput;
    QString strOutput;
};

// Building a transform costs PROJ a database search (some 15 ms): each pair of texts is built
// once, and only the first few hundred pairs of a run, so that a replay stays short; the
// reading, the code and the conversions run on every input.
void exercise(CProjection &oProjection, DSXProj::CProjection &oRuntime, const QString &strPath)
{
    static std::set<std::string> s_oTried;
    oProjection.setFilePath(strPath);
    oProjection.readProjFile(strPath);
    oProjection.getEpsgCode();
    if (s_oTried.size() < 200
        && s_oTried.insert(oProjection.sourceCrs() + '\n' + oProjection.targetCrs()).second)
        oProjection.initTransform();
    double dA = 0, dB = 0;
    oProjection.forward(59.9, 10.7, dA, dB);
    oProjection.inverse(dA, dB, dA, dB);
    oRuntime.readProjFile(strPath);
    oRuntime.forward(59.9, 10.7, dA, dB);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    static SFixture &s_oFixture = *new SFixture;
    QFile oFile(s_oFixture.strInput);
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();
    QFile::remove(s_oFixture.strOutput);
    if (CProjection::convertSurveyProjFile(s_oFixture.strInput))
        exercise(s_oFixture.oProjection, s_oFixture.oRuntime, s_oFixture.strOutput);
    exercise(s_oFixture.oProjection, s_oFixture.oRuntime, s_oFixture.strInput);
    return 0;
}
