// Point-cloud generator stand-in: PingxPointCloudGenerator [--release=<file>] [--wait-ms=<ms>]
// [--points=<n>] [--files=<k>] "-f <raw folder>/" "-o <output folder>" "-d <work folder>".
// Needs "Processfiles.txt" and "cropPolygon.json" in the work folder (exit 2 otherwise);
// waits until the release file exists (exit 4 after --wait-ms); then writes n points
// "lat,lon,depth" spread over the crop polygon's extent into k files "cloudN.csv" of the
// output folder, and its arguments into "generator-args.txt" of the work folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// The extent {minLon, minLat, maxLon, maxLat} of the first polygon's ring.
bool cropExtent(const QString &strPath, double adExtent[4])
{
    QFile oFile(strPath);
    // writer-checked: the stand-in's own files for the tests
    if (!oFile.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray aRing = QJsonDocument::fromJson(oFile.readAll())
                                 .object()
                                 .value(QStringLiteral("features"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("geometry"))
                                 .toObject()
                                 .value(QStringLiteral("coordinates"))
                                 .toArray()
                                 .at(0)
                                 .toArray();
    if (aRing.isEmpty())
        return false;
    adExtent[0] = adExtent[1] = 1e9;
    adExtent[2] = adExtent[3] = -1e9;
    for (const QJsonValue &o : aRing) {
        const double dLon = o.toArray().at(0).toDouble();
        const double dLat = o.toArray().at(1).toDouble();
        adExtent[0] = std::min(adExtent[0], dLon);
        adExtent[1] = std::min(adExtent[1], dLat);
        adExtent[2] = std::max(adExtent[2], dLon);
        adExtent[3] = std::max(adExtent[3], dLat);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QString strRelease;
    int nWaitMs = 60000;
    long long nPoints = 100;
    int nFiles = 1;
    QString strOutput;
    QString strWork;
    QStringList lstOwn;
    for (const QString &strArg : oApp.arguments().mid(1)) {
        if (strArg.startsWith(QLatin1String("--release=")))
            strRelease = strArg.mid(10);
        else if (strArg.startsWith(QLatin1String("--wait-ms=")))
            nWaitMs = strArg.mid(10).toInt();
        else if (strArg.startsWith(QLatin1String("--points=")))
            nPoints = strArg.mid(9).toLongLong();
        else if (strArg.startsWith(QLatin1String("--files=")))
            nFiles = std::max(1, strArg.mid(8).toInt());
        else {
            lstOwn << strArg;
            if (strArg.startsWith(QLatin1String("-o ")))
                strOutput = strArg.mid(3);
            else if (strArg.startsWith(QLatin1String("-d ")))
                strWork = strArg.mid(3);
        }
    }
    if (strWork.isEmpty() || strOutput.isEmpty())
        return 2;
    const QDir oWork(strWork);
    {
        QFile oArgs(oWork.filePath(QStringLiteral("generator-args.txt")));
        // writer-checked: the stand-in's own files for the tests
        // The stand-in's record of its arguments for the tests; not a file of the station's:
        // may be lost.
        if (oArgs.open(QIODevice::WriteOnly))
            oArgs.write(lstOwn.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    double adExtent[4];
    if (!QFileInfo::exists(oWork.filePath(QStringLiteral("Processfiles.txt")))
        || !cropExtent(oWork.filePath(QStringLiteral("cropPolygon.json")), adExtent))
        return 2;
    if (!strRelease.isEmpty()) {
        QElapsedTimer oTimer;
        oTimer.start();
        while (!QFileInfo::exists(strRelease)) {
            if (oTimer.elapsed() > nWaitMs)
                return 4;
            QThread::msleep(10);
        }
    }
    QDir().mkpath(strOutput);
    const long long nPerFile = (nPoints + nFiles - 1) / nFiles;
    const long long nSide = std::max(1LL, (long long)std::ceil(std::sqrt(double(nPoints))));
    long long nDone = 0;
    for (int nFile = 0; nFile < nFiles; ++nFile) {
        QFile oCsv(QDir(strOutput).filePath(QStringLiteral("cloud%1.csv").arg(nFile + 1)));
        // writer-checked: the stand-in's own files for the tests
        // Made-up clouds in place of the helper's output, streamed as the helper writes them; not
        // a file the station keeps: a cut one reads as a failed extraction, as the helper's would.
        if (!oCsv.open(QIODevice::WriteOnly))
            return 3;
        QTextStream oOut(&oCsv);
        for (long long n = 0; n < nPerFile && nDone < nPoints; ++n, ++nDone) {
            const double dU = (double(nDone % nSide) + 0.5) / double(nSide);
            const double dV = (double(nDone / nSide) + 0.5) / double(nSide);
            const double dLon = adExtent[0] + dU * (adExtent[2] - adExtent[0]);
            const double dLat = adExtent[1] + dV * (adExtent[3] - adExtent[1]);
            oOut << QString::number(dLat, 'f', 8) << ',' << QString::number(dLon, 'f', 8) << ','
                 << QString::number(20.0 + double(nDone % 100) / 10.0, 'f', 2) << '\n';
        }
    }
    return 0;
}
