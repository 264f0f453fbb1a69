/*
 * Checks the JSON texts built for the displays: the cross-track message made from a depth record,
 * and the installation message made from a parameter text, which also carries the boat's
 * distances. A test shapes a record or text, builds the message, parses it back and compares
 * fields; one group sends two-head pings through the depth buffer first, so that malformed beams
 * take the route of received data. Some state outlives a single call: the time zone of the
 * process, the global token store, and the boat last read, which is kept until the SYSTEM entry
 * changes.
 */
#include "PingBytes.h"

#include "QtPingDisplay/PingDispJson.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "VTUtils/GetToken.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <string>

namespace {

struct SBeam {
    // Type 0 is no detection and stays out of the message; types 1, 2 and 3 go to the first,
    // second and third list of each axis.
    int32_t nType;
    float fDepth;
    float fAcross;
};

// A one-head record of the given detections, at 2024-03-15 12:00:00.250 UTC.
CRtdDepthRecord record(const std::vector<SBeam> &aBeams, unsigned nValid)
{
    CRtdDepthRecord r(64, 64);
    SRtdDepthHead &h = r.head(0);
    h.bEmpty = 0;
    h.nSeconds = 1710504000;
    h.nNanoSeconds = 250000000;
    h.nNumBeams = unsigned(aBeams.size());
    // Passed in separately from the beams, so that a test can make the header claim valid beams
    // that the detections do not contain.
    h.nNumValidBeams = nValid;
    for (unsigned j = 0; j < aBeams.size(); ++j)
        r.setBeam(
            0, j,
            {0.5f, -20.0f, aBeams[j].fDepth, aBeams[j].fAcross, 100, 0.0f, aBeams[j].nType, 1});
    return r;
}

// The header of a tagged ping: transducer 3 m down, depths stored 0.5 m below the surface.
void tagged(CRtdDepthRecord &r)
{
    // Copies the four characters without a terminating zero.
    std::memcpy(r.head(0).szType, "#MPD", 4);
    r.head(0).fTxDepth = 3.0f;
    r.head(0).fRefOffset = 0.5f;
}

// Text that is not valid JSON becomes an empty object, and a missing key reads as an empty string,
// so comparing with "" also holds for an absent field.
QJsonObject parse(const QByteArray &o) { return QJsonDocument::fromJson(o).object(); }

QByteArray installation(const std::string &strText)
{
    return QByteArray(26, '\0') + QByteArray::fromStdString(strText);
}

} // namespace

TEST(PingDispJson, CrossTrackMessageSortsDetectionsByKind)
{
    CRtdDepthRecord r = record({{1, 50.0f, -10.0f},
                                {2, 52.0f, 0.0f},
                                {0, 1.0f, 1.0f},
                                {3, 40.0f, 5.0f},
                                {1, 51.0f, 10.0f}},
                               5);
    const QByteArray oText = buildCrossTrackJson(&r);
    EXPECT_FALSE(oText.contains('\n')) << "compact";
    const QJsonObject o = parse(oText);
    const QJsonArray x = o["crosstrack"].toObject()["x"].toArray();
    const QJsonArray y = o["crosstrack"].toObject()["y"].toArray();
    ASSERT_EQ(x.size(), 3);
    // Of the five detections the two of type 1 share the first list, types 2 and 3 get one list
    // each, and the type 0 entry at index 2 is dropped.
    EXPECT_EQ(x[0].toArray().size(), 2);
    EXPECT_EQ(x[1].toArray().size(), 1);
    EXPECT_EQ(x[2].toArray().size(), 1);
    // The message holds the record's computed depth, not the raw 40.0 given above; index 3 is the
    // place of the type 3 detection in the record.
    EXPECT_DOUBLE_EQ(y[2].toArray()[0].toDouble(), double(r.getComputedDepth(0, 3)));
    EXPECT_EQ(o["timestamp"].toString(), "2024-03-15T12:00:00.250Z") << "UTC, as its Z says";
    EXPECT_NE(o["minDepth"].toString(), "0.0");
}

