// The helm projection sentence against the station's own projection: whatever a sender offers,
// the vessel goes on being placed by the projection that was in force until a sound one comes.
#include "RuntimeDatagrams.h"
#include "RuntimeLogCapture.h"
#include "RuntimeTestFixture.h"

#include "VDSXRuntime/LinkProjection.h"

#include "Platform/ConfigFolder.h"

#include <QDir>

#include <sys/stat.h>

#include <atomic>

#include <log4cplus/logger.h>

namespace {

using namespace runtimetest;

QByteArray projectionText(const char *szTarget)
{
    return QByteArray("<DSX_Projection>\r\nEPSG:4326\r\n") + szTarget + "\r\n";
}

const char g_szMercatorCm[] = "+proj=merc +datum=WGS84 +units=cm";
const char g_szUtm32Cm[] = "+proj=utm +zone=32 +north +datum=WGS84 +units=cm";

QString projectionCopy() { return platform::getProgramDataDir() + QStringLiteral("tmpProj.txt"); }

QByteArray contentOf(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray("<missing>");
}

// A write through the checked save puts a new file in the copy's place.
ino_t copyInode()
{
    struct stat oStat {};
    return ::stat(projectionCopy().toLocal8Bit().constData(), &oStat) == 0 ? oStat.st_ino
                                                                           : ino_t(0);
}

// The link's own projection, watched: what a reader of the station's copy finds while a
// projection is tried, one entry a trial.
class CWatchedProjection : public IRuntimeProjection
{
public:
    explicit CWatchedProjection(const QString &strFolder) : m_oLink(strFolder) {}
    bool setFile(const std::string &strPath) override { return m_oLink.setFile(strPath); }
    QString adoptFile(const std::string &strPath, const FnRefusal &fnRefusal) override
    {
        lstCopyInTrials.append(contentOf(projectionCopy()));
        return m_oLink.adoptFile(strPath, fnRefusal);
    }
    int initTransform() override { return m_oLink.initTransform(); }
    int forward(double dLat, double dLon, double &dNorthing, double &dEasting) override
    {
        return m_oLink.forward(dLat, dLon, dNorthing, dEasting);
    }
    int inverse(double dNorthing, double dEasting, double &dLat, double &dLon) override
    {
        return m_oLink.inverse(dNorthing, dEasting, dLat, dLon);
    }
    void forwardBatch(std::size_t nCount, const double *pdLat, const double *pdLon,
                      double *pdNorthing, double *pdEasting, int *pnResults) override
    {
        m_oLink.forwardBatch(nCount, pdLat, pdLon, pdNorthing, pdEasting, pnResults);
    }

    QList<QByteArray> lstCopyInTrials;

private:
    CLinkProjection m_oLink;
};

// A vessel station with the station's own projection over a folder of the test, its log,
// and a projection apart that says where a position belongs.
class HelmProjectionTest : public RuntimeFixture
{
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        m_strFolder = vdsxtest::newFolder(QStringLiteral("helmproj")) + QLatin1Char('/');
        QFile::remove(projectionCopy());
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmNoMCAST"), true);
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"),
                                 QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(m_oRelays.bind(QHostAddress(QHostAddress::LocalHost), 0));
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPosPort"),
                                 m_oRelays.localPort());
        m_pLog = new CRuntimeLog;
        m_oAppender = log4cplus::SharedAppenderPtr(m_pLog);
        m_oLogger.addAppender(m_oAppender);
        m_oLogger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    }
    void TearDown() override
    {
        m_pRuntime.reset();
        m_oLogger.removeAppender(m_oAppender);
        QFile::remove(projectionCopy());
    }
    void makeVessel()
    {
        m_oFakes.pProjection.reset();
        SRuntimeServices oServices = m_oFakes.services();
        m_pWatched = std::make_shared<CWatchedProjection>(m_strFolder);
        oServices.pProjection = m_pWatched;
        m_oConfig.fnNowMs = [this] { return m_nNow.load(); };
        m_pRuntime = std::make_unique<CMXRuntime>(CMXRuntime::ModeVessel, m_oConfig, oServices);
    }
    // Each case of a table starts from a vessel of its own: no copy in force, fresh fakes.
    void makeFreshVessel()
    {
        QFile::remove(projectionCopy());
        m_oFakes = SFakeServices();
        makeVessel();
    }
    QString writeFile(const QString &strName, const QByteArray &baText) const
    {
        const QString strPath = m_strFolder + strName;
        QFile oFile(strPath);
        oFile.open(QIODevice::WriteOnly);
        oFile.write(baText);
        return strPath;
    }
    // Where a position belongs in whole centimetres of the target given, as the viewer gets it.
    QStringList expected(const char *szTarget, double dLat, double dLon) const
    {
        CLinkProjection oReference(m_strFolder);
        oReference.setFile(
            writeFile(QStringLiteral("reference.txt"), projectionText(szTarget)).toStdString());
        oReference.initTransform();
        double dNorthing = 0.0;
        double dEasting = 0.0;
        if (oReference.forward(dLat, dLon, dNorthing, dEasting) < 0)
            return {QStringLiteral("<not projected>")};
        return {QString::number(static_cast<int>(dEasting)),
                QString::number(static_cast<int>(dNorthing))};
    }
    // The position a datagram at dLat, dLon puts in the viewer, if any.
    QStringList placed(double dLat, double dLon)
    {
        const int nBefore = m_oFakes.pLog->count(QStringLiteral("updatePosition"));
        SPosition oPosition;
        oPosition.dLat = dLat;
        oPosition.dLon = dLon;
        feed(positionDatagram(oPosition));
        const QList<SFakeCall> lstCalls = m_oFakes.pLog->callsOf(QStringLiteral("updatePosition"));
        if (lstCalls.size() == nBefore)
            return {QStringLiteral("<not placed>")};
        return lstCalls.last().lstArgs.mid(0, 2);
    }
    QStringList refusals() const
    {
        return m_pLog->lines().filter(QStringLiteral("HLM_PROJECTION from"));
    }

    // Helm projections are tried a second apart at most.
    std::atomic<qint64> m_nNow{1000000};
    std::shared_ptr<CWatchedProjection> m_pWatched;
    QString m_strFolder;
    QUdpSocket m_oRelays;
    log4cplus::Logger m_oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
    log4cplus::SharedAppenderPtr m_oAppender;
    CRuntimeLog *m_pLog = nullptr;
};

