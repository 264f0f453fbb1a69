/*
 * Connects the planning library with the operator's dialogs and with the helm. Numeric action
 * codes become page requests to the library, whose notifications come back through
 * slotMsgFromPlanning() and lead to helm sentences or signals. Helm sentences go out as UDP
 * datagrams once sendToHelm() or updateHelmAddr() has created the socket; before that they are
 * dropped. A helm plan update is asynchronous: request the default job file, wait, then copy it to
 * the helm folder and announce it. Flags shared by these steps keep updates from overlapping.
 */
#include "OrvidViewer/PlanningInterf.h"

#include "OrvidViewer/EditObjDlg.h"
#include "OrvidViewer/PlanningLib.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "Platform/SafeSave.h"
#include "Projection/Projection.h"
#include "VDSXRuntime/MXRuntime.h"
#include "VTUtils/GetToken.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHostInfo>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <utility>

namespace {

const char *const kJobBase = "PAGE_DESCRIPTOR=PLANNING_JOBS,ACTION=/planning";
// The placeholder takes a whole line request: "__reverseLine__" gives an ACTION of
// "/planning___reverseLine__". Job requests are appended to kJobBase instead, which has no
// underscore at its end.
const char *const kLinePage = "PAGE_DESCRIPTOR=PLANNING_LINES,ACTION=/planning_%1";
// The constructor adds the HelmPortAdd setting to this, so 10 gives port 25145.
const quint16 kHelmBasePort = 25135;

// The logger is fetched on first use rather than during static initialisation.
log4cplus::Logger planLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CPlanIF"));
    return s_oLogger;
}