// The time zone of the station does not move the time: the "Z" means UTC wherever it runs.
TEST(PingDispJson, TimestampIsUtcInAnyTimeZone)
{
    const QByteArray baZone = qgetenv("TZ");
    // Kept apart from the value because qgetenv() returns an empty array both for an unset
    // variable and for one set to nothing.
    const bool bHadZone = qEnvironmentVariableIsSet("TZ");
    // This zone is 5 h 30 min ahead of UTC, so a time formatted as local would read 17:30 instead
    // of 12:00.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library take over the changed TZ at once; the same call after the restore undoes
    // it.
    tzset();
    CRtdDepthRecord r = record({{1, 50.0f, -10.0f}, {1, 51.0f, 10.0f}}, 2);
    const QJsonObject o = parse(buildCrossTrackJson(&r));
    // The zone is put back before the check, so later tests in this process run in the original
    // one whatever the result.
    if (bHadZone)
        qputenv("TZ", baZone);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(o["timestamp"].toString(), "2024-03-15T12:00:00.250Z");
}

TEST(PingDispJson, CrossTrackEdgeRecords)
{
    EXPECT_TRUE(buildCrossTrackJson(nullptr).isEmpty());

    CRtdDepthRecord oNone = record({{0, 1.0f, 1.0f}, {0, 2.0f, 2.0f}}, 0);
    const QJsonObject o = parse(buildCrossTrackJson(&oNone));
    for (const char *szAxis : {"x", "y"}) {
        const QJsonArray a = o["crosstrack"].toObject()[szAxis].toArray();
        // The three lists are present even when they hold nothing, so a reader can index them
        // without testing for their existence.
        ASSERT_EQ(a.size(), 3) << szAxis;
        for (const QJsonValue &v : a)
            EXPECT_TRUE(v.toArray().isEmpty()) << szAxis;
    }
    EXPECT_EQ(o["minDepth"].toString(), "0.0") << "no valid beam on the first head";
    EXPECT_EQ(o["maxDepth"].toString(), "0.0");

    CRtdDepthRecord oEmpty(8, 8);
    EXPECT_FALSE(buildCrossTrackJson(&oEmpty).isEmpty()) << "a record without heads";
}

// A ping whose header counts valid beams its detections do not have: no nadir figure, no
// depth below the transducer and no depth window made of the empty ranges' start values.
TEST(PingDispJson, NoNadirOrWindowWithoutAValidBeam)
{
    struct SCase {
        const char *szName;
        float fBeam0Depth;
    } const aCases[] = {{"every depth 0", 0.0f}, {"beam 0 left at 123.4 m", 123.4f}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // The header claims 3 valid beams although the three detections are of type 0, so the
        // count alone must not lead to a nadir or a window.
        CRtdDepthRecord r = record({{0, c.fBeam0Depth, 0.0f}, {0, 0.0f, 1.0f}, {0, 0.0f, 2.0f}}, 3);
        tagged(r);
        const QJsonObject o = parse(buildCrossTrackJson(&r));
        EXPECT_EQ(o["centertext"].toObject()["text"].toString(), "");
        EXPECT_EQ(o["transducerDepth"].toString(), "");
        EXPECT_EQ(o["minDepth"].toString(), "0.0");
        EXPECT_EQ(o["maxDepth"].toString(), "0.0");
    }
    // One extra detection is no nadir beam either; one valid beam is.
    CRtdDepthRecord oExtra = record({{0, 0.0f, 0.0f}, {3, 30.0f, 1.0f}}, 1);
    // record() counted both detections as normal beams; these two lines turn the second into an
    // extra one, leaving a single normal beam of type 0.
    oExtra.head(0).nNumBeams = 1;
    oExtra.head(0).nNumExtraDetections = 1;
    tagged(oExtra);
    EXPECT_EQ(parse(buildCrossTrackJson(&oExtra))["centertext"].toObject()["text"].toString(), "");
    CRtdDepthRecord oOne = record({{0, 0.0f, 0.0f}, {1, 40.0f, 1.0f}}, 1);
    tagged(oOne);
    const QJsonObject o = parse(buildCrossTrackJson(&oOne));
    // The nadir is the depth below the surface, 40.0 - 0.5 = 39.5; taking off the transducer's 3.0
    // m gives the 36.5 below. Beam 0 is of type 0, so the figure comes from beam 1.
    EXPECT_EQ(o["centertext"].toObject()["text"].toString(), "39.5");
    EXPECT_EQ(o["transducerDepth"].toString(), "36.5");
    EXPECT_NE(o["maxDepth"].toString(), "0.0");
}