// What the master may send: one that gives no transform, one whose other side of the earth
// the vessel is on, and ones in units the viewer does not take, each refused with its reason
// and the vessel placed on as before; a sound one taken.
TEST_F(HelmProjectionTest, AProjectionThatCannotPlaceTheVesselIsRefusedAndTheOldOneKept)
{
    struct SCase {
        const char *szName;
        QByteArray baSent;
        const char *szReason; // nullptr: taken
    };
    const SCase aCases[] = {
        {"nonsense", "+proj=nonsense", "it gives no transform"},
        {"far side", projectionText("+proj=ortho +lat_0=-59.5 +lon_0=-169.75 +units=cm"),
         "it cannot place the vessel where it was last (59.500000, 10.250000)"},
        {"metres", projectionText("+proj=merc +datum=WGS84"),
         "its unit is the metre, not the centimetre"},
        {"degrees", projectionText("+proj=longlat +datum=WGS84"),
         "its unit is the degree, not the centimetre"},
        {"UTM in centimetres", projectionText(g_szUtm32Cm), nullptr},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        makeFreshVessel();
        ASSERT_EQ(placed(59.5, 10.25), expected(g_szMercatorCm, 59.5, 10.25));
        const int nRefusedBefore = refusals().size();

        feed("$PQDSX,HLM_PROJECTION," + oCase.baSent);
        const char *szInForce = oCase.szReason ? g_szMercatorCm : g_szUtm32Cm;
        // Placed on, wherever the vessel goes next.
        EXPECT_EQ(placed(59.6, 10.4), expected(szInForce, 59.6, 10.4));
        EXPECT_EQ(placed(59.7, 10.5), expected(szInForce, 59.7, 10.5));
        const QStringList lstRefusals = refusals().mid(nRefusedBefore);
        if (!oCase.szReason) {
            EXPECT_TRUE(lstRefusals.isEmpty()) << lstRefusals.join('\n').toStdString();
            EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("updateProj")), 1);
            continue;
        }
        EXPECT_EQ(lstRefusals.size(), 1) << lstRefusals.join('\n').toStdString();
        const QString strSaid
            = QStringLiteral("HLM_PROJECTION from 127.0.0.1 refused, %1; the projection in force "
                             "kept: ")
                  .arg(QLatin1String(oCase.szReason));
        EXPECT_EQ(lstRefusals.value(0).left(strSaid.size()), strSaid);
        EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("updateProj")), 0);
        // No copy was there before, and none is left for a reader to take.
        EXPECT_FALSE(QFile::exists(projectionCopy()));
    }
}

