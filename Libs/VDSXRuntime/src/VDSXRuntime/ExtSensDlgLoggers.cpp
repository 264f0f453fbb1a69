// The external-sensors dialog's loggers: loading, the change flags, the four apply steps with
// their database rows, tokens and "gui.ini" keys, the checks before anything is stored, and
// the sentences to the local receivers.
#include "VDSXRuntime/ExtSensDlg.h"

#include "VDSXRuntime/DialogServices.h"
#include "VDSXRuntime/ExtSensForm.h"
#include "VDSXRuntime/LoggerSentences.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/ConfigFolder.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/GetToken.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QUdpSocket>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstring>

namespace {
// The patterns are fixed here and not read from "gui.ini": loadLoggerSettings copies them into the
// members, and storeIniLogger turns them into text with fromLatin1, so they must stay within
// Latin-1.
const char *const kVtbPattern = "VTBinary_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.vtb";
const char *const kSpoPattern = "SPO_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.spo";

// log4cplus gives the same logger for the same name, so looking it up at each call costs no second
// instance and needs no static object with its own start order.
log4cplus::Logger loggersLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CExtSensDlg"));
}

// The name is appended without a separator, so the folder text has to end with one.
QString guiIniPath() { return platform::getProgramDataDir() + QStringLiteral("gui.ini"); }

// A template because SLoggerParam and STerratecParam are separate types with the same member
// names. The text members must be char arrays: sizeof on a pointer would give the pointer's size
// and cut the texts there.
template <typename TParam>
void fillRow(TParam &oRow, const QString &strFolder, const QByteArray &baFile,
             const QString &strInterval, bool bStarted)
{
    // The enabled and browse flags get the same value in each row. Of the flags, only
    // nLoggingSelected carries a choice of the operator, and it is the one showRow reads back.
    oRow.nLoggingEnabled = 1;
    oRow.nLoggingSelected = bStarted ? 1 : 0;
    oRow.nDirValueEnabled = 1;
    // qstrncpy copies at most the size less one and ends the text with a zero, so an array of 8
    // bytes keeps 7. The limit counts bytes of the local encoding, where one character can take
    // several.
    qstrncpy(oRow.szDirValue, strFolder.toLocal8Bit().constData(), sizeof oRow.szDirValue);
    qstrncpy(oRow.szFileValue, baFile.constData(), sizeof oRow.szFileValue);
    oRow.nBrowseEnabled = oRow.nBrowseSelected = 1;
    oRow.nLineIntervalValueEnabled = 1;
    qstrncpy(oRow.szLineIntervalValue, strInterval.toLocal8Bit().constData(),
             sizeof oRow.szLineIntervalValue);
    oRow.nApplyEnabled = oRow.nApplySelected = 1;
}

// A logger's start sentence with its fields, or its stop sentence, as the station builds
// them at start. The fields the operator edits were checked before anything was stored; a
// stored file value the sentence cannot carry stops the logger.
QByteArray loggerSentence(ELogger eLogger, bool bStarted, const QString &strFolder,
                          const QString &strPattern, const QString &strInterval,
                          const QString &strPort = QString())
{
    QString strError;
    // The three arguments select the overload that takes an SLoggerSetting, not this function, so
    // the call does not recurse.
    const QByteArray baSentence = loggerSentence(
        eLogger, SLoggerSetting{bStarted, strFolder, strPattern, strInterval, strPort}, &strError);
    // An error is only logged. The sentence that came with it is still returned, and the callers
    // send it like any other.
    if (!strError.isEmpty())
        LOG4CPLUS_WARN(loggersLogger(), strError.toStdString());
    return baSentence;
}

