#pragma once

// A viewer object on a stand-in of its own whose planning component answers picks as a test
// says, whose user objects record what they are asked, whose projection can be made to fail,
// and whose signals are written into the one list of calls.

#include "OverlayRig.h"

#include "OrvidViewer/OrvidGrid.h"

#include <QRegularExpression>

#include <tuple>

namespace {

// Gives the same answer for every id: isPlanObject returns nKind and isSelected returns bSelected,
// so a test sets these before the pick. The isSelected query leaves no trace in the list.
class CPickPlanningLib : public CPlanningLib
{
public:
    explicit CPickPlanningLib(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : m_ptrRecord(std::move(ptrRecord))
    {}
    int isPlanObject(uint64_t nId) const override
    {
        m_ptrRecord->lstCalls << QStringLiteral("isPlanObject %1").arg(nId);
        return nKind;
    }
    // Records only. bSelected stays as it was, so a test that needs the object selected afterwards
    // sets the flag itself.
    void selectPlanObject(int nId) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("selectPlanObject %1").arg(nId);
    }
    bool isSelected(int) const override { return bSelected; }
    void resetSelections() override { m_ptrRecord->lstCalls << QStringLiteral("resetSelections"); }

    int nKind = -1;
    bool bSelected = false;

private:
    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
};

// Hands the viewer the recording component in place of the base's own. ptrLib is public so that a
// test can reach nKind and bSelected through SPickRig::poPlanning.
class CPickPlanning : public CPlanningInterf
{
public:
    explicit CPickPlanning(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : CPlanningInterf(false), ptrLib(std::make_shared<CPickPlanningLib>(std::move(ptrRecord)))
    {}
    std::shared_ptr<CPlanningLib> getPlanningLib() override { return ptrLib; }
    std::shared_ptr<CPickPlanningLib> ptrLib;
};

class CPickObjects : public CRecordingUserObjects
{
public:
    // The base is initialised first and copies the pointer; only then is the parameter moved into
    // the member. Moving it into the base would leave m_ptrRecord null.
    explicit CPickObjects(std::shared_ptr<orvidviewertest::SRecord> ptrRecord)
        : CRecordingUserObjects(ptrRecord), m_ptrRecord(std::move(ptrRecord))
    {}
    void addMarker(const std::vector<double> &vec) override
    {
        // Logs how many numbers came, not their values: one x, y, z triple gives "marker 3".
        m_ptrRecord->lstCalls << QStringLiteral("marker %1").arg(vec.size());
    }
    // The corridor's figures with the precision that tells a metre of width.
    uint64_t newVornPolygon(const std::vector<double> &vec, int, bool bFlag, const QString &,
                            int) override
    {
        QStringList lst;
        // Twelve significant digits keep 500000.25 whole, where the default six would give 500000.
        // The values 1.5 and 2 with the flag set are logged as "polygon 1.5 2 1".
        for (double d : vec)
            lst << QString::number(d, 'g', 12);
        m_ptrRecord->lstCalls << QStringLiteral("polygon %1 %2").arg(lst.join(' ')).arg(bFlag);
        // A fixed id, so a test can recognise this polygon when the viewer refers to it later.
        return 77;
    }
    void selectedObject(uint64_t nId, int nX, int nY) override
    {
        m_ptrRecord->lstCalls << QStringLiteral("selected %1 %2 %3").arg(nId).arg(nX).arg(nY);
    }

private:
    std::shared_ptr<orvidviewertest::SRecord> m_ptrRecord;
};

struct SPickRig {
    SPickRig() : oStandIn(VDSX_VIEWER_STAND_IN, QString()), oBrokenWorld(false)
    {
        // The factories are changed in this local set of parts, which must be complete before it
        // goes to the viewer's constructor below.
        SOrvidViewerParts oParts = oWorld.parts();
        const auto ptrRecord = oWorld.ptrRecord;
        // poPlanning is a second pointer to the object handed over; the rig never deletes it.
        oParts.fnMakePlanning = [this, ptrRecord](bool) {
            poPlanning = new CPickPlanning(ptrRecord);
            return poPlanning;
        };
        oParts.fnMakeUserObjects = [this, ptrRecord] {
            ptrObjects = std::make_shared<CPickObjects>(ptrRecord);
            return ptrObjects;
        };
        // Both projections are fetched before fnProjection is replaced. The new lambda reads
        // bProjectionFails at each call, so a test can switch the failure on and off while the
        // viewer lives.
        CProjection *poGood = oParts.fnProjection();
        CProjection *poBroken = oBrokenWorld.parts().fnProjection();
        oParts.fnProjection
            = [this, poGood, poBroken] { return bProjectionFails ? poBroken : poGood; };
        ptrViewer
            = std::make_unique<COrvidViewer>(nullptr, QString::fromStdString(oStandIn.pipeName()),
                                             oParts, orvidviewertest::shortTimings());
        COrvidViewer *po = ptrViewer.get();
        QObject::connect(po, &COrvidViewer::measureDistance, [this](QPoint &oFrom, QPoint &oTo) {
            calls() << QStringLiteral("measure %1,%2 %3,%4")
                           .arg(oFrom.x())
                           .arg(oFrom.y())
                           .arg(oTo.x())
                           .arg(oTo.y());
        });
        // These entries also begin with "polygon", but each corner stands in parentheses, which
        // tells them from those of newVornPolygon.
        QObject::connect(po, &COrvidViewer::selectedPolygon, [this](std::vector<PositionData> vec) {
            QStringList lst;
            for (const PositionData &o : vec)
                lst << QStringLiteral("(%1 %2 %3)").arg(o.X).arg(o.Y).arg(o.Z);
            calls() << QStringLiteral("polygon ") + lst.join(' ');
        });
        QObject::connect(po, &COrvidViewer::startCalib,
                         [this](QStringList lst, QPoint &oFirst, QPoint &oLast) {
                             calls() << QStringLiteral("startCalib %1 %2,%3 %4,%5")
                                            .arg(lst.join(','))
                                            .arg(oFirst.x())
                                            .arg(oFirst.y())
                                            .arg(oLast.x())
                                            .arg(oLast.y());
                         });
        QObject::connect(po, &COrvidViewer::stopCalib, [this] { calls() << "stopCalib"; });
        QObject::connect(po, &COrvidViewer::sigSetStatusText, [this](QString strText, int nMs) {
            calls() << QStringLiteral("status %1 %2").arg(strText).arg(nMs);
        });
        // Runs before the first mark, so what it sends or calls does not count as fresh in the
        // test.
        ptrViewer->initUserObjects();
        mark();
    }
    // The viewer goes first, while every member the lambdas reach through this is still alive.
    // Left to the default order, lstMarked would be destroyed before it.
    ~SPickRig() { ptrViewer.reset(); }

