/*
 * Shows and stores the set-up of the external sensors: serial lines, sound velocity probe, tide,
 * keel depth, auto pilot, dynamic positioning and the loggers. loadAll() reads the database, the
 * token store and "planparams.ini" into the form, and keeps the values as opened so that receivers
 * are told only of real changes. OK runs apply(), which validates, stores group by group and
 * collects in m_lstNotStored whatever failed, for one message at the end. When the database could
 * not be read, the dialog goes read-only for those groups, and only the remaining ones are stored.
 * Edits of line settings live in m_mapLines until applySerialLines() writes them.
 */
#include "VDSXRuntime/ExtSensDlg.h"

#include "VDSXRuntime/DialogServices.h"
#include "VDSXRuntime/ExtSensForm.h"
#include "VDSXRuntime/RuntimeShared.h"

#include "Platform/SafeSave.h"
#include "Platform/SettingsFile.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "VTUtils/DBoperations.h"
#include "VTUtils/GetToken.h"
#include "VTUtils/SettingsDbSource.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

const char *const CExtSensDlg::kUser = "QS user";

CGetToken &tokens() { return CGlobalTokenStore::instance(); }

namespace {
// The most the registration of this machine's ports waits for another program's write lock.
constexpr int kRegistrationBoundMs = 1000;
// The form and the database hold the index into this table, not the rate: index 3 stands for 9600.
const int kBaudRates[] = {1200, 2400, 4800, 9600, 19200};
const char *const kExtDatagrams = "Ext. datagrams (C+T)";
const char *const kUdpProbe = "UDP 5058";

log4cplus::Logger dialogLogger()
{
    return log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CExtSensDlg"));
}

QString planParamsPath()
{
    return platform::getProgramDataDir() + QStringLiteral("planparams.ini");
}

SSounderId extSounder()
{
    return SSounderId{CExtSensDlg::kSounderType, CExtSensDlg::kSounderSerial};
}

// Marks the entry that stands for a stored port this machine lacks.
const int kStoredAbsentRole = Qt::UserRole + 1;

// Selects the entry of the stored port. A port this machine lacks is not in the list, which
// holds the present lines only: it gets an entry of its own, marked, before the final blank
// one, so that the operator sees the setting and an OK that leaves it keeps what is stored.
void selectStoredPort(QComboBox *poCombo, const QString &strName)
{
    int nIndex = poCombo->findText(strName, Qt::MatchExactly);
    if (nIndex < 0) {
        // With the entries "COM1", "COM3" and the blank one, the new entry gets index 2 and the
        // blank one moves to 3. In an empty selector it goes to index 0.
        nIndex = std::max(0, poCombo->count() - 1);
        poCombo->insertItem(
            nIndex,
            QCoreApplication::translate("CExtSensDlg", "%1 (not on this machine)").arg(strName));
        poCombo->setItemData(nIndex, true, kStoredAbsentRole);
    }
    poCombo->setCurrentIndex(nIndex);
}

// True when the selected entry is a stored port this machine lacks: its stored text stays.
bool keepsStoredPort(const QComboBox *poCombo)
{
    // Ordinary entries carry no value under this role, and neither does an empty selection; both
    // read as false.
    return poCombo->currentData(kStoredAbsentRole).toBool();
}

// A serial line as stored: on, its "COMn" entry selected and the box checked; off, neither.
void showComLine(QComboBox *poCombo, QCheckBox *poBox, bool bOn, const QString &strPort)
{
    if (bOn)
        selectStoredPort(poCombo, QStringLiteral("COM%1").arg(strPort));
    else
        poCombo->setCurrentIndex(-1);
    poBox->setChecked(bOn);
}

// The port of a "port,baud,..." line parameter stored under the key; none when empty. The
// read's result: a failed read shows nothing.
int showStoredComLine(CDBoperations &oDb, const char *pszKey, QComboBox *poCombo, QCheckBox *poBox)
{
    std::string strParams;
    const int nResult = oDb.getShipParameter(pszKey, &strParams);
    if (nResult == 0 || oDb.failure() == EDbFailure::NoRow)
        showComLine(poCombo, poBox, !strParams.empty(),
                    QString::fromLatin1(strParams.c_str()).section(QLatin1Char(','), 0, 0));
    return nResult;
}
} // namespace

// Builds the "port,baud,data,parity,stop" text from the selector indexes. "COM3" with baud index
// 3, data index 1, parity 0 and stop index 0 gives "3,9600,8,0,1". A blank name gives an empty
// text, which the callers treat as no port.
QByteArray toComParams(const SComLineSettings &oLine, bool *pbBadBaud)
{
    if (pbBadBaud)
        *pbBadBaud = false;
    if (oLine.strName.trimmed().isEmpty())
        return QByteArray();
    int nRate = 9600;
    // An index outside 0 to 4, such as the -1 of a selector without a selection, falls back to
    // 9600; pbBadBaud, which may be null, tells the caller about it.
    if (oLine.nBaud >= 0 && oLine.nBaud < 5)
        nRate = kBaudRates[oLine.nBaud];
    else if (pbBadBaud)
        *pbBadBaud = true;
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(oLine.strName.mid(3))
        .arg(nRate)
        .arg(oLine.nData == 0 ? 7 : 8)
        .arg(oLine.nParity)
        .arg(oLine.nStop == 0 ? 1 : 2)
        .toLatin1();
}

QStringList probeTypesFromToken(const std::string &strToken)
{
    QStringList lstParts = QString::fromLatin1(strToken.c_str()).split(QLatin1Char(';'));
    // Each type ends with ';', so "A;B;" splits into "A", "B" and an empty part, and that last
    // part is dropped. An empty token gives an empty list.
    lstParts.removeLast();
    return lstParts;
}