// A logger kept in "gui.ini" (VT Binary, SPO): its keys under the group, then the sentence
// that starts or stops it; none when the keys were not stored.
QByteArray storeIniLogger(const QString &strGroup, ELogger eLogger, bool bStarted,
                          const QString &strFolder, const QByteArray &baPattern,
                          const QString &strInterval, const QString &strPort)
{
    CSettingsFile oGui(guiIniPath());
    // The group and key together form the names loadLoggerSettings reads: group "VTBLOGGER" with
    // key "Port" is its "VTBLOGGER/Port". A key renamed here must be renamed there too.
    oGui.beginGroup(strGroup);
    oGui.setValue(QStringLiteral("Interval"), strInterval);
    oGui.setValue(QStringLiteral("Started"), bStarted);
    oGui.setValue(QStringLiteral("Port"), strPort);
    oGui.setValue(QStringLiteral("Folder"), strFolder);
    oGui.endGroup();
    // The empty array is the sign for "not stored" that applyVtbLogger and applySpoLogger test.
    // Syncing before the sentence is built keeps a logger from being told settings the file does
    // not hold.
    if (!CSafeSave::syncSettings(oGui))
        return QByteArray();
    return loggerSentence(eLogger, bStarted, strFolder, QString::fromLatin1(baPattern), strInterval,
                          strPort);
}

// The reason the box gives for a refused field, in the dialog's own words.
QString refusalText(ELoggerRefusal eRefusal, int nMax)
{
    // tr() in the dialog looks texts up under its class name. This free function has to name that
    // context itself to find the same translations.
    const char *const kContext = "CExtSensDlg";
    switch (eRefusal) {
    // None leaves the switch and ends in the null text below, which validateFields takes as "field
    // accepted". A new refusal without a case of its own would end there too and let the field
    // pass.
    case ELoggerRefusal::None:
        break;
    case ELoggerRefusal::Mark:
        return QCoreApplication::translate(
            kContext, "must not contain a comma, a '*', a '$', a line break or another control "
                      "character");
    case ELoggerRefusal::TooLong:
        // Only this reason uses nMax: with 10 it reads "may have at most 10 characters".
        return QCoreApplication::translate(kContext, "may have at most %1 characters").arg(nMax);
    case ELoggerRefusal::NotNumber:
        return QCoreApplication::translate(kContext, "must be a whole number");
    case ELoggerRefusal::NotPort:
        return QCoreApplication::translate(kContext, "must be a port number from 1 to 65535");
    }
    return QString();
}

// Reads a fixed-size database field that may be filled to its last byte. qstrnlen stops at the
// zero or at nSize, so four bytes "abcd" without a zero give "abcd" and nothing behind the field
// is read.
QString fieldText(const char *psz, std::size_t nSize)
{
    return QString::fromLocal8Bit(psz, int(qstrnlen(psz, uint(nSize))));
}

// Shows a logger's stored row, its folder and whether it runs, and gives its file name.
template <typename TParam>
QByteArray showRow(const TParam &oRow, QLineEdit *poFolder, QCheckBox *poStarted)
{
    poFolder->setText(fieldText(oRow.szDirValue, sizeof oRow.szDirValue));
    poStarted->setChecked(oRow.nLoggingSelected != 0);
    // The file name has no field in the form. It is kept as raw bytes so that the apply step can
    // write it back into the new row unchanged.
    return QByteArray(oRow.szFileValue, int(qstrnlen(oRow.szFileValue, sizeof oRow.szFileValue)));
}

// Kept apart from showRow because two loggers share one interval field: the ATH row fills the
// Applanix one and the RTCM row the Gyrolane one, while the intervals in the PPP and GRH rows are
// not shown.
template <typename TParam>
QString intervalText(const TParam &oRow)
{
    return fieldText(oRow.szLineIntervalValue, sizeof oRow.szLineIntervalValue);
}

// Replaces a logger's row as one step: the old row stays unless the new one is in. False
// when the new row is not in.
template <typename FnDelete, typename FnInsert>
bool replaceRow(CDBoperations &oDb, FnDelete fnDelete, FnInsert fnInsert)
{
    // Without a transaction a delete that went through and an insert that did not would
    // leave no row at all.
    if (oDb.beginTransaction() != 0)
        return false;
    // The calls return 0 for success and run strictly left to right: a failed delete skips the
    // insert, and a failed insert skips the commit. Whichever fails, control reaches the rollback.
    if (fnDelete() == 0 && fnInsert() == 0 && oDb.commit() == 0)
        return true;
    oDb.rollback();
    return false;
}

} // namespace