namespace {

using FChange = std::function<void(unsigned nHead, rtdtest::SMpdPing &p)>;

// Two heads of 256 beams over a 50 m seabed as the sounder sends them, each head changed by
// fnChange; the feed's message of the ping the buffer joins them into.
QJsonObject crossTrackOfTwoHeads(const FChange &fnChange)
{
    CRtdDepthBuffer oDepth{4, "PD0_DPT_BUF", nullptr, 0x10, 1};
    // Two pings of two heads go in, but ping 1 alone is changed and read back; ping 2 stays sound
    // and serves to get the first one published.
    for (uint16_t nPing = 1; nPing <= 2; ++nPing)
        for (uint8_t nHead = 0; nHead < 2; ++nHead) {
            rtdtest::SMpdPing p = rtdtest::makeMpdPing(256, nPing);
            p.nNumHeads = 2;
            p.nRxIndex = nHead;
            if (nPing == 1)
                fnChange(nHead, p);
            storeCopy(oDepth, rtdtest::buildMpd(p));
        }
    // The first ping is published by the second's first datagram.
    CRtdDepthRecord *poRecord = oDepth.getAt(0);
    EXPECT_NE(nullptr, poRecord);
    // ASSERT macros need a function returning void, so a null record does not stop this one: the
    // counter then reads 0, and the builder's empty text for null parses to an empty object.
    EXPECT_EQ(1, poRecord ? poRecord->getHead(0).nPingCounter : 0);
    return parse(buildCrossTrackJson(poRecord));
}

} // namespace

