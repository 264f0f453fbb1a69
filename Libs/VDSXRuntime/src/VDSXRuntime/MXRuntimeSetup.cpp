// The vessel set-up sentence, sounder selection, coverage and the projection check.
#include "VDSXRuntime/MXRuntime.h"

#include "Platform/RegularFile.h"
#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "VTUtils/SurveyData.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/PrintableText.h"
#include "Platform/SafeSave.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {
// Both the survey folder and the station's program data folder use this name. Setup looks for it
// to decide whether the projection set-up must be copied, and checkProjection() does nothing when
// the survey folder lacks it.
const char *const g_szProjFile = "dsx_projv6.txt";

// Writes the copy beside the station's file and renames it over, so a failed copy (a full
// disk included) leaves the previous projection in place.
bool replaceFileAtomically(const QString &strSource, const QString &strTarget)
{
    // The caller only logs a failure: the runtime then loads the survey's own file, so a failed
    // copy does not stop the projection change.
    return CSafeSave::copyFile(strSource, strTarget, CRegularFile::kMaxSettingsBytes);
}

// The part of the sounder name that carries the model ("MX7100P_40" gives 7101 and 40).
void modelSerialOf(const QString &strSounder, qint32 &nModel, qint32 &nSerial)
{
    // The first two letters are dropped before the split, so "MX7100P_40" becomes "7100P" and
    // "40".
    const QStringList lstParts = strSounder.mid(2).split(QLatin1Char('_'));
    const QString strModel = lstParts.value(0);
    // The letter at the end would make toInt() give 0, so these two models are matched by name.
    // They map to the same numbers that unitSpelling() writes into request sentences.
    if (strModel == QLatin1String("7100P"))
        nModel = 7101;
    else if (strModel == QLatin1String("7100C"))
        nModel = 7105;
    else
        nModel = strModel.toInt();
    // A name without an underscore, or with text that is no number after it, gets serial 0.
    nSerial = lstParts.size() > 1 ? lstParts.at(1).toInt() : 0;
}
} // namespace

// Turns a stored record back into a sentence, so that doSetCurrentVessel() can replay it through
// processGUISetup() like a received one.
QString CMXRuntime::buildGuiConf(const SVesselSetup &oSetup)
{
    return buildGuiConfSentence(oSetup);
}

// Takes received sentences as well as the ones doSetCurrentVessel() builds. An exception from the
// field handling is logged and ends here, so what was relayed or stored before it stays done.
void CMXRuntime::processGUISetup(const QByteArray &baSentence)
{
    try {
        LOG4CPLUS_DEBUG(runtimeLogger(),
                        platform::printableText(QString::fromUtf8(baSentence)).toStdString());
        const QStringList lstFields
            = QString::fromUtf8(baSentence).trimmed().split(QLatin1Char(','));
        // Field 14, the survey folder, is the highest index read without a further check, so 15
        // fields are the minimum. Shorter sentences are dropped without a word.
        if (lstFields.size() < 15)
            return;
        processGUISetupFields(lstFields);
    } catch (const std::exception &oError) {
        qDebug().noquote() << "Exeption in CMXRuntime::processGUISetup " << oError.what();
        LOG4CPLUS_FATAL(runtimeLogger(), "Exeption in CMXRuntime::processGUISetup");
        LOG4CPLUS_FATAL(runtimeLogger(), oError.what());
    } catch (...) {
        LOG4CPLUS_FATAL(runtimeLogger(), "Exeption in CMXRuntime::processGUISetup");
        qDebug() << "Exeption in CMXRuntime::processGUISetup";
    }
}