// A survey's projection put in force after a helm projection stays in force when the next
// helm projection is refused: the earlier helm projection does not come back with it.
TEST_F(HelmProjectionTest, ARefusalAfterASurveyChangeKeepsTheSurveysProjection)
{
    struct SCase {
        const char *szName;
        QByteArray baRefused;
    };
    const SCase aCases[] = {
        {"no transform", "+proj=nonsense"},
        {"metres", projectionText("+proj=utm +zone=33 +datum=WGS84")},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        makeFreshVessel();
        const QByteArray baHelm = projectionText(g_szMercatorCm);
        feed("$PQDSX,HLM_PROJECTION," + baHelm);
        ASSERT_EQ(m_oFakes.pLog->count(QStringLiteral("updateProj")), 1);
        m_nNow += 1000;
        m_pRuntime->setProjFile(
            writeFile(QStringLiteral("survey.txt"), projectionText(g_szUtm32Cm)).toStdString());
        ASSERT_EQ(placed(59.5, 10.25), expected(g_szUtm32Cm, 59.5, 10.25));

        const int nRefusedBefore = refusals().size();
        feed("$PQDSX,HLM_PROJECTION," + oCase.baRefused);
        EXPECT_EQ(refusals().mid(nRefusedBefore).filter(QStringLiteral("less than a second")),
                  QStringList());
        EXPECT_EQ(placed(59.6, 10.4), expected(g_szUtm32Cm, 59.6, 10.4));
        EXPECT_EQ(refusals()
                      .mid(nRefusedBefore)
                      .filter(QStringLiteral("the projection in force kept"))
                      .size(),
                  1);
        // The station's copy holds the helm projection it had.
        QFile oCopy(projectionCopy());
        ASSERT_TRUE(oCopy.open(QIODevice::ReadOnly));
        EXPECT_EQ(oCopy.readAll(), baHelm + "\n\r");
    }
}

// A projection refused only because it could not place the vessel where it was may place
// it where it goes next: sent again then, it is tried again and taken.
TEST_F(HelmProjectionTest, AProjectionRefusedForTheVesselsPlaceIsTriedAgainOnceItMoved)
{
    const char szFarSide[] = "+proj=ortho +lat_0=-59.5 +lon_0=-169.75 +units=cm";
    makeVessel();
    ASSERT_EQ(placed(59.5, 10.25), expected(g_szMercatorCm, 59.5, 10.25));
    const QByteArray baSentence = "$PQDSX,HLM_PROJECTION," + projectionText(szFarSide);
    feed(baSentence);
    ASSERT_EQ(refusals().filter(QStringLiteral("it cannot place the vessel")).size(), 1);
    ASSERT_EQ(m_oFakes.pLog->count(QStringLiteral("updateProj")), 0);

    ASSERT_EQ(placed(-50.0, -165.0), expected(g_szMercatorCm, -50.0, -165.0));
    m_nNow += 1000;
    feed(baSentence);
    EXPECT_EQ(m_oFakes.pLog->count(QStringLiteral("updateProj")), 1);
    EXPECT_EQ(placed(-50.1, -165.1), expected(szFarSide, -50.1, -165.1));
}