// The level test saves the conversion to a standard string when debug output is off; the caller
// has built the text by then in either case.
void debugLine(const QString &strText)
{
    if (planLogger().isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        LOG4CPLUS_DEBUG(planLogger(), strText.toStdString());
}

// Refusals of the planning page, counted over the process.
std::atomic<int> s_nRefusals{0};

// Written without the dot, as setDefaultSuffix() is given it here; jobFileName() holds the same
// ending with the dot, and the two must stay alike.
const char *const kJobSuffix = "asciiplan";

// The save dialog knows the ending, so a stored job typed without it ("hn2" beside
// "hn2.asciiplan") gets the dialog's own replace question. The widget dialog is the one that
// adds the ending before that question; a platform dialog asks about the name as typed.
QString askJobFile(const QString &strTitle, const QString &strDir, const QString &strFilter)
{
    QFileDialog oDialog(nullptr, strTitle, strDir, strFilter);
    oDialog.setOption(QFileDialog::DontUseNativeDialog);
    oDialog.setAcceptMode(QFileDialog::AcceptSave);
    oDialog.setFileMode(QFileDialog::AnyFile);
    oDialog.setDefaultSuffix(QString::fromLatin1(kJobSuffix));
    if (oDialog.exec() != QDialog::Accepted || oDialog.selectedFiles().isEmpty())
        return QString();
    const QString strChosen = oDialog.selectedFiles().constFirst();
    // Another ending ("hn4.json") is kept and the job's added after it: the dialog asked
    // about a file other than the one to be written.
    const QString strJob = CPlanningInterf::jobFileName(strChosen);
    // For "hn4.json" the file to be written is "hn4.json.asciiplan", so that name needs its own
    // question, with No as the default button. When the names are equal the dialog has asked
    // already, and a second question would be a repeat.
    if (strJob != strChosen && QFileInfo::exists(strJob)
        && QMessageBox::question(nullptr, strTitle,
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(strJob).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return QString();
    // The name goes back as chosen; requestJobAction() applies jobFileName() to it again and
    // arrives at the name checked above.
    return strChosen;
}

// Fills in a default for each callable the caller left empty and keeps those it supplied, so the
// rest of the class can call them without testing. A replacement for a dialog or the library
// therefore has to be passed in at construction.
SPlanningParts completed(SPlanningParts oParts)
{
    if (!oParts.fnMakeLib)
        oParts.fnMakeLib = [] { return std::make_shared<CPlanningLib>(nullptr); };
    if (!oParts.fnOpenFile)
        oParts.fnOpenFile
            = [](const QString &strTitle, const QString &strDir, const QString &strFilter) {
                  return QFileDialog::getOpenFileName(nullptr, strTitle, strDir, strFilter);
              };
    if (!oParts.fnSaveFile)
        oParts.fnSaveFile = askJobFile;
    if (!oParts.fnRunDialog)
        oParts.fnRunDialog = [](QDialog &oDialog) { return oDialog.exec(); };
    if (!oParts.fnWarn)
        oParts.fnWarn = [](const QString &strTitle, const QString &strText) {
            QMessageBox::warning(nullptr, strTitle, strText);
        };
    if (!oParts.fnTokenInt)
        oParts.fnTokenInt = [](const char *pszName) {
            return CGlobalTokenStore::instance().getTokValueInt(pszName);
        };
    if (!oParts.fnProjection)
        oParts.fnProjection = [] { return CProjection::instance(); };
    // The runtime is only looked up, so without an existing one the file is simply not passed on.
    if (!oParts.fnSendFileToHelm)
        oParts.fnSendFileToHelm = [](const QString &strPath) {
            if (CMXRuntime *poRuntime = CMXRuntime::existing())
                poRuntime->sendFileToHelm(strPath);
        };
    return oParts;
}

// A key that is missing from the settings counts as false.
bool iniBool(const QString &strKey)
{
    const QVariant oValue = platform::getGuiIniValue(QStringLiteral("RUNTIME"), strKey);
    return oValue.isValid() && oValue.toBool();
}

} // namespace

// The delegated constructor starts without a parent, so the parent is set afterwards.
CPlanningInterf::CPlanningInterf(bool bHelm, QObject *poParent)
    : CPlanningInterf(bHelm ? 1 : 0, SPlanningParts{})
{
    setParent(poParent);
}

// The callables are completed in the initialiser list because the body uses fnMakeLib and
// fnProjection at once. A factory may return null: the object then exists without a library, and
// the methods that use m_ptrLib test it first.
CPlanningInterf::CPlanningInterf(int nMode, SPlanningParts oParts, const SPlanningTimings &oTimings)
    : QObject(nullptr), m_nMode(nMode), m_oParts(completed(std::move(oParts))), m_oTimings(oTimings)
{
    m_ptrLib = m_oParts.fnMakeLib();
    if (m_ptrLib)
        m_ptrLib->openSockets(m_nMode == 1 ? 1 : 0);
    // The runtime link writes its helm settings under "RUNTIME"; this is the same group.
    const QVariant oAdd
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPortAdd"));
    // The sum is cut to 16 bits, so a negative setting works as well: -5 gives 25130. Without the
    // setting the port keeps its initial value.
    if (oAdd.isValid())
        m_nHelmPort = quint16(kHelmBasePort + quint16(oAdd.toInt()));
    if (m_ptrLib) {
        m_ptrLib->m_poProjection = m_oParts.fnProjection();
        connect(m_ptrLib.get(), &CPlanningLib::sigNotifyGUI, this,
                &CPlanningInterf::slotMsgFromPlanning);
    }
}

// The library is shared through getPlanningLib() and can outlive this object, hence the explicit
// disconnect. The helm socket is created without a parent and has to be deleted here, while the
// timer is a child and goes with the QObject.
CPlanningInterf::~CPlanningInterf()
{
    if (m_poResendTimer)
        m_poResendTimer->stop();
    if (m_ptrLib)
        disconnect(m_ptrLib.get(), nullptr, this, nullptr);
    delete m_poHelmSocket;
}

std::shared_ptr<CPlanningLib> CPlanningInterf::getPlanningLib() { return m_ptrLib; }

// Without a library the answer is -1.
int CPlanningInterf::getLineHeading() const
{
    return m_ptrLib ? m_ptrLib->m_nActiveLineHeading : -1;
}

// The result ends in a slash, so callers append a bare file name to it. The data folder must end
// in a separator too, as none is added in between.
QString CPlanningInterf::plansDir()
{
    return platform::getProgramDataDir() + QStringLiteral("plans/");
}

QString CPlanningInterf::planDirSetting() const
{
    const QString strDir
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("PlanDir")).toString();
    // A folder removed since would have the dialog start in the process's own.
    return strDir.isEmpty() || !QFileInfo(strDir).isDir() ? plansDir() : strDir;
}

// Keeps only the folder of the chosen file, where planDirSetting() finds it for the next dialog.
void CPlanningInterf::storePlanDir(const QString &strFile)
{
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("PlanDir"),
                             QFileInfo(strFile).absolutePath());
}