// Works in two halves. Sounder lists, started flags and the survey folder are kept for whichever
// vessel the sentence names; from the vessel comparison on, only the current vessel gets through.
// The record is stored at the very end, so an early return leaves the vessel's previous record as
// it was.
void CMXRuntime::processGUISetupFields(const QStringList &f)
{
    const QString strColon = QStringLiteral(":");
    SVesselSetup oRecord;
    const QString strVessel = f.at(1);
    oRecord.strVessel = strVessel;
    // Request 452 sets the started name. It comes off this vessel's not-started list before the
    // incoming list is merged below.
    m_mapVesselNotStarted[strVessel].removeOne(m_strStartedSounder);

    oRecord.lstSounders = f.at(3).split(QLatin1Char(':'));
    // The sounder lists are read by other threads (vesselSounders): changed under the lock.
    QStringList *plstSounders = nullptr;
    {
        // The pointer is used after this lock ends, but only to read the list; the change itself
        // is made inside.
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        plstSounders = &m_mapVesselSounders[strVessel];
        mergeSounderList(*plstSounders, oRecord.lstSounders, false);
    }
    QStringList &lstSounders = *plstSounders;
    // Called with the lock released, because registerEchoSounders() takes the same mutex and a
    // std::mutex cannot be locked twice by one thread.
    registerEchoSounders(lstSounders.join(strColon), strVessel);
    QString str450 = lstSounders.join(strColon);

    oRecord.lstNotStarted = f.at(2).split(QLatin1Char(':'));
    QStringList &lstNotStarted = m_mapVesselNotStarted[strVessel];
    mergeSounderList(lstNotStarted, oRecord.lstNotStarted, true);
    // The map view gets both lists in one text: sounders A and B with B not started give "A:B;B".
    // When the merged list is empty, the field goes on as received, so the semicolon is there
    // either way.
    str450 += QLatin1Char(';') + (lstNotStarted.isEmpty() ? f.at(2) : lstNotStarted.join(strColon));

    {
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        // Goes over the sounders of every vessel, not just the one in the sentence. The flag is
        // only set here, not cleared, and a vessel without a not-started list has all its
        // registered sounders marked as started.
        for (auto it = m_mapVesselSounders.cbegin(); it != m_mapVesselSounders.cend(); ++it) {
            const QStringList &lstNot = m_mapVesselNotStarted[it.key()];
            for (const QString &strName : it.value()) {
                // The key has the form "vessel:sounder", as registerEchoSounders() builds it; the
                // two must stay alike. Empty names come from splitting an empty list and are
                // skipped.
                const auto itEntry = m_mapEchoSounders.find(it.key() + QLatin1Char(':') + strName);
                if (!strName.isEmpty() && !lstNot.contains(strName)
                    && itEntry != m_mapEchoSounders.end())
                    itEntry->bStarted = true;
            }
        }
    }

    // The field may hold several parts separated by colons. The first one names the sounder in the
    // relays below, while the record keeps the whole field.
    const QString strS = f.at(4);
    const QString strO = strS.section(QLatin1Char(':'), 0, 0);
    // The last two fields are taken as a pair: a sentence that ends with field 15 leaves both
    // empty.
    const QString strF15 = f.size() > 16 ? f.at(15) : QString();
    const QString strF16 = f.size() > 16 ? f.at(16) : QString();

    oRecord.strSurveyFolder = f.at(14);
    // Only the last folder name goes to the map view: "D:\surveys\north" gives "north", and a path
    // that ends in a slash gives an empty name.
    const QString strD = QString(f.at(14))
                             .replace(QLatin1Char('\\'), QLatin1Char('/'))
                             .section(QLatin1Char('/'), -1);
    // An empty field keeps the folder already known, so the placeholder sentence from
    // doSetCurrentVessel() does not erase it.
    if (!f.at(14).trimmed().isEmpty()) {
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        m_mapVesselFolder[strVessel] = f.at(14).trimmed();
    }
    // Relay 494 goes out before the vessel comparison, so the map view also hears of vessels that
    // are not selected.
    const bool bKnown = !strS.isEmpty() && strS != QLatin1String("Unknown");
    if (strVessel != QLatin1String("default") && bKnown)
        Q_EMIT relayToMapView(
            494, QStringLiteral("%1;%2;%3;%4").arg(strVessel, strO, strD, QStringLiteral("1")));
    LOG4CPLUS_DEBUG(runtimeLogger(),
                    platform::printableText(QStringLiteral("Curr vessel: %1, incomming vessel: %2")
                                                .arg(m_strCurrentVessel, strVessel))
                        .toStdString());
    if (strVessel != m_strCurrentVessel) {
        LOG4CPLUS_DEBUG(
            runtimeLogger(),
            platform::printableText(
                QStringLiteral(
                    "Message not from selected vessel. Dropping. (Curr/incomming: %1/%2)")
                    .arg(m_strCurrentVessel, strVessel))
                .toStdString());
        return;
    }
    // Sent before the sounder name is checked, so the lists reach the map view even while no
    // sounder is known.
    Q_EMIT relayToMapView(450, str450);
    if (!bKnown) {
        LOG4CPLUS_DEBUG(runtimeLogger(), "Unknown or empty ES name");
        return;
    }
    {
        // Model and serial change together under the lock, so another thread that takes it cannot
        // see one without the other. The lock must end before doSetActiveSounder(), which takes it
        // again.
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        modelSerialOf(strO, m_nModel, m_nSerial);
    }
    doSetActiveSounder(strO);
    oRecord.strSounder = strS;
    oRecord.nSetup5 = guiConfPort(f.at(5));
    oRecord.nSetup6 = guiConfPort(f.at(6));
    // Only the part after the last colon is the port: "host:4001" gives "4001", and a field
    // without a colon is used whole.
    oRecord.nLocalPort = guiConfPort(f.at(7).section(QLatin1Char(':'), -1));
    oRecord.strSetup15 = strF15.toStdString();
    oRecord.strSetup16 = strF16.toStdString();
    const int nIndex = sounderIndex(strVessel, strO);
    // The texts are filled in by a single arg() call, so a percent sign inside a received field is
    // not taken for another placeholder.
    Q_EMIT relayToMapView(
        451, QStringLiteral("%1;%2;%3;%4;%5;%6;%7")
                 .arg(strO, QString::number(nIndex), f.at(5), f.at(6), f.at(7), strF15, strF16));
    // Needs the model that modelSerialOf() has just stored.
    setupHelmGroupOf(m_nModel);
    sendDatagram(QStringLiteral("$SETSOUNDER,%1,%2").arg(strVessel, strO).toLatin1(),
                 m_oConfig.oLocalHost, m_oConfig.nSounderServicePort);

    const QString strOne = QStringLiteral("1");
    CSurveyData oSurvey;
    oSurvey.load(strO.toStdString());
    // Uses the remembered folder rather than field 14, which may be empty in this sentence.
    QString strFolder = m_mapVesselFolder.value(strVessel);
    strFolder = strFolder.replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (!QFileInfo::exists(strFolder + QLatin1Char('/') + QLatin1String(g_szProjFile)))
        oSurvey.copyProjectionSetup();
    Q_EMIT relayToMapView(461, QStringLiteral("%1;%2;%3").arg(strO, strD, strOne));

    const QString strFlagOn = QStringLiteral("1");
    const QString strFlagOff = QStringLiteral("0");
    bool bFlag = true;
    // The sign carries meaning: a negative state is shown by its absolute value with the flag off.
    const int anStates[3] = {leadingInt(f.at(8)), leadingInt(f.at(9)), leadingInt(f.at(10))};
    const int anCodes[3] = {453, 454, 469};
    // The flag stays off once a state is negative. States 1, -7 and 2 are relayed as 453 "1;1",
    // 454 "7;0" and 469 "2;0", each after the sounder name.
    for (int i = 0; i < 3; ++i) {
        bFlag = bFlag && anStates[i] >= 0;
        Q_EMIT relayToMapView(anCodes[i], QStringLiteral("%1;%2;%3")
                                              .arg(strO, QString::number(std::abs(anStates[i])),
                                                   bFlag ? strFlagOn : strFlagOff));
    }
    // The record takes the signed values, not the absolute ones sent to the map view.
    oRecord.nPingState = guiConfState(anStates[0]);
    oRecord.nLogState = guiConfState(anStates[1]);
    oRecord.nWcLogState = guiConfState(anStates[2]);
    const int nLine = leadingInt(f.at(11));
    // The line number is padded to four digits, so 7 becomes "0007"; a longer number is not cut.
    Q_EMIT relayToMapView(
        457, QStringLiteral("%1;%2;%3").arg(strO).arg(nLine, 4, 10, QLatin1Char('0')).arg(strOne));
    oRecord.nLineNumber = guiConfCounter(nLine);
    Q_EMIT relayToMapView(459, QStringLiteral("%1;%2;%3").arg(strO, f.at(12), strOne));
    oRecord.nLineTime = guiConfCounter(leadingInt(f.at(12)));
    oRecord.lstSurveys = f.at(13).split(QLatin1Char(':'));
    Q_EMIT relayToMapView(460, QStringLiteral("%1;%2;%3").arg(strO, f.at(13), strOne));
    // Reached only for the current vessel with a known sounder. doSetCurrentVessel() takes the
    // presence of this record as the sign that there is something to replay.
    m_mapVesselSetup.insert(strVessel, oRecord);
}