// Gathers the loggers' settings from three stores: database rows for ATH, PPP, RTCM and GRH,
// tokens for the source ports of ATH, RTCM and GRH, and "gui.ini" for everything of VT Binary and
// SPO except the file patterns.
void CExtSensDlg::loadLoggerSettings()
{
    loadDatabaseLoggers();
    Ui_DlgExtSens &ui = *m_poUi;
    const auto showPort = [](QLineEdit *poEdit, const char *pszToken, int nDefault) {
        const int nPort = tokens().getTokValueInt(pszToken);
        // Port 0 counts as "not set" and shows the default: a stored 0 for "RTCM_DATAPORT" shows
        // 31102, a stored 5000 shows 5000.
        poEdit->setText(QString::number(nPort == 0 ? nDefault : nPort));
    };
    showPort(ui.lineEditAppPort, "RUNT_PARAM_ATH_LOG_SOURCE_PORT", 5602);
    showPort(ui.lineEditGyrRtcmPort, "RTCM_DATAPORT", 31102);
    showPort(ui.lineEditGyrGrhPort, "RUNT_PARAM_GRH_LOG_SOURCE_PORT", 31102);
    const CSettingsFile oGui(guiIniPath());
    // As with guiIniPath, the root has to end with a separator. The loggers' default folders are
    // built on this text.
    const QString strCommon = platform::getDataRootDir() + QStringLiteral("common/");
    // The second argument is used when the key is absent, so a file without this group shows
    // interval 30 and port 3021.
    ui.lineEditVTBInterval->setText(
        oGui.value(QStringLiteral("VTBLOGGER/Interval"), 30).toString());
    ui.checkBoxVTB->setChecked(oGui.value(QStringLiteral("VTBLOGGER/Started"), false).toBool());
    ui.lineEditVTBPort->setText(oGui.value(QStringLiteral("VTBLOGGER/Port"), 3021).toString());
    ui.lineEditVTB->setText(
        oGui.value(QStringLiteral("VTBLOGGER/Folder"), strCommon + QStringLiteral("vtbinary"))
            .toString());
    ui.checkBoxSPO->setChecked(oGui.value(QStringLiteral("SPOLOGGER/Started"), false).toBool());
    ui.lineEditSPOPort->setText(oGui.value(QStringLiteral("SPOLOGGER/Port"), 3041).toString());
    ui.lineEditSPO->setText(
        oGui.value(QStringLiteral("SPOLOGGER/Folder"), strCommon + QStringLiteral("spo"))
            .toString());
    m_baVtbPattern = kVtbPattern;
    m_baSpoPattern = kSpoPattern;
}

void CExtSensDlg::loadDatabaseLoggers()
{
    Ui_DlgExtSens &ui = *m_poUi;
    // A read that failed shows nothing: the form is then read-only there.
    SLoggerParam oAth;
    // The result is not used here, because noteRead keeps a failure for the box that follows the
    // loading. Reading goes on, so the remaining fields are filled even after one failed read.
    noteRead(m_oDb.getAthParam(kUser, "ATH_LOGGER", &oAth));
    m_baAthFile = showRow(oAth, ui.lineEditAppTrue, ui.checkBoxAppTrue);
    ui.lineEditAppInterval->setText(intervalText(oAth));
    SLoggerParam oPpp;
    // ATH and PPP are read by the same call and differ only in the process name. The names must
    // match those applyApplanixLoggers deletes and inserts with.
    noteRead(m_oDb.getAthParam(kUser, "PPP_LOGGER", &oPpp));
    m_baPppFile = showRow(oPpp, ui.lineEditAppRaw, ui.checkBoxAppRaw);
    STerratecParam oRtcm;
    noteRead(m_oDb.getTerratecParam(kUser, &oRtcm));
    m_baRtcmFile = showRow(oRtcm, ui.lineEditGyrRtcm, ui.checkBoxGyrRtcm);
    // This one field stands for both Gyrolane loggers: applyGyrolaneLoggers writes its text into
    // the RTCM row and the GRH row alike.
    ui.lineEditGyrInterval->setText(intervalText(oRtcm));
    SLoggerParam oGrh;
    noteRead(m_oDb.getGrhParam(kUser, "GRHLOGGER", &oGrh));
    m_baGrhFile = showRow(oGrh, ui.lineEditGyrGrh, ui.checkBoxGyrGrh);
}