// Case is ignored, so "HN2.ASCIIPLAN" stays as it is while "hn2" becomes "hn2.asciiplan". An empty
// name stays empty, which is how callers still recognise a cancelled dialog after this call.
QString CPlanningInterf::jobFileName(const QString &strChosen)
{
    // A name typed without the ending would be written where Open Job never lists it.
    const QString strEnding = QStringLiteral(".asciiplan");
    if (strChosen.isEmpty() || strChosen.endsWith(strEnding, Qt::CaseInsensitive))
        return strChosen;
    return strChosen + strEnding;
}

// Each case appends its command to the common base, and the finished text goes to the library at
// the end. A cancelled dialog returns before anything is stored or sent, so the current job and
// the remembered folder survive it.
void CPlanningInterf::requestJobAction(int nCode, const QString &strName)
{
    QString strRequest = QString::fromLatin1(kJobBase);
    const QString strOpen = QStringLiteral("__openjob__,JOBNAME=");
    const QString strSave = QStringLiteral("___saveas__,JOBNAME=");
    // Jobs are written in the one text format that Open Job reads and lists.
    const QString strFilter = tr("Jobs (*.asciiplan)");
    switch (nCode) {
    case 20: {
        const QString strFile = m_oParts.fnOpenFile(tr("Open Job"), planDirSetting(), strFilter);
        if (strFile.isEmpty())
            return;
        m_strCurrentJob = strFile;
        storePlanDir(strFile);
        strRequest += strOpen + strFile;
        break;
    }
    case 21:
        strRequest += strOpen + strName.trimmed();
        break;
    case 22:
        // Only the first save of an unnamed job asks for a file. Later ones reuse m_strCurrentJob
        // without a question, until code 26 clears it.
        if (m_strCurrentJob.isEmpty()) {
            // A dialog given a folder that is not there starts in the process's own.
            QDir().mkpath(plansDir());
            const QString strFile
                = jobFileName(m_oParts.fnSaveFile(tr("Save Job"), plansDir(), strFilter));
            if (strFile.isEmpty())
                return;
            m_strCurrentJob = strFile;
        }
        strRequest += strSave + m_strCurrentJob;
        break;
    // Asks for a name even when the job has one, and the chosen file becomes the target of later
    // saves with code 22.
    case 23: {
        QDir().mkpath(plansDir());
        const QString strFile
            = jobFileName(m_oParts.fnSaveFile(tr("Save Job"), planDirSetting(), strFilter));
        if (strFile.isEmpty())
            return;
        m_strCurrentJob = strFile;
        storePlanDir(strFile);
        strRequest += strSave + strFile;
        break;
    }
    // Codes 24 and 25 write to fixed files and leave m_strCurrentJob alone. If they changed it, an
    // automatic helm update would redirect the operator's next save. The name used here must match
    // the one finishHelmPlanUpdate() reads.
    case 24:
        strRequest += strSave + plansDir() + QStringLiteral("_default.asciiplan");
        break;
    case 25:
        strRequest += strSave + plansDir() + QStringLiteral("_current.asciiplan");
        break;
    case 26:
        strRequest += QStringLiteral("___clearJob__");
        m_strCurrentJob.clear();
        break;
    default:
        break;
    }
    if (m_ptrLib)
        m_ptrLib->Planning_request(strRequest);
}