// An entry's index is the sounder's position in the list at its first registration. Known sounders
// keep their index and started flag when a later list has another order. The caller must not hold
// the state mutex.
void CMXRuntime::registerEchoSounders(const QString &strList, const QString &strVessel)
{
    const QStringList lstNames = strList.split(QLatin1Char(':'));
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    for (int i = 0; i < lstNames.size(); ++i) {
        const QString strKey = strVessel + QLatin1Char(':') + lstNames.at(i);
        if (!m_mapEchoSounders.contains(strKey)) {
            SEchoSounderEntry oEntry;
            oEntry.nIndex = i;
            m_mapEchoSounders.insert(strKey, oEntry);
        }
    }
    // A list says nothing of the sounder in use: requests stay with it while the list still
    // has it, rather than going to the list's first until the next selection.
    if (!lstNames.contains(m_strActiveSounder))
        m_strActiveSounder = lstNames.value(0);
}

// Takes the state mutex itself, so it must not be called with that mutex held.
void CMXRuntime::setActiveSounderLocked(const QString &strName)
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    m_strActiveSounder = strName;
}

void CMXRuntime::setActiveSounder(const QString &strName)
{
    if (queueIfForeign([this, strName] { doSetActiveSounder(strName); }))
        return;
    doSetActiveSounder(strName);
}

