// The planning component's messages reach the processing unit and its controller through the
// real runtime link; a saved plan travels to the vessel only from a remote operator.
#include "LogRecorder.h"
#include "SimulatorWindow.h"

#include "NimbaraConnector/DSXProxy.h"
#include "OrvidViewer/OrvidViewer.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SViewerGuard {
    explicit SViewerGuard(COrvidViewer *poViewer) { COrvidViewer::setInstance(poViewer); }
    ~SViewerGuard() { COrvidViewer::setInstance(nullptr); }
};

// What the planning messages made: the runtime requests to the processing unit and the
// runtime parameter sentences to its controller, from the given counts of each on.
struct SPlanned {
    int nPu = 0;
    int nController = 0;
};

SPlanned plannedCounts(const CSimulatorWindow &oRun)
{
    return {int(oRun.requests().size()),
            int(oRun.oSimulator.recordedOn(oRun.oSimulator.controllerPort()).size())};
}

QStringList plannedSince(const CSimulatorWindow &oRun, const SPlanned &oFrom)
{
    QStringList lst;
    for (const QByteArray &ba : oRun.requests().mid(oFrom.nPu))
        if (ba.startsWith("$VTR"))
            lst << QString::fromLatin1(ba);
    for (const QByteArray &ba :
         oRun.oSimulator.recordedOn(oRun.oSimulator.controllerPort()).mid(oFrom.nController))
        if (ba.startsWith("$VTDSX,262,"))
            lst << QString::fromLatin1(ba);
    return lst;
}

TEST(PlanRelay, PlanningMessagesReachTheSimulator)
{
    COrvidViewer oViewer;
    const SViewerGuard oGuard(&oViewer);
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    const QString strSounder = oRun.poLink->activeSounder();
    const QString strLogOn = QStringLiteral("$VTR12,MXX=%1,ROP=,SID=,PLN=,PLL=,COM=*00\r\n");
    const QString strLogOff = QStringLiteral("$VTR10,MXX=%1,ROP=,SID=,PLN=,PLL=,COM=*00\r\n");
    uint nModel = 0, nSerial = 0;
    oRun.poLink->getSounderModelSerial(nModel, nSerial);
    const struct {
        const char *pszName;
        QString strMessage;
        QString strSent; // empty: nothing
    } aRows[] = {
        {"log on", "LOG_ON", strLogOn.arg(nModel)},
        {"log off inside a text", "PLAN LOG_OFF now", strLogOff.arg(nModel)},
        {"log off before log on", "LOG_OFF LOG_ON", strLogOff.arg(nModel)},
        {"runtime value", "RUNTIME:abc", QStringLiteral("$VTDSX,262,%1,abc").arg(strSounder)},
        {"runtime, empty value", "RUNTIME:", QStringLiteral("$VTDSX,262,%1,").arg(strSounder)},
        {"runtime, second field only", "RUNTIME:a:b",
         QStringLiteral("$VTDSX,262,%1,a").arg(strSounder)},
        {"runtime without a value", "RUNTIME", ""},
        {"line break", "RUNTIME:a\r\n$VTDSX,453,x", ""},
        {"lower case", "log_on", ""},
        {"none of them", "SAVE", ""},
    };
    int nMark = 0;
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        const SPlanned oBefore = plannedCounts(oRun);
        Q_EMIT oViewer.sigPlanToMain(oRow.strMessage);
        // Marks behind it on both ports: once both arrived, the row's sentences have too (each
        // port keeps its order).
        const QString strMark = QStringLiteral("mark%1").arg(++nMark);
        Q_EMIT oViewer.sigPlanToMain(QStringLiteral("RUNTIME:") + strMark);
        Q_EMIT oViewer.sigPlanToMain(QStringLiteral("LOG_ON"));
        const int nLogOns = oRow.strSent.startsWith(QLatin1String("$VTR12")) ? 2 : 1;
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            const QStringList lst = plannedSince(oRun, oBefore);
            return lst.filter(strMark).size() == 1
                   && lst.filter(QStringLiteral("$VTR12")).size() == nLogOns;
        }));
        QStringList lstNew = plannedSince(oRun, oBefore);
        lstNew.removeAll(QStringLiteral("$VTDSX,262,%1,%2").arg(strSounder, strMark));
        lstNew.removeAt(lstNew.lastIndexOf(strLogOn.arg(nModel)));
        EXPECT_EQ(lstNew.join(QLatin1Char('|')).toStdString(), oRow.strSent.toStdString());
    }
}

TEST(PlanRelay, PlanTravelsOnlyFromARemoteOperator)
{
    QTemporaryDir oDir;
    const QString strPlan = oDir.filePath(QStringLiteral("_default.asciiplan"));
    QFile oFile(strPlan);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.write("plan");
    oFile.close();
    const vdsxtest::CScopedEdgeSettings oEdge;
    for (const char *pszMode : {"vessel", "remote operator"}) {
        SCOPED_TRACE(pszMode);
        const bool bRemote = QLatin1String(pszMode) == QLatin1String("remote operator");
        COrvidViewer oViewer;
        const SViewerGuard oGuard(&oViewer);
        CMainWindowFixture oFixture;
        CMainWindow *poWindow
            = oFixture.build(bRemote ? QStringList(QStringLiteral("-remote")) : QStringList());
        ASSERT_EQ(poWindow->mode(), bRemote ? 1 : 0);
        auto pConnector = std::make_shared<CNimbaraConnector>();
        pConnector->setCurrentVessel(QStringLiteral("V7"));
        if (CDSXProxy *poProxy = CDSXProxy::instance())
            poProxy->setNimbaraConnectorInstance(pConnector);
        vdsxtest::CLogRecorder oLog;
        Q_EMIT oViewer.sigPlanToVessel(strPlan);
        Q_EMIT oViewer.sigPlanToVessel(oDir.filePath(QStringLiteral("absent.asciiplan")));
        // Each plan handed to the connector is logged with the vessel it goes to.
        EXPECT_EQ(oLog.text().count(QStringLiteral("Send plan to active vessel V7")),
                  bRemote ? 2 : 0);
        if (!bRemote)
            continue;
        // Without an edge connector nothing is sent and nothing breaks.
        CDSXProxy::instance()->setNimbaraConnectorInstance(nullptr);
        Q_EMIT oViewer.sigPlanToVessel(strPlan);
        EXPECT_TRUE(oLog.text().contains(QStringLiteral("no edge connector to send it with")));
        CDSXProxy::instance()->setNimbaraConnectorInstance(std::make_shared<CNimbaraConnector>());
    }
}

} // namespace
