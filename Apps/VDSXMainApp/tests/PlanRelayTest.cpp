// The planning component's messages reach the processing unit and its controller through the
// real runtime link; a saved plan travels to the vessel only from a remote operator.
#include "LogRecorder.h"
#include "SimulatorWindow.h"

#include "EdgeServiceStandIn/EdgeServiceStandIn.h"
#include "NimbaraConnector/DSXProxy.h"
#include "NimbaraConnector/EdgeConnector.h"
#include "OrvidViewer/OrvidViewer.h"

#include "NimbaraConnector/NimbaraConnector.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Makes the given viewer the process-wide instance for one scope. The destructor clears it again
// even when a failed ASSERT leaves the test early, so no later test meets a pointer to a viewer
// that is gone.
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

// The counts cover everything recorded, not just the planning sentences, because plannedSince()
// uses them as offsets into the same unfiltered records.
SPlanned plannedCounts(const CSimulatorWindow &oRun)
{
    return {int(oRun.requests().size()),
            int(oRun.oSimulator.recordedOn(oRun.oSimulator.controllerPort()).size())};
}

// Lists the requests to the processing unit first and the controller's sentences after them,
// whatever their order in time across the two ports. Other traffic is dropped by its prefix, so
// ordinary runtime messages do not disturb the comparison.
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
    // The order of these three matters at the end: the run with its window goes first, then the
    // guard clears the instance, and the viewer itself goes last.
    COrvidViewer oViewer;
    const SViewerGuard oGuard(&oViewer);
    CSimulatorWindow oRun;
    ASSERT_TRUE(oRun.bStarted) << oRun.strError.toStdString();
    ASSERT_TRUE(oRun.open({}));
    const QString strSounder = oRun.poLink->activeSounder();
    // Only the MXX field is filled, with the sounder's model number; the other fields stay empty
    // and the checksum is the literal 00.
    const QString strLogOn = QStringLiteral("$VTR12,MXX=%1,ROP=,SID=,PLN=,PLL=,COM=*00\r\n");
    const QString strLogOff = QStringLiteral("$VTR10,MXX=%1,ROP=,SID=,PLN=,PLL=,COM=*00\r\n");
    uint nModel = 0, nSerial = 0;
    oRun.poLink->getSounderModelSerial(nModel, nSerial);
    // Each row gives a message and the one sentence it may cause. The words are found anywhere in
    // the text but only in upper case, LOG_OFF wins over LOG_ON, and RUNTIME passes on just the
    // field after the first colon, so "RUNTIME:a:b" sends "a". A value with a line break is
    // dropped whole, as it would otherwise start a second sentence.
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
        // Taken before the row's message is emitted, so that sentences of earlier rows stay out of
        // the result.
        const SPlanned oBefore = plannedCounts(oRun);
        Q_EMIT oViewer.sigPlanToMain(oRow.strMessage);
        // Marks behind it on both ports: once both arrived, the row's sentences have too (each
        // port keeps its order).
        const QString strMark = QStringLiteral("mark%1").arg(++nMark);
        // This mark goes to the controller's port and the LOG_ON after it to the processing
        // unit's, which gives each port one sentence to wait for.
        Q_EMIT oViewer.sigPlanToMain(QStringLiteral("RUNTIME:") + strMark);
        Q_EMIT oViewer.sigPlanToMain(QStringLiteral("LOG_ON"));
        // The "log on" row causes a $VTR12 of its own besides the mark, so two must arrive;
        // waiting for one there could end before the mark is in. Every other row waits for the
        // mark alone.
        const int nLogOns = oRow.strSent.startsWith(QLatin1String("$VTR12")) ? 2 : 1;
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            const QStringList lst = plannedSince(oRun, oBefore);
            return lst.filter(strMark).size() == 1
                   && lst.filter(QStringLiteral("$VTR12")).size() == nLogOns;
        }));
        QStringList lstNew = plannedSince(oRun, oBefore);
        lstNew.removeAll(QStringLiteral("$VTDSX,262,%1,%2").arg(strSounder, strMark));
        // The mark's log-on has the same text as the "log on" row's own sentence, so only the last
        // one is taken out; removing all of them would leave that row with nothing to compare.
        lstNew.removeAt(lstNew.lastIndexOf(strLogOn.arg(nModel)));
        // Joining the rest shows any surplus sentence in the failure text, and an empty list
        // equals the empty text of the rows that send nothing.
        EXPECT_EQ(lstNew.join(QLatin1Char('|')).toStdString(), oRow.strSent.toStdString());
    }
}