// The station's copy is what the viewer side and the helm relay read as the projection in
// force: a candidate is tried from a file of its own, and the copy is replaced, in one
// rename, only by one that is taken. A reader never finds a refused one in it.
TEST_F(HelmProjectionTest, TheCopyInForceChangesOnlyWhenAProjectionIsTaken)
{
    struct SCase {
        const char *szName;
        QByteArray baSent;
        bool bTaken;
    };
    const SCase aCases[] = {
        {"no transform", "+proj=nonsense", false},
        {"far side", projectionText("+proj=ortho +lat_0=-59.5 +lon_0=-169.75 +units=cm"), false},
        {"UTM in centimetres", projectionText(g_szUtm32Cm), true},
    };
    const QByteArray baHelm = projectionText(g_szMercatorCm);
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        makeFreshVessel();
        ASSERT_EQ(placed(59.5, 10.25), expected(g_szMercatorCm, 59.5, 10.25));
        feed("$PQDSX,HLM_PROJECTION," + baHelm);
        ASSERT_EQ(contentOf(projectionCopy()), baHelm + "\n\r");
        const ino_t nInForce = copyInode();

        m_nNow += 1000;
        feed("$PQDSX,HLM_PROJECTION," + oCase.baSent);
        // While it was tried, a reader found the projection in force.
        ASSERT_EQ(m_pWatched->lstCopyInTrials.size(), 2);
        EXPECT_EQ(m_pWatched->lstCopyInTrials.last(), baHelm + "\n\r");
        if (oCase.bTaken) {
            EXPECT_EQ(contentOf(projectionCopy()), oCase.baSent + "\n\r");
            EXPECT_EQ(placed(59.6, 10.4), expected(g_szUtm32Cm, 59.6, 10.4));
        } else {
            // Not even written again.
            EXPECT_EQ(copyInode(), nInForce);
            EXPECT_EQ(contentOf(projectionCopy()), baHelm + "\n\r");
        }
        // Nothing of the trial is left beside it.
        EXPECT_EQ(QDir(platform::getProgramDataDir())
                      .entryList({QStringLiteral("tmpProj*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("tmpProj.txt")});
    }
}

// A projection refused once is refused again without a trial (one refused for the vessel's
// place while the vessel is still there): a sender that sends its refused ones over and over
// uses up no trials, and a sound one from another sender is tried at once.
TEST_F(HelmProjectionTest, ARefusedProjectionSentAgainCostsNoTrial)
{
    struct SCase {
        const char *szName;
        QByteArray baFirst;
        QByteArray baSecond;
    };
    const SCase aCases[] = {
        {"no transform, then metres", "+proj=nonsense", projectionText("+proj=merc +datum=WGS84")},
        {"far side, then degrees",
         projectionText("+proj=ortho +lat_0=-59.5 +lon_0=-169.75 +units=cm"),
         projectionText("+proj=longlat +datum=WGS84")},
    };
    const QString strBad = QStringLiteral("127.0.0.66");
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        makeFreshVessel();
        ASSERT_EQ(placed(59.5, 10.25), expected(g_szMercatorCm, 59.5, 10.25));
        const int nRefusedBefore = refusals().size();
        const qint64 nStart = m_nNow += 10000;
        for (int i = 0; i < 6; ++i) {
            m_nNow = nStart + 1000 * i;
            feed("$PQDSX,HLM_PROJECTION," + (i % 2 == 0 ? oCase.baFirst : oCase.baSecond), strBad);
        }
        EXPECT_EQ(m_pWatched->lstCopyInTrials.size(), 2);
        // Told in one line, however often they come.
        EXPECT_EQ(refusals().mid(nRefusedBefore).filter(QStringLiteral(" refused, ")).size(), 1);

        m_nNow = nStart + 5500;
        feed("$PQDSX,HLM_PROJECTION," + projectionText(g_szUtm32Cm), QStringLiteral("127.0.0.55"));
        EXPECT_EQ(placed(59.6, 10.4), expected(g_szUtm32Cm, 59.6, 10.4));
        EXPECT_EQ(m_pWatched->lstCopyInTrials.size(), 3);
    }
}

// Positions placed before another projection came in force lie elsewhere in it: the viewer is
// told of the change after the last position in the old projection and before the first in
// the new one, so that it starts the vessel's trail and tails anew, whether the survey's
// projection or a helm's came. The same file given again is no change, and keeps the trail.
TEST_F(HelmProjectionTest, TheViewerIsToldOfANewProjectionBetweenThePositionsOfTheOldAndTheNew)
{
    struct SCase {
        const char *szName;
        bool bSurvey;
    };
    const SCase aCases[] = {{"the survey's projection", true}, {"a helm projection", false}};
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        makeFreshVessel();
        const QString strSurvey
            = writeFile(QStringLiteral("survey.txt"), projectionText(g_szUtm32Cm));
        ASSERT_EQ(placed(59.5, 10.25), expected(g_szMercatorCm, 59.5, 10.25));
        ASSERT_EQ(placed(59.51, 10.26), expected(g_szMercatorCm, 59.51, 10.26));
        if (oCase.bSurvey)
            m_pRuntime->setProjFile(strSurvey.toStdString());
        else
            feed("$PQDSX,HLM_PROJECTION," + projectionText(g_szUtm32Cm));
        ASSERT_EQ(placed(59.52, 10.27), expected(g_szUtm32Cm, 59.52, 10.27));
        if (oCase.bSurvey)
            m_pRuntime->setProjFile(strSurvey.toStdString());
        ASSERT_EQ(placed(59.53, 10.28), expected(g_szUtm32Cm, 59.53, 10.28));

        QStringList lstSeen;
        for (const SFakeCall &oCall : m_oFakes.pLog->calls())
            if (oCall.strName == QLatin1String("updatePosition")
                || oCall.strName == QLatin1String("projectionChanged"))
                lstSeen << oCall.strName;
        EXPECT_EQ(lstSeen.join(QLatin1Char(' ')).toStdString(),
                  "updatePosition updatePosition projectionChanged updatePosition updatePosition");
    }
}

} // namespace