// One malformed beam, or a head with none sound, never makes the figures or the window: the
// nadir is the sound beam nearest the vertical (49.8 m below the surface, 46.8 m below the
// transducer), the window holds it on the scale of the seabed, and no text reads "nan".
TEST(PingDispJson, MalformedBeamsNeverMakeTheNadirOrTheWindow)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase {
        const char *szName;
        FChange fnChange;
        const char *szNadir;
        const char *szBelowTx;
    } const aCases[] = {
        {"beam 0 of head 0 across NaN at 500 m",
         [&](unsigned h, rtdtest::SMpdPing &p) {
             if (h == 0) {
                 p.aBeams[0].fAcross = kNaN;
                 // Ten times the depth of the seabed, so that counting this beam would show in the
                 // window as well as in the nadir.
                 p.aBeams[0].fDepth = 500.0f;
             }
         },
         "49.8", "46.8"},
        {"beam 0 of head 0 infinitely deep",
         [&](unsigned h, rtdtest::SMpdPing &p) {
             if (h == 0)
                 p.aBeams[0].fDepth = std::numeric_limits<float>::infinity();
         },
         "49.8", "46.8"},
        {"head 0 without detections, head 1 sound",
         [&](unsigned h, rtdtest::SMpdPing &p) {
             // Removes the detections of one head, which leaves head 1 to supply both figures.
             if (h == 0)
                 for (rtdtest::SMpdBeam &b : p.aBeams)
                     b.nMethod = 0;
         },
         "49.8", "46.8"},
        {"head 0 without a depth reference",
         [&](unsigned h, rtdtest::SMpdPing &p) {
             // The offset belongs to the whole head, so a NaN here spoils the depth of 256 beams
             // at once although each beam looks sound by itself.
             if (h == 0)
                 p.fRefOffset = kNaN;
         },
         "49.8", "46.8"},
        {"every detection NaN in depth and across",
         [&](unsigned, rtdtest::SMpdPing &p) {
             // The head index is ignored: both heads lose their beams, so no sound beam is left
             // and both texts must be empty.
             for (rtdtest::SMpdBeam &b : p.aBeams)
                 b.fDepth = b.fAcross = kNaN;
         },
         "", ""},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        const QJsonObject o = crossTrackOfTwoHeads(c.fnChange);
        const QByteArray oText = QJsonDocument(o).toJson(QJsonDocument::Compact);
        // Compares in lower case, which also finds spellings such as "NaN" or "Inf".
        EXPECT_FALSE(oText.toLower().contains("nan")) << oText.left(400).toStdString();
        EXPECT_FALSE(oText.toLower().contains("inf")) << oText.left(400).toStdString();
        EXPECT_EQ(o["centertext"].toObject()["text"].toString().toStdString(), c.szNadir);
        EXPECT_EQ(o["transducerDepth"].toString().toStdString(), c.szBelowTx);
        for (const char *szAxis : {"x", "y"}) {
            int nOthers = 0;
            // Qt writes a NaN or infinite number as null, which the text search above cannot find;
            // counting the elements that are not numbers does find it.
            for (const QJsonValue &a : o["crosstrack"].toObject()[szAxis].toArray())
                for (const QJsonValue &v : a.toArray())
                    nOthers += v.isDouble() ? 0 : 1;
            EXPECT_EQ(0, nOthers) << szAxis << " holds a number per beam";
        }
        bool bTop = false, bBottom = false;
        const double fTop = o["minDepth"].toString().toDouble(&bTop);
        const double fBottom = o["maxDepth"].toString().toDouble(&bBottom);
        EXPECT_TRUE(bTop && bBottom) << o["minDepth"].toString().toStdString() << " to "
                                     << o["maxDepth"].toString().toStdString();
        if (*c.szNadir == 0) {
            EXPECT_EQ(o["minDepth"].toString().toStdString(), "0.0")
                << "no window without a sound beam";
            EXPECT_EQ(o["maxDepth"].toString().toStdString(), "0.0");
            // Without a nadir there is no depth to compare the window with.
            continue;
        }
        const double fNadir = QString(c.szNadir).toDouble();
        EXPECT_LE(fTop, fNadir);
        EXPECT_GE(fBottom, fNadir);
        // The seabed lies at 50 m, so the bound is 200 m. A window reaching from the 49.8 m nadir
        // to the 500 m beam would span over 450 m and fail.
        EXPECT_LT(fBottom - fTop, 4 * 50.0) << "the window is " << fTop << " to " << fBottom;
    }
}

TEST(PingDispJson, InstallationItemsAndColours)
{
    struct SCase {
        const char *szName;
        std::string strText;
        std::vector<std::string> aNames;
    };
    // X, Y and Z are what an entry needs; the three angles may be absent, as the nine-sensor test
    // shows.
    const std::string strPos = "X=1;Y=2;Z=3;R=0.1;P=0.2;H=0.3";
    // TRAI_TX2 and POSI_1 lack a Z and are left out; TRAI_TX1 is complete in the first case but
    // gives way to the TRAI_HD entries.
    const SCase aCases[] = {
        {"heads win over transmitters",
         "SYSTEM:A,TRAI_HD1:" + strPos + ",TRAI_HD2:" + strPos + ",TRAI_TX1:" + strPos + ",",
         {"TRAI_HD1", "TRAI_HD2"}},
        {"transmitters and receivers",
         "SYSTEM:A,TRAI_TX1:" + strPos + ",TRAI_RX1:" + strPos + ",TRAI_TX2:X=1;Y=2,",
         {"TRAI_TX1", "TRAI_RX1"}},
        {"position without Z skipped",
         "SYSTEM:A,POSI_1:X=1;Y=2;,POSI_2:" + strPos + ",ATTI_1:" + strPos + ",",
         {"POSI_2", "ATTI_1"}},
        {"nothing", "SYSTEM:A,", {}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        const QByteArray oText = buildInstallationJson(installation(c.strText));
        EXPECT_TRUE(oText.contains('\n')) << "indented";
        const QJsonArray a = parse(oText)["items"].toArray();
        // Fatal on purpose, because the loop below indexes aNames with positions of the parsed
        // array.
        ASSERT_EQ(size_t(a.size()), c.aNames.size());
        for (int i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i].toObject()["name"].toString().toStdString(), c.aNames[size_t(i)]);
        if (!a.isEmpty()) {
            EXPECT_EQ(a[0].toObject()["x"].toString(), "1");
            EXPECT_EQ(a[0].toObject()["color"].toObject()["r"].toDouble(), 1.0);
            EXPECT_EQ(a[0].toObject()["color"].toObject()["g"].toDouble(), 0.0);
        }
        // Colours count accepted items, not entries read: in the third case POSI_1 is skipped
        // without using one up, so POSI_2 gets the first colour and ATTI_1 the second.
        if (a.size() > 1) {
            EXPECT_EQ(a[1].toObject()["color"].toObject()["g"].toDouble(), 1.0)
                << "the next accepted item takes the next colour";
        }
    }
}

