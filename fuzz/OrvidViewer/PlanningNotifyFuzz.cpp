// The planning component's notifications and the request texts the viewer object hands the
// bridge: each input line is one of them ("N:" in front: a notification), into a bridge over
// the station's own component (no helm socket, no files: job requests are left out). Plan
// objects must keep whole point pairs; crashes and sanitizer reports are failures.
#include "FuzzEntry.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kMaxLines = 64;

QCoreApplication &application()
{
    static int s_nArgc = 1;
    static char s_szName[] = "PlanningNotifyFuzz";
    static char *s_apszArgv[] = {s_szName, nullptr};
    static QCoreApplication s_oApp(s_nArgc, s_apszArgv);
    return s_oApp;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    application();
    SPlanningParts oParts;
    oParts.fnProjection = [] { return nullptr; };
    oParts.fnTokenInt = [](const char *) { return 1; };
    oParts.fnOpenFile = [](const QString &, const QString &, const QString &) { return QString(); };
    oParts.fnSaveFile = oParts.fnOpenFile;
    oParts.fnRunDialog = [](QDialog &) { return 0; };
    oParts.fnSendFileToHelm = [](const QString &) {};
    CPlanningInterf oBridge(0, oParts);
    const QList<QByteArray> lstLines
        = QByteArray(reinterpret_cast<const char *>(pData), int(nSize)).split('\n');
    int nLines = 0;
    for (const QByteArray &baLine : lstLines) {
        if (++nLines > kMaxLines)
            break;
        const QString strLine = QString::fromUtf8(baLine);
        if (strLine.startsWith(QLatin1String("N:")))
            oBridge.slotMsgFromPlanning(strLine.mid(2));
        else if (!strLine.contains(QLatin1String("PLANNING_JOBS")))
            oBridge.requestNewObject(strLine);
    }
    for (const auto &oEntry : oBridge.getPlanningLib()->objects())
        if (oEntry.second.vecPoints.size() % 2 != 0)
            std::abort();
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(application, fuzzOne)
