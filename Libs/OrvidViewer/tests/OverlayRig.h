#pragma once

// A viewer object on a stand-in of its own whose neighbours record the projection, overlay
// and user-object calls: data manager, planning bridge, user objects, map side, dialogs,
// file replacement and clock.

#include "ViewerRig.h"

#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "Platform/ConfigFolder.h"

#include <QDialog>
#include <QDir>
#include <QFile>

#include <functional>
#include <limits>

namespace {

// A file of the program data folder, the folder made when missing.
inline QString dataFile(const QString &strName)
{
    QDir().mkpath(platform::getProgramDataDir());
    return QDir(platform::getProgramDataDir()).filePath(strName);
}

// Keeps added overlays in a list besides recording them, so that getTiffPaths can answer from what
// was added.
class CRecordingDataManager : public orvidviewertest::CFakeDataManager
{
public:
    // The base class is built first and gets a copy of the pointer. Only then is the parameter
    // moved into the member, so both share the same record.
    explicit CRecordingDataManager(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : CFakeDataManager(ptrRecord), m_ptrRecord(std::move(ptrRecord))
    {}
    void addTiff(const STiffOverlay &o) override
    {
        lstOverlays << o;
        m_ptrRecord->lstCalls
            << QStringLiteral("addTiff %1 %2 %3").arg(o.nTerrainId).arg(o.nRasterId).arg(o.strPath);
    }
    void getTiffPaths(QStringList &lst) const override
    {
        for (const STiffOverlay &o : lstOverlays)
            lst << o.strPath;
    }
    // Only records the call. The overlay stays in lstOverlays, so getTiffPaths still names it
    // afterwards.
    void unloadTiff(const QString &strPath) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("unloadTiff %1").arg(strPath);
    }
    // Always answers false, whatever the text, so callers see the command as not accepted.
    bool setProjectionCommand(const QString &strText) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("projectionCommand %1").arg(strText);
        return false;
    }
    QList<STiffOverlay> lstOverlays;

private:
    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
};

class CRecordingPlanningLib : public CPlanningLib
{
public:
    explicit CRecordingPlanningLib(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : m_ptrRecord(std::move(ptrRecord))
    {}
    void Planning_request(const QString &strText) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("planning %1").arg(strText);
    }
    void setColor(int nIndex, const QColor &oColor) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("planColour %1 %2").arg(nIndex).arg(oColor.name());
    }

private:
    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
};

