#include "MrzBuilder.h"
#include "PingBytes.h"
#include "PingTestUtil.h"
#include "RtdPingDgmBuilder.h"

#include "QtPingDisplay/Nadir.h"
#include "QtPingDisplay/PingDispCommon.h"
#include "QtPingDisplay/PingDispMrz.h"
#include "QtPingDisplay/Seabed.h"
#include "QtPingDisplay/WaterColumn.h"

#include "Platform/SafeSave.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

using namespace pingtest;
using namespace rtdtest;

namespace {

// The fan the generator would draw, run on this thread.
struct SFanRun {
    QImage oImage;
    int nImages = 0;
    int nFinished = 0;
};
SFanRun drawFan(const QByteArray &oDgm)
{
    CWaterColumn w(oDgm);
    w.setImageSize(QSize(800, 200));
    w.setLimits(-50.0f, 0.0f);
    SFanRun r;
    QObject::connect(&w, &CWaterColumn::signalWaterColumnImage, [&](QImage o) {
        r.oImage = o;
        ++r.nImages;
    });
    QObject::connect(&w, &CWaterColumn::finished, [&] { ++r.nFinished; });
    w.process();
    return r;
}

// 256 beams of 400 samples with two phase bytes per sample: the dense golden ping.
SMwc densePing()
{
    SMwc a = makeMwcPing(256, 400, 11);
    a.nPhaseFlag = 2;
    a.h.nSeconds = 1710504000;
    return a;
}

// 24 beams far apart: the gaps between them are closed by lines and hole filling.
SMwc sparsePing()
{
    SMwc a = makeMwcPing(24, 400, 12);
    for (SMwcBeam &b : a.aBeams)
        for (size_t k = 0; k < b.aSamples.size(); ++k)
            b.aSamples[k] = int8_t(-100 + int(k % 80));
    return a;
}

// Every beam's samples end at one depth, as over a flat seabed: the outer beams hold the
// most samples and the beam straight down the fewest.
SMwc flatSeabedPing()
{
    SMwc a = makeMwcPing(64, 400, 13);
    const float fOuterCos = std::cos(65.0f * 3.14159265f / 180.0f);
    for (SMwcBeam &b : a.aBeams) {
        const float fCos = std::cos(b.fAngle * 3.14159265f / 180.0f);
        b.aSamples.resize(size_t(400.0f * fOuterCos / fCos));
        b.nDetectedRange = uint16_t(b.aSamples.size() * 3 / 4);
    }
    return a;
}

// Share of pixels whose channels differ by more than 2, and the largest difference.
void compareImages(const QImage &a, const QImage &b, double &fOffShare, int &nMax)
{
    int nOff = 0;
    nMax = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            nMax = std::max(nMax, d);
            nOff += d > 2 ? 1 : 0;
        }
    fOffShare = double(nOff) / double(a.width() * a.height());
}

} // namespace