// "host:4000" gives "host" and "4000". Without a colon both results are empty, and parts after a
// second colon are ignored. Both pointers must be valid.
void splitDpUdp(const QString &strValue, QString *pstrAddress, QString *pstrPort)
{
    const QStringList lstParts = strValue.split(QLatin1Char(':'));
    *pstrAddress = lstParts.size() >= 2 ? lstParts.at(0) : QString();
    *pstrPort = lstParts.size() >= 2 ? lstParts.at(1) : QString();
}

// The order matters: the stored values are loaded before connectControls(), so filling the form
// raises no change flags. The port list is filled after it, so that selecting its first entry runs
// onPortChanged() and shows that port's line settings.
CExtSensDlg::CExtSensDlg(QWidget *poParent, Qt::WindowFlags eFlags)
    : QDialog(poParent, eFlags), m_oDb(dbExtAccessor())
{
    m_poUi = new Ui_DlgExtSens;
    m_poUi->setupUi(this);
    if (tokens().getTokValueInt("SSV_RAWDATA") == 1) {
        m_poUi->label_7->hide();
        m_poUi->cmbSvType->hide();
    }
    fillNetwork();
    m_poUi->groupBox_2->show();
    // While this group stays hidden, applySensorSettings() leaves out applyKeel() and the stored
    // keel depth line is not touched.
    m_poUi->groupBox_6->hide();
    m_poUi->txtExtPort->hide();
    m_poUi->scrollArea->adjustSize();
    loadAll();
    connectControls();
    m_lstPorts = presentComPorts();
    std::sort(m_lstPorts.begin(), m_lstPorts.end());
    m_poUi->m_cmbPorts->addItems(m_lstPorts);
    setStyleSheet(QStringLiteral("QLineEdit {font-size: 12pt; min-height: 16px;}"));
    // Asked last, when the form is complete, because a Retry fills the same controls again and
    // giving up disables whole groups.
    if (m_bDbReadFailed)
        offerRetryOrReadOnly();
}

void CExtSensDlg::loadAll()
{
    // Cleared at the start because a Retry runs this method again, and an old failure would
    // otherwise keep offerRetryOrReadOnly() in its loop.
    m_bDbReadFailed = false;
    m_strDbProblem.clear();
    {
        // A busy database costs the login and the load their bound once: the statements after
        // the first that gave up fail at once.
        const CDbChain oChain(m_oDb.busyWait());
        // The station's own connection: the same database, reached the same way, at each
        // opening.
        if (CSettingsDbSource::connect(m_oDb) != 0)
            LOG4CPLUS_WARN(dialogLogger(),
                           "CExtSensDlg - WARNING : no connection: " << m_oDb.failureText());
        loadSensorSettings();
        loadLoggerSettings();
    }
    if (m_bDbReadFailed)
        return;
    // This machine's ports are registered after the reads, in a short chain of their own:
    // another program's write lock lets every read pass but holds every write, and a write
    // given up on must neither cost the reads their bound nor fail them. The lines are read
    // again when it changed them.
    bool bChanged = false;
    {
        const CDbChain oChain(m_oDb.busyWait(),
                              std::min(m_oDb.busyWait().bound(), kRegistrationBoundMs));
        // Returns true even when it stopped half-way after a change, so the form is read again and
        // shows what is really stored.
        bChanged = syncSerialLines();
    }
    if (!bChanged)
        return;
    const CDbChain oChain(m_oDb.busyWait());
    loadSensorSettings();
}

// Judges a database read by its result and the accessor's failure kind. A missing row is a valid
// answer, not a failure. Only the first failure's text is kept and logged, since the reads after
// it in the same chain may fail merely as a consequence. Call it right after the read, before
// another statement changes the accessor's state.
bool CExtSensDlg::noteRead(int nResult)
{
    if (nResult == 0 || m_oDb.failure() == EDbFailure::NoRow)
        return true;
    if (!m_bDbReadFailed) {
        m_bDbReadFailed = true;
        m_strDbProblem = QString::fromLocal8Bit(m_oDb.failureText().c_str());
        LOG4CPLUS_WARN(dialogLogger(),
                       "CExtSensDlg - WARNING : settings not read: " << m_oDb.failureText());
    }
    return false;
}

int CExtSensDlg::runBox(QMessageBox &oBox)
{
    const auto &fnRun = SDialogServices::current().fnRunBox;
    return fnRun ? fnRun(oBox) : oBox.exec();
}

void CExtSensDlg::offerRetryOrReadOnly()
{
    // Each Retry loads everything again and may fail again, so the question comes back until a
    // load succeeds or the operator answers something other than Retry.
    while (m_bDbReadFailed) {
        QMessageBox oBox(QMessageBox::Warning, tr("External Sensors"),
                         tr("The serial lines, sound velocity probe, realtime tide, depth below "
                            "keel, auto pilot, dynamic positioning and the Applanix and Gyrolane "
                            "loggers could not be read: %1. Retry reads them again; otherwise "
                            "they are shown read-only and OK stores none of them.")
                             .arg(m_strDbProblem),
                         QMessageBox::Retry | QMessageBox::Ignore);
        oBox.button(QMessageBox::Ignore)->setText(tr("Open read-only"));
        oBox.setDefaultButton(QMessageBox::Ignore);
        if (runBox(oBox) != QMessageBox::Retry)
            break;
        loadAll();
    }
    if (m_bDbReadFailed) {
        setDatabasePartReadOnly();
        return;
    }
    // What the reads showed again is what is stored: nothing the operator changed.
    m_bSensorsChanged = m_bApplanixChanged = m_bGyrolaneChanged = false;
}

