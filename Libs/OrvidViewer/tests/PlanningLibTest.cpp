// The station's own planning component behind the real bridge: what it draws (decoded from
// the dispatcher), selection, vertex moves, activation reaching a helm listener, and jobs.
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"

#include "MessageCapture.h"
#include "Platform/GuiIni.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Vantrel::Vorn::Orvid;

// Returns the flat x, y, z triples of a drawn line. The values are floats, which hold the small
// whole metres of this test exactly, so plain equality works.
std::vector<float> positionsOf(const CreateLineMessage &o) { return o.LineData.Positions; }

// The steps build on each other: the line drawn first is the one selected, moved, activated, saved
// and reopened. Each expected datagram is read off the socket before the next is awaited, so a
// leftover one cannot satisfy a later wait.
TEST(PlanningLibTest, LineDrawnSelectedMovedActivatedSavedClearedReopened)
{
    QFile::remove(platform::getGuiIniPath());
    QUdpSocket oHelm;
    // Port 0 lets the system pick a free port. The setting holds a difference rather than a port:
    // a socket bound to 50000 is stored as 24865.
    ASSERT_TRUE(oHelm.bind(QHostAddress(QHostAddress::LocalHost), 0));
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd"),
                             int(oHelm.localPort()) - 25135);
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmNoMCAST"), true);
    // The socket listens on loopback only, so datagrams must be addressed there to arrive.
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"),
                             QStringLiteral("127.0.0.1"));
    QTemporaryDir oDir;
    const QString strJob = oDir.filePath(QStringLiteral("survey.asciiplan"));
    orvidviewertest::CMessageCapture oCapture;
    SPlanningParts oParts;
    oParts.fnProjection = [] { return nullptr; };
    oParts.fnTokenInt = [](const char *) { return 0; };
    // Stands in for the save dialog and answers with the job path whatever it is asked. It holds
    // strJob by reference, so strJob is declared before the bridge and outlives it.
    oParts.fnSaveFile = [&](const QString &, const QString &, const QString &) { return strJob; };
    CPlanningInterf oBridge(0, oParts);
    const auto ptrLib = oBridge.getPlanningLib();
    ptrLib->setDispatcher(oCapture.dispatcher());
    // A first message is sent and drained, which proves the route to the socket before the plan is
    // used.
    oBridge.sendToHelm(QStringLiteral("$PQDSX,HLM_HIDE_PLAN"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.hasPendingDatagrams(); }));
    oHelm.receiveDatagram();

    // Drawn: one line object in the planning layer, its vertices in metres.
    oCapture.clear();
    // The request carries x,y pairs. Three pairs make three vertices, drawn with a z of 0.
    oBridge.requestNewObject(QStringLiteral("$VALTY_NEW_LINE,1000,2000,1000,2600,1000,3000"));
    auto vecLines = oCapture.all<CreateLineMessage>();
    ASSERT_EQ(vecLines.size(), 1u);
    const uint64_t nId = vecLines[0].Id;
    // The result is a kind, not a yes or no: 0 for this line, 5 for the polygon in the broken job
    // test.
    EXPECT_EQ(ptrLib->isPlanObject(nId), 0);
    EXPECT_EQ(vecLines[0].Layer.value_or(""), "Planning");
    EXPECT_EQ(positionsOf(vecLines[0]),
              (std::vector<float>{1000, 2000, 0, 1000, 2600, 0, 1000, 3000, 0}));
    // The -1 after the vertex indices ends the polyline.
    EXPECT_EQ(vecLines[0].LineData.Indices, (std::vector<int32_t>{0, 1, 2, -1}));

    // Selected by a vertex id, then moved by the middle vertex's id.
    ptrLib->selectPlanObject(int(1000 * nId + 400000 + 1));
    EXPECT_TRUE(ptrLib->isSelected(int(nId)));
    EXPECT_EQ(ptrLib->getNumSelected(1), 1);
    oCapture.clear();
    oBridge.requestNewObject(
        QStringLiteral("__moveVertex__,%1,1100,2500").arg(1000 * nId + 400001));
    vecLines = oCapture.all<CreateLineMessage>();
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_EQ(positionsOf(vecLines[0]),
              (std::vector<float>{1000, 2000, 0, 1100, 2500, 0, 1000, 3000, 0}));
    // The other id form adds to the object id: 100000 names the first vertex and 200000 the last.
    // Here the third vertex goes from 3000 to 3100.
    oBridge.requestNewObject(QStringLiteral("__moveVertex__,%1,1000,3100").arg(nId + 200000));
    std::vector<double> vecPoints;
    QString strName;
    ASSERT_TRUE(ptrLib->getPoints(int(nId), vecPoints, strName));
    EXPECT_EQ(vecPoints, (std::vector<double>{1000, 2000, 1100, 2500, 1000, 3100}));

    // Activated through the line request: the helm hears it, the heading is north.
    EXPECT_TRUE(oBridge.requestLineAction(6));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.hasPendingDatagrams(); }));
    EXPECT_EQ(oHelm.receiveDatagram().data(),
              QStringLiteral("$PQDSX,HLM_ACT_LINE,%1,").arg(nId).toLatin1());
    // The heading fits the run from first to last vertex, (1000,2000) to (1000,3100). The first
    // segment alone would point about 11 degrees east of north.
    EXPECT_EQ(oBridge.getLineHeading(), 0);
    EXPECT_EQ(ptrLib->m_nActiveLineId, int(nId));
    // The active line is not moved.
    EXPECT_FALSE(ptrLib->moveVertex(nId + 100000, 0, 0));

    // Saved, cleared, reopened: the same line again.
    oBridge.requestJobAction(22, QString());
    ASSERT_TRUE(QFile::exists(strJob));
    oCapture.clear();
    // Clearing must destroy the drawn object and also tell the helm to drop the active line, hence
    // the datagram awaited below.
    oBridge.requestJobAction(26, QString());
    EXPECT_TRUE(ptrLib->objects().empty());
    ASSERT_EQ(oCapture.all<DestroyObjectMessage>().size(), 1u);
    EXPECT_EQ(oCapture.all<DestroyObjectMessage>()[0].Id, nId);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oHelm.hasPendingDatagrams(); }));
    EXPECT_EQ(oHelm.receiveDatagram().data(), QByteArray("$PQDSX,HLM_DEACT_LINE"));
    oCapture.clear();
    // The path is padded with a space on both sides, which the open has to tolerate.
    oBridge.requestJobAction(21, QStringLiteral(" ") + strJob + QStringLiteral(" "));
    vecLines = oCapture.all<CreateLineMessage>();
    ASSERT_EQ(vecLines.size(), 1u);
    EXPECT_EQ(vecLines[0].Id, nId);
    EXPECT_EQ(positionsOf(vecLines[0]),
              (std::vector<float>{1000, 2000, 0, 1100, 2500, 0, 1000, 3100, 0}));
}

