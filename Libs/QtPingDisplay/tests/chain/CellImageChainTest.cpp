// The seabed and stave docks at the end of their real chains, in a window on the X server:
// the in-process simulator sends a seabed row per ping to the seabed chain's port and the
// stave samples of two heads through its "#MST" server to the ping chain's client; the
// sentence side of the simulator records the configure sentences the seabed dock sends,
// also when the runtime link, on a thread of its own, asks for one as the sounder starts.
// Built with the thread checker, this run must stay silent too.
#include "PingChainTest.h"
#include "SimulatorRuntimeLink.h"
#include "../PingWait.h"
#include "LoopbackPingSetup.h"
#include "PingTestPorts.h"

#include "Graphics/GfxWidget.h"
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/SentenceSimulator.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSnrImgDispFsm.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "RealTimeDisplay/RtdGridData.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RealTimeDisplay/RtdStaveData.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RuntimeFakes.h"
#include "RuntimeHarness.h"
#include "VDSXRuntime/MXRuntime.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace pingtest;

namespace {

class CellImageChain : public CPingChainTest
{
protected:
    void SetUp() override
    {
        setUpChain(QStringLiteral("cell_chain.ini"));
        if (IsSkipped())
            return;
        QString strError;
        ASSERT_TRUE(pingchain::startSentenceSide(m_poSentences, strError))
            << strError.toStdString();
    }
    void onInputStopped() override { CQtSnrImgDisplayManager::instance()->getInterface()->stop(); }
    void TearDown() override
    {
        CPingChainTest::TearDown();
        CQtSnrImgDisplayManager::deleteInstance();
        m_poSentences.reset();
    }
    void showDocks()
    {
        m_poSonar = makeDock<CQtSonarDisplay>(QStringLiteral("Seabed"));
        m_poStave = makeDock<CQtStaveDisplay>(QStringLiteral("Stave"));
        ASSERT_TRUE(m_poSonar->display() && m_poStave->display());
        m_poSonar->setTimerIntervals(30, 600000);
        m_poSonar->getGfxWidget()->setRefreshInterval(100);
        m_poStave->getGfxWidget()->setRefreshInterval(200);
        showInWindow({{Qt::BottomDockWidgetArea, m_poSonar}, {Qt::RightDockWidgetArea, m_poStave}},
                     640, 400);
    }
    void startSounder()
    {
        SSounderConfig c = chainSounder(16, 16);
        c.nModel = 7100;
        c.nSerial = 41;
        c.nSonarImagePort = freePort();
        c.nSeabedCells = 600;
        c.dPingRateHz = 20.0;
        SPingDispSetup s = loopbackSetup(c.nModel, c.nSystemId, 0);
        s.nNumHeads = 2;
        startSounderOnFreePort(c, s, true, [&] {
            // The stave buffer keeps as many heads as the sonar configuration names.
            m_poIf->updateSonarConfig();
            SSnrImgDispSetup o;
            o.nModel = c.nModel;
            o.nSerial = c.nSerial;
            o.nRecvPort = c.nSonarImagePort;
            o.nSetup = m_poSentences->configurePort();
            CQtSnrImgDisplayManager::instance()->setupDisplay(&o);
        });
    }
    // The time marks go from the picture: a mark's labels stand over the rows above it, and
    // where the sounder stopped a few rows past a mark they cover the newest row's pixels.
    void hideTimeMarks() { m_poSonar->display()->setTimeMarksVisible(false); }
    // The newest seabed row's pixels at the top of a frame, in its cells' colours, the time
    // marks hidden. The row is read before and after the frame is drawn and grabbed: a row
    // that came between them (the last datagrams of a stopped sounder, say) is not compared
    // with a frame drawn before it, and the frame is taken again over rows that stay.
    void expectNewestRowShown()
    {
        hideTimeMarks();
        struct SRow {
            int64_t nNewest = 0;
            std::vector<std::pair<QPoint, QColor>> aCells;
            bool operator==(const SRow &o) const
            {
                return nNewest == o.nNewest && aCells == o.aCells;
            }
        };
        auto newestRow = [] {
            CRtdSonarImageData &oImage = *CRtdSonarImageDecoder::getData();
            SRow oRow;
            oRow.nNewest = CRtdSonarImageDecoder::getNewestTime();
            const uint32_t nTop = oImage.m_nRows - 1;
            for (uint32_t nCol = 10; nCol < oImage.m_nCols; nCol += 97)
                if (const CRtdGridData::SGridCell *c = oImage.getCell(nTop, nCol))
                    oRow.aCells.emplace_back(
                        QPoint(int(nCol), 0),
                        QColor(int(c->r * 255.0f), int(c->g * 255.0f), int(c->b * 255.0f)));
            return oRow;
        };
        auto shows = [](const QImage &oFrame, const SRow &oRow) {
            return std::all_of(oRow.aCells.begin(), oRow.aCells.end(), [&](const auto &o) {
                return hasColorNear(oFrame, o.first, o.second, kColorTolerance, 0, 0);
            });
        };
        SRow oBefore, oAfter;
        QImage oFrame;
        waitUntil(
            [&] {
                oBefore = newestRow();
                oFrame = frameOf(*m_poSonar);
                oAfter = newestRow();
                return oBefore == oAfter && shows(oFrame, oAfter);
            },
            10000);
        EXPECT_TRUE(oBefore == oAfter) << "rows kept coming";
        EXPECT_GT(oAfter.aCells.size(), 3u);
        for (const auto &o : oAfter.aCells)
            EXPECT_TRUE(hasColorNear(oFrame, o.first, o.second, kColorTolerance, 0, 0))
                << describe(oFrame, o.first) << " against " << o.second.name().toStdString();
    }

