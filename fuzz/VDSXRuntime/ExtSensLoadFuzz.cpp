// Bytes as what the external-sensors dialog reads: lines of the input become the probe-type
// token, the "DPUDP" and "APBCOM" values of "planparams.ini", a line name and the four
// selector indexes of the com-parameter text, then the dialog is built on them (without a
// settings database) and applied. The com-parameter text must keep its shape.
#include "VDSXRuntime/DialogServices.h"
#include "VDSXRuntime/ExtSensDlg.h"

#include "Platform/ConfigFolder.h"
#include "RuntimeFuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace {
void writeTokens(const QByteArray &baTypes)
{
    const QJsonArray oArray{
        QJsonObject{{"Name", "ADD_SIL_SSV_PROBE_TYPE"},
                    {"Type", 3},
                    {"Value", QString::fromLatin1(baTypes)},
                    {"Descr", ""}},
        QJsonObject{{"Name", "SSV_PROBE_TYPE"}, {"Type", 2}, {"Value", "1"}, {"Descr", ""}}};
    QDir().mkpath(platform::getProgramDataDir());
    QFile oFile(platform::getProgramDataDir() + QStringLiteral("DSXTokens.json"));
    if (oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        oFile.write(QJsonDocument(QJsonObject{{"tokens", oArray}}).toJson());
}

void checkComParams(const QByteArray &baName, const QByteArray &baIndexes)
{
    SComLineSettings oLine;
    oLine.strName = QString::fromLatin1(baName);
    const auto index
        = [&baIndexes](int i) { return i < baIndexes.size() ? int(qint8(baIndexes.at(i))) : 0; };
    oLine.nBaud = index(0);
    oLine.nData = index(1);
    oLine.nStop = index(2);
    oLine.nParity = index(3);
    bool bBadBaud = false;
    const QByteArray baText = toComParams(oLine, &bBadBaud);
    if (baText.isEmpty() != oLine.strName.trimmed().isEmpty())
        std::abort();
    if (baText.isEmpty())
        return;
    const QList<QByteArray> lstFields = baText.split(',');
    const QByteArray baStop = lstFields.last();
    if (baStop != "1" && baStop != "2")
        std::abort();
    if (bBadBaud != (oLine.nBaud < 0 || oLine.nBaud > 4))
        std::abort();
}

// Made once, before the first input. The application is never destroyed: destroyed among the
// statics at exit, it ended the current GL context of the thread after that context had
// gone, whenever a library that shares contexts at start-up (the web view's) was linked in.
bool setUp()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int nArgc = 1;
    static char szName[] = "ExtSensLoadFuzz";
    static char *apszArgv[] = {szName, nullptr};
    static QApplication *s_poApp = new QApplication(nArgc, apszArgv);
    (void)s_poApp;
    SDialogServices &oServices = SDialogServices::current();
    oServices.fnSerialDevices = [] { return QStringList{QStringLiteral("ttyS0")}; };
    oServices.fnLocalAddresses = [] { return QStringList(); };
    oServices.fnRunBox = [](QMessageBox &) { return 0; };
    oServices.fnChooseFolder
        = [](QWidget *, const QString &, const QString &) { return QString(); };
    // Sentences go to a port nobody listens on.
    oServices.nSensorPort = oServices.nLoggerPort = 9;
    // Each dialog's attempt at the settings database loads the driver manager's set-up
    // library and unloads it again, which with the page mappings it drops cost a sixth of
    // an input. Held here, the loads only count.
    static void *s_pOdbcInst = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    (void)s_pOdbcInst;
    return true;
}

bool ready()
{
    static const bool s_bReady = setUp();
    return s_bReady;
}
} // namespace

// The world is made before the first input, so that a loaded machine cannot make its set-up
// look like a hang of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ready();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    ready();
    const QList<QByteArray> lstLines = fuzzBytes(pData, nSize).split('\n');
    const auto line
        = [&lstLines](int i) { return i < lstLines.size() ? lstLines.at(i) : QByteArray(); };
    probeTypesFromToken(line(0).toStdString());
    QString strAddress;
    QString strPort;
    splitDpUdp(QString::fromLatin1(line(1)), &strAddress, &strPort);
    checkComParams(line(3), line(4));
    writeTokens(line(0));
    {
        QSettings oPlan(platform::getProgramDataDir() + QStringLiteral("planparams.ini"),
                        QSettings::IniFormat);
        oPlan.setValue(QStringLiteral("DynPos/DPUDP"), QString::fromLatin1(line(1)));
        oPlan.setValue(QStringLiteral("DynPos/DPSerialOn"), 1);
        oPlan.setValue(QStringLiteral("DynPos/DPCOM"), QString::fromLatin1(line(2)));
        oPlan.setValue(QStringLiteral("AutoPilot/APBON"), 1);
        oPlan.setValue(QStringLiteral("AutoPilot/APBCOM"), QString::fromLatin1(line(2)));
    }
    {
        CExtSensDlg oDialog;
        oDialog.apply();
    }
    return 0;
}