// Switches the groups that were not read to display only. m_bDbReadOnly makes
// applySensorSettings() skip their writes, and the three cleared flags keep the close question
// from asking about them. The VTB and SPO flags are left alone, so those two loggers can still be
// changed and stored.
void CExtSensDlg::setDatabasePartReadOnly()
{
    m_bDbReadOnly = true;
    m_bSensorsChanged = m_bApplanixChanged = m_bGyrolaneChanged = false;
    Ui_DlgExtSens &ui = *m_poUi;
    for (QGroupBox *poPart : {ui.groupBox_5, ui.groupBox_4, ui.groupBox_13, ui.groupBox_7,
                              ui.groupBox_10, ui.groupBox_6, ui.groupBox_14, ui.groupBox_3}) {
        poPart->setEnabled(false);
        // Blank fields and clear boxes would read as "off": the title says they were not read.
        if (!poPart->title().endsWith(tr(" (not read)")))
            poPart->setTitle(poPart->title() + tr(" (not read)"));
        poPart->setToolTip(m_strDbProblem);
    }
}

CExtSensDlg::~CExtSensDlg() { delete m_poUi; }

// closeEvent() asks about saving when one of these is set. They are cleared together after a
// complete store, so a partly failed one leads to the question again.
bool CExtSensDlg::anyChangeFlag() const
{
    return m_bSensorsChanged || m_bApplanixChanged || m_bGyrolaneChanged || m_bVtbChanged
           || m_bSpoChanged;
}

void CExtSensDlg::fillNetwork()
{
    const QVariant sendIp
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"));
    const auto &fnAddresses = SDialogServices::current().fnLocalAddresses;
    m_poUi->cmbNetwork->addItems(fnAddresses ? fnAddresses() : QStringList());
    if (sendIp.isValid() && !sendIp.toString().isEmpty()) {
        const int nIndex = m_poUi->cmbNetwork->findText(sendIp.toString(), Qt::MatchExactly);
        // A stored address this machine no longer has falls back to the first one in the list;
        // apply() later stores whatever is selected then.
        m_poUi->cmbNetwork->setCurrentIndex(nIndex >= 0 ? nIndex : 0);
    }
}

void CExtSensDlg::connectControls()
{
    Ui_DlgExtSens &ui = *m_poUi;
    // currentIndexChanged may be overloaded, depending on the Qt version, so the int form is
    // picked explicitly.
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui.m_cmbPorts, indexChanged, this, &CExtSensDlg::onPortChanged);
    connect(ui.m_cmbBaud, indexChanged, this, &CExtSensDlg::onBaudChanged);
    connect(ui.m_cmbData, indexChanged, this, &CExtSensDlg::onDatabitChanged);
    connect(ui.m_cmbStop, indexChanged, this, &CExtSensDlg::onStopbitChanged);
    connect(ui.m_cmbParity, indexChanged, this, &CExtSensDlg::onParityChanged);
    connect(ui.cmbSvType, indexChanged, this, &CExtSensDlg::onSvTypeChanged);
    connect(ui.buttonBox, &QDialogButtonBox::clicked, this, &CExtSensDlg::handleButtonClick);

    // clicked and editingFinished come from the operator's own actions; setChecked() and setText()
    // in the load code do not raise them.
    connect(ui.checkBoxAppTrue, &QCheckBox::clicked, this, &CExtSensDlg::onChangeStartAppTrue);
    connect(ui.checkBoxAppRaw, &QCheckBox::clicked, this, &CExtSensDlg::onChangeStartAppRaw);
    connect(ui.lineEditAppInterval, &QLineEdit::editingFinished, this,
            &CExtSensDlg::onChangeAppInterval);
    connect(ui.lineEditAppPort, &QLineEdit::editingFinished, this, &CExtSensDlg::onChangeAppPort);
    for (QCheckBox *poBox : {ui.checkBoxGyrRtcm, ui.checkBoxGyrGrh})
        connect(poBox, &QCheckBox::clicked, this, &CExtSensDlg::onChangeStartRtcm);
    for (QLineEdit *poEdit :
         {ui.lineEditGyrInterval, ui.lineEditGyrRtcmPort, ui.lineEditGyrGrhPort})
        connect(poEdit, &QLineEdit::editingFinished, this, &CExtSensDlg::onChangeStartRtcm);
    connect(ui.checkBoxVTB, &QCheckBox::clicked, this, &CExtSensDlg::onChangeStartVTB);
    connect(ui.lineEditVTBPort, &QLineEdit::editingFinished, this, &CExtSensDlg::onChangeVTBPort);
    connect(ui.lineEditVTBInterval, &QLineEdit::editingFinished, this,
            &CExtSensDlg::onChangeVTBInterval);
    // The interval is shared: SPO follows it too.
    connect(ui.lineEditVTBInterval, &QLineEdit::editingFinished, this,
            &CExtSensDlg::onChangeSPOPort);
    connect(ui.checkBoxSPO, &QCheckBox::clicked, this, &CExtSensDlg::onChangeStartSPO);
    connect(ui.lineEditSPOPort, &QLineEdit::editingFinished, this, &CExtSensDlg::onChangeSPOPort);

    connect(ui.btnTrueHeaveBrowse, &QPushButton::clicked, this, &CExtSensDlg::onChooseAppTrue);
    connect(ui.btnRawGpsBrowse, &QPushButton::clicked, this, &CExtSensDlg::onChooseAppRaw);
    connect(ui.btnRTCMBrowse, &QPushButton::clicked, this, &CExtSensDlg::onChooseGyrRtcm);
    connect(ui.btnGRHBrowse, &QPushButton::clicked, this, &CExtSensDlg::onChooseGyrGrh);
    connect(ui.btnVTBBrowse, &QPushButton::clicked, this, &CExtSensDlg::onChooseVTB);
    connect(ui.btnSPOBrowse, &QPushButton::clicked, this, &CExtSensDlg::onChooseSPO);

    // Unlike clicked, stateChanged also fires when code changes a box. A Retry that loads after
    // this connection therefore sets m_bSensorsChanged, which offerRetryOrReadOnly() clears again
    // once the load has succeeded.
    for (QCheckBox *poBox :
         {ui.chkSvAvail, ui.chkTideAvail, ui.chkApAvail, ui.chkDPSer, ui.chkDPLan, ui.chkDptAvail})
        connect(poBox, &QCheckBox::stateChanged, this, [this] { m_bSensorsChanged = true; });
}