TEST(PingDispJson, NineSensorsWrapTheColourList)
{
    const std::string p = "X=1;Y=2;Z=3";
    const std::string strText = "SYSTEM:B,TRAI_TX1:" + p + ",TRAI_RX1:" + p + ",TRAI_TX2:" + p
                                + ",TRAI_RX2:" + p + ",POSI_1:" + p + ",POSI_2:" + p
                                + ",POSI_3:" + p + ",ATTI_1:" + p + ",ATTI_2:" + p + ",";
    const QJsonArray a = parse(buildInstallationJson(installation(strText)))["items"].toArray();
    ASSERT_EQ(a.size(), 9);
    // The list repeats after seven colours: item 7 gets colour 7 % 7 = 0 and item 8 gets colour 1.
    EXPECT_EQ(a[7].toObject()["color"], a[0].toObject()["color"]);
    EXPECT_EQ(a[8].toObject()["color"], a[1].toObject()["color"]);
}

TEST(PingDispJson, BoatIsReadAgainOnlyWhenTheSystemChanges)
{
    g_oGetToken.setToken("RERUDAZ_BOATVIEW_KEEL_DIST", 350);
    g_oGetToken.setToken("RERUDAZ_BOATVIEW_DECK_DIST", 0);
    g_oGetToken.setToken("RERUDAZ_BOATVIEW_FORE_DIST", -20);
    const QJsonObject oBoat = buildBoatJson();
    EXPECT_DOUBLE_EQ(oBoat["ref2deck"].toDouble(), 1.0) << "0 gives the default";
    EXPECT_DOUBLE_EQ(oBoat["ref2bow"].toDouble(), 5.0) << "a negative value gives the default";
    // No PORT distance has been set in this test so far, so this is the default for a missing
    // token.
    EXPECT_DOUBLE_EQ(oBoat["ref2port"].toDouble(), 1.5);

    // S1 differs from the SYSTEM values in the other tests, so this call reads the tokens afresh
    // instead of reusing a boat kept from one of them.
    const QJsonObject o1
        = parse(buildInstallationJson(installation("SYSTEM:S1,")))["boat"].toObject();
    // Changed between two messages with the same SYSTEM entry: o2 must still show the old
    // distance, and the new one appears once S2 arrives.
    g_oGetToken.setToken("RERUDAZ_BOATVIEW_PORT_DIST", 400);
    const QJsonObject o2
        = parse(buildInstallationJson(installation("SYSTEM:S1,")))["boat"].toObject();
    EXPECT_EQ(o1, o2) << "same SYSTEM, same boat";
    const QJsonObject o3
        = parse(buildInstallationJson(installation("SYSTEM:S2,")))["boat"].toObject();
    // buildBoatJson() serves as the reference because it reads the current tokens, including the
    // changed PORT distance.
    EXPECT_DOUBLE_EQ(o3["ref2port"].toDouble(), buildBoatJson()["ref2port"].toDouble());
    EXPECT_DOUBLE_EQ(o3["ref2keel"].toDouble(), buildBoatJson()["ref2keel"].toDouble());
}
