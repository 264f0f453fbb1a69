// Projection files come from survey folders and from other stations: feed arbitrary bytes as
// a survey's older description ("dsx_proj.txt") and convert it, then read the result and the
// bytes themselves as projection files and build transforms from them.
#include "FuzzEntry.h"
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

SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
    QFile oFile(oFixture.strInput);
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();
    QFile::remove(oFixture.strOutput);
    if (CProjection::convertSurveyProjFile(oFixture.strInput))
        exercise(oFixture.oProjection, oFixture.oRuntime, oFixture.strOutput);
    exercise(oFixture.oProjection, oFixture.oRuntime, oFixture.strInput);
    return 0;
}

} // namespace

// No input reaches a JSON parser. A CRS text that is a name makes PROJ search its database,
// which allocates on every row: the slow unwinder made such an input take seconds.
VDSX_FUZZ_FAST_UNWIND();
VDSX_FUZZ_ENTRY(fixture, fuzzOne)