// Brings the stored lines in step with the ports present: lines of absent ports are deleted first,
// then missing ones are added. It stops at the first write that fails and returns whether anything
// had changed up to then, which tells loadAll() to read the lines again.
bool CExtSensDlg::syncSerialLines()
{
    bool bChanged = false;
    const QStringList lstPresent = presentComPorts();
    std::vector<SSerialLineEntry> vecLines;
    // Lines are added or removed only on what was read. A write refused here (a read-only
    // database) leaves the lines as stored, which the form then shows; one the busy database
    // gave up on fails the reads after it too, which tell it.
    if (!noteRead(m_oDb.getUserSerialLines(kUser, kModelId, &vecLines)))
        return false;
    for (const SSerialLineEntry &oLine : vecLines) {
        if (lstPresent.contains(QString::fromLatin1(oLine.szLinkName)))
            continue;
        if (m_oDb.deleteComLine(oLine.szLinkName) != 0)
            return bChanged;
        bChanged = true;
    }
    // The lines are read a second time because the deletions above may have changed them. The
    // sequence number of new lines starts at the count of stored ones and goes up by one for each
    // line added.
    int nSequence = 0;
    vecLines.clear();
    if (!noteRead(m_oDb.countComLines(&nSequence))
        || !noteRead(m_oDb.getUserSerialLines(kUser, kModelId, &vecLines)))
        return bChanged;
    for (const QString &strPort : lstPresent) {
        const QByteArray baPort = strPort.toLatin1();
        const bool bKnown
            = std::any_of(vecLines.begin(), vecLines.end(), [&](const SSerialLineEntry &oLine) {
                  return baPort == QByteArray(oLine.szLinkName);
              });
        if (bKnown)
            continue;
        // A new port needs three records in this order: the line, its link to the user and its
        // status. loadSensorSettings() leaves out a line without a status.
        if (m_oDb.insertComLine(baPort.toStdString()) != 0)
            return bChanged;
        bChanged = true;
        // The accessor finds the user through the sounder of the lines, whose type is the
        // lines' model.
        if (m_oDb.insertUserSerialLine(kUser, extSounder(), baPort.toStdString(), nSequence) != 0)
            return bChanged;
        SSerialLineStatus oStatus;
        qstrncpy(oStatus.szLinkName, baPort.constData(), sizeof oStatus.szLinkName);
        oStatus.nSerLineEnabled = oStatus.nBaudEnabled = oStatus.nDataBitsEnabled = 1;
        oStatus.nStopBitsEnabled = oStatus.nParityEnabled = 1;
        // These are selector indexes: baud index 3 is 9600 and data index 1 is 8 bits in
        // toComParams().
        oStatus.nBaudValue = 3;
        oStatus.nDataBitsValue = 1;
        if (m_oDb.insertSerialLineStatus(kUser, extSounder(), baPort.toStdString(), oStatus) != 0)
            return bChanged;
        ++nSequence;
    }
    return bChanged;
}

// Fills the port selectors, the probe types and the opening values. The order of steps counts: the
// lines and types must be in the selectors before loadProbe() and the other loaders can select
// among them, and the opening values are taken only after the selections are made.
void CExtSensDlg::loadSensorSettings()
{
    Ui_DlgExtSens &ui = *m_poUi;
    const QList<QComboBox *> lstSelectors{ui.cmbPortSv, ui.cmbPortTide, ui.cmbPortAP, ui.cmbPortDP,
                                          ui.cmbPortDpt};
    // A load read again (Retry) starts from no line.
    m_mapLines.clear();
    for (QComboBox *poCombo : lstSelectors)
        poCombo->clear();
    std::vector<SSerialLineEntry> vecLines;
    noteRead(m_oDb.getUserSerialLines(kUser, kModelId, &vecLines));
    for (const SSerialLineEntry &oLine : vecLines) {
        SSerialLineStatus oStatus;
        if (m_oDb.getSerialLineStatus(kUser, extSounder(), oLine.szLinkName, &oStatus) != 0) {
            // The status is judged by the accessor's failure kind, so a missing status row is
            // passed over in silence and any other failure is noted. In both cases the line stays
            // out of the map and the selectors.
            noteRead(-1);
            continue;
        }
        const QString strName = QString::fromLatin1(oLine.szLinkName);
        m_mapLines.insert(strName,
                          SComLineSettings{strName, oStatus.nBaudValue, oStatus.nDataBitsValue,
                                           oStatus.nStopBitsValue, oStatus.nParityValue});
        for (QComboBox *poCombo : lstSelectors)
            poCombo->addItem(strName);
    }
    // Only the probe can be read over UDP. The blank entry added next must stay last in each
    // selector, since selectStoredPort() inserts ahead of it.
    ui.cmbPortSv->addItem(QLatin1String(kUdpProbe));
    for (QComboBox *poCombo : lstSelectors)
        poCombo->addItem(QStringLiteral(" "));

    const QStringList lstTypes
        = probeTypesFromToken(tokens().getTokValueStr("ADD_SIL_SSV_PROBE_TYPE"));
    // The stored type is an index into this list with the blank entry at 0: for the types "A;B;" a
    // value of 2 selects "B".
    m_nLoadedProbeType = tokens().getTokValueInt("SSV_PROBE_TYPE");
    ui.cmbSvType->clear();
    ui.cmbSvType->addItem(QStringLiteral(" "));
    ui.cmbSvType->addItems(lstTypes);
    ui.cmbSvType->setCurrentIndex(m_nLoadedProbeType);
    if (m_nLoadedProbeType == ui.cmbSvType->count() - 1)
        ui.txtExtPort->show();
    loadProbe();

    noteRead(showStoredComLine(m_oDb, "TideComParams", ui.cmbPortTide, ui.chkTideAvail));
    loadPlanParams();
    noteRead(showStoredComLine(m_oDb, "KeelComParams", ui.cmbPortDpt, ui.chkDptAvail));
    std::array<std::string, 8> astrParams;
    noteRead(m_oDb.getComParams(&astrParams));
    // The current and the opening copy start out equal; the apply methods change only the first
    // and compare the two to decide whether a receiver is told.
    m_baProbeParams = m_baProbeParamsOpen = QByteArray::fromStdString(astrParams[0]);
    m_strProbePortOpen = ui.cmbPortSv->currentText();
    // value() returns a default line for an unknown port without adding it to the map. "UDP 5058"
    // has no entry there and so gives an empty text.
    m_baProbeLineOpen = toComParams(m_mapLines.value(m_strProbePortOpen));
    m_baKeelParams = m_baKeelParamsOpen = QByteArray::fromStdString(astrParams[3]);
    m_baTideParams = m_baTideParamsOpen = QByteArray::fromStdString(astrParams[4]);
}