// Appended to activation requests from the operator as well as from handleLineMessage(). With the
// corridor enabled, a port width of 50 and a starboard width of 30 give ",CORR,50,30"; an enable
// token of zero or less gives nothing.
QString CPlanningInterf::corridorSuffix()
{
    if (m_oParts.fnTokenInt("CORRIDOR_ENABLE") <= 0)
        return QString();
    const int nPort = m_oParts.fnTokenInt("CORRIDOR_WIDTH_PORT");
    const int nStarboard = m_oParts.fnTokenInt("CORRIDOR_WIDTH_STARB");
    return QStringLiteral(",CORR,%1,%2").arg(nPort).arg(nStarboard);
}

// The result does not tell whether a request was sent: codes 1, 2, 13, 17, 18 and 19 send one and
// still return false. Callers have to treat it as a property of the code, not as success or
// failure.
bool CPlanningInterf::requestLineAction(int nCode)
{
    QString strRequest;
    bool bResult = false;
    switch (nCode) {
    case 1:
        strRequest = QStringLiteral("__newLine__");
        break;
    case 2:
        strRequest = QStringLiteral("__newPolygon__");
        break;
    // The dialog is run to its end here and no line request follows, whatever way it was closed.
    case 3: {
        CEditObjDlg oDialog(2, m_oParts.fnProjection());
        m_oParts.fnRunDialog(oDialog);
        return false;
    }
    case 4:
        strRequest = QStringLiteral("__extendLine__");
        bResult = true;
        break;
    case 5:
        strRequest = QStringLiteral("__reverseLine__");
        bResult = true;
        break;
    // This asks the library only. The helm sentence is sent by handleLineMessage(), which the
    // library's ACTIVATE notification reaches through slotMsgFromPlanning().
    case 6:
        strRequest = QStringLiteral("__activateLine__") + corridorSuffix();
        bResult = true;
        break;
    case 7:
        strRequest = QStringLiteral("__deactivateLine__");
        bResult = true;
        break;
    case 10:
        strRequest = QStringLiteral("__keepInside__");
        bResult = true;
        break;
    case 11:
        strRequest = QStringLiteral("__keepOutside__");
        bResult = true;
        break;
    case 13:
    case 17:
    case 18:
        strRequest = QStringLiteral("__deleteSelection__");
        break;
    case 14:
        strRequest = QStringLiteral("__resetSelection__");
        bResult = true;
        break;
    case 19:
        strRequest = QStringLiteral("__selectCrossings__");
        break;
    default:
        return false;
    }
    sendLineRequest(strRequest);
    return bResult;
}

// The result is true even without a library, so it says nothing about delivery.
bool CPlanningInterf::requestNewObject(const QString &strRequest)
{
    sendLineRequest(strRequest);
    return true;
}

// Complete "$VALTY_NEW_" sentences have their own entry points in the library and are handed over
// unchanged. Anything else is taken as a command and wrapped in the line page address.
void CPlanningInterf::sendLineRequest(const QString &strRequest)
{
    if (!m_ptrLib)
        return;
    if (strRequest.startsWith(QLatin1String("$VALTY_NEW_LINE")))
        m_ptrLib->newLineArrived(strRequest);
    else if (strRequest.startsWith(QLatin1String("$VALTY_NEW_POLYGON")))
        m_ptrLib->newPolygonArrived(strRequest);
    else
        m_ptrLib->Planning_request(QString::fromLatin1(kLinePage).arg(strRequest));
}

// Messages are a key and values separated by colons, such as "ACTIVATE:12". The three keys at the
// end are passed on whole, values included, and other keys are ignored.
void CPlanningInterf::slotMsgFromPlanning(QString strMessage)
{
    debugLine(QStringLiteral("From Planning Lib ") + strMessage);
    const QStringList lstParts = strMessage.split(QLatin1Char(':'));
    const QString &strKey = lstParts.first();
    if (strKey == QLatin1String("ACTIVATE")) {
        bool bOk = false;
        const int nLine = lstParts.size() > 1 ? lstParts.at(1).toInt(&bOk, 10) : 0;
        // A notification without a line number must not activate line 0 on the helm.
        if (!bOk) {
            LOG4CPLUS_WARN(planLogger(), "Activation without a line number ignored: "
                                             << strMessage.toStdString());
            return;
        }
        // The component reports the activation the operator just asked for as well as its
        // own: the helm was told of the first already, and its repeat runs.
        const bool bRepeating = m_poResendTimer && m_poResendTimer->isActive();
        const bool bShown
            = nLine == -1 ? m_poResendTimer && !bRepeating : bRepeating && nLine == m_nActiveLine;
        // Not forwarded, because the library is the source of this message and would get its own
        // activation back as a new request.
        if (!bShown)
            handleLineMessage(nLine, false);
        return;
    }
    if (strKey == QLatin1String("LOG_ON") || strKey == QLatin1String("LOG_OFF")
        || strKey == QLatin1String("RUNTIME"))
        Q_EMIT sigPlanToMain(strMessage);
}