// One flag covers ATH and PPP together, so touching either makes validateFields check the fields
// of both. The slot does not compare values: a text changed and then typed back still counts as a
// change.
void CExtSensDlg::onChangeStartAppTrue() { m_bApplanixChanged = true; }
void CExtSensDlg::onChangeStartAppRaw() { m_bApplanixChanged = true; }
void CExtSensDlg::onChangeAppInterval() { m_bApplanixChanged = true; }
void CExtSensDlg::onChangeAppPort() { m_bApplanixChanged = true; }
void CExtSensDlg::onChangeStartRtcm() { m_bGyrolaneChanged = true; }
void CExtSensDlg::onChangeStartGrh() {}
void CExtSensDlg::onChangeGyrInterval() {}
void CExtSensDlg::onChangeRtcmPort() {}
void CExtSensDlg::onChangeGrhPort() {}
void CExtSensDlg::onChangeStartVTB() { m_bVtbChanged = true; }
void CExtSensDlg::onChangeStartSPO() { m_bSpoChanged = true; }
void CExtSensDlg::onChangeVTBInterval() { m_bVtbChanged = true; }
void CExtSensDlg::onChangeVTBPort() { m_bVtbChanged = true; }
void CExtSensDlg::onChangeSPOPort() { m_bSpoChanged = true; }

void CExtSensDlg::onChooseAppTrue() { chooseFolder(m_poUi->lineEditAppTrue, &m_bApplanixChanged); }
void CExtSensDlg::onChooseAppRaw() { chooseFolder(m_poUi->lineEditAppRaw, &m_bApplanixChanged); }
void CExtSensDlg::onChooseGyrRtcm() { chooseFolder(m_poUi->lineEditGyrRtcm, &m_bGyrolaneChanged); }
void CExtSensDlg::onChooseGyrGrh() { chooseFolder(m_poUi->lineEditGyrGrh, &m_bGyrolaneChanged); }
void CExtSensDlg::onChooseVTB() { chooseFolder(m_poUi->lineEditVTB, &m_bVtbChanged); }
void CExtSensDlg::onChooseSPO() { chooseFolder(m_poUi->lineEditSPO, &m_bSpoChanged); }

// Puts a chosen folder into the field and marks its logger group as changed. pbFlag is written
// without a test and must not be null; pbSecondFlag may be.
void CExtSensDlg::chooseFolder(QLineEdit *poEdit, bool *pbFlag, bool *pbSecondFlag)
{
    // The chooser is a replaceable service. Without one the folder stays empty, which has the same
    // effect as a cancelled choice.
    const auto &fnChoose = SDialogServices::current().fnChooseFolder;
    const QString strFolder
        = fnChoose ? fnChoose(this, tr("Open Directory"), poEdit->text()) : QString();
    // An empty result leaves both the text and the change flag as they were, so opening the
    // chooser and cancelling does not make the group count as changed.
    if (strFolder.isEmpty())
        return;
    poEdit->setText(strFolder);
    *pbFlag = true;
    if (pbSecondFlag)
        *pbSecondFlag = true;
}