// Port 0 means no probe and 5058 stands for the UDP entry; another number is shown as a COM port,
// so 3 becomes "COM3". The number is kept for applyProbe(), which needs it when the port is not on
// this machine.
void CExtSensDlg::loadProbe()
{
    Ui_DlgExtSens &ui = *m_poUi;
    SSsvParameters oProbe;
    noteRead(m_oDb.getSsvParameters(&oProbe));
    ui.cmbPortSv->setEnabled(true);
    m_nProbePortOpen = oProbe.nRs232Port;
    if (oProbe.nRs232Port != 0) {
        const QString strPort = oProbe.nRs232Port == 5058
                                    ? QLatin1String(kUdpProbe)
                                    : QStringLiteral("COM%1").arg(oProbe.nRs232Port);
        selectStoredPort(ui.cmbPortSv, strPort);
        ui.chkSvAvail->setChecked(true);
    } else {
        ui.cmbPortSv->setCurrentIndex(-1);
        ui.chkSvAvail->setChecked(false);
    }
    // With external datagrams the probe needs no serial port: the box is checked whatever port is
    // stored, and the selector is disabled.
    if (ui.cmbSvType->findText(QLatin1String(kExtDatagrams), Qt::MatchExactly)
        == m_nLoadedProbeType) {
        ui.chkSvAvail->setChecked(true);
        ui.cmbPortSv->setEnabled(false);
    }
}

// Reads auto pilot and dynamic positioning from "planparams.ini", not from the database. Missing
// keys read as 0, so an absent file shows both as switched off.
void CExtSensDlg::loadPlanParams()
{
    Ui_DlgExtSens &ui = *m_poUi;
    CSettingsFile oPlan(planParamsPath());
    const auto loadSerial
        = [&oPlan](const char *pszOn, const char *pszCom, QComboBox *poCombo, QCheckBox *poBox) {
              showComLine(poCombo, poBox, oPlan.value(QLatin1String(pszOn), 0).toInt() != 0,
                          oPlan.value(QLatin1String(pszCom), 0).toString());
          };
    loadSerial("AutoPilot/APBON", "AutoPilot/APBCOM", ui.cmbPortAP, ui.chkApAvail);
    loadSerial("DynPos/DPSerialOn", "DynPos/DPCOM", ui.cmbPortDP, ui.chkDPSer);
    ui.chkDPLan->setChecked(oPlan.value(QStringLiteral("DynPos/DPUDPOn"), 0).toInt() != 0);
    QString strAddress;
    QString strPort;
    const QString strUdp = oPlan.value(QStringLiteral("DynPos/DPUDP")).toString();
    splitDpUdp(strUdp, &strAddress, &strPort);
    // A stored text the two fields cannot show stays stored while they are left empty.
    m_strDpUdpUnshown.clear();
    if (!strAddress.isEmpty() || !strPort.isEmpty()) {
        ui.edtDPIP->setText(strAddress);
        ui.edtDPPort->setText(strPort);
    } else {
        m_strDpUdpUnshown = strUdp;
    }
}

// Shows the line settings of the selected port. Each setCurrentIndex() that changes something runs
// the handler of that selector, which writes the value just shown back to the same port's entry,
// so the map keeps its content.
void CExtSensDlg::onPortChanged(int nIndex)
{
    qDebug() << "Port changed";
    const SComLineSettings &oLine = m_mapLines[m_poUi->m_cmbPorts->itemText(nIndex)];
    m_poUi->m_cmbBaud->setCurrentIndex(oLine.nBaud);
    m_poUi->m_cmbData->setCurrentIndex(oLine.nData);
    m_poUi->m_cmbStop->setCurrentIndex(oLine.nStop);
    m_poUi->m_cmbParity->setCurrentIndex(oLine.nParity);
}

void CExtSensDlg::onBaudChanged(int)
{
    // Changes only the map; nothing reaches the database before applySerialLines() runs on OK. The
    // data bit, stop bit and parity handlers work the same way.
    m_mapLines[m_poUi->m_cmbPorts->currentText()].nBaud = m_poUi->m_cmbBaud->currentIndex();
}

void CExtSensDlg::onDatabitChanged(int)
{
    m_mapLines[m_poUi->m_cmbPorts->currentText()].nData = m_poUi->m_cmbData->currentIndex();
}

void CExtSensDlg::onStopbitChanged(int)
{
    m_mapLines[m_poUi->m_cmbPorts->currentText()].nStop = m_poUi->m_cmbStop->currentIndex();
}

void CExtSensDlg::onParityChanged(int)
{
    m_mapLines[m_poUi->m_cmbPorts->currentText()].nParity = m_poUi->m_cmbParity->currentIndex();
}