    bool flush() { return flushThroughMarker(*ptrViewer, oStandIn); }
    // What was sent and called so far is no longer "fresh".
    void mark()
    {
        // The flush must precede the snapshot; a message still on its way would otherwise be
        // logged later and count as fresh.
        flush();
        lstMarked = oStandIn.loggedTypes();
        calls().clear();
        boxes().clear();
    }
    template <class T>
    std::vector<T> fresh()
    {
        flush();
        // Skips as many messages of this type as the log held at the mark: with three then and
        // five now, the last two are returned. This relies on the log only growing between marks.
        const auto nOld = size_t(lstMarked.count(typeName(T::s_oMetadata)));
        std::vector<T> vec = sent<T>(oStandIn);
        vec.erase(vec.begin(), vec.begin() + long(std::min(nOld, vec.size())));
        return vec;
    }
    std::vector<std::string> freshBodies(const Codec::SStructMetadata &oType)
    {
        flush();
        const auto vecAll = oStandIn.loggedBytes(typeName(oType));
        std::vector<std::string> vec;
        // Same counting as in fresh(), but on the logged bytes. Each header is cut off by its own
        // size, so only the body is compared, as hex.
        for (size_t i = size_t(lstMarked.count(typeName(oType))); i < vecAll.size(); ++i)
            vec.push_back(bodyHex(vecAll[i], headerSize(vecAll[i])));
        return vec;
    }
    // The cursors sent since the mark, the flush markers left out.
    QStringList cursors()
    {
        QStringList lst;
        for (const SetCursorMessage &o : fresh<SetCursorMessage>())
            if (o.Cursor != "marker")
                lst << QString::fromStdString(o.Cursor);
        return lst;
    }
    // The values of "NotifyMouseMove" sent since the mark.
    QStringList notifications()
    {
        QStringList lst;
        // at() throws when the key is missing, so an update without "NotifyMouseMove" fails the
        // test instead of being passed over.
        for (const UpdateConfigurationMessage &o : fresh<UpdateConfigurationMessage>())
            lst << QString::fromStdString(o.Configuration.at("NotifyMouseMove"));
        return lst;
    }
    std::vector<uint64_t> destroyed()
    {
        std::vector<uint64_t> vec;
        for (const DestroyObjectMessage &o : fresh<DestroyObjectMessage>())
            vec.push_back(o.Id);
        return vec;
    }