// The name is set first because the coverage request reads it back through activeSounder(). The
// lock is held just for the assignment, not while sending or writing the setting.
void CMXRuntime::doSetActiveSounder(const QString &strName)
{
    setActiveSounderLocked(strName);
    requestDefaultCoverage();
    platform::setGuiIniValue(g_strRuntimeGroup, QStringLiteral("ActiveSounder"), strName);
}

// Leaves both outputs untouched when there is no active sounder or its name has nothing before the
// underscore, so the caller must set them beforehand.
void CMXRuntime::getSounderModelSerial(uint &nModel, uint &nSerial)
{
    std::lock_guard<std::mutex> oLock(m_oStateMutex);
    if (m_strActiveSounder.isEmpty())
        return;
    const QByteArray baName = m_strActiveSounder.toUtf8();
    const int nUnderscore = baName.indexOf('_');
    const QByteArray baPrefix = nUnderscore < 0 ? baName : baName.left(nUnderscore);
    if (baPrefix.isEmpty()) {
        // Only the runtime thread writes the runtime's state.
        if (inRuntimeThread())
            m_strActiveSounder.clear();
        else
            platform::postTo(this, [this] {
                // Runs later in the runtime thread, outside the lock taken above, and so needs its
                // own.
                std::lock_guard<std::mutex> oClearLock(m_oStateMutex);
                m_strActiveSounder.clear();
            });
        return;
    }
    // A negative number would wrap to a huge unsigned value; it becomes 0 instead. For
    // "MX7100P_40" the check below then sets 7101, and the serial is read from "40".
    nModel = static_cast<uint>(std::max(0, leadingInt(QString::fromLatin1(baPrefix.mid(2)))));
    if (baPrefix.contains("7100C"))
        nModel = 7105;
    if (baPrefix.contains("7100P"))
        nModel = 7101;
    // Without an underscore the serial is read from the whole name, whereas modelSerialOf() gives
    // 0 for such a name.
    const QByteArray baSerial = nUnderscore < 0 ? baName : baName.mid(nUnderscore + 1);
    nSerial = static_cast<uint>(std::max(0, leadingInt(QString::fromLatin1(baSerial))));
}