// The last type in the list takes its port from the extra text field, so the selector is emptied
// and disabled for it. The enabling comes first so that the check for the last entry has the final
// say.
void CExtSensDlg::onSvTypeChanged(int nIndex)
{
    Ui_DlgExtSens &ui = *m_poUi;
    if (ui.cmbSvType->itemText(nIndex) != QLatin1String(kExtDatagrams))
        ui.cmbPortSv->setEnabled(true);
    if (nIndex == ui.cmbSvType->count() - 1) {
        ui.txtExtPort->show();
        ui.cmbPortSv->setCurrentIndex(-1);
        ui.cmbPortSv->setEnabled(false);
    } else {
        ui.txtExtPort->hide();
    }
}

int CExtSensDlg::sounderTypeIndex() const { return m_poUi->cmbSvType->currentIndex(); }

// The blank entry " " trims to nothing and gives an empty text, meaning no port. Other names take
// their settings from the map, including edits not yet stored.
QByteArray CExtSensDlg::comParamsOf(const QString &strPort)
{
    if (strPort.trimmed().isEmpty())
        return QByteArray();
    bool bBadBaud = false;
    const QByteArray baText = toComParams(m_mapLines[strPort], &bBadBaud);
    if (bBadBaud)
        LOG4CPLUS_WARN(dialogLogger(), "CExtSensDlg::comParamsOf - WARNING : baud index "
                                           << m_mapLines[strPort].nBaud << " of "
                                           << strPort.toStdString() << " unknown, 9600 used");
    return baText;
}

void CExtSensDlg::handleButtonClick(QAbstractButton *poButton)
{
    const QDialogButtonBox::ButtonRole eRole = m_poUi->buttonBox->buttonRole(poButton);
    if (eRole == QDialogButtonBox::AcceptRole)
        apply();
    else if (eRole == QDialogButtonBox::RejectRole)
        cancel();
}

// applySensorSettings() returns false in two cases that are told apart by the list. If it is
// empty, a field was refused and nothing more is stored. If it has entries, some writes failed;
// the network interface is still stored and tellNotStored() then reports them all in one box. Both
// cases set m_bRefused, which holds the dialog open.
void CExtSensDlg::apply()
{
    // A refused field stored nothing and was told; a setting not stored leaves the rest stored.
    if (!applySensorSettings() && m_lstNotStored.isEmpty()) {
        m_bRefused = true;
        return;
    }
    CSettingsFile oGui(platform::getGuiIniPath());
    oGui.setValue(QStringLiteral("RUNTIME/SendIP"), m_poUi->cmbNetwork->currentText());
    noteStored(CSafeSave::syncSettings(oGui), "network interface");
    if (!tellNotStored()) {
        m_bRefused = true;
        return;
    }
    Q_EMIT applyClicked();
}

// Keeps the reason of the first database failure only; later ones are added to the list by name
// alone.
bool CExtSensDlg::noteDbStored(bool bStored, const char *pszWhat)
{
    if (!bStored && m_strNotStoredWhy.isEmpty())
        m_strNotStoredWhy = QString::fromLocal8Bit(m_oDb.failureText().c_str());
    return noteStored(bStored, pszWhat);
}

// Hands back bStored, so a caller can leave on failure in the same statement, before it tells a
// receiver.
bool CExtSensDlg::noteStored(bool bStored, const char *pszWhat)
{
    if (bStored)
        return true;
    m_lstNotStored << tr(pszWhat);
    LOG4CPLUS_WARN(dialogLogger(),
                   "CExtSensDlg - WARNING : " << pszWhat << " not stored: " << m_oDb.errorText());
    return false;
}

// One box for the whole apply, naming everything that was not stored; false when there was
// something to tell.
bool CExtSensDlg::tellNotStored()
{
    if (m_lstNotStored.isEmpty())
        return true;
    const QString strWhy
        = m_strNotStoredWhy.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_strNotStoredWhy);
    QMessageBox oBox(QMessageBox::Warning, tr("External Sensors"),
                     tr("Not stored: %1%2. Nothing was sent for these; the other settings were "
                        "stored.")
                         .arg(m_lstNotStored.join(QStringLiteral(", ")), strWhy),
                     QMessageBox::Ok);
    // The message text is already in the box. Entries left in the list would make the next
    // applySensorSettings() report failure even if everything was stored then.
    m_lstNotStored.clear();
    m_strNotStoredWhy.clear();
    runBox(oBox);
    return false;
}

void CExtSensDlg::cancel() { Q_EMIT cancelClicked(); }

// The button box emits clicked before accepted, so on OK apply() has already decided when this
// runs. The flag is used up here, so the next OK is judged by its own result.
void CExtSensDlg::accept()
{
    // A refused apply keeps the dialog open for the operator to mend the field.
    if (m_bRefused) {
        m_bRefused = false;
        return;
    }
    QDialog::accept();
}

// Asks only when a change flag is set. On Yes a failed store cancels the close and keeps the
// flags, so the operator can mend the field or try again; on No the changes are dropped. After a
// refused field the list is empty and tellNotStored() shows nothing.
void CExtSensDlg::closeEvent(QCloseEvent *poEvent)
{
    if (anyChangeFlag()) {
        QMessageBox oBox(QMessageBox::Question, tr("Settings changed"),
                         tr("Save changed settings?"), QMessageBox::Yes | QMessageBox::No);
        oBox.setDefaultButton(static_cast<QPushButton *>(nullptr));
        const auto &fnRun = SDialogServices::current().fnRunBox;
        const int nAnswer = fnRun ? fnRun(oBox) : oBox.exec();
        if (nAnswer == QMessageBox::Yes) {
            if (!applySensorSettings()) {
                tellNotStored();
                poEvent->ignore();
                return;
            }
            Q_EMIT applyClicked();
        }
    }
    QDialog::closeEvent(poEvent);
}