    std::unique_ptr<CSentenceSimulator> m_poSentences;
    QPointer<CQtSonarDisplay> m_poSonar;
    QPointer<CQtStaveDisplay> m_poStave;
};

// The seabed dock connected to a real runtime link as the station's window connects it, the
// link on a thread of its own talking to the simulator's sentence side.
class CellImageRuntimeChain : public CellImageChain
{
protected:
    void SetUp() override
    {
        CellImageChain::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SRuntimeConfig c = pingchain::simulatorRuntimeConfig(*m_poSentences);
        // The start's configure request at once; the periodic one never within the test.
        c.nStartShotMs = 10;
        c.nAliveMs = 600000;
        m_poHarness = pingchain::startSimulatorLink(*m_poSentences, c, m_oFakes);
    }
    void TearDown() override
    {
        // The link first: nothing more is queued to the docks while they go.
        if (m_poHarness) {
            EXPECT_TRUE(m_poHarness->stop());
        }
        CellImageChain::TearDown();
        m_poHarness.reset();
    }

    SFakeServices m_oFakes;
    std::unique_ptr<CRuntimeHarness> m_poHarness;
};

} // namespace

TEST_F(CellImageChain, SeabedRowsAndStaveHeadsReachTheDocks)
{
    if (IsSkipped())
        return;
    showDocks();
    startSounder();
    CRtdSonarImageDisplay &oSeabed = *m_poSonar->display();
    CRtdSonarImageData &oImage = *CRtdSonarImageDecoder::getData();
    // The ring of marks is the process's: the first mark of this chain takes whichever slot
    // comes next (the decoder's start made every slot invalid).
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(oImage.m_aoMarks.cbegin(), oImage.m_aoMarks.cend(),
                               [](const CSIDTimeMark &o) { return o.m_bValid != 0; });
        },
        5000))
        << "no time mark within 5 s";
    ASSERT_TRUE(waitUntil([&] { return CRtdStaveDecoder::getData(1)->m_bCleared == 0; }, 5000))
        << "no second stave head; #MST sent " << m_poSim->sentCounts()["#MST"] << ", peers "
        << m_poSim->mstPeers() << ", head 0 empty "
        << int(CRtdStaveDecoder::getData(0)->m_bCleared);
    EXPECT_EQ(64u, CRtdStaveDecoder::getData(0)->m_nNumStaves);

    // Still pictures from here on: the newest row's pixels in its cells' colours.
    m_poSim->stop();
    oSeabed.m_bPaused = true;
    expectNewestRowShown();

    // A burst of resizes sends one configure sentence, with the new column count.
    const int nBefore = m_poSentences->configureSentences().size();
    m_poWindow->resize(600, 400);
    m_poWindow->resize(620, 400);
    ASSERT_TRUE(waitUntil([&] { return m_poSentences->configureSentences().size() > nBefore; }));
    EXPECT_EQ(nBefore + 1, m_poSentences->configureSentences().size());
    const QByteArray baLast = m_poSentences->configureSentences().last();
    EXPECT_EQ(100, baLast.size());
    EXPECT_TRUE(baLast.startsWith("$VTDSX,27,0,0,")) << baLast.constData();
}