TEST(WaterColumnFan, StopsEarlyWithItsReason)
{
    struct SCase {
        const char *szName;
        std::function<void(SMwc &)> fMutate;
        const char *szText;
    };
    const SCase aCases[] = {
        {"no detected beam",
         [](SMwc &a) {
             for (SMwcBeam &b : a.aBeams)
                 b.nDetectedRange = 0;
         },
         "CWaterColumn::process - WARNING - beamData is empty"},
        {"first detected beam of 12 samples",
         [](SMwc &a) {
             a.aBeams[0].aSamples.resize(12);
             a.aBeams[0].nDetectedRange = 10;
         },
         "CWaterColumn::process - WARNING - failed a test"},
        {"detected range 12", [](SMwc &a) { a.aBeams.back().nDetectedRange = 12; },
         "CWaterColumn::process - WARNING - failed a test"},
        {"unknown phase flag: no usable beam", [](SMwc &a) { a.nPhaseFlag = 7; },
         "CWaterColumn::process - WARNING - beamData is empty"},
        {"sample frequency 0", [](SMwc &a) { a.fSampleFreq = 0.0f; },
         "CWaterColumn::process - WARNING - no usable scale"},
        {"sound velocity 0", [](SMwc &a) { a.fSoundSpeed = 0.0f; },
         "CWaterColumn::process - WARNING - no usable scale"},
        {"not a water-column datagram", [](SMwc &a) { a.h.strType = "#MRZ"; },
         "CWaterColumn::process - WARNING - datagram is not #MWC"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SMwc a = makeMwcPing(16, 64);
        c.fMutate(a);
        CLogCapture oLog("CPingDispGenerator");
        const SFanRun r = drawFan(toQt(buildMwc(a)));
        EXPECT_EQ(r.nFinished, 1) << "every stop releases the job";
        EXPECT_EQ(r.nImages, 0);
        EXPECT_TRUE(oLog.contains(c.szText));
    }
}

TEST(WaterColumnFan, BlocksAndSamplesAreReadWhereTheyLie)
{
    for (uint8_t nPhase : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(nPhase));
        SMwc a = makeMwcPing(4, 20);
        a.nPhaseFlag = nPhase;
        const QByteArray oDgm = toQt(buildMwc(a));
        const QList<QByteArray> aBlocks = CPingDispCommon::getRxDataList(oDgm);
        ASSERT_EQ(aBlocks.size(), 4);
        EXPECT_EQ(aBlocks[0].size(), 16 + (1 + nPhase) * 20);
        // Sample 0 is the first byte after the header, not the header's last byte.
        int8_t v = 0;
        ASSERT_TRUE(CPingDispCommon::sample(aBlocks[1], 16, 0, v));
        EXPECT_EQ(v, a.aBeams[1].aSamples[0]);
        ASSERT_TRUE(CPingDispCommon::sample(aBlocks[1], 16, 19, v));
        EXPECT_EQ(v, a.aBeams[1].aSamples[19]);
    }
    // A cut datagram: the last block is shortened and its missing samples read as 0.
    QByteArray oCut = toQt(buildMwc(makeMwcPing(4, 20)));
    oCut.chop(10);
    const QList<QByteArray> aCut = CPingDispCommon::getRxDataList(oCut);
    ASSERT_EQ(aCut.size(), 4);
    int8_t v = 1;
    EXPECT_FALSE(CPingDispCommon::sample(aCut[3], 16, 19, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(CPingDispCommon::getRxDataList(oCut.left(40)).isEmpty());
}

TEST(WaterColumnFan, BeamSearches)
{
    SMwc a = makeMwcPing(5, 40);
    a.aBeams[0].nDetectedRange = 0;
    a.aBeams[4].nDetectedRange = 41; // beyond its samples
    const QByteArray oDgm = toQt(buildMwc(a));
    EXPECT_FLOAT_EQ(
        CPingDispCommon::readBeamHeader(CPingDispCommon::getFirstDetectedBeam(oDgm)).fAngle,
        a.aBeams[1].fAngle);
    EXPECT_FLOAT_EQ(
        CPingDispCommon::readBeamHeader(CPingDispCommon::getLastDetectedBeam(oDgm)).fAngle,
        a.aBeams[3].fAngle);
    EXPECT_FLOAT_EQ(
        CPingDispCommon::readBeamHeader(CPingDispCommon::getBeamNearestAngle(oDgm, -60.0f)).fAngle,
        a.aBeams[1].fAngle)
        << "a beam without detection is never the nearest";
    a.nPhaseFlag = 3;
    const QByteArray oBad = toQt(buildMwc(a));
    EXPECT_TRUE(CPingDispCommon::getFirstDetectedBeam(oBad).isEmpty());
    EXPECT_TRUE(CPingDispCommon::getBeamNearestAngle(oBad, 0.0f).isEmpty());
}

// A garbled angle in one beam loses that beam only; its samples never become pixels.
TEST(WaterColumnFan, BeamsOfGarbledAnglesAreLeftOut)
{
    SMwc a = makeMwcPing(8, 200);
    a.aBeams[3].fAngle = std::numeric_limits<float>::quiet_NaN();
    a.aBeams[4].fAngle = 1.0e30f;
    const SFanRun r = drawFan(toQt(buildMwc(a)));
    EXPECT_EQ(r.nFinished, 1);
    EXPECT_EQ(r.nImages, 1);
}

TEST(WaterColumnFan, ImageIsMirroredSoTheFirstBeamsSideEndsOpposite)
{
    // Beams at positive angles only lie right of the centre before the mirror.
    SMwc a = makeMwcPing(8, 200);
    for (size_t j = 0; j < a.aBeams.size(); ++j)
        a.aBeams[j].fAngle = 10.0f + 5.0f * float(j);
    const SFanRun r = drawFan(toQt(buildMwc(a)));
    ASSERT_EQ(r.nImages, 1);
    const QRgb bg = r.oImage.pixel(0, 0);
    int nLeft = 0, nRight = 0;
    for (int y = 1; y < r.oImage.height(); ++y)
        for (int x = 0; x < r.oImage.width(); ++x)
            if (r.oImage.pixel(x, y) != bg)
                (x < r.oImage.width() / 2 ? nLeft : nRight)++;
    EXPECT_GT(nLeft, 100);
    EXPECT_LT(nRight, nLeft / 50);
}

TEST(WaterColumnFan, ColourRamps)
{
    EXPECT_EQ(CPingDispCommon::jetColour(-50.0f, -50.0f, 0.0f), qRgb(0, 0, 255));
    EXPECT_EQ(CPingDispCommon::jetColour(-100.0f, -50.0f, 0.0f), qRgb(0, 0, 255)) << "clamped";
    EXPECT_EQ(CPingDispCommon::jetColour(0.0f, -50.0f, 0.0f), qRgb(255, 0, 0));
    EXPECT_EQ(CPingDispCommon::jetColour(-25.0f, -50.0f, 0.0f), qRgb(0, 255, 0));
    EXPECT_EQ(CPingDispCommon::greyColour(-500, -400, -40), qRgb(0, 0, 0));
    EXPECT_EQ(CPingDispCommon::greyColour(0, -400, -40), qRgb(255, 255, 255));
    EXPECT_EQ(CPingDispCommon::blendColour(qRgb(0, 0, 0), qRgb(200, 100, 50), 0.5f),
              qRgb(100, 50, 25));
}

TEST(WaterColumnFan, GradientLineRunsBetweenItsEndColours)
{
    QImage o(20, 5, QImage::Format_RGB32);
    o.fill(Qt::black);
    o.setPixel(15, 2, qRgb(0, 0, 200));
    CPingDispCommon::drawGradientLine(o, 5, 2, 15, 2, qRgb(200, 0, 0));
    EXPECT_EQ(o.pixel(5, 2), qRgb(200, 0, 0));
    EXPECT_EQ(o.pixel(15, 2), qRgb(0, 0, 200)) << "the far end is not drawn over";
    EXPECT_EQ(o.pixel(10, 2), qRgb(100, 0, 100));
    for (int x = 6; x < 15; ++x)
        EXPECT_NE(o.pixel(x, 2), qRgb(0, 0, 0)) << "no gap at " << x;
    // Off the image: only the pixels inside are drawn.
    CPingDispCommon::drawGradientLine(o, -5, -5, 3, 3, qRgb(10, 10, 10));
    EXPECT_EQ(o.pixel(2, 2), qRgb(10, 10, 10));
}

TEST(WaterColumnFan, FileNamesCarryTheTimeInSixteenDigits)
{
    EXPECT_EQ(CWaterColumn::fileName("/tmp/", "wc", 1710504000123LL, "png"),
              "/tmp/wc_0001710504000123.png");
}

// The whole fan lies in the image: the beams straight down reach as deep as the outer ones
// reach wide, and the image's last row is left to the background instead of cutting the
// fan flat. Neither outer tip touches the image's side, where the dock's edge would hide
// it: a fan as wide as its depth allows (a flat seabed sounded to 65 degrees either side)
// keeps a margin on both sides and still spans nearly the whole width.
TEST(WaterColumnFan, FanIsNotCutAtTheBottom)
{
    struct SCase {
        const char *szName;
        SMwc a;
    };
    const SCase aCases[]
        = {{"dense", densePing()}, {"sparse", sparsePing()}, {"flat seabed", flatSeabedPing()}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        const SFanRun r = drawFan(toQt(buildMwc(c.a)));
        ASSERT_EQ(r.nImages, 1);
        const QImage &o = r.oImage;
        const QRgb nBackground = o.pixel(0, 0);
        int nDeepest = -1, nLeft = o.width(), nRight = -1;
        for (int y = 0; y < o.height(); ++y)
            for (int x = 0; x < o.width(); ++x)
                if (o.pixel(x, y) != nBackground) {
                    nDeepest = y;
                    nLeft = std::min(nLeft, x);
                    nRight = std::max(nRight, x);
                }
        EXPECT_LT(nDeepest, o.height() - 1);
        // Scaled to the size asked for (800 x 200): the fan fills nearly all its height.
        EXPECT_GE(nDeepest, 180);
        EXPECT_GE(nLeft, 2) << "port tip at column " << nLeft;
        EXPECT_LE(nRight, o.width() - 3)
            << "starboard tip at column " << nRight << " of " << o.width();
        if (std::string(c.szName) == "flat seabed") {
            EXPECT_GE(nRight - nLeft, o.width() * 9 / 10) << "the wide fan spans the width";
        }
    }
}

// A ping image written on a full disk, as PNG and as JPG: the image of the ping before stays
// whole where the new one did not fit, and the failure is told as every save's is.
TEST(WaterColumnFan, ImagesOnAFullDiskKeepTheOldFileAndTellTheFailure)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const QByteArray oDgm = toQt(buildMwc(densePing()));
    const QSize oOldSize(160, 80);
    // The size the fan's image gets when asked for a larger one.
    CWaterColumn oSized(oDgm);
    oSized.setImageSize(QSize(400, 160));
    oSized.setLimits(-50.0f, 0.0f);
    oSized.process();
    const QSize oNewSize = oSized.image().size();
    ASSERT_FALSE(oSized.image().isNull());
    const struct {
        const char *pszName;
        FILE_WRITE eWrite;
        const char *pszSuffix;
    } kFormats[] = {{"water column PNG", FILE_WRITE_PNG, "png"},
                    {"water column JPG", FILE_WRITE_JPG, "jpg"}};
    for (const auto &oFormat : kFormats) {
        const QString strFolder = oDisk.path() + QLatin1Char('/') + oFormat.pszSuffix;
        QDir().mkpath(strFolder);
        QString strPath;
        const auto fnWrite = [&](bool bNew) {
            CWaterColumn oFan(oDgm);
            oFan.setImageSize(bNew ? QSize(400, 160) : oOldSize);
            oFan.setLimits(-50.0f, 0.0f);
            oFan.setTargetFolder(strFolder + QLatin1Char('/'));
            oFan.setFileBaseName(QStringLiteral("wc"));
            oFan.setFileWrite(oFormat.eWrite);
            oFan.process();
            const QStringList lstFiles = QDir(strFolder).entryList(
                {QStringLiteral("wc_*.") + QLatin1String(oFormat.pszSuffix)}, QDir::Files);
            if (lstFiles.size() != 1)
                return false;
            strPath = QDir(strFolder).filePath(lstFiles.first());
            return !CSafeSave::unsavedFiles().contains(strPath);
        };
        // The name the image gets, for the sweep to look at.
        ASSERT_TRUE(fnWrite(false));
        vdsxtest::expectWholeOrOldOnFullDisk(
            oDisk, {{oFormat.pszName, strPath, fnWrite, [&](const QByteArray &oBytes) {
                         return QImage::fromData(oBytes, oFormat.pszSuffix).size() == oNewSize;
                     }}});
    }
}

TEST(WaterColumnFan, GoldenImages)
{
    struct SCase {
        const char *szName;
        SMwc a;
    };
    const SCase aCases[] = {{"fan_dense_phase2", densePing()}, {"fan_sparse", sparsePing()}};
    const QDir oDir(QStringLiteral(VDSX_PING_GOLDEN_DIR));
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        const SFanRun r = drawFan(toQt(buildMwc(c.a)));
        ASSERT_EQ(r.nImages, 1);
        const QString strFile = oDir.filePath(QString::fromLatin1(c.szName) + ".png");
        if (qEnvironmentVariableIsSet("VDSX_WRITE_GOLDEN"))
            r.oImage.save(strFile, "PNG");
        const QImage oGolden(strFile);
        ASSERT_FALSE(oGolden.isNull()) << strFile.toStdString();
        ASSERT_EQ(oGolden.size(), r.oImage.size());
        double fOff = 0;
        int nMax = 0;
        compareImages(r.oImage, oGolden.convertToFormat(QImage::Format_RGB32), fOff, nMax);
        EXPECT_LE(fOff, 0.005);
        EXPECT_LE(nMax, 16);
    }
}