// Goes through the table in order and stops at the first refused field, so the operator sees one
// box at a time. It stores and sends nothing itself; the apply steps rely on it having run before
// them.
bool CExtSensDlg::validateFields()
{
    Ui_DlgExtSens &ui = *m_poUi;
    struct SCheck {
        bool bActive;
        QLineEdit *poEdit;
        const char *pszField;
        ELoggerField eField;
    };
    // The order of the rows decides which field is reported when several are wrong. The VT Binary
    // and SPO interval is active on either flag because both loggers use that one field.
    const SCheck aChecks[] = {
        {m_bApplanixChanged, ui.lineEditAppTrue, "ATH log folder", ELoggerField::Folder},
        {m_bApplanixChanged, ui.lineEditAppRaw, "PPP log folder", ELoggerField::Folder},
        {m_bApplanixChanged, ui.lineEditAppInterval, "Applanix interval for new line",
         ELoggerField::Interval},
        {m_bApplanixChanged, ui.lineEditAppPort, "Source port for ATH data", ELoggerField::Port},
        {m_bGyrolaneChanged, ui.lineEditGyrRtcm, "RTCM log folder", ELoggerField::Folder},
        {m_bGyrolaneChanged, ui.lineEditGyrGrh, "GRH log folder", ELoggerField::Folder},
        {m_bGyrolaneChanged, ui.lineEditGyrInterval, "Gyrolane interval for new line",
         ELoggerField::Interval},
        {m_bGyrolaneChanged, ui.lineEditGyrRtcmPort, "Source port for Gyrolane RTCM data",
         ELoggerField::Port},
        {m_bGyrolaneChanged, ui.lineEditGyrGrhPort, "Source port for GRH data", ELoggerField::Port},
        {m_bVtbChanged || m_bSpoChanged, ui.lineEditVTBInterval,
         "VT Binary and SPO interval for new line", ELoggerField::Interval},
        {m_bVtbChanged, ui.lineEditVTB, "VT Binary log folder", ELoggerField::Folder},
        {m_bVtbChanged, ui.lineEditVTBPort, "VT Binary source port", ELoggerField::Port},
        {m_bSpoChanged, ui.lineEditSPO, "SPO log folder", ELoggerField::Folder},
        {m_bSpoChanged, ui.lineEditSPOPort, "SPO source port", ELoggerField::Port},
    };
    for (const SCheck &oCheck : aChecks) {
        // Fields of an unchanged group are passed over, so a loaded value that would be refused
        // does not block changes made elsewhere in the form.
        if (!oCheck.bActive)
            continue;
        // The limit passed here only fills the "at most" text. It has to agree with the one
        // loggerFieldRefusal applies, or the box would name a wrong number.
        const QString strWhy = refusalText(
            loggerFieldRefusal(oCheck.eField, oCheck.poEdit->text()),
            oCheck.eField == ELoggerField::Interval ? kMaxLoggerInterval : kMaxLoggerFieldLength);
        if (strWhy.isEmpty())
            continue;
        // The log gets the field's name untranslated, while the box shows it through tr().
        LOG4CPLUS_WARN(loggersLogger(),
                       "CExtSensDlg::validateFields - WARNING : " << oCheck.pszField << " refused");
        // arg() with two texts replaces both marks in one pass, so a '%' inside either text is not
        // taken for a mark. Port 70000 for SPO gives "SPO source port must be a port number from 1
        // to 65535. Nothing was stored."
        QMessageBox oBox(QMessageBox::Warning, tr("External Sensors"),
                         tr("%1 %2. Nothing was stored.").arg(tr(oCheck.pszField), strWhy),
                         QMessageBox::Ok);
        // The box goes through the service when one is set, otherwise it runs here. Both ways the
        // focus moves to the refused field afterwards.
        const auto &fnRun = SDialogServices::current().fnRunBox;
        if (fnRun)
            fnRun(oBox);
        else
            oBox.exec();
        oCheck.poEdit->setFocus();
        return false;
    }
    return true;
}

