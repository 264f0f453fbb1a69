// Coverage indexer stand-in: CovTrackIdx [--fixtures=<folder>] [--exit=<code>]
// [--print-mb=<n>] [--hang] <raw folder> <survey> notrack. Copies every "*.json" of the
// fixture folder into "<raw folder>/index" and records its arguments in
// "<raw folder>/index/indexer-args.txt". --print-mb first writes n MiB to its standard output
// and n MiB to its standard error (a chatty indexer); --hang then never ends (a stuck one),
// after writing "<raw folder>/indexer-hangs.txt".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

void print(std::FILE *poStream, int nMiB)
{
    const std::vector<char> vecLine(1024 * 1024, 'x');
    for (int n = 0; n < nMiB; ++n)
        if (std::fwrite(vecLine.data(), 1, vecLine.size(), poStream) != vecLine.size())
            return;
    std::fflush(poStream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QString strFixtures;
    int nExit = 0;
    int nPrintMiB = 0;
    bool bHang = false;
    QStringList lstRest;
    for (const QString &strArg : oApp.arguments().mid(1)) {
        if (strArg.startsWith(QLatin1String("--fixtures=")))
            strFixtures = strArg.mid(11);
        else if (strArg.startsWith(QLatin1String("--exit=")))
            nExit = strArg.mid(7).toInt();
        else if (strArg.startsWith(QLatin1String("--print-mb=")))
            nPrintMiB = strArg.mid(11).toInt();
        else if (strArg == QLatin1String("--hang"))
            bHang = true;
        else if (strArg == QLatin1String("--help")) {
            QTextStream(stdout) << "CovTrackIdx [--fixtures=<folder>] [--exit=<code>] "
                                   "[--print-mb=<n>] [--hang] <raw folder> <survey> notrack\n";
            return 0;
        } else
            lstRest << strArg;
    }
    if (lstRest.size() != 3 || lstRest.at(2) != QLatin1String("notrack"))
        return 2;
    print(stdout, nPrintMiB);
    print(stderr, nPrintMiB);
    if (bHang) {
        QFile oHangs(lstRest.at(0) + QStringLiteral("/indexer-hangs.txt"));
        // writer-checked: the stand-in's own records and fixtures for the tests
        // The stand-in's mark that it hangs, for the tests; not a file of the station's: may be
        // lost.
        if (oHangs.open(QIODevice::WriteOnly))
            oHangs.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        oHangs.close();
        for (;;)
            QThread::sleep(3600);
    }
    const QDir oIndex(lstRest.at(0) + QStringLiteral("/index"));
    if (!QDir().mkpath(oIndex.path()))
        return 3;
    QFile oArgs(oIndex.filePath(QStringLiteral("indexer-args.txt")));
    // writer-checked: the stand-in's own records and fixtures for the tests
    // The stand-in's record of its arguments for the tests; not a file of the station's: may
    // be lost.
    if (oArgs.open(QIODevice::WriteOnly))
        oArgs.write(lstRest.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!strFixtures.isEmpty()) {
        const QDir oFixtures(strFixtures);
        // writer-checked: the stand-in's own records and fixtures for the tests
        for (const QString &strName : oFixtures.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(oFixtures.filePath(strName), oIndex.filePath(strName));
    }
    return nExit;
}