TEST(NadirImage, ColumnsPerDatagram)
{
    SMwc a = makeMwcPing(5, 30);
    const QByteArray oPing = toQt(buildMwc(a));
    {
        CNadir w({oPing, oPing}, QImage());
        w.process();
        EXPECT_TRUE(w.image().isNull()) << "no fixed width: every column lies left of the image";
    }
    CNadir w({oPing, QByteArray("junk"), oPing}, QImage());
    w.setLimits(-50.0f, 0.0f);
    w.setFixedWidth(4, 1);
    w.process();
    ASSERT_EQ(w.image().size(), QSize(4, 30)) << "cut to the largest sample count";
    EXPECT_EQ(w.image().pixel(0, 5), qRgb(0, 0, 0));
    EXPECT_NE(w.image().pixel(1, 5), qRgb(0, 0, 0));
    EXPECT_EQ(w.image().pixel(2, 5), qRgb(0, 0, 0)) << "a datagram of another kind moves on";
    EXPECT_NE(w.image().pixel(3, 5), qRgb(0, 0, 0));

    a.nPhaseFlag = 1;
    CNadir oPhase({toQt(buildMwc(a))}, QImage());
    oPhase.setFixedWidth(2, 0);
    oPhase.process();
    EXPECT_EQ(oPhase.image().pixel(0, 5), qRgb(0, 0, 0)) << "phase data is not drawn";
}