// The value -1 deactivates; another number becomes the active line. With bForward set the library
// is told as well, which suits calls that did not start from its own notification.
void CPlanningInterf::handleLineMessage(int nLine, bool bForward)
{
    if (nLine == -1) {
        sendDatagram(QStringLiteral("$PQDSX,HLM_DEACT_LINE"));
        if (m_poResendTimer)
            m_poResendTimer->stop();
        if (bForward)
            sendLineRequest(QStringLiteral("__deactivateLine__"));
        m_nActiveLine = 0;
        return;
    }
    m_nActiveLine = nLine;
    // Kept in a member because the timer's lambda reads it at each timeout. Changing lines then
    // only replaces the text, with no new connection.
    m_strActiveLineSentence = QStringLiteral("$PQDSX,HLM_ACT_LINE,%1,").arg(nLine);
    if (!m_poResendTimer) {
        m_poResendTimer = new QTimer(this);
        connect(m_poResendTimer, &QTimer::timeout, this,
                [this] { sendDatagram(m_strActiveLineSentence); });
    }
    // UDP does not guarantee delivery, so the sentence is repeated until the line is deactivated.
    // Starting a running timer restarts its interval. The direct send below is needed because the
    // first timeout comes only after a full interval. Repeats that fall before the socket exists
    // are dropped, and later ones get through.
    m_poResendTimer->start(m_oTimings.nLineRepeatMs);
    sendDatagram(m_strActiveLineSentence);
    if (bForward)
        sendLineRequest(QStringLiteral("__activateLine__") + corridorSuffix());
}

// The save request for the current plan goes out before the export call. Passing true selects code
// 25, so no helm update is started.
void CPlanningInterf::exportPlan()
{
    if (!m_ptrLib)
        return;
    saveAndShowPlan(true);
    m_ptrLib->exportPlan();
}

int CPlanningInterf::saveAndShowPlan(bool bCurrent)
{
    if (bCurrent)
        requestJobAction(25, QString());
    else
        runHelmPlanUpdate();
    return 0;
}

// Calls made before the helm is opened are discarded, not queued. Each accepted call starts its
// own single-shot timer, and runHelmPlanUpdate() merges those that overlap. Having this object as
// context cancels a pending shot when it is destroyed.
void CPlanningInterf::scheduleHelmPlanUpdate()
{
    if (!m_bHelmOpened)
        return;
    QTimer::singleShot(m_oTimings.nHelmUpdateDelayMs, this, [this] { runHelmPlanUpdate(); });
}

// One update at a time: a request while one waits for the component's file runs once more
// after it, so the helm always ends with the newest plan.
void CPlanningInterf::runHelmPlanUpdate()
{
    if (m_bUpdateRunning) {
        // A flag rather than a counter: three requests during one wait lead to one further run,
        // which is enough because that run saves the plan as it is by then.
        m_bUpdateAgain = true;
        return;
    }
    m_bUpdateRunning = true;
    requestJobAction(24, QString());
    // The request brings back no sign that the file is complete, so the next step relies on this
    // wait. Too short a value would copy a missing or older file.
    QTimer::singleShot(m_oTimings.nPlanWriteWaitMs, this, [this] { finishHelmPlanUpdate(); });
}