// Replaces the ATH and PPP rows and the ATH port token one after the other, each with its own
// result, and sends the collected sentences at the end. A failure in one does not undo the others.
void CExtSensDlg::applyApplanixLoggers()
{
    Ui_DlgExtSens &ui = *m_poUi;
    const QString strInterval = ui.lineEditAppInterval->text();
    // Both rows are kept under the logger's process name in the same table. A logger whose
    // row was not stored is told nothing: it goes on as the stored row has it, as the next
    // start tells it.
    const auto store = [&](const char *pszWhat, const char *pszProcess, ELogger eLogger,
                           QLineEdit *poFolder, QCheckBox *poStarted, const QByteArray &baFile) {
        SLoggerParam oRow;
        fillRow(oRow, poFolder->text(), baFile, strInterval, poStarted->isChecked());
        // Delete and insert are handed over as functions, not called here, because replaceRow has
        // to open the transaction before either of them runs.
        const bool bStored = replaceRow(
            m_oDb, [&] { return m_oDb.deleteAthParam(kUser, pszProcess); },
            [&] { return m_oDb.insertAthParam(kUser, pszProcess, oRow); });
        if (!noteDbStored(bStored, pszWhat))
            return QList<QByteArray>();
        // No port is passed for these two loggers. The ATH source port is stored as a token below
        // and is not handed to the sentence.
        return QList<QByteArray>{loggerSentence(eLogger, poStarted->isChecked(), poFolder->text(),
                                                QString::fromLocal8Bit(baFile), strInterval)};
    };
    QList<QByteArray> lstSentences;
    lstSentences << store(QT_TR_NOOP("ATH logger settings"), "ATH_LOGGER", ELogger::Ath,
                          ui.lineEditAppTrue, ui.checkBoxAppTrue, m_baAthFile);
    // The port is stored whether or not the ATH row was. toInt() gives 0 for a text that is no
    // number, and 0 would show as the default port at the next loading, so the field must have
    // passed validateFields.
    noteStored(
        tokens().setToken("RUNT_PARAM_ATH_LOG_SOURCE_PORT", ui.lineEditAppPort->text().toInt())
            == 0,
        QT_TR_NOOP("source port for ATH data"));
    lstSentences << store(QT_TR_NOOP("PPP logger settings"), "PPP_LOGGER", ELogger::Ppp,
                          ui.lineEditAppRaw, ui.checkBoxAppRaw, m_baPppFile);
    sendLogger(lstSentences);
}

void CExtSensDlg::applyGyrolaneLoggers()
{
    Ui_DlgExtSens &ui = *m_poUi;
    const QString strInterval = ui.lineEditGyrInterval->text();
    // Read once, so that the row, both RTCM sentences and the start token below agree on the same
    // state.
    const bool bRtcm = ui.checkBoxGyrRtcm->isChecked();
    STerratecParam oRtcm;
    fillRow(oRtcm, ui.lineEditGyrRtcm->text(), m_baRtcmFile, strInterval, bRtcm);
    const bool bRtcmStored
        = noteDbStored(replaceRow(
                           m_oDb, [&] { return m_oDb.deleteTerratecParam(kUser); },
                           [&] { return m_oDb.insertTerratecParam(kUser, oRtcm); }),
                       QT_TR_NOOP("RTCM logger settings"));
    // The token does not depend on the row: the port is stored even when the RTCM row was refused,
    // but the sentences below then stay out.
    noteStored(tokens().setToken("RTCM_DATAPORT", ui.lineEditGyrRtcmPort->text().toInt()) == 0,
               QT_TR_NOOP("source port for Gyrolane RTCM data"));
    // The RTCM data goes to two loggers, started and stopped together.
    QList<QByteArray> lstSentences;
    if (bRtcmStored) {
        for (ELogger eLogger : {ELogger::Rtcm, ELogger::RtcmSecond})
            lstSentences << loggerSentence(eLogger, bRtcm, ui.lineEditGyrRtcm->text(),
                                           QString::fromLocal8Bit(m_baRtcmFile), strInterval,
                                           ui.lineEditGyrRtcmPort->text());
        // The token is written only when RTCM is started. Stopping it leaves the token's value as
        // it is.
        if (bRtcm)
            noteStored(tokens().setToken("RUNT_PARAM_RTCM_INIT_START_DISABLE", 0) == 0,
                       QT_TR_NOOP("RTCM start at the next start"));
    }
    const bool bGrh = ui.checkBoxGyrGrh->isChecked();
    SLoggerParam oGrh;
    fillRow(oGrh, ui.lineEditGyrGrh->text(), m_baGrhFile, strInterval, bGrh);
    const bool bGrhStored
        = noteDbStored(replaceRow(
                           m_oDb, [&] { return m_oDb.deleteGrhParam(kUser, "GRHLOGGER"); },
                           [&] { return m_oDb.insertGrhParam(kUser, "GRHLOGGER", oGrh); }),
                       QT_TR_NOOP("GRH logger settings"));
    noteStored(
        tokens().setToken("RUNT_PARAM_GRH_LOG_SOURCE_PORT", ui.lineEditGyrGrhPort->text().toInt())
            == 0,
        QT_TR_NOOP("source port for GRH data"));
    // Judged apart from RTCM: if the RTCM row was refused and this one stored, the list holds the
    // GRH sentence alone; with both stored it holds three, RTCM first.
    if (bGrhStored)
        lstSentences << loggerSentence(ELogger::Grh, bGrh, ui.lineEditGyrGrh->text(),
                                       QString::fromLocal8Bit(m_baGrhFile), strInterval,
                                       ui.lineEditGyrGrhPort->text());
    sendLogger(lstSentences);
}