TEST(PlanningLibTest, VertexIdsNameTheirObject)
{
    struct SRow {
        uint64_t nId;
        int nObject;
    };
    // Worked through: 407003 less 400000 is 7003, so object 7, vertex 3. 500007 could also be read
    // as vertex 7 of object 100, but must give 7. Plain ids end at 999, so 1000 gives 0, meaning
    // no object.
    const SRow aRows[]
        = {{7, 7},      {100007, 7}, {200007, 7}, {500007, 7}, {407000, 7},    {407003, 7},
           {400000, 0}, {0, 0},      {1000, 0},   {999, 999},  {1399000, 999}, {100000, 0}};
    for (const SRow &oRow : aRows)
        EXPECT_EQ(CPlanningLib::planObjectOf(oRow.nId), oRow.nObject) << oRow.nId;
}

TEST(PlanningLibTest, BrokenJobFilesLeaveThePlan)
{
    QTemporaryDir oDir;
    CPlanningLib oLib;
    // This polygon is the plan that each failed open must leave in place.
    ASSERT_EQ(oLib.newVornPolygon({0, 0, 0, 10, 0, 0, 10, 10, 0}, 0), 1);
    const QString strPath = oDir.filePath(QStringLiteral("x.asciiplan"));
    // The second content has a wrong first line followed by a line record, so a reader that merely
    // skipped unknown lines might still load something.
    for (const QByteArray &ba : {QByteArray(), QByteArray("GARBAGE\nLINE 1 a\n1 2\n")}) {
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(ba);
        // Closing flushes the bytes to disk before openJob reads them.
        oFile.close();
        EXPECT_FALSE(oLib.openJob(strPath));
        EXPECT_EQ(oLib.objects().size(), 1u);
    }
    EXPECT_FALSE(oLib.openJob(oDir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(oLib.isPlanObject(1), 5);
}

// Northings of high latitudes in metres need more digits than a float keeps (6697123.40 would
// become 6697123.5, 8450000.40 8450000.0): every way a vertex enters the plan keeps it to the
// millimetre through the job file the helm reads and back.
TEST(PlanningLibTest, VerticesOfHighNorthingsSurviveEveryEntryAndTheJobFile)
{
    const QString kLines = QStringLiteral("PAGE_DESCRIPTOR=PLANNING_LINES,ACTION=/planning_");
    struct SRow {
        const char *pszName;
        // Starts from an empty plan and must leave exactly one object in it.
        std::function<void(CPlanningLib &)> fnEnter;
    };
    const SRow aRows[] = {
        {"arrived line",
         [](CPlanningLib &o) {
             o.newLineArrived(QStringLiteral("$VALTY_NEW_LINE,612345.67,6697123.40,"
                                             "598765.43,8450000.40"));
         }},
        {"typed edit",
         [&](CPlanningLib &o) {
             o.newVornLine({1.0, 2.0, 0.0, 3.0, 4.0, 0.0}, 1);
             o.selectPlanObject(1);
             // The typed rows are swapped against the stored order: x_row takes the northing and
             // y_row the easting. The edit names no object, so the line is selected first.
             o.Planning_request(kLines
                                + QStringLiteral("__editpoly__,x_row1=6697123.40&y_row1=612345.67&"
                                                 "x_row2=8450000.40&y_row2=598765.43&"));
         }},
        {"moved vertices",
         [&](CPlanningLib &o) {
             o.newVornLine({1.0, 2.0, 0.0, 3.0, 4.0, 0.0}, 1);
             o.Planning_request(kLines
                                + QStringLiteral("__moveVertex__,100001,612345.67,6697123.40"));
             o.Planning_request(kLines
                                + QStringLiteral("__moveVertex__,200001,598765.43,8450000.40"));
         }},
        {"given triples",
         [](CPlanningLib &o) {
             o.newVornLine({612345.67, 6697123.40, 0, 598765.43, 8450000.40, 0}, 1);
         }},
    };
    const std::vector<double> vecWanted = {612345.67, 6697123.40, 598765.43, 8450000.40};
    for (const SRow &oRow : aRows) {
        QTemporaryDir oDir;
        const QString strJob = oDir.filePath(QStringLiteral("plan.asciiplan"));
        // One instance writes and a second one reads, so the values checked at the end can only
        // have come through the file.
        CPlanningLib oVessel;
        oRow.fnEnter(oVessel);
        ASSERT_EQ(oVessel.objects().size(), 1u) << oRow.pszName;
        ASSERT_TRUE(oVessel.saveJob(strJob)) << oRow.pszName;
        QFile oFile(strJob);
        ASSERT_TRUE(oFile.open(QIODevice::ReadOnly)) << oRow.pszName;
        const QByteArray baJob = oFile.readAll();
        // Both vertices are matched as one run of text with three decimals. A northing cut to a
        // float would print as 6697123.500 and fail here.
        EXPECT_TRUE(baJob.contains("612345.670 6697123.400\n598765.430 8450000.400\n"))
            << oRow.pszName << ": " << baJob.constData();

        CPlanningLib oHelm;
        ASSERT_TRUE(oHelm.openJob(strJob)) << oRow.pszName;
        ASSERT_EQ(oHelm.objects().size(), 1u) << oRow.pszName;
        std::vector<double> vecPoints;
        QString strName;
        ASSERT_TRUE(oHelm.getPoints(oHelm.objects().begin()->first, vecPoints, strName))
            << oRow.pszName;
        ASSERT_EQ(vecPoints.size(), vecWanted.size()) << oRow.pszName;
        // A float would be off by 0.1 and 0.4 on the two northings, far beyond this tolerance.
        for (size_t n = 0; n < vecWanted.size(); ++n)
            EXPECT_NEAR(vecPoints[n], vecWanted[n], 0.005) << oRow.pszName << ", value " << n;
    }
}

} // namespace
