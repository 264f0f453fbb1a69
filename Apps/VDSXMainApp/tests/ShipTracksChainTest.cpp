// The window with the station's own track reader and the viewer object on the viewer stand-in:
// what the stand-in is asked to draw while a survey writes its ship-track files one by one.

#include "MainWindowFixture.h"
#include "ViewerOnStandIn.h"
#include "StandInLog.h"

#include "OrvidClient/OrvidSchema.h"
#include "OrvidViewer/OrvidDataManager.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace Vantrel::Vorn::Orvid;

// A ship-track file of three records running north from (north, east) in centimetres.
bool writeTrack(const QString &strPath, qint32 nNorth, qint32 nEast)
{
    QByteArray baFile(16, '\0');
    for (qint32 n = 0; n < 3; ++n) {
        QByteArray baRecord(16, '\0');
        qToLittleEndian<qint32>(nNorth + n * 1000, baRecord.data() + 8);
        qToLittleEndian<qint32>(nEast, baRecord.data() + 12);
        baFile += baRecord;
    }
    QFile oFile(strPath);
    return oFile.open(QIODevice::WriteOnly) && oFile.write(baFile) == baFile.size();
}

// The lines of layer "Tracks" the stand-in was asked to draw, once everything sent so far has
// arrived: one pipe keeps the order, so a cursor marker sent now is logged after all of it.
int trackLines(SViewerOnStandIn &oViewer, const std::string &strMarker)
{
    SetCursorMessage oMarker;
    oMarker.Cursor = strMarker;
    oViewer.ptrViewer->getDispatcher()->send(oMarker);
    const bool bArrived = vdsxtest::waitFor([&] {
        for (const SetCursorMessage &o :
             orvidtest::loggedMessages<SetCursorMessage>(oViewer.oStandIn))
            if (o.Cursor == strMarker)
                return true;
        return false;
    });
    if (!bArrived)
        return -1;
    int nLines = 0;
    for (const CreateLineMessage &o :
         orvidtest::loggedMessages<CreateLineMessage>(oViewer.oStandIn))
        nLines += o.Layer == std::optional<std::string>("Tracks") ? 1 : 0;
    return nLines;
}

} // namespace

// Two files when the survey opens, then six more, each announced by the survey's report:
// every file is drawn once.
TEST(ShipTracksChain, EachReportedTrackFileIsDrawnOnce)
{
    QTemporaryDir oRoot;
    const QString strSurvey = oRoot.filePath(QStringLiteral("S1"));
    const QString strTracks = strSurvey + QStringLiteral("/tracks/");
    ASSERT_TRUE(QDir().mkpath(strTracks));
    ASSERT_TRUE(writeTrack(strTracks + "0001.shipstrack", 664000000, 50000000));
    ASSERT_TRUE(writeTrack(strTracks + "0002.shipstrack", 664000000, 50001000));

    SViewerOnStandIn oViewer;
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    ASSERT_NE(poWindow, nullptr);
    COrvidDataManager *poData = oViewer.ptrViewer->getDataManager();
    ASSERT_NE(poData, nullptr);
    QSignalSpy oOpened(poData, &COrvidDataManager::openSurveyCompletedSig);
    poData->openSurvey(strSurvey, false, false, true, QStringLiteral("zMin"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oOpened.size() > 0; }));
    poWindow->onSurveyOpenCompleted(strSurvey);
    EXPECT_EQ(trackLines(oViewer, "opened"), 2);

    for (int n = 0; n < 6; ++n) {
        ASSERT_TRUE(
            writeTrack(strTracks + QStringLiteral("%1.shipstrack").arg(n + 3, 4, 10, QChar('0')),
                       664000000, 50002000 + n * 1000));
        poWindow->onHandleMxMsg(33, QString());
    }
    EXPECT_EQ(trackLines(oViewer, "reported"), 8);
}
