// The context menus of the 3D view: which one a right-click opens, and their entries. Each
// menu is made anew for its request, its entries connected before it shows, and it goes
// when it closes.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ViewerShared.h"

#include <QAction>
#include <QMenu>
#include <QSignalMapper>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

using namespace Vantrel::Vorn::Orvid;

namespace {

// Writes one debug line to the viewer's logger. The caller builds strText before the level is
// checked, so a costly text is paid for even when debug logging is off.
void logDebug(const QString &strText)
{
    if (orvidviewer::viewerLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), strText.toStdString());
}

// Ids of the main and user-object menus' entries.
enum EMenuAction {
    // The main, user-object and calibration menus share these ids. The planning menu numbers its
    // entries apart, so 1 is "Toggle pinging" here and "New line" there, and the two sets must not
    // be mixed in one connector.
    TogglePinging = 1,
    ToggleLogging,
    NewLine,
    MoveToVessel,
    ToggleFollow,
    EditObject,
    DeleteObject,
    OpenMedia,
    NewPoint,
    NewUserLine,
    NewPolygon,
    CreateMarker,
    NewCorridor,
    SelectLines,
    Calibrate,
};

// Leaves the checkable flag and the object name at their defaults; mainMenuEntries sets both
// afterwards on its follow entry.
COrvidViewer::SMenuEntry entry(const QString &strText, int nId)
{
    COrvidViewer::SMenuEntry o;
    o.strText = strText;
    o.nId = nId;
    return o;
}

// Needs neither text nor id, because execMenu tests bSeparator first and skips the rest of the
// entry, the connecting call included.
COrvidViewer::SMenuEntry separator()
{
    COrvidViewer::SMenuEntry o;
    o.bSeparator = true;
    return o;
}

} // namespace

// Picks one menu from the mode flags. Only the planning and user-object menus get the picked id;
// the other two act on the view as a whole.
void COrvidViewer::onShowContextMenuMessageReceived(const ShowContextMenuMessage *message)
{
    logDebug(QStringLiteral("Got ShowContextMenuMessageReceived ObjectId"));
    // Stays 0 when the message is null or names no object, so the menus below are then asked about
    // id 0.
    uint64_t nId = 0;
    if (message && message->ObjectId) {
        nId = *message->ObjectId;
        logDebug(QString::number(nId));
    }
    // The order decides when several flags are set: plan mode wins over the calibration menu, and
    // that over user-object mode. The main menu is what remains when none of them is on.
    if (m_bPlanMode)
        showPlanningMenu(nId);
    else if (m_bCalibMenuActive)
        showCalibMenu();
    else if (m_bUserObjectMode)
        showUserObjectContextMenu(nId);
    else
        showMainContextMenu();
}

// Fills the caller's menu from vecEntries, lets fnConnect wire each entry that is not a separator,
// then runs the menu. Returns the chosen action, or null for an empty list or a menu closed
// without a choice. The action belongs to oMenu, so the pointer must not outlive the caller's
// menu.
QAction *COrvidViewer::execMenu(QMenu &oMenu, const MenuEntries &vecEntries,
                                const std::function<void(const SMenuEntry &, QAction *)> &fnConnect)
{
    // An empty menu would show as an empty frame waiting for a click.
    if (vecEntries.empty()) {
        logDebug(QStringLiteral("no menu selected"));
        return nullptr;
    }
    for (const SMenuEntry &oEntry : vecEntries) {
        if (oEntry.bSeparator) {
            oMenu.addSeparator();
            continue;
        }
        QAction *poAction = oMenu.addAction(oEntry.strText);
        poAction->setCheckable(oEntry.bCheckable);
        if (!oEntry.strObjectName.isEmpty())
            poAction->setObjectName(oEntry.strObjectName);
        // Has to come before the menu runs: a choice made there fires the action's signals at
        // once, and a later connection would miss them.
        fnConnect(oEntry, poAction);
    }
    // The menu is run through a replaceable function in m_oParts rather than by calling exec here,
    // so whoever sets that function decides how a choice is made.
    QAction *poChosen = m_oParts.fnExecMenu(oMenu);
    if (!poChosen)
        logDebug(QStringLiteral("no menu selected"));
    return poChosen;
}