// The names of the files that reached the edge stand-in, once every upload the client handed
// over has finished (the client may post over several connections, so arrival says nothing
// of order): all that was sent, and nothing still on its way.
QStringList arrivedAtTheEdge(const CEdgeServiceStandIn &oStandIn, const int &nHandedOver,
                             const int &nFinished, const QString &strLast)
{
    QStringList lst;
    // The counters come in by reference because the client's signals raise them during the wait.
    // Equal counters alone prove nothing, since both start at 0, so the last file must have
    // arrived as well.
    const bool bDone = vdsxtest::waitFor([&] {
        lst.clear();
        for (const SEdgeRequest &oRequest : oStandIn.requests())
            lst << oRequest.oRecord.value("MessageType").toString();
        return lst.contains(strLast) && nFinished == nHandedOver;
    });
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value;
    // the caller still gets what did arrive.
    EXPECT_TRUE(bDone) << "arrived: " << lst.join(QLatin1Char('|')).toStdString();
    // Sorted because arrival order is not fixed. The caller's expected list is in this order too:
    // "_default.asciiplan" sorts before "mark.txt" in the same folder.
    lst.sort();
    return lst;
}

// Sends the same signals through a vessel's window and a remote operator's. The mark file must
// arrive in both runs, which makes the plan's absence in the vessel run a real result and not a
// wait that ended too soon.
TEST(PlanRelay, PlanTravelsOnlyFromARemoteOperator)
{
    QTemporaryDir oDir;
    const QString strPlan = oDir.filePath(QStringLiteral("_default.asciiplan"));
    const QString strMark = oDir.filePath(QStringLiteral("mark.txt"));
    // Both files need to exist with different contents, so that the payload check below can tell
    // the plan from the mark.
    for (const QString &strFile : {strPlan, strMark}) {
        QFile oFile(strFile);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(strFile == strPlan ? "plan" : "mark");
    }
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
        CEdgeServiceStandIn oStandIn;
        ASSERT_TRUE(oStandIn.listen(QHostAddress::LocalHost, 0));
        CEdgeConnector oClient;
        oClient.setHostPort(oStandIn.port());
        int nHandedOver = 0, nFinished = 0;
        QObject::connect(&oClient, &CEdgeConnector::edgeFileTransfered,
                         [&](const QString &, qlonglong) { ++nHandedOver; });
        QObject::connect(&oClient, &CEdgeConnector::edgeUploadFinished,
                         [&](const QString &) { ++nFinished; });
        auto pConnector = std::make_shared<CNimbaraConnector>();
        pConnector->setEdge(&oClient);
        pConnector->setCurrentVessel(QStringLiteral("V7"));
        if (CDSXProxy *poProxy = CDSXProxy::instance())
            poProxy->setNimbaraConnectorInstance(pConnector);
        Q_EMIT oViewer.sigPlanToVessel(strPlan);
        // A path with no file behind it must add nothing to the arrivals, for a remote operator
        // too.
        Q_EMIT oViewer.sigPlanToVessel(oDir.filePath(QStringLiteral("absent.asciiplan")));
        // A file of our own behind them: once it is in, so is what the window sent.
        pConnector->transferFile(strMark);
        const QStringList lstArrived = arrivedAtTheEdge(oStandIn, nHandedOver, nFinished, strMark);
        EXPECT_EQ(lstArrived.join(QLatin1Char('|')).toStdString(),
                  (bRemote ? QStringList({strPlan, strMark}) : QStringList(strMark))
                      .join(QLatin1Char('|'))
                      .toStdString());
        // The name alone does not show what travelled: the payload must be the file's content and
        // the record must carry the vessel set on the connector above.
        if (bRemote) {
            for (const SEdgeRequest &oRequest : oStandIn.requests())
                if (oRequest.oRecord.value("MessageType").toString() == strPlan) {
                    EXPECT_EQ(oRequest.payload(), QByteArrayLiteral("plan"));
                    EXPECT_EQ(oRequest.oRecord.value("VesselID").toString(), "V7");
                }
        }
        // The connector was given the address of oClient, which ends with this pass of the loop,
        // so the process-wide proxy gets a fresh connector without it.
        if (CDSXProxy *poProxy = CDSXProxy::instance())
            poProxy->setNimbaraConnectorInstance(std::make_shared<CNimbaraConnector>());
        if (!bRemote)
            continue;
        // Without an edge connector nothing is sent and nothing breaks.
        vdsxtest::CLogRecorder oLog;
        CDSXProxy::instance()->setNimbaraConnectorInstance(nullptr);
        Q_EMIT oViewer.sigPlanToVessel(strPlan);
        EXPECT_TRUE(oLog.text().contains(QStringLiteral("no edge connector to send it with")));
        // Replaces the null connector, so that whatever uses the proxy next finds one.
        CDSXProxy::instance()->setNimbaraConnectorInstance(std::make_shared<CNimbaraConnector>());
    }
}

} // namespace
