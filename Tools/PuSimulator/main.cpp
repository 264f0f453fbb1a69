// vdsx-pu-simulator: stands in for the processing unit and the sounder controller.
//
// The sentence side answers the station's requests and sends set-up, message and status
// sentences to its control port, as a script says.
#include "PuSimulator/SentenceSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

void addSentenceOptions(QCommandLineParser &oParser)
{
    oParser.addOptions({
        {QStringLiteral("station"), QStringLiteral("Station control address and port."),
         QStringLiteral("host:port"), QStringLiteral("127.0.0.1:25035")},
        {QStringLiteral("bind"), QStringLiteral("Address the listening ports bind to."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("pu-port"), QStringLiteral("Processing-unit request port."),
         QStringLiteral("port"), QStringLiteral("4002")},
        {QStringLiteral("controller-port"), QStringLiteral("Controller port."),
         QStringLiteral("port"), QStringLiteral("14002")},
        {QStringLiteral("service-port"), QStringLiteral("Sounder service port."),
         QStringLiteral("port"), QStringLiteral("4811")},
        {QStringLiteral("closing-port"), QStringLiteral("Closing listener port."),
         QStringLiteral("port"), QStringLiteral("4817")},
        {QStringLiteral("vessel"), QStringLiteral("Vessel name."), QStringLiteral("name"),
         QStringLiteral("Alpha")},
        {QStringLiteral("sounders"), QStringLiteral("Sounders, ':'-separated."),
         QStringLiteral("list"), QStringLiteral("MX7100_41:MX7100C_40")},
        {QStringLiteral("script"),
         QStringLiteral("Sentence script to run:\n") + CSentenceSimulator::scriptHelp(),
         QStringLiteral("file")},
        {QStringLiteral("record"),
         QStringLiteral("Append every datagram received as '<port> <hex>' lines."),
         QStringLiteral("file")},
        {QStringLiteral("exit-after-script"), QStringLiteral("Quit when the script has run.")},
    });
}

bool portOption(const QCommandLineParser &oParser, const QString &strName, quint16 &nPort,
                QString &strError)
{
    bool bOk = false;
    const uint nValue = oParser.value(strName).toUInt(&bOk);
    if (!bOk || nValue > 65535) {
        strError = QStringLiteral("--%1: not a port: %2").arg(strName, oParser.value(strName));
        return false;
    }
    nPort = static_cast<quint16>(nValue);
    return true;
}

// The sentence side's part of the command line; false with a reason for a bad value.
bool parseSentenceOptions(const QCommandLineParser &oParser, SSentenceSimConfig &oConfig,
                          QString &strError)
{
    const QString strStation = oParser.value(QStringLiteral("station"));
    const int nColon = strStation.lastIndexOf(QLatin1Char(':'));
    bool bOk = false;
    const uint nStationPort = strStation.mid(nColon + 1).toUInt(&bOk);
    oConfig.oStation = QHostAddress(strStation.left(nColon));
    if (nColon < 0 || !bOk || nStationPort > 65535 || oConfig.oStation.isNull()) {
        strError = QStringLiteral("--station: expected address:port, got %1").arg(strStation);
        return false;
    }
    oConfig.nStationPort = static_cast<quint16>(nStationPort);
    oConfig.oBind = QHostAddress(oParser.value(QStringLiteral("bind")));
    if (oConfig.oBind.isNull()) {
        strError = QStringLiteral("--bind: not an address");
        return false;
    }
    oConfig.strVessel = oParser.value(QStringLiteral("vessel"));
    oConfig.lstSounders = oParser.value(QStringLiteral("sounders")).split(QLatin1Char(':'));
    return portOption(oParser, QStringLiteral("pu-port"), oConfig.nPuPort, strError)
           && portOption(oParser, QStringLiteral("controller-port"), oConfig.nControllerPort,
                         strError)
           && portOption(oParser, QStringLiteral("service-port"), oConfig.nServicePort, strError)
           && portOption(oParser, QStringLiteral("closing-port"), oConfig.nClosingPort, strError);
}

void quitOnSignal(int) { QCoreApplication::quit(); }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication oApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vdsx-pu-simulator"));
    QCommandLineParser oParser;
    oParser.setApplicationDescription(QStringLiteral("Processing-unit and controller stand-in."));
    oParser.addHelpOption();
    addSentenceOptions(oParser);
    oParser.process(oApp);

    SSentenceSimConfig oConfig;
    QString strError;
    if (!parseSentenceOptions(oParser, oConfig, strError)) {
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return 2;
    }
    CSentenceSimulator oSentences(oConfig);
    if (!oSentences.start(&strError)) {
        std::fprintf(stderr, "%s\n", qPrintable(strError));
        return 1;
    }
    QFile oRecord(oParser.value(QStringLiteral("record")));
    if (oParser.isSet(QStringLiteral("record")) && !oRecord.open(QIODevice::Append)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(oRecord.fileName()));
        return 1;
    }
    QObject::connect(&oSentences, &CSentenceSimulator::datagramReceived,
                     [&](quint16 nPort, const QByteArray &baData) {
                         const QByteArray baLine
                             = QByteArray::number(nPort) + ' ' + baData.toHex() + '\n';
                         if (oRecord.isOpen()) {
                             oRecord.write(baLine);
                             oRecord.flush();
                         }
                         std::fprintf(stdout, "%u %s\n", nPort,
                                      baData.toPercentEncoding(" $,:;=._-").constData());
                         std::fflush(stdout);
                     });
    if (oParser.isSet(QStringLiteral("script"))) {
        QFile oScript(oParser.value(QStringLiteral("script")));
        if (!oScript.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(oScript.fileName()));
            return 2;
        }
        if (!oSentences.runScript(QString::fromUtf8(oScript.readAll()), &strError)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(oScript.fileName()), qPrintable(strError));
            return 2;
        }
        if (oParser.isSet(QStringLiteral("exit-after-script")))
            QObject::connect(&oSentences, &CSentenceSimulator::scriptFinished, &oApp,
                             &QCoreApplication::quit, Qt::QueuedConnection);
    }
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    return oApp.exec();
}