// Returns false with an empty m_lstNotStored when a field was refused, before anything is written,
// and false with entries when single groups failed. A failing group does not stop the ones after
// it, so each group that can be stored is stored.
bool CExtSensDlg::applySensorSettings()
{
    // What could not be read is not stored: the form shows no stored value there.
    if (m_bDbReadOnly)
        m_bSensorsChanged = m_bApplanixChanged = m_bGyrolaneChanged = false;
    if (!validateFields())
        return false;
    // A busy database costs the apply its bound once: the writes after the first that gave up
    // fail at once.
    const CDbChain oChain(m_oDb.busyWait());
    if (!m_bDbReadOnly) {
        applySerialLines();
        applyProbe();
        applyPlanParams();
        applyTide();
        // A group the operator cannot see stores nothing: what it holds stays as stored.
        if (!m_poUi->groupBox_6->isHidden())
            applyKeel();
    }
    // The loggers are written only when their flags are set. In read-only mode the Applanix and
    // Gyrolane flags were cleared above, while VTB and SPO can still be stored.
    if (m_bApplanixChanged)
        applyApplanixLoggers();
    if (m_bGyrolaneChanged)
        applyGyrolaneLoggers();
    if (m_bVtbChanged)
        applyVtbLogger();
    if (m_bSpoChanged)
        applySpoLogger();
    // What was not stored stays changed: the close asks again, and OK stores it again.
    if (!m_lstNotStored.isEmpty())
        return false;
    m_bApplanixChanged = m_bGyrolaneChanged = m_bVtbChanged = m_bSpoChanged = false;
    m_bSensorsChanged = false;
    return true;
}

void CExtSensDlg::applySerialLines()
{
    // The status rows are replaced as a whole or not at all.
    const bool bTransaction = m_oDb.beginTransaction() == 0;
    bool bOk = m_oDb.deleteSerialLineStatus(kUser, extSounder()) == 0;
    std::vector<SSerialLineEntry> vecLines;
    if (bOk)
        bOk = m_oDb.getUserSerialLines(kUser, kModelId, &vecLines) == 0;
    for (const SSerialLineEntry &oLine : vecLines) {
        if (!bOk)
            break;
        const SComLineSettings &oSettings = m_mapLines[QString::fromLatin1(oLine.szLinkName)];
        SSerialLineStatus oStatus;
        qstrncpy(oStatus.szLinkName, oLine.szLinkName, sizeof oStatus.szLinkName);
        oStatus.nSerLineEnabled = oStatus.nBaudEnabled = oStatus.nDataBitsEnabled = 1;
        oStatus.nStopBitsEnabled = oStatus.nParityEnabled = 1;
        // Indexes are stored, not rates or bit counts, in the same form in which
        // loadSensorSettings() reads them back.
        oStatus.nBaudValue = oSettings.nBaud;
        oStatus.nDataBitsValue = oSettings.nData;
        oStatus.nStopBitsValue = oSettings.nStop;
        oStatus.nParityValue = oSettings.nParity;
        bOk = m_oDb.insertSerialLineStatus(kUser, extSounder(), oLine.szLinkName, oStatus) == 0;
    }
    // A failed commit is rolled back like a failed statement, so the connection is not left inside
    // an open transaction.
    if (bTransaction) {
        if (bOk)
            bOk = m_oDb.commit() == 0;
        if (!bOk)
            m_oDb.rollback();
    }
    noteDbStored(bTransaction && bOk, "serial line settings");
}

// Works out the probe's port, parameter text and type, stores them in the database and in two
// tokens, and then tells the receiver if something changed. External datagrams are stored with
// port 0 and an empty text, so only the type token tells them from a probe that is off.
void CExtSensDlg::applyProbe()
{
    Ui_DlgExtSens &ui = *m_poUi;
    const QString strPort = ui.cmbPortSv->currentText();
    const bool bExternal = ui.cmbSvType->currentText() == QLatin1String(kExtDatagrams);
    const bool bKeep = !bExternal && keepsStoredPort(ui.cmbPortSv);
    // Neither the probe's port nor that port's line changed: the stored text stays as it was
    // written (another program's "9600,8,N,1" among others), and no receiver hears of a change.
    const bool bAsOpened = !bExternal && !m_baProbeParamsOpen.isEmpty()
                           && strPort == m_strProbePortOpen
                           && toComParams(m_mapLines.value(strPort)) == m_baProbeLineOpen;
    if (bKeep || bAsOpened)
        m_baProbeParams = m_baProbeParamsOpen;
    else
        m_baProbeParams = strPort == QLatin1String(kUdpProbe) ? QByteArray("5058,1200,7,0,1")
                                                              : comParamsOf(strPort);
    int nPort = 0;
    // A probe without a port is a probe switched off.
    const bool bOn
        = ui.chkSvAvail->isChecked() && (bExternal || bKeep || !m_baProbeParams.isEmpty());
    int nType = sounderTypeIndex();
    // mid(3) cuts the prefix: "COM3" gives 3, and "UDP 5058" gives " 5058", which trims to 5058.
    // The marked text of an absent port, such as "COM7 (not on this machine)", would not convert
    // to a number, so the number read at opening is used instead.
    if (bOn && !bExternal)
        nPort = bKeep ? m_nProbePortOpen : strPort.mid(3).trimmed().toInt();
    // nPort is still 0 here, so a probe that is off is stored with port 0, type 0 and no
    // parameters.
    if (!bOn) {
        m_baProbeParams.clear();
        nType = 0;
    }
    const bool bStored
        = m_oDb.updateSsvComParams(nPort, bOn && !bExternal ? m_baProbeParams.toStdString()
                                                            : std::string())
          == 0;
    // Both tokens are written whatever the first gave.
    const bool bPortToken = tokens().setToken("SSV_COM_PORT", nPort) == 0;
    const bool bTokens = tokens().setToken("SSV_PROBE_TYPE", nType) == 0 && bPortToken;
    if (!bOn)
        ui.cmbPortSv->setCurrentIndex(0);
    // The receiver hears of no probe the next start would not find stored.
    if (!(bStored ? noteStored(bTokens, "sound velocity probe")
                  : noteDbStored(false, "sound velocity probe")))
        return;
    // The type is compared too, since a change from one probe type to another can leave the
    // parameter text as it was.
    if (m_baProbeParams != m_baProbeParamsOpen || sounderTypeIndex() != m_nLoadedProbeType)
        sendSensor(QStringLiteral("$VTDSX,47,Com=%1,,Baud=0000,Dbits=0,Sbits=0,Par=0,Type=%2,\n\r")
                       .arg(nPort)
                       .arg(sounderTypeIndex())
                       .toLatin1());
}