COrvidViewer::MenuEntries COrvidViewer::mainMenuEntries() const
{
    // The simulator's processing mode has no menu at all.
    if (m_nProcessingMode == 3)
        return {};
    SMenuEntry oFollow = entry(QStringLiteral("Toggle follow vessel"), ToggleFollow);
    oFollow.bCheckable = true;
    oFollow.strObjectName = QStringLiteral("ToggFollow");
    return {entry(QStringLiteral("Toggle pinging"), TogglePinging),
            entry(QStringLiteral("Toggle logging"), ToggleLogging),
            entry(QStringLiteral("New line"), NewLine),
            separator(),
            entry(QStringLiteral("Move to vessel"), MoveToVessel),
            oFollow};
}

void COrvidViewer::showMainContextMenu()
{
    const MenuEntries vecEntries = mainMenuEntries();
    // In processing mode 3 the list is empty, and the request ends before a QMenu is even made.
    if (vecEntries.empty())
        return;
    QMenu oMenu;
    execMenu(oMenu, vecEntries, [this](const SMenuEntry &oEntry, QAction *poAction) {
        switch (oEntry.nId) {
        case TogglePinging:
            connect(poAction, &QAction::triggered, this, &COrvidViewer::sigTogPing);
            break;
        case ToggleLogging:
            connect(poAction, &QAction::triggered, this, &COrvidViewer::sigTogLog);
            break;
        case NewLine:
            connect(poAction, &QAction::triggered, this, &COrvidViewer::sigNewLine);
            break;
        case MoveToVessel:
            // A lambda is needed because moveToVessel takes two arguments, while triggered offers
            // only the checked flag.
            connect(poAction, &QAction::triggered, this, [this] { moveToVessel(false, 0); });
            break;
        // ToggleFollow is the one main-menu id without a case of its own, so it lands here. A new
        // entry needs its own case, or choosing it would toggle following as well.
        default:
            // Made unchecked each time: choosing it toggles the map's follow action once.
            connect(poAction, &QAction::toggled, this, [this] {
                if (m_poMapSide)
                    m_poMapSide->toggleFollowShip();
            });
            break;
        }
    });
}

// On an object the entries act on that object. Elsewhere the creation entries come first, and Edit
// and Delete return with the same ids but another effect, which showUserObjectContextMenu settles
// when it connects them.
COrvidViewer::MenuEntries COrvidViewer::userObjectMenuEntries(bool bOnObject) const
{
    if (bOnObject)
        return {entry(tr("Edit object"), EditObject), entry(tr("Delete object"), DeleteObject),
                entry(tr("Open media/URL"), OpenMedia)};
    return {entry(tr("Point"), NewPoint),
            entry(tr("Line"), NewUserLine),
            entry(tr("Polygon"), NewPolygon),
            entry(QStringLiteral("Create marker"), CreateMarker),
            separator(),
            entry(tr("Edit object"), EditObject),
            entry(tr("Delete object"), DeleteObject)};
}

void COrvidViewer::showUserObjectContextMenu(uint64_t nId)
{
    const bool bOnObject = m_ptrUserObjects && m_ptrUserObjects->isPlanObject(nId);
    if (bOnObject) {
        logDebug(QStringLiteral("UsrObj clicked"));
        // Stored before the menu opens, so the id is in place by the time an entry fires.
        m_nPickedObjectId = nId;
    }
    QMenu oMenu;
    execMenu(oMenu, userObjectMenuEntries(bOnObject),
             [this, bOnObject](const SMenuEntry &oEntry, QAction *poAction) {
                 // Filled only by the creation entries, which share the connect at the end. Edit,
                 // Delete and Open media connect themselves and return, so the pointer is never
                 // null when it is used there.
                 void (COrvidViewer::*pfnSlot)(bool) = nullptr;
                 switch (oEntry.nId) {
                 case EditObject:
                     // With an object under the pointer the slot runs directly. Without one there
                     // is nothing to edit yet, so the choice only raises the pending flag; Delete
                     // below follows the same pattern.
                     if (bOnObject)
                         connect(poAction, &QAction::triggered, this, &COrvidViewer::editUserObj);
                     else
                         connect(poAction, &QAction::triggered, this,
                                 [this] { m_bEditUserObjPending = true; });
                     return;
                 case DeleteObject:
                     if (bOnObject)
                         connect(poAction, &QAction::triggered, this, &COrvidViewer::deleteUserObj);
                     else
                         connect(poAction, &QAction::triggered, this,
                                 [this] { m_bDeleteUserObjPending = true; });
                     return;
                 case OpenMedia:
                     connect(poAction, &QAction::triggered, this, &COrvidViewer::viewUserObj);
                     return;
                 case NewPoint:
                     pfnSlot = &COrvidViewer::newUserPoint;
                     break;
                 case NewUserLine:
                     pfnSlot = &COrvidViewer::newUserLine;
                     break;
                 case NewPolygon:
                     pfnSlot = &COrvidViewer::newUserPolygon;
                     break;
                 // Stands for CreateMarker, the only id left. Another creation entry without its
                 // own case would make a marker.
                 default:
                     pfnSlot = &COrvidViewer::newMarker;
                     break;
                 }
                 connect(poAction, &QAction::triggered, this, pfnSlot);
             });
}