class CRecordingPlanning : public CPlanningInterf
{
public:
    // The pointer is copied and not moved, because the library made in the next initialiser needs
    // it too.
    explicit CRecordingPlanning(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : CPlanningInterf(false), m_ptrRecord(ptrRecord),
          ptrLib(std::make_shared<CRecordingPlanningLib>(ptrRecord))
    {}
    // Hands out the same library each time, so planning requests and colours end up in the same
    // record as the helm sentences.
    std::shared_ptr<CPlanningLib> getPlanningLib() override { return ptrLib; }
    void sendToHelm(const QString &strSentence) override
    {
        // The helm takes one datagram: a sentence that does not fit is refused.
        if (strSentence.toLatin1().size() > 65507)
            return;
        m_ptrRecord->lstCalls << QStringLiteral("helm %1").arg(strSentence);
    }

    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
    std::shared_ptr<CRecordingPlanningLib> ptrLib;
};

// Stands in for the user-object component. Drawing calls return a fixed id, and bDirty and
// strDatabaseFailure let a test choose what the viewer is told.
class CRecordingUserObjects : public COrvidObjs
{
public:
    explicit CRecordingUserObjects(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : m_ptrRecord(std::move(ptrRecord))
    {}
    void setProjection(CProjection *poProjection) override
    {
        m_ptrRecord->lstCalls
            << QStringLiteral("objects projection %1").arg(poProjection != nullptr);
    }
    uint64_t newVornLine(const std::vector<double> &vec, int, bool bFlag, const QString &,
                         int) override
    {
        return record("line", vec, bFlag);
    }
    uint64_t newVornPolygon(const std::vector<double> &vec, int, bool bFlag, const QString &,
                            int) override
    {
        return record("polygon", vec, bFlag);
    }
    // Two bools are passed here. The recorded one is the second; the first, like the size and text
    // arguments, is ignored.
    uint64_t newVornPoint(const std::vector<double> &vec, bool, int, bool bFlag, const QString &,
                          double) override
    {
        return record("point", vec, bFlag);
    }
    // Longitude is written before latitude, with nine significant digits. Expected strings in
    // tests have to use the same order and format.
    bool updateDynObj(const std::string &strName, const SDynObj &o) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("dyn %1 %2 %3 %4 %5 %6")
                                     .arg(QString::fromStdString(strName))
                                     .arg(o.dLongitude, 0, 'g', 9)
                                     .arg(o.dLatitude, 0, 'g', 9)
                                     .arg(o.dZ)
                                     .arg(o.nSize)
                                     .arg(QString::fromStdString(o.strColor));
        return true;
    }
    void viewObject(uint64_t n) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("view %1").arg(n);
    }
    void editObject(uint64_t n) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("edit %1").arg(n);
    }
    bool deleteObj(uint64_t n, bool, bool) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("delete %1").arg(n);
        return true;
    }
    bool saveGeoJsonFile(const QString &strPath) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("saveGeoJson %1").arg(strPath);
        return true;
    }
    bool addFromDatabase() override
    {
        m_ptrRecord->lstCalls << QStringLiteral("fromDatabase");
        // The reason is stored before the result is returned, so the viewer can read it as soon as
        // it sees false. An empty text means success and clears an earlier reason.
        m_strDatabaseError = strDatabaseFailure;
        return strDatabaseFailure.isEmpty();
    }
    bool addObjectsToDB() override
    {
        m_ptrRecord->lstCalls << QStringLiteral("toDatabase");
        return true;
    }
    void setColor(int nIndex, const QColor &oColor) override
    {
        m_ptrRecord->lstCalls
            << QStringLiteral("objectsColour %1 %2").arg(nIndex).arg(oColor.name());
    }
    bool isDirty() const override { return bDirty; }

    bool bDirty = false;
    QString strDatabaseFailure; // a load from the database fails with this reason

private:
    uint64_t record(const char *pszKind, const std::vector<double> &vec, bool bFlag)
    {
        QStringList lst;
        for (double d : vec)
            lst << QString::number(d, 'g', 7);
        m_ptrRecord->lstCalls
            << QStringLiteral("%1 %2 %3").arg(QLatin1String(pszKind), lst.join(' ')).arg(bFlag);
        // A fixed id other than 0, so a test can tell a created object from none.
        return 77;
    }
    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
};