// A default file that cannot be opened, or a copy that cannot be written, ends the update without
// telling the helm. In both cases the flags are still reset and helmPlanUpdated(false) is emitted,
// so later updates are not blocked.
void CPlanningInterf::finishHelmPlanUpdate()
{
    const QString strDefault = plansDir() + QStringLiteral("_default.asciiplan");
    bool bCopied = false;
    QFile oDefault(strDefault);
    if (CRegularFile::open(oDefault, CRegularFile::kMaxLayoutBytes)) {
        const QString strHelmCopy
            = QDir(m_strHelmFolder).filePath(QStringLiteral("helm.asciiplan"));
        // The helm may read its copy at any time: the old one stays until the new one is whole.
        QString strError;
        if (CSafeSave::writeFile(strHelmCopy, oDefault.readAll(), &strError)) {
            bCopied = true;
            // Announced only after the write has succeeded, so the helm is not pointed at a file
            // that was not replaced. The sentence and the signal carry the helm's copy, while
            // fnSendFileToHelm gets the default file itself.
            sendDatagram(QStringLiteral("$PQDSX,HLM_SHOW_PLAN,%1").arg(strHelmCopy));
            m_oParts.fnSendFileToHelm(strDefault);
            Q_EMIT sigPlanToVessel(strHelmCopy);
        } else {
            LOG4CPLUS_WARN(planLogger(),
                           "Helm copy of the plan not written: " << strHelmCopy.toStdString()
                                                                 << ": " << strError.toStdString());
        }
    }
    // Cleared before the signal, so a slot that asks for another update starts it directly.
    m_bUpdateRunning = false;
    Q_EMIT helmPlanUpdated(bCopied);
    if (m_bUpdateAgain) {
        // Reset before the new run; left set, it would make every finished update start another.
        m_bUpdateAgain = false;
        runHelmPlanUpdate();
    }
}

void CPlanningInterf::sendDatagram(const QString &strSentence)
{
    if (!m_poHelmSocket)
        return;
    const QByteArray baSentence = strSentence.toLatin1();
    // The limit applies to the encoded bytes. A longer sentence is dropped whole, since a cut one
    // would reach the helm incomplete.
    if (baSentence.size() > kMaxDatagram) {
        LOG4CPLUS_WARN(planLogger(), "Helm sentence of "
                                         << baSentence.size()
                                         << " bytes is too long for a datagram; not sent");
        return;
    }
    m_poHelmSocket->writeDatagram(baSentence, m_oHelmAddress, m_nHelmPort);
    debugLine(QStringLiteral("Sent ") + strSentence + QStringLiteral(" to ")
              + m_oHelmAddress.toString() + QStringLiteral(" port ")
              + QString::number(m_nHelmPort));
}

// The address and socket are set up on the first call, not in the constructor, so the settings are
// read as they stand then. Later calls go straight to sendDatagram().
void CPlanningInterf::sendToHelm(const QString &strSentence)
{
    if (!m_bHelmSetUpDone) {
        m_bHelmSetUpDone = true;
        QString strGroup = platform::getGuiIniValue(QStringLiteral("RUNTIME"),
                                                    QStringLiteral("HelmMcastGrpActive"))
                               .toString();
        if (iniBool(QStringLiteral("HelmNoMCAST")))
            strGroup = QStringLiteral("127.0.0.1");
        LOG4CPLUS_INFO(planLogger(), "Sending helm data to grp " << strGroup.toStdString());
        // An address given earlier through updateHelmAddr() takes precedence over the one in the
        // settings.
        if (!m_bHelmAddressSet) {
            m_oHelmAddress = QHostAddress(strGroup);
            m_bHelmAddressSet = true;
        }
        if (!m_poHelmSocket)
            setUpSocket();
        debugLine(QStringLiteral("Helm mcast addr: ") + strGroup);
    }
    sendDatagram(strSentence);
}