void CExtSensDlg::applyPlanParams()
{
    Ui_DlgExtSens &ui = *m_poUi;
    CSettingsFile oPlan(planParamsPath());
    // Stores one serial line under its group. The first key is the on flag; the other five must
    // follow the order of toComParams(): port, baud, data, parity, stop. For "3,9600,8,0,1" DPCOM
    // becomes 3 and DPAUD 9600.
    const auto storeSerial = [this, &oPlan](const QString &strGroup, QCheckBox *poBox,
                                            QComboBox *poCombo, const QStringList &lstKeys) {
        oPlan.beginGroup(strGroup);
        // A stored port this machine lacks keeps its stored line settings.
        if (poBox->isChecked() && keepsStoredPort(poCombo)) {
            oPlan.setValue(lstKeys.at(0), 1);
            oPlan.endGroup();
            return;
        }
        const QList<QByteArray> lstParts = poBox->isChecked()
                                               ? comParamsOf(poCombo->currentText()).split(',')
                                               : QList<QByteArray>();
        // An empty text splits into a single part, so a checked box without a port is stored as
        // off, like an unchecked one. Only the flag is set to 0; the other keys keep their last
        // values.
        if (lstParts.size() >= 5) {
            oPlan.setValue(lstKeys.at(0), 1);
            for (int i = 0; i < 5; ++i)
                oPlan.setValue(lstKeys.at(i + 1), QString::fromLatin1(lstParts.at(i)));
        } else {
            oPlan.setValue(lstKeys.at(0), 0);
        }
        oPlan.endGroup();
    };
    storeSerial(QStringLiteral("DynPos"), ui.chkDPSer, ui.cmbPortDP,
                {QStringLiteral("DPSerialOn"), QStringLiteral("DPCOM"), QStringLiteral("DPAUD"),
                 QStringLiteral("DPBITS"), QStringLiteral("DPPARITY"), QStringLiteral("DPSTOP")});
    oPlan.setValue(QStringLiteral("DynPos/DPUDPOn"), ui.chkDPLan->isChecked() ? 1 : 0);
    // Address and port count only as a pair; with just one field filled an empty text is stored.
    const bool bUdp = !ui.edtDPIP->text().isEmpty() && !ui.edtDPPort->text().isEmpty();
    const bool bUnshownKept = !m_strDpUdpUnshown.isEmpty() && ui.edtDPIP->text().isEmpty()
                              && ui.edtDPPort->text().isEmpty();
    // If both fields are still empty and the file held a text they could not show, the key is left
    // as it was.
    if (!bUnshownKept)
        oPlan.setValue(QStringLiteral("DynPos/DPUDP"),
                       bUdp ? ui.edtDPIP->text() + QLatin1Char(':') + ui.edtDPPort->text()
                            : QString());
    storeSerial(QStringLiteral("AutoPilot"), ui.chkApAvail, ui.cmbPortAP,
                {QStringLiteral("APBON"), QStringLiteral("APBCOM"), QStringLiteral("APBAUD"),
                 QStringLiteral("APBBITS"), QStringLiteral("APBPARITY"),
                 QStringLiteral("APBSTOP")});
    // One sync writes both groups, so a failure is reported for auto pilot and dynamic positioning
    // together.
    noteStored(CSafeSave::syncSettings(oPlan), "auto pilot and dynamic positioning settings");
}

// The receiver gets 1 for a tide line that is on and 0 for one that is off, and only if the text
// differs from the one read at opening. When the write fails, nothing is sent.
void CExtSensDlg::applyTide()
{
    m_baTideParams
        = storedOrShownParams(m_poUi->chkTideAvail, m_poUi->cmbPortTide, m_baTideParamsOpen);
    if (!noteDbStored(m_oDb.updateShipParameter("TideComParams", m_baTideParams.toStdString()) == 0,
                      "realtime tide"))
        return;
    if (m_baTideParams != m_baTideParamsOpen)
        sendSensor(
            QStringLiteral("$VTDSX,71,%1,\n\r").arg(m_baTideParams.isEmpty() ? 0 : 1).toLatin1());
}

// An unchecked box gives an empty text, which is how "off" is stored. A port absent from this
// machine gives back the text read at opening, since m_mapLines has no settings for it.
QByteArray CExtSensDlg::storedOrShownParams(const QCheckBox *poBox, QComboBox *poCombo,
                                            const QByteArray &baStored)
{
    if (!poBox->isChecked())
        return QByteArray();
    return keepsStoredPort(poCombo) ? baStored : comParamsOf(poCombo->currentText());
}

// Follows the same steps as applyTide() with the keel line's own key and message number. It runs
// only while groupBox_6 is not hidden.
void CExtSensDlg::applyKeel()
{
    m_baKeelParams
        = storedOrShownParams(m_poUi->chkDptAvail, m_poUi->cmbPortDpt, m_baKeelParamsOpen);
    if (!noteDbStored(m_oDb.updateShipParameter("KeelComParams", m_baKeelParams.toStdString()) == 0,
                      "depth below keel"))
        return;
    if (m_baKeelParams != m_baKeelParamsOpen)
        sendSensor(
            QStringLiteral("$VTDSX,72,%1,\n\r").arg(m_baKeelParams.isEmpty() ? 0 : 1).toLatin1());
}