void CMXRuntime::sendToController(const QString &strSentence)
{
    m_oLocalSocket.writeDatagram(strSentence.toLatin1(), m_oConfig.oLocalHost,
                                 m_oConfig.nControllerPort);
}

// Sentence 261 names the two parameters without values to ask for them; 262 in userSetCoverage()
// names the same two with values to set them.
void CMXRuntime::requestDefaultCoverage()
{
    sendToController(
        QStringLiteral("$VTDSX,261,%1,RUNT_PARAM_PU_ANGLE_PORT_RX1,RUNT_PARAM_PU_ANGLE_STARB_RX1")
            .arg(activeSounder()));
}

void CMXRuntime::userSetCoverage(int nPort, int nStarboard)
{
    sendToController(
        QStringLiteral(
            "$VTDSX,262,%1,RUNT_PARAM_PU_ANGLE_PORT_RX1=%2,RUNT_PARAM_PU_ANGLE_STARB_RX1=%3")
            .arg(activeSounder())
            .arg(nPort)
            .arg(nStarboard));
}

void CMXRuntime::onDropSounder()
{
    sendToController(QStringLiteral("$VTDSX,99992,%1").arg(activeSounder()));
}

// The setting is read in the calling thread and carried over by copy. The result says whether a
// pair is configured, not whether the request went out.
bool CMXRuntime::sendCombinedSounders()
{
    const QStringList lstCombined
        = platform::getGuiIniValue(g_strRuntimeGroup, QStringLiteral("CombineSounders"))
              .toStringList();
    auto fnSend = [this, lstCombined] {
        // Stored before the request is sent: two entries switch doSendRequest() to sending later
        // requests once per sounder, and another number switches that off. Request 464 itself is
        // exempt and goes out once, as "A,A;B" for the pair A and B.
        m_lstCombined = lstCombined;
        if (lstCombined.size() == 2)
            doSendRequest(
                464,
                QStringLiteral("%1,%2").arg(lstCombined.at(0), lstCombined.join(QLatin1Char(';'))),
                false);
        else
            doSendRequest(464,
                          QStringLiteral("%1,%2").arg(m_strActiveSounder, QStringLiteral("empty")),
                          false);
    };
    if (!queueIfForeign(fnSend))
        fnSend();
    return lstCombined.size() == 2;
}

void CMXRuntime::setCurrentVessel(const QString &strVessel)
{
    if (queueIfForeign([this, strVessel] { doSetCurrentVessel(strVessel); }))
        return;
    doSetCurrentVessel(strVessel);
}

void CMXRuntime::doSetCurrentVessel(const QString &strVessel)
{
    const auto it = m_mapVesselSetup.constFind(strVessel);
    // The vessel already current has relayed its set-up and every answer since: a replay
    // could only bring back an older state than the one the window shows.
    if (strVessel == m_strCurrentVessel && it != m_mapVesselSetup.constEnd())
        return;
    {
        // Must be set before the sentence is processed, or the replay would be dropped as coming
        // from a vessel that is not selected.
        std::lock_guard<std::mutex> oLock(m_oStateMutex);
        m_strCurrentVessel = strVessel;
    }
    if (it != m_mapVesselSetup.constEnd()) {
        // A copy is needed because processing the sentence inserts into the same map and
        // overwrites the record.
        const SVesselSetup oCopy = *it;
        processGUISetup(buildGuiConf(oCopy).toUtf8());
    } else {
        // Just the 15 fields that processGUISetup() asks for, with the sounder left empty. The map
        // view gets relay 450, then processing stops and no record is stored, so the next
        // selection of this vessel comes here again.
        processGUISetup(
            QStringLiteral("$GUICONF,%1,,,,0,0,,-5,-7,-7,0000,30,,").arg(strVessel).toUtf8());
    }
}