// May be called before or after the first sendToHelm(). An existing socket is kept, because the
// address is passed with each datagram and a change takes effect from the next one. The
// HelmNoMCAST setting overrides the argument with the loopback address.
void CPlanningInterf::updateHelmAddr(const QString &strAddress)
{
    QString strGroup = strAddress;
    if (iniBool(QStringLiteral("HelmNoMCAST")))
        strGroup = QStringLiteral("127.0.0.1");
    m_oHelmAddress = QHostAddress(strGroup);
    m_bHelmAddressSet = true;
    debugLine(QStringLiteral("Update: Sending helm data to grp  %1").arg(strGroup));
    if (!m_poHelmSocket)
        setUpSocket();
    debugLine(QStringLiteral("Helm mcast addr: ") + strGroup);
}

// Callers check that there is no socket yet, as the pointer is overwritten here without deleting
// an old one.
void CPlanningInterf::setUpSocket()
{
    const bool bNoMulticast = iniBool(QStringLiteral("HelmNoMCAST"));
    QString strSendIp
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP")).toString();
    if (strSendIp.isEmpty())
        strSendIp = QStringLiteral("NOT_SET");
    if (strSendIp == QLatin1String("NOT_SET")) {
        // This lookup blocks the calling thread. The first IPv4 address found is written back to
        // the settings, so later starts read it and skip the lookup.
        const QHostInfo oInfo = QHostInfo::fromName(QHostInfo::localHostName());
        for (const QHostAddress &oAddress : oInfo.addresses())
            if (oAddress.protocol() == QAbstractSocket::IPv4Protocol) {
                strSendIp = oAddress.toString();
                platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"),
                                         strSendIp);
                break;
            }
    }
    m_poHelmSocket = new QUdpSocket();
    LOG4CPLUS_INFO(planLogger(), "Send data to helm from IP " << strSendIp.toStdString());
    // Port 0 lets the system pick a free local port; only the destination port matters to the
    // helm.
    m_poHelmSocket->bind(QHostAddress(strSendIp), 0);
    // A time to live of 2 lets multicast datagrams pass one router; the value has no use when
    // multicast is off.
    if (!bNoMulticast)
        m_poHelmSocket->setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
}

void CPlanningInterf::connectToPlanning() {}

void CPlanningInterf::webSocketError(QAbstractSocket::SocketError eError)
{
    LOG4CPLUS_WARN(planLogger(), "webSocketError: " << int(eError));
    if (eError != QAbstractSocket::ConnectionRefusedError)
        return;
    // fetch_add() returns the count before the increment, so the warning appears at the sixth
    // refusal and not again. The counter is shared by all instances in the process.
    if (s_nRefusals.fetch_add(1) == 5)
        m_oParts.fnWarn(tr("Connection failed"), tr("Failed to connect to Planning module"));
    if (m_poWebSocket && m_poWebSocket->requestUrl().port() == 8189)
        QTimer::singleShot(m_oTimings.nPlanPageRetryMs, this, &CPlanningInterf::connectToPlanning);
}

// Meant to run once per socket: a second call would connect the slot again and each message would
// be handled twice.
void CPlanningInterf::planSocketConnection()
{
    if (m_poWebSocket)
        connect(m_poWebSocket, &QWebSocket::textMessageReceived, this,
                &CPlanningInterf::processWebSocketMessage);
    m_bWsConnected = true;
}

// Text from the web socket is only logged; it changes no state here.
void CPlanningInterf::processWebSocketMessage(QString strText)
{
    debugLine(QStringLiteral("CPlanningInterf::processWebSocketMessage: ") + strText);
}

// The socket itself is left in place, and only the flag shows that the connection is gone.
void CPlanningInterf::webSocketDisconnected()
{
    const QString strName = m_poWebSocket ? m_poWebSocket->resourceName() : QString();
    LOG4CPLUS_INFO(planLogger(), "CPlanningInterf::webSocketDisconnected() - INFO - WEBSOCKET"
                                     << strName.toStdString() << " is closing.");
    m_bWsConnected = false;
}

// Without a socket the text is dropped and the log shows 0 bytes.
void CPlanningInterf::onSendWsMessage(QString strText)
{
    const qint64 nBytes = m_poWebSocket ? m_poWebSocket->sendTextMessage(strText) : 0;
    debugLine(
        QStringLiteral("CPlanningInterf::onSendWsMessage() Sendt %1 bytes of data").arg(nBytes));
}