TEST(SeabedImage, RowsScalesAndBounds)
{
    {
        CLogCapture oLog("CPingDispGenerator");
        CSeabed w({toQt(buildMrz(makeMrzPing(10)))}, QImage());
        QSignalSpy oDone(&w, &CSeabed::finished);
        w.process();
        EXPECT_TRUE(oLog.contains("CSeabed::process error"));
        EXPECT_EQ(oDone.count(), 1);
    }
    CSeabed w({toQt(buildMrz(makeMrzPing(10, 5))), toQt(buildMrz(makeMrzPing(10, 6)))}, QImage());
    w.setWidth(200);
    w.setHeight(20);
    w.process();
    ASSERT_EQ(w.image().size(), QSize(200, 20));
    EXPECT_EQ(w.portScale(), int((100 / 50) * 0.8));
    const QRgb blue = qRgb(0, 0, 255);
    int nDrawn19 = 0, nDrawn18 = 0, nDrawn17 = 0;
    for (int x = 0; x < 200; ++x) {
        nDrawn19 += w.image().pixel(x, 19) != blue;
        nDrawn18 += w.image().pixel(x, 18) != blue;
        nDrawn17 += w.image().pixel(x, 17) != blue;
    }
    // The first row is the height itself, below the image: the second datagram draws the
    // image's bottom row.
    EXPECT_GT(nDrawn19, 0);
    EXPECT_EQ(nDrawn18, 0);
    EXPECT_EQ(nDrawn17, 0);

    SMrz oNoCover = makeMrzPing(10);
    oNoCover.nPortCoverage = 0;
    CSeabed oKeep({toQt(buildMrz(oNoCover))}, QImage());
    oKeep.setSeabedScalingX(3, 4);
    oKeep.setHeight(5);
    oKeep.process();
    EXPECT_EQ(oKeep.portScale(), 3);
    EXPECT_EQ(oKeep.starboardScale(), 4);
}

TEST(SeabedImage, ReadersStayInsideTheDatagram)
{
    const QByteArray oDgm = toQt(buildMrz(makeMrzPing(6, 9)));
    EXPECT_EQ(getPingCounter(oDgm), 9u);
    EXPECT_EQ(getPingCounter(QByteArray("0123#XYZ0123456789012345678")), 0xFFFFFFFFu);
    EXPECT_EQ(getMrzSoundings(oDgm).size(), 6);
    EXPECT_EQ(getMrzTxSectors(oDgm).size(), 1);
    EXPECT_EQ(getMrzPingInfo(oDgm).size(), 100);
    EXPECT_EQ(getMrzSeabedSamples(oDgm).size(), 6 * 5 * 2 + 4) << "the trailing length too";
    // Cut anywhere: every reader returns only what is there.
    for (int n = 0; n < oDgm.size(); n += 7) {
        const QByteArray oCut = oDgm.left(n);
        EXPECT_LE(getMrzSoundings(oCut).size(), 6);
        EXPECT_LE(getMrzSeabedSamples(oCut).size(), n);
        EXPECT_LE(getMrzRxInfo(oCut).size(), n);
    }
}
