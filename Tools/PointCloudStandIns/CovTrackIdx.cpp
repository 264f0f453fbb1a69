// Coverage indexer stand-in: CovTrackIdx [--fixtures=<folder>] [--exit=<code>] <raw folder>
// <survey> notrack. Copies every "*.json" of the fixture folder into "<raw folder>/index"
// and records its arguments in "<raw folder>/index/indexer-args.txt".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QString strFixtures;
    int nExit = 0;
    QStringList lstRest;
    for (const QString &strArg : oApp.arguments().mid(1)) {
        if (strArg.startsWith(QLatin1String("--fixtures=")))
            strFixtures = strArg.mid(11);
        else if (strArg.startsWith(QLatin1String("--exit=")))
            nExit = strArg.mid(7).toInt();
        else if (strArg == QLatin1String("--help")) {
            QTextStream(stdout) << "CovTrackIdx [--fixtures=<folder>] [--exit=<code>] <raw folder> "
                                   "<survey> notrack\n";
            return 0;
        } else
            lstRest << strArg;
    }
    if (lstRest.size() != 3 || lstRest.at(2) != QLatin1String("notrack"))
        return 2;
    const QDir oIndex(lstRest.at(0) + QStringLiteral("/index"));
    if (!QDir().mkpath(oIndex.path()))
        return 3;
    QFile oArgs(oIndex.filePath(QStringLiteral("indexer-args.txt")));
    // The stand-in's record of its arguments for the tests; not a file of the station's: may
    // be lost.
    if (oArgs.open(QIODevice::WriteOnly))
        oArgs.write(lstRest.join(QLatin1Char('\n')).toUtf8() + '\n');
    if (!strFixtures.isEmpty()) {
        const QDir oFixtures(strFixtures);
        for (const QString &strName : oFixtures.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(oFixtures.filePath(strName), oIndex.filePath(strName));
    }
    return nExit;
}