void CMXRuntime::setProjFile(std::string strPath)
{
    if (!m_pProjection)
        return;
    // Cleared before the file is tried, so it stays empty even when setFile() refuses the file.
    m_baHelmProjection.clear();
    if (!m_pProjection->setFile(strPath))
        return;
    m_pProjection->initTransform();
    tellProjectionChanged();
}

// Told in this thread, after the last position and tail of the projection before and before
// the first of the new one, in the order the viewer gets them.
void CMXRuntime::tellProjectionChanged()
{
    if (m_oServices.pViewer && m_oConfig.nLiteLevel == 0)
        m_oServices.pViewer->projectionChanged();
}

// The survey manager and the box belong to the GUI side: the check runs there, and the
// runtime hears back through setProjFile().
void CMXRuntime::checkProjection(const QString &strVessel)
{
    const QString strFolder = m_mapVesselFolder.value(strVessel);
    const QString strFile = strFolder + QLatin1Char('/') + QLatin1String(g_szProjFile);
    if (!QFileInfo::exists(strFile))
        return;
    LOG4CPLUS_DEBUG(runtimeLogger(), "CMXRuntime::Checking projection");
    const QString strStationCopy = platform::getProgramDataDir() + QLatin1String(g_szProjFile);
    const auto pSurvey = m_oServices.pSurveyManager;
    const auto pNotifier = m_oServices.pNotifier;
    // The posted check may run after the runtime is gone; the QPointer turns null then, and the
    // last step is skipped.
    const QPointer<CMXRuntime> pSelf(this);
    platform::postTo(QCoreApplication::instance(), [=] {
        int nResult = 0;
        if (pSurvey) {
            const int nStored = pSurvey->projectionHash();
            // Open surveys are closed when the file differs from the stored projection, and before
            // the new one is set up. A stored hash of 0 closes nothing.
            if (pSurvey->fileHash(strFile) != nStored && nStored != 0) {
                LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::Proj diff, closing survey");
                pSurvey->closeAllSurveys();
            }
            LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::Before init projection lib");
            nResult = pSurvey->initProjection(strFile, QStringLiteral("DSX_Projection"), strFolder);
            LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::After init projection lib");
        }
        // Only the value 1 counts as invalid. Returning here keeps the station's copy and the
        // runtime's present projection. Without a survey manager the result stays 0 and the file
        // is accepted.
        if (nResult == 1) {
            LOG4CPLUS_INFO(runtimeLogger(), "CMXRuntime::Projection is invalid");
            qDebug().noquote() << "Projection is invalid " << strFile;
            if (pNotifier)
                pNotifier->warning(QStringLiteral("Invalid projection"),
                                   QStringLiteral("Survey ") + strFolder
                                       + QStringLiteral(" has an invalid projection!"));
            return;
        }
        // The target folder may not exist yet, and the copy needs it.
        QDir().mkpath(QFileInfo(strStationCopy).path());
        if (!replaceFileAtomically(strFile, strStationCopy))
            LOG4CPLUS_WARN(runtimeLogger(), "CMXRuntime::projection copy failed");
        // Goes back to the runtime thread, where setProjFile() swaps the projection between two
        // positions rather than during one.
        if (CMXRuntime *pRuntime = pSelf.data())
            platform::postTo(pRuntime,
                             [pRuntime, strFile] { pRuntime->setProjFile(strFile.toStdString()); });
    });
}