TEST_F(CellImageRuntimeChain, SounderStartThroughTheLinkConfiguresTheSeabedWhileRowsShow)
{
    if (IsSkipped())
        return;
    showDocks();
    ASSERT_FALSE(HasFatalFailure());
    QObject::connect(m_poHarness->runtime(), &CMXRuntime::configureSonarDisp, m_poSonar,
                     &CQtSonarDisplay::onConfigureSIP);
    const int64_t nStart = CRtdSonarImageDecoder::getNewestTime();
    startSounder();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return CRtdSonarImageDecoder::getNewestTime() > nStart; }, 5000))
        << "no seabed row within 5 s";

    // From here on no resize or automatic step sends a sentence of its own, and what the
    // shown window's size sent has arrived.
    m_poSonar->setTimerIntervals(600000, 600000);
    CQtSnrImgDispFsm *poFsm = CQtSnrImgDisplayManager::instance()->getInterface()->fsm();
    ASSERT_TRUE(waitUntil(
        [&] { return m_poSentences->configureSentences().size() == int(poFsm->sentCount()); }));

    // The operator starts the sounder: the link asks the seabed display to configure the
    // processing unit, whose configure port records the sentence.
    const std::uint64_t nRequests = poFsm->sendRequests();
    const int nBefore = m_poSentences->configureSentences().size();
    QString strVessel;
    m_poHarness->call([&](CMXRuntime &r) {
        r.setActiveSounder(QStringLiteral("MX7100_41"));
        r.sendRequestToMxexec(452, QStringLiteral("MX7100_41"));
        strVessel = r.currentVessel();
    });
    ASSERT_TRUE(waitUntil([&] { return m_poSentences->configureSentences().size() > nBefore; }));
    EXPECT_EQ(1, m_poHarness->countOf(QStringLiteral("configureSonarDisp")));
    EXPECT_EQ(nRequests + 1, poFsm->sendRequests());
    EXPECT_EQ(nBefore + 1, m_poSentences->configureSentences().size());
    const QByteArray baLast = m_poSentences->configureSentences().last();
    EXPECT_EQ(100, baLast.size());
    EXPECT_TRUE(baLast.startsWith("$VTDSX,27,0,0,")) << baLast.constData();
    EXPECT_TRUE(m_poSentences->recordedOn(m_poSentences->puPort())
                    .contains("$VTDSX,450," + strVessel.toLatin1() + ",452,MX7100_41\n\r"));

    // Rows go on arriving after the sentence, and the newest one is what the dock shows.
    const int64_t nNewest = CRtdSonarImageDecoder::getNewestTime();
    ASSERT_TRUE(waitUntil([&] { return CRtdSonarImageDecoder::getNewestTime() > nNewest; }, 5000))
        << "no row drawn after the sentence";
    // The display goes on taking what the decoder has: a paused one keeps the picture it drew
    // last, while a new size may have filled the decoder's image anew meanwhile.
    m_poSim->stop();
    expectNewestRowShown();
}