void CExtSensDlg::applyVtbLogger()
{
    Ui_DlgExtSens &ui = *m_poUi;
    const QByteArray baSentence
        = storeIniLogger(QStringLiteral("VTBLOGGER"), ELogger::Vtb, ui.checkBoxVTB->isChecked(),
                         ui.lineEditVTB->text(), m_baVtbPattern, ui.lineEditVTBInterval->text(),
                         ui.lineEditVTBPort->text());
    // An empty sentence means the keys did not reach the file. noteStored then records the name
    // for the closing box, and its false result keeps the empty text from being sent.
    if (noteStored(!baSentence.isEmpty(), QT_TR_NOOP("VT Binary logger settings")))
        sendLogger({baSentence});
}

void CExtSensDlg::applySpoLogger()
{
    Ui_DlgExtSens &ui = *m_poUi;
    // SPO has no interval field of its own, so the VT Binary field's text goes into its group and
    // sentence as well.
    const QByteArray baSentence
        = storeIniLogger(QStringLiteral("SPOLOGGER"), ELogger::Spo, ui.checkBoxSPO->isChecked(),
                         ui.lineEditSPO->text(), m_baSpoPattern, ui.lineEditVTBInterval->text(),
                         ui.lineEditSPOPort->text());
    if (noteStored(!baSentence.isEmpty(), QT_TR_NOOP("SPO logger settings")))
        sendLogger({baSentence});
}

void CExtSensDlg::sendSensor(const QByteArray &baSentence)
{
    const SDialogServices &oServices = SDialogServices::current();
    QUdpSocket oSocket;
    // UDP gives no word of arrival, so returning from here does not mean that the receiver got the
    // sentence.
    oSocket.writeDatagram(baSentence, oServices.oSentenceHost, oServices.nSensorPort);
}

// Uses the same host as sendSensor but the logger port. An empty list sends nothing, so callers
// may pass on a list that stayed empty after refused rows.
void CExtSensDlg::sendLogger(const QList<QByteArray> &lstSentences)
{
    const SDialogServices &oServices = SDialogServices::current();
    QUdpSocket oSocket;
    // Each sentence goes out as a datagram of its own, so a receiver gets whole sentences and need
    // not split them. UDP does not promise that they arrive in this order.
    for (const QByteArray &baSentence : lstSentences)
        oSocket.writeDatagram(baSentence, oServices.oSentenceHost, oServices.nLoggerPort);
}