COrvidViewer::MenuEntries COrvidViewer::calibMenuEntries() const
{
    // The last entry keeps the id Calibrate under both captions, so "Show Cross Lines" in
    // processing mode 2 also ends in calibTriggered.
    return {entry(tr("New Corridor"), NewCorridor),
            entry(QStringLiteral("Select Lines"), SelectLines),
            entry(m_nProcessingMode == 2 ? tr("Show Cross Lines") : tr("Calibrate"), Calibrate)};
}

void COrvidViewer::showCalibMenu()
{
    QMenu oMenu;
    execMenu(oMenu, calibMenuEntries(), [this](const SMenuEntry &oEntry, QAction *poAction) {
        if (oEntry.nId == NewCorridor)
            connect(poAction, &QAction::triggered, this, &COrvidViewer::newVALTYLine);
        else if (oEntry.nId == SelectLines)
            connect(poAction, &QAction::triggered, this, &COrvidViewer::selectCalLines);
        else
            connect(poAction, &QAction::triggered, this, &COrvidViewer::calibTriggered);
    });
}

// Builds the entries from what was hit and what is selected, but it is no plain query: it
// refreshes the line count, may select the picked object, and records the picked and edited ids.
// The numbers are the ids planningMenuAction receives, and some serve several captions: 3 edits a
// line or a polygon, 13 deletes whatever the caption names.
COrvidViewer::MenuEntries COrvidViewer::planningMenuEntries(uint64_t nPickedId)
{
    const std::shared_ptr<CPlanningLib> ptrLib = planningLib();
    if (!ptrLib)
        return {};
    int nLines = ptrLib->getNumSelected(1);
    const int nKind = ptrLib->isPlanObject(nPickedId);
    // The line count is taken afresh from the library at each request, while the polygon count is
    // carried by this class from one request to the next.
    m_nSelectedLineCount = nLines;
    const MenuEntries vecNew = {entry(tr("New line"), 1), entry(tr("New polygon"), 2)};
    const MenuEntries vecLine = {entry(tr("Activate line"), 6),     entry(tr("Deactivate line"), 7),
                                 entry(tr("Reverse line"), 5),      entry(tr("Make parallels"), 9),
                                 entry(tr("Select crossings"), 19), entry(tr("Move line"), 29),
                                 entry(tr("Move point"), 30),       entry(tr("Delete point"), 31),
                                 entry(tr("Edit line"), 3),         entry(tr("Delete line"), 17),
                                 entry(tr("Unselect line"), 14)};
    auto newThen = [&vecNew](const MenuEntries &vecMore) {
        MenuEntries vec = vecNew;
        vec.push_back(separator());
        vec.insert(vec.end(), vecMore.begin(), vecMore.end());
        return vec;
    };
    // No plan object was hit, so the selection alone decides. Each test leans on the returns
    // before it: 2 lines without a polygon can be connected, 1 line with 1 polygon can fill it, 3
    // lines with 1 polygon can be kept inside or outside, and any line with 2 polygons leaves only
    // delete and unselect.
    if (nKind == -1) {
        if (!m_bPlanMode)
            return {};
        const int nPolygons = m_nSelectedPolygonCount;
        if (nLines <= 0 && nPolygons <= 0)
            return {vecNew[0], vecNew[1], entry(tr("Unselect all"), 14)};
        if (nLines == 1 && nPolygons <= 0)
            return newThen(vecLine);
        if (nLines >= 2 && nPolygons <= 0)
            return newThen({entry(tr("Reverse line"), 5), entry(tr("Connect lines"), 4),
                            entry(tr("Delete lines"), 13), entry(tr("Unselect all"), 14)});
        // A polygon is certainly selected here, since every case without one has returned above.
        if (nLines <= 0)
            return newThen({entry(tr("Delete polygons"), 13), entry(tr("Unselect all"), 14)});
        if (nLines == 1 && nPolygons == 1)
            return newThen({entry(tr("Fill polygon"), 12), entry(tr("Keep lines inside"), 10),
                            entry(tr("Keep lines outside"), 11), entry(tr("Unselect all"), 14)});
        if (nPolygons == 1)
            return newThen({entry(tr("Keep lines inside"), 10), entry(tr("Keep lines outside"), 11),
                            entry(tr("Delete objects"), 13), entry(tr("Unselect All"), 14)});
        return newThen({entry(tr("Delete objects"), 13), entry(tr("Unselect all"), 14)});
    }
    // An object not yet selected joins the selection, and nLines is read again to include it.
    // m_nSelectedLineCount still holds the number from before the click.
    if (!ptrLib->isSelected(int(nPickedId))) {
        ptrLib->selectPlanObject(int(nPickedId));
        nLines = ptrLib->getNumSelected(1);
    }
    // A right-click on a vertex edits its line: the running line is known by the line's id,
    // and the line's points are drawn under it.
    const auto nObject = uint64_t(CPlanningLib::planObjectOf(nPickedId));
    if (nKind == 0) {
        m_nEditPlanObjectId = m_nPickedObjectId = nObject;
        ++m_nSelectedLineCount;
        // Starting from nothing selected, picking a line brings both numbers from 0 to 1, and the
        // line entries show. With another line already selected the count reaches 2 and no entries
        // are returned.
        if (m_nSelectedLineCount > 1 || nLines != 1)
            return {};
        MenuEntries vec = vecLine;
        if (m_nSelectedPolygonCount == 1)
            vec.push_back(entry(tr("Fill polygon"), 12));
        return vec;
    }
    // Kinds other than 0 and 5 get no entries, though the object may have been selected above.
    if (nKind != 5)
        return {};
    ++m_nSelectedPolygonCount;
    m_nPickedObjectId = nObject;
    if (m_nSelectedLineCount <= 0)
        return newThen({entry(tr("Edit polygon"), 3), entry(tr("Delete polygon"), 13),
                        entry(tr("Unselect all"), 14)});
    if (m_nSelectedLineCount == 1)
        return newThen({entry(tr("Fill polygon"), 12), entry(tr("Keep lines inside"), 10),
                        entry(tr("Keep lines outside"), 11), entry(tr("Unselect all"), 14)});
    return newThen({entry(tr("Keep lines inside"), 10), entry(tr("Keep lines outside"), 11),
                    entry(tr("Unselect all"), 14)});
}