    // An active grid "survey1" with track lines of these names, headings and speeds (in
    // hundredths), known to the viewer object as its type-2 objects; their ids in order.
    std::vector<uint64_t> addTrackLines(const std::vector<std::tuple<const char *, int, int>> &vec)
    {
        poGrid = oWorld.poDataManager->addGrid(1, QStringLiteral("/surveys/s1"), false);
        STrackLineSet oSet;
        for (const auto &oLine : vec) {
            STrackLine o;
            o.setName(std::get<0>(oLine));
            o.nNumber = std::get<1>(oLine);
            o.nValue = std::get<2>(oLine);
            oSet.vecLines.push_back(o);
        }
        poGrid->setTrackLines(oSet);
        std::vector<uint64_t> vecIds;
        // The ids are read back from the grid, not chosen here, so the lines have to be set first.
        for (const COrvidGrid::SLineEntry &o : poGrid->trackLines()) {
            ptrViewer->addObject(o.nId, {2, QStringLiteral("survey1"), false});
            vecIds.push_back(o.nId);
        }
        return vecIds;
    }

    void measurement(uint64_t nId, const std::vector<PositionData> &vec, bool bActive)
    {
        MeasurementMessage o;
        o.ObjectId = nId;
        o.Positions = vec;
        o.Active = bActive;
        // The message lives on the stack: the pointer is good only during this direct call, which
        // does not go through the pipe. The helpers below work the same way.
        ptrViewer->onMeasurementMessageReceived(&o);
    }
    // Either argument may be empty, which gives an object without a position, a position without
    // an object, or neither.
    void pick(std::optional<uint64_t> optId, std::optional<PositionData> optAt)
    {
        ObjectPickedMessage o;
        o.ObjectId = optId;
        o.Position = optAt;
        ptrViewer->onObjectPickedMessageReceived(&o);
    }
    void move(std::optional<PositionData> optAt)
    {
        MouseMovedMessage o;
        o.Position = optAt;
        ptrViewer->onMouseMovedMessageReceived(&o);
    }
    void mouse(int nEvent, int nButtons)
    {
        MouseEventMessage o;
        o.MouseEvent = nEvent;
        o.Buttons = nButtons;
        ptrViewer->MouseEventMessageReceived(&o);
    }
    // Hands the viewer object a camera-state reply as the host window would.
    void camera(double dX, double dY, double dZ, double dViewport)
    {
        // Only the position and the viewport height are filled in; the other fields keep their
        // defaults.
        QueryNavigationStateResponseMessage oReply;
        oReply.CameraState.Position = at(dX, dY, dZ);
        oReply.CameraState.ViewportHeight = dViewport;
        ptrViewer->onQueryNavigationRespMsgRcvd(&oReply);
    }
    QStringList &calls() { return oWorld.ptrRecord->lstCalls; }
    QStringList &boxes() { return oWorld.ptrRecord->lstBoxes; }
    COrvidViewer::SModeState modes() const { return ptrViewer->modeState(); }

    // Declared before ptrViewer, like both worlds, because the viewer is built from its pipe name
    // and from their parts.
    orvidtest::CStandInProcess oStandIn;
    CViewerWorld oWorld;
    CViewerWorld oBrokenWorld;
    bool bProjectionFails = false;
    CPickPlanning *poPlanning = nullptr;
    std::shared_ptr<CPickObjects> ptrObjects;
    orvidviewertest::CFakeGrid *poGrid = nullptr;
    std::unique_ptr<COrvidViewer> ptrViewer;
    QStringList lstMarked;
};

} // namespace