class CRecordingMapSide : public IViewerMapSide
{
public:
    explicit CRecordingMapSide(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : m_ptrRecord(std::move(ptrRecord))
    {}
    int fileHash(const QString &strPath) override
    {
        QFile oFile(strPath);
        // The mask clears the sign bit, so a file that can be read never gives -1, which is kept
        // for one that cannot be opened.
        return oFile.open(QIODevice::ReadOnly) ? int(qHash(oFile.readAll()) & 0x7fffffff) : -1;
    }
    int projectionHash() override { return nStoredHash; }
    void closeAllSurveys() override { m_ptrRecord->lstCalls << QStringLiteral("closeAllSurveys"); }
    void toggleFollowShip() override {}

    // The hash that the map side claims to have stored. A test can set it to match fileHash or to
    // differ from it.
    int nStoredHash = 0;

private:
    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
};

// Holds everything one viewer needs for a test. The hooks capture this rig and read its fields
// when called, so a test can change the answers, the clock or the failure switch after
// construction.
struct SOverlayRig {
    // By default the stand-in leaves rasters unanswered, so that a test hands in the reply.
    // bStationReplace: the station's own replacement of files, not the recording one.
    explicit SOverlayRig(const QString &strScript = QStringLiteral("CreateRasterSource silent\n"),
                         bool bStationReplace = false)
        : oStandIn(VDSX_VIEWER_STAND_IN, strScript), oMapSide(oWorld.ptrRecord)
    {
        poLayout = new QVBoxLayout(&oHost);
        SOrvidViewerParts oParts = oWorld.parts();
        const auto ptrRecord = oWorld.ptrRecord;
        // The rig keeps a plain pointer to what it hands over and does not delete it. The pointer
        // is null until the viewer calls the factory, and it must not be used once the viewer is
        // gone.
        oParts.fnMakeDataManager = [this, ptrRecord] {
            poDataManager = new CRecordingDataManager(ptrRecord);
            return poDataManager;
        };
        oParts.fnMakePlanning = [this, ptrRecord](bool) {
            poPlanning = new CRecordingPlanning(ptrRecord);
            return poPlanning;
        };
        // Shared with the viewer, so the recorder outlives it for as long as the rig holds its
        // copy.
        oParts.fnMakeUserObjects = [this, ptrRecord] {
            ptrObjects = std::make_shared<CRecordingUserObjects>(ptrRecord);
            return ptrObjects;
        };
        oParts.fnRunDialog = [this](QDialog &oDialog) { return fnDialog(oDialog); };
        oParts.fnSaveFileName =
            [this, ptrRecord](QWidget *, const QString &strCaption, const QString &strFolder,
                              const QString &strFilter) {
                ptrRecord->lstCalls
                    << QStringLiteral("saveDialog %1|%2|%3").arg(strCaption, strFolder, strFilter);
                return strSaveName;
            };
        // Writes straight over the file and reports success only when every byte was taken. With
        // bFailReplace it returns false before the file is opened, so the old content stays.
        oParts.fnReplaceFile = [this](const QString &strPath, const QByteArray &ba) {
            if (bFailReplace)
                return false;
            QFile oFile(strPath);
            return oFile.open(QIODevice::WriteOnly) && oFile.write(ba) == ba.size();
        };
        // An empty hook makes the viewer fall back to its own replacement. This has to come before
        // the parts are passed to the viewer below.
        if (bStationReplace)
            oParts.fnReplaceFile = nullptr;
        oParts.fnNow = [this] { return oNow; };
        ptrViewer
            = std::make_unique<COrvidViewer>(nullptr, QString::fromStdString(oStandIn.pipeName()),
                                             oParts, orvidviewertest::shortTimings());
        ptrViewer->setMapSide(&oMapSide);
        // Status texts go into the same record as the neighbours' calls, so their order relative
        // to those calls can be checked.
        QObject::connect(ptrViewer.get(), &COrvidViewer::sigSetStatusText,
                         [this](QString strText, int) { calls() << "status " + strText; });
    }
    ~SOverlayRig() { ptrViewer.reset(); }

    bool flush() { return flushThroughMarker(*ptrViewer, oStandIn); }
    QStringList &calls() { return oWorld.ptrRecord->lstCalls; }
    QStringList &boxes() { return oWorld.ptrRecord->lstBoxes; }

    // The order of these members matters: oMapSide is built from the record in oWorld, so oWorld
    // has to be declared before it.
    orvidtest::CStandInProcess oStandIn;
    CViewerWorld oWorld;
    CRecordingMapSide oMapSide;
    QWidget oHost;
    QVBoxLayout *poLayout = nullptr;
    CRecordingDataManager *poDataManager = nullptr;
    CRecordingPlanning *poPlanning = nullptr;
    std::shared_ptr<CRecordingUserObjects> ptrObjects;
    // Dialogs are accepted at once unless a test puts its own function here.
    std::function<int(QDialog &)> fnDialog = [](QDialog &) { return int(QDialog::Accepted); };
    QString strSaveName;
    bool bFailReplace = false;
    // The clock stands still until a test moves it, so stamps can be foretold: the first one reads
    // 20260304-050607.
    QDateTime oNow = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    std::unique_ptr<COrvidViewer> ptrViewer;
};

} // namespace