void COrvidViewer::showPlanningMenu(uint64_t nPickedId)
{
    // A right-click ends an edit in progress: "Move line" without a menu.
    if (m_bMoveLineActive) {
        m_nEditState = 3;
        moveLine(0.0, 0.0);
        return;
    }
    // Unlike a line move, ending either of these edits does not return, so the planning menu still
    // opens for the same click.
    if (m_bMovePointActive) {
        m_nEditState = 3;
        movePoint(0.0, 0.0);
    } else if (m_bDeletePointActive) {
        m_nEditState = 3;
        deletePoint(0.0, 0.0);
    }
    if (!m_poPlanning)
        return;
    // Called even though the list may come back empty, because it also updates the selection and
    // the picked ids; execMenu then shows nothing.
    const MenuEntries vecEntries = planningMenuEntries(nPickedId);
    QMenu oMenu;
    // The mapper goes with its menu.
    auto *poMapper = new QSignalMapper(&oMenu);
    // One mapper turns every entry's trigger into a single call of planningMenuAction with the
    // entry's number, so this menu needs no switch of its own.
    connect(poMapper, &QSignalMapper::mappedInt, this, &COrvidViewer::planningMenuAction);
    execMenu(oMenu, vecEntries, [poMapper](const SMenuEntry &oEntry, QAction *poAction) {
        poMapper->setMapping(poAction, oEntry.nId);
        // The cast picks the overload of map without arguments, which finds the number by the
        // action that sent the signal. The mapping must therefore be set for that same action.
        connect(poAction, &QAction::triggered, poMapper,
                static_cast<void (QSignalMapper::*)()>(&QSignalMapper::map));
    });
}
