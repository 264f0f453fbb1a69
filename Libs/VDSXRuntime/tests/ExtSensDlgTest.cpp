/*
 * Drives the External Sensors dialog as an operator would and checks what it leaves behind:
 * database rows, tokens, ini files, message boxes and the sentences that two receivers get. The
 * fixture supplies the device list, the database and the answers to boxes and folder questions. A
 * typical test stores rows, opens a dialog, edits its form, clicks OK and reads the results once
 * the dialog is gone. Opening a dialog already writes rows for new ports, so rows, devices and
 * triggers must be set up on the right side of its construction.
 */
#include "ExtSensFixture.h"
#include "ComboItems.h"
#include "HeldDatabase.h"
#include "VTUtils/DBoperations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <memory>

using namespace exttest;

namespace {
using Texts = std::vector<std::string>;

// click() emits its signal within the call, so the tests check rows, boxes and sentences right
// after it, without running the dialog's own event loop.
void clickOk(CExtSensDlg &oDialog)
{
    oDialog.form()->buttonBox->button(QDialogButtonBox::Ok)->click();
}

// Needed because setText() does not emit editingFinished(); Qt sends that on Return or when the
// field loses the focus. A plain setText() changes the value alone, while this also tells the
// dialog that the operator has finished an edit.
void finishEdit(QLineEdit *poEdit, const QString &strText)
{
    poEdit->setText(strText);
    Q_EMIT poEdit->editingFinished();
}

// Turns the received datagrams into std::string, which compares directly with the literals of the
// tables and which gtest prints readably on a failure, with the line ends visible.
Texts texts(const QList<QByteArray> &lst)
{
    Texts vecOut;
    for (const QByteArray &ba : lst)
        vecOut.push_back(ba.toStdString());
    return vecOut;
}
} // namespace

TEST_F(ExtSensTest, OpenSynchronisesLinesWithThePresentPorts)
{
    // COM3 is gone from the machine; COM7 is known; COM1 (ttyUSB0) is new.
    exec("INSERT INTO sb_com_lines VALUES('COM3'),('COM7'),('COM5');"
         "INSERT INTO user_ser_lines VALUES(1,19,'COM3',0),(1,19,'COM7',1);"
         "INSERT INTO sb_serie_line_status VALUES(1,2,'COM7',1,1,4,1,0,1,1,1,2);");
    // Construction alone brings the tables in line with the machine, without an OK. COM5 is absent
    // too but has no user entry, and its line is expected to stay, while COM3, which has one,
    // goes.
    CExtSensDlg oDialog;
    Ui_DlgExtSens &ui = *oDialog.form();
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines ORDER BY link_name"), "COM1;COM5;COM7;");
    // The next sequence number is the row count of sb_com_lines after the deletion: 2.
    // A line that is gone leaves its user entry; without a status row it is offered nowhere.
    EXPECT_EQ(query("SELECT link_name, link_seq FROM user_ser_lines ORDER BY link_name"),
              "COM1|2;COM3|0;COM7|1;");
    // The status values are positions in the combo boxes, not the settings themselves. COM1 gets
    // 3, 1, 0, 0, which reads 9600 baud, 8 data bits, 1 stop bit, no parity; COM7 keeps its 4, 0,
    // 1, 2, which reads 19200, 7, 2, Even.
    EXPECT_EQ(query("SELECT link_name, baud_value, data_bits_value, stop_bits_value, parity_value "
                    "FROM sb_serie_line_status ORDER BY link_name"),
              "COM1|3|1|0|0;COM7|4|0|1|2;");
    // No '*' in the text means that the current index is -1: with nothing stored, no port is
    // selected. The last entry is a single blank, which lets the operator choose no port; only the
    // probe's list has the UDP input as well.
    EXPECT_EQ(comboItems(ui.cmbPortSv), "COM1,COM7,UDP 5058, ");
    EXPECT_EQ(comboItems(ui.cmbPortTide), "COM1,COM7, ");
    EXPECT_EQ(comboItems(ui.m_cmbPorts), "*COM1,COM7");
    EXPECT_EQ(comboItems(ui.m_cmbBaud), "1200,2400,4800,*9600,19200") << "COM1's settings show";
    // A change of the port selector must load the settings of that line into the other boxes: COM7
    // was stored with baud position 4 and parity position 2.
    ui.m_cmbPorts->setCurrentIndex(1);
    EXPECT_EQ(ui.m_cmbBaud->currentIndex(), 4);
    EXPECT_EQ(ui.m_cmbParity->currentText(), "Even");
}

TEST_F(ExtSensTest, WithoutSerialPortsEveryLineGoes)
{
    exec("INSERT INTO sb_com_lines VALUES('COM7');"
         "INSERT INTO user_ser_lines VALUES(1,19,'COM7',0);"
         "INSERT INTO sb_serie_line_status VALUES(1,2,'COM7',1,1,3,1,1,1,0,1,0);");
    // The device list has to be emptied before the dialog is built, since the constructor compares
    // it with the stored lines. COM7 then counts as gone, and its line and its status row are both
    // removed.
    m_lstDevices.clear();
    CExtSensDlg oDialog;
    Ui_DlgExtSens &ui = *oDialog.form();
    EXPECT_EQ(query("SELECT count(*) FROM sb_com_lines"), "0;");
    EXPECT_EQ(query("SELECT count(*) FROM sb_serie_line_status"), "0;");
    EXPECT_EQ(comboItems(ui.cmbPortSv), "UDP 5058, ");
    // The entries that do not depend on serial devices stay: the blank in these four lists, and
    // the UDP input in the probe's list above.
    for (QComboBox *poCombo : {ui.cmbPortTide, ui.cmbPortAP, ui.cmbPortDP, ui.cmbPortDpt})
        EXPECT_EQ(comboItems(poCombo), " ");
    EXPECT_EQ(ui.m_cmbPorts->count(), 0);
}

TEST_F(ExtSensTest, ProbeTypesComeFromTheToken)
{
    const struct {
        const char *pszName;
        const char *pszToken;
        int nSelected;
        const char *pszItems;
        // Each name counts only once its ';' is read, and a blank entry comes first, so "A;B;"
        // gives three entries and position 2 is B. The label is expected when the selected entry
        // is the last one, whatever its name: this holds for B in the first row and for the lone
        // blank of the empty token, but not for A out of four entries.
        bool bExtLabel;
    } aRows[] = {
        {"final ';'", "A;B;", 2, " ,A,*B", true},
        {"no final ';' loses the last name", "A;B", 1, " ,*A", true},
        {"empty token", "", 0, "* ", true},
        {"first type", "A;B;C;", 1, " ,*A,B,C", false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        writeTokens({{"SSV_PROBE_TYPE", QString::number(oRow.nSelected)}},
                    {{"ADD_SIL_SSV_PROBE_TYPE", QLatin1String(oRow.pszToken)}});
        CExtSensDlg oDialog;
        EXPECT_EQ(comboItems(oDialog.form()->cmbSvType), oRow.pszItems);
        // isVisibleTo() tells whether the label would show if the dialog were shown; isVisible()
        // would be false in each row, as the dialog is never opened on the screen.
        EXPECT_EQ(oDialog.form()->txtExtPort->isVisibleTo(&oDialog), oRow.bExtLabel);
    }
    // An empty name between two separators is kept, so that the positions of the later names,
    // which are what is stored as the selected type, do not move.
    EXPECT_EQ(probeTypesFromToken("x;;y;"), (QStringList{"x", "", "y"}));
}

TEST_F(ExtSensTest, OpenShowsStoredProbeTideKeelAndPlanParameters)
{
    exec("INSERT INTO sb_com_lines VALUES('COM7');"
         "INSERT INTO user_ser_lines VALUES(1,19,'COM7',0);"
         "INSERT INTO sb_serie_line_status VALUES(1,2,'COM7',1,1,3,1,1,1,0,1,0);"
         "UPDATE ssv_parameters SET rs232_port=5058, ComParams='5058,1200,7,0,1';"
         "UPDATE ship_parameters SET TideComParams='7,9600,8,0,1', KeelComParams='';");
    writeFile(platform::getProgramDataDir() + QStringLiteral("planparams.ini"),
              "[AutoPilot]\nAPBON=1\nAPBCOM=7\n[DynPos]\nDPSerialOn=0\nDPCOM=7\nDPUDPOn=1\n"
              "DPUDP=10.1.2.3:5001\n");
    CExtSensDlg oDialog;
    Ui_DlgExtSens &ui = *oDialog.form();
    // The stored port number 5058 selects the UDP entry and not a line COM5058; a serial port is
    // stored by the number after "COM", as the 7 of the tide line shows.
    EXPECT_EQ(ui.cmbPortSv->currentText(), "UDP 5058");
    EXPECT_TRUE(ui.chkSvAvail->isChecked());
    EXPECT_EQ(ui.cmbPortTide->currentText(), "COM7");
    EXPECT_TRUE(ui.chkTideAvail->isChecked());
    // An empty keel text means switched off, and then no port is selected at all, which is
    // position -1 and not the blank entry.
    EXPECT_FALSE(ui.chkDptAvail->isChecked());
    EXPECT_EQ(ui.cmbPortDpt->currentIndex(), -1);
    EXPECT_TRUE(ui.chkApAvail->isChecked());
    EXPECT_EQ(ui.cmbPortAP->currentText(), "COM7");
    // The file names COM7 for dynamic positioning, but its serial switch is 0, so the port is not
    // shown as selected. The LAN switch is separate, and its one stored text is split at the colon
    // into address and port.
    EXPECT_FALSE(ui.chkDPSer->isChecked());
    EXPECT_EQ(ui.cmbPortDP->currentIndex(), -1);
    EXPECT_TRUE(ui.chkDPLan->isChecked());
    EXPECT_EQ(ui.edtDPIP->text(), "10.1.2.3");
    EXPECT_EQ(ui.edtDPPort->text(), "5001");
    EXPECT_EQ(ui.lineEditAppPort->text(), "5602") << "token 0 shows the default";
    EXPECT_EQ(ui.lineEditGyrRtcmPort->text(), "31102");
    EXPECT_EQ(ui.lineEditVTBPort->text(), "3021");
    EXPECT_EQ(ui.lineEditSPOPort->text(), "3041");
    EXPECT_EQ(ui.lineEditVTBInterval->text(), "30");
    EXPECT_EQ(comboItems(ui.cmbNetwork), "*10.0.0.5,192.168.1.7");
}

// One apply per row: what the operator changed, then exactly what each receiver got.
TEST_F(ExtSensTest, ApplySendsExactSentencesToBothReceivers)
{
    // The sensor list holds what the probe and tide receiver gets, the logger list what the log
    // writers get. Both are compared whole and in order, so an extra sentence fails a row just as
    // a missing one does.
    struct SRow {
        const char *pszName;
        std::function<void(Ui_DlgExtSens &, CExtSensDlg &)> fnEdit;
        Texts lstSensor;
        Texts lstLogger;
    };
    // The probe sentence gives the number of the port and the position of the type; its line
    // settings go out as zeros whatever the line has. A logger that is not ticked gets a sentence
    // without fields, one that is ticked gets folder, file, interval and port as far as its
    // sentence has them. Loggers that share an interval or a group are told together, even if only
    // one of them changed.
    const SRow aRows[] = {
        {"nothing changed", [](Ui_DlgExtSens &, CExtSensDlg &) {}, {}, {}},
        {"probe on COM7, type 2",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.chkSvAvail->setChecked(true);
             ui.cmbPortSv->setCurrentText(QStringLiteral("COM7"));
             ui.cmbSvType->setCurrentIndex(2);
         },
         {"$VTDSX,47,Com=7,,Baud=0000,Dbits=0,Sbits=0,Par=0,Type=2,\n\r"},
         {}},
        {"probe on the UDP input",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.chkSvAvail->setChecked(true);
             ui.cmbPortSv->setCurrentText(QStringLiteral("UDP 5058"));
         },
         {"$VTDSX,47,Com=5058,,Baud=0000,Dbits=0,Sbits=0,Par=0,Type=0,\n\r"},
         {}},
        {"external datagrams",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.chkSvAvail->setChecked(true);
             ui.cmbSvType->setCurrentIndex(3);
         },
         {"$VTDSX,47,Com=0,,Baud=0000,Dbits=0,Sbits=0,Par=0,Type=3,\n\r"},
         {}},
        {"tide on COM7",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.chkTideAvail->setChecked(true);
             ui.cmbPortTide->setCurrentText(QStringLiteral("COM7"));
         },
         {"$VTDSX,71,1,\n\r"},
         {}},
        {"hidden keel group ticked stores and sends nothing",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.chkDptAvail->setChecked(true);
             ui.cmbPortDpt->setCurrentText(QStringLiteral("COM1"));
         },
         {},
         {}},
        {"ATH started",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.checkBoxAppTrue->click();
             ui.lineEditAppInterval->setText(QStringLiteral("15"));
         },
         {},
         {"$VTDSX,150,,,15\n\r", "$VTDSX,156\n\r"}},
        {"GRH port edit resends RTCM",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) { finishEdit(ui.lineEditGyrGrhPort, "31102"); },
         {},
         {"$VTDSX,161\n\r", "$VTDSX,177\n\r", "$VTDSX,171\n\r"}},
        {"RTCM and GRH started",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.checkBoxGyrRtcm->click();
             ui.checkBoxGyrGrh->click();
         },
         {},
         {"$VTDSX,160,,,30,31102\n\r", "$VTDSX,176,,,30,31102\n\r", "$VTDSX,170,,,30,31102\n\r"}},
        {"shared interval runs VT Binary and SPO",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) { finishEdit(ui.lineEditVTBInterval, "20"); },
         {},
         {"$VTDSX,179\n\r", "$VTDSX,181\n\r"}},
        {"VT Binary and SPO started",
         [](Ui_DlgExtSens &ui, CExtSensDlg &) {
             ui.lineEditVTB->setText(QStringLiteral("/data/vtb"));
             ui.lineEditSPO->setText(QStringLiteral("/data/spo"));
             ui.checkBoxVTB->click();
             ui.checkBoxSPO->click();
         },
         {},
         {"$VTDSX,178,/data/vtb,VTBinary_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.vtb,30,3021\n\r",
          "$VTDSX,180,/data/spo,SPO_TOKY__TOKM__TOKD___TOKH__TOKN__TOKS_.spo,30,3041\n\r"}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // gtest calls SetUp() and TearDown() once for the whole test, so each row calls them
        // itself to start from a fresh database and empty receivers. The first row thus sets up
        // twice in succession and the last tears down twice, which the fixture must bear when it
        // is changed.
        SetUp();
        exec("INSERT INTO sb_com_lines VALUES('COM7');"
             "INSERT INTO user_ser_lines VALUES(1,19,'COM7',0);"
             "INSERT INTO sb_serie_line_status VALUES(1,2,'COM7',1,1,3,1,1,1,0,1,0);"
             "");
        {
            // The inner block ends the dialog before the sentences are read and before TearDown()
            // takes away what it works on.
            CExtSensDlg oDialog;
            oRow.fnEdit(*oDialog.form(), oDialog);
            clickOk(oDialog);
            EXPECT_EQ(oDialog.result(), QDialog::Accepted);
        }
        // take() is called once for each receiver and row, and the expected text includes the
        // "\n\r" ending in just this order.
        EXPECT_EQ(texts(m_oSensor.take()), oRow.lstSensor);
        EXPECT_EQ(texts(m_oLogger.take()), oRow.lstLogger);
        TearDown();
    }
}

TEST_F(ExtSensTest, ApplyStoresRowsTokensAndFiles)
{
    exec("INSERT INTO sb_com_lines VALUES('COM7');"
         "INSERT INTO user_ser_lines VALUES(1,19,'COM7',0);"
         "INSERT INTO sb_serie_line_status VALUES(1,2,'COM7',1,1,3,1,1,1,0,1,0);"
         "UPDATE ath_param SET file_value='ath.log' WHERE logger=10;");
    {
        // One apply touches each place of storage: the two parameter tables, the tokens, the
        // logger table, the line status, planparams.ini and gui.ini. A value that a later step
        // overwrites or drops would show in one of the queries below.
        CExtSensDlg oDialog;
        Ui_DlgExtSens &ui = *oDialog.form();
        ui.chkSvAvail->setChecked(true);
        ui.cmbPortSv->setCurrentText(QStringLiteral("UDP 5058"));
        ui.chkTideAvail->setChecked(true);
        ui.cmbPortTide->setCurrentText(QStringLiteral("COM7"));
        ui.chkDPSer->setChecked(true);
        ui.cmbPortDP->setCurrentText(QStringLiteral("COM7"));
        ui.edtDPIP->setText(QStringLiteral("10.1.1.1"));
        ui.edtDPPort->setText(QStringLiteral("6000"));
        // The field for this folder is read-only, so the choice has to come through the browse
        // button. The fixture answers the folder question with m_strChosen and records its title
        // in m_lstAsked.
        m_strChosen = QStringLiteral("/data/ath");
        ui.btnTrueHeaveBrowse->click();
        ui.checkBoxAppTrue->click();
        finishEdit(ui.lineEditAppPort, QStringLiteral("5700"));
        finishEdit(ui.lineEditVTBPort, QStringLiteral("3022"));
        ui.cmbNetwork->setCurrentIndex(1);
        clickOk(oDialog);
    }
    EXPECT_EQ(m_lstAsked, QStringList{"Open Directory"});
    // The UDP input has no line settings, so the first entry of each list is stored with its
    // number: 1200 baud, 7 data bits, parity 0, 1 stop bit. The tide line has those of COM7's
    // status row, 9600, 8, 0 and 1.
    EXPECT_EQ(query("SELECT rs232_port, ComParams FROM ssv_parameters"), "5058|5058,1200,7,0,1;");
    EXPECT_EQ(query("SELECT TideComParams, KeelComParams FROM ship_parameters"), "7,9600,8,0,1|;");
    EXPECT_EQ(tokenInt("SSV_COM_PORT"), 5058);
    EXPECT_EQ(tokenInt("RUNT_PARAM_ATH_LOG_SOURCE_PORT"), 5700);
    // The file name was in the row before and is not on the form, so this also checks that
    // rewriting the row carries it over. The interval of 30 comes from the form's default.
    EXPECT_EQ(query("SELECT logging_enabled, logging_selected, dir_value, file_value, "
                    "line_interval_value, apply_selected FROM ath_param WHERE logger=10"),
              "1|1|/data/ath|ath.log|30|1;");
    EXPECT_EQ(query("SELECT link_name, baud_value FROM sb_serie_line_status ORDER BY link_name"),
              "COM1|3;COM7|3;");
    QSettings oPlan(platform::getProgramDataDir() + QStringLiteral("planparams.ini"),
                    QSettings::IniFormat);
    // The serial settings are written as plain values and not as list positions: 9600, not 3.
    // Address and port go back into one text joined by a colon, and the auto pilot, which was not
    // ticked, is written as 0.
    EXPECT_EQ(oPlan.value("DynPos/DPSerialOn").toInt(), 1);
    EXPECT_EQ(oPlan.value("DynPos/DPCOM").toString(), "7");
    EXPECT_EQ(oPlan.value("DynPos/DPAUD").toString(), "9600");
    EXPECT_EQ(oPlan.value("DynPos/DPSTOP").toString(), "1");
    EXPECT_EQ(oPlan.value("DynPos/DPUDP").toString(), "10.1.1.1:6000");
    EXPECT_EQ(oPlan.value("AutoPilot/APBON").toInt(), 0);
    // Only a logger that changed has its port written, so the edit of the VT Binary port leaves
    // the SPO key without a value. The second network entry gives the interface address.
    EXPECT_EQ(guiValue("VTBLOGGER/Port"), "3022");
    EXPECT_EQ(guiValue("SPOLOGGER/Port"), "") << "SPO did not change";
    EXPECT_EQ(guiValue("RUNTIME/SendIP"), "192.168.1.7");
}

// Stored on ports this machine lacks (only COM1 here): the lists hold the present lines only, so
// an OK with nothing changed stored an empty tide and probe, switched the auto pilot and the
// dynamic positioning line off, and erased the keel line of the group the dialog hides. Now
// each stored port shows as an entry marked as absent, and OK keeps what is stored.
TEST_F(ExtSensTest, StoredPortsThisMachineLacksSurviveOk)
{
    // ttyUSB0 is COM1 here. The stored numbers 3, 5, 6 and 8 each belong to a different user of a
    // port, so an entry that ended up in the wrong list would show.
    m_lstDevices = QStringList{QStringLiteral("ttyUSB0")};
    exec("UPDATE ship_parameters SET TideComParams='3,9600,8,0,1', KeelComParams='4,4800,8,0,1';"
         "UPDATE ssv_parameters SET rs232_port=5, ComParams='5,2400,8,0,1';");
    const QByteArray baPlan = "[AutoPilot]\nAPBON=1\nAPBCOM=6\nAPBAUD=4800\nAPBBITS=8\n"
                              "APBPARITY=0\nAPBSTOP=1\n[DynPos]\nDPSerialOn=1\nDPCOM=8\n"
                              "DPAUD=19200\nDPBITS=7\nDPPARITY=2\nDPSTOP=2\nDPUDPOn=0\n"
                              "DPUDP=10.1.2.3\n";
    writeFile(platform::getProgramDataDir() + QStringLiteral("planparams.ini"), baPlan);
    {
        CExtSensDlg oDialog;
        Ui_DlgExtSens &ui = *oDialog.form();
        // The marked entry stands before the blank and exists only in the list whose stored port
        // it is. Being the current entry, it is what OK sees, and so the switch beside it can stay
        // on.
        EXPECT_EQ(comboItems(ui.cmbPortTide), "COM1,*COM3 (not on this machine), ");
        EXPECT_EQ(comboItems(ui.cmbPortSv), "COM1,UDP 5058,*COM5 (not on this machine), ");
        EXPECT_EQ(comboItems(ui.cmbPortAP), "COM1,*COM6 (not on this machine), ");
        EXPECT_EQ(comboItems(ui.cmbPortDP), "COM1,*COM8 (not on this machine), ");
        EXPECT_TRUE(ui.chkTideAvail->isChecked());
        clickOk(oDialog);
        EXPECT_EQ(oDialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(m_lstBoxes.isEmpty()) << m_lstBoxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(query("SELECT TideComParams, KeelComParams FROM ship_parameters"),
              "3,9600,8,0,1|4,4800,8,0,1;");
    EXPECT_EQ(query("SELECT rs232_port, ComParams FROM ssv_parameters"), "5|5,2400,8,0,1;");
    QSettings oPlan(platform::getProgramDataDir() + QStringLiteral("planparams.ini"),
                    QSettings::IniFormat);
    // The stored values differ from what COM1 would give, for example 4800 and 19200 baud against
    // 9600, so a rewrite from the settings of a present line would be noticed. The address without
    // a port must also stay without a colon.
    const std::pair<const char *, const char *> aKeys[]
        = {{"AutoPilot/APBON", "1"},    {"AutoPilot/APBCOM", "6"},    {"AutoPilot/APBAUD", "4800"},
           {"AutoPilot/APBBITS", "8"},  {"AutoPilot/APBPARITY", "0"}, {"AutoPilot/APBSTOP", "1"},
           {"DynPos/DPSerialOn", "1"},  {"DynPos/DPCOM", "8"},        {"DynPos/DPAUD", "19200"},
           {"DynPos/DPBITS", "7"},      {"DynPos/DPPARITY", "2"},     {"DynPos/DPSTOP", "2"},
           {"DynPos/DPUDP", "10.1.2.3"}};
    for (const auto &oKey : aKeys)
        EXPECT_EQ(oPlan.value(QLatin1String(oKey.first)).toString(), oKey.second) << oKey.first;
    EXPECT_TRUE(texts(m_oSensor.take()).empty()) << "a receiver was told of a change";

    // Moving to a present line stores that line.
    {
        // A second dialog, because the first has been accepted. COM1 has the default settings it
        // was registered with, hence 9600, 8, 0 and 1 after its number. The keel line belongs to
        // the hidden group and must stay as stored, although its neighbour in the same row
        // changes.
        CExtSensDlg oDialog;
        oDialog.form()->cmbPortTide->setCurrentText(QStringLiteral("COM1"));
        clickOk(oDialog);
    }
    EXPECT_EQ(query("SELECT TideComParams, KeelComParams FROM ship_parameters"),
              "1,9600,8,0,1|4,4800,8,0,1;");
}

TEST_F(ExtSensTest, CancelEscapeAndCloseQuestion)
{
    // Ways 2 and 3 do the same and differ only in the answer to the question. Cancel and Esc have
    // Yes as their answer on purpose: if a question came up after all, the settings would be
    // stored and the row would fail.
    const struct {
        const char *pszName;
        int nWay; // 0 Cancel, 1 Esc, 2 close box No, 3 close box Yes, 4 close after a port pick
        int nAnswer;
        bool bStored;
        QStringList lstBoxes;
    } aRows[] = {
        {"Cancel", 0, QMessageBox::Yes, false, {}},
        {"Esc", 1, QMessageBox::Yes, false, {}},
        {"close, No", 2, QMessageBox::No, false, {"Settings changed|Save changed settings?"}},
        {"close, Yes", 3, QMessageBox::Yes, true, {"Settings changed|Save changed settings?"}},
        {"close after a port pick only", 4, QMessageBox::Yes, false, {}},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SetUp();
        m_nBoxAnswer = oRow.nAnswer;
        {
            CExtSensDlg oDialog;
            Ui_DlgExtSens &ui = *oDialog.form();
            // The dialog has to be visible for the close: QDialog treats a close event as a
            // rejection only while it is shown.
            oDialog.show();
            if (oRow.nWay == 4) {
                // Picks a port but leaves the tide switch off. Tide would be off before and after,
                // so this is no change worth a question, and the dialog closes in silence.
                ui.cmbPortTide->setCurrentIndex(0);
            } else {
                ui.chkTideAvail->setChecked(true);
                ui.cmbPortTide->setCurrentText(QStringLiteral("COM7"));
                ui.cmbNetwork->setCurrentIndex(1);
            }
            if (oRow.nWay == 0) {
                ui.buttonBox->button(QDialogButtonBox::Cancel)->click();
            } else if (oRow.nWay == 1) {
                // Sent straight to the dialog, so that the row does not depend on which widget has
                // the focus or on a window being active.
                QKeyEvent oEsc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&oDialog, &oEsc);
            } else {
                oDialog.close();
            }
            // Holds for the answer Yes too: the settings are stored on the way out, but the dialog
            // still ends as rejected, so a caller cannot tell from the result whether anything was
            // saved.
            EXPECT_EQ(oDialog.result(), QDialog::Rejected);
        }
        EXPECT_EQ(m_lstBoxes, oRow.lstBoxes);
        EXPECT_EQ(query("SELECT TideComParams FROM ship_parameters"),
                  oRow.bStored ? "7,9600,8,0,1;" : ";");
        // When the answer is Yes, the tide receiver is told just as after OK; in the other rows
        // neither the table nor the receiver sees the edit.
        EXPECT_EQ(texts(m_oSensor.take()), oRow.bStored ? Texts{"$VTDSX,71,1,\n\r"} : Texts{});
        EXPECT_EQ(guiValue("RUNTIME/SendIP"), "") << "only OK stores the interface";
        TearDown();
    }
}

// Texts that would shift the receiver's fields or overrun the logger records are refused
// before anything is stored or sent, and the dialog stays open.
TEST_F(ExtSensTest, FieldsThatBreakSentencesOrRecordsAreRefused)
{
    // Each row spoils one field, and the box must name that field and its rule. The lengths and
    // ports lie just outside the limits: 300 against 299 characters, 10 digits against 9, and 0
    // and 65536 against 1 to 65535. The ten digits are a whole number, so that row can fail only
    // for its length.
    const struct {
        const char *pszName;
        std::function<void(Ui_DlgExtSens &)> fnEdit;
        const char *pszBox;
    } aRows[] = {
        {"comma in a VT Binary folder",
         [](Ui_DlgExtSens &ui) {
             ui.lineEditVTB->setText(QStringLiteral("/data/a,b"));
             ui.checkBoxVTB->click();
         },
         "External Sensors|VT Binary log folder must not contain a comma, a '*', a '$', a line "
         "break or "
         "another control character. "
         "Nothing was stored."},
        {"line feed in the SPO folder",
         [](Ui_DlgExtSens &ui) {
             ui.lineEditSPO->setText(QStringLiteral("/data/a\nb"));
             ui.checkBoxSPO->click();
         },
         "External Sensors|SPO log folder must not contain a comma, a '*', a '$', a line break or "
         "another control character. "
         "Nothing was stored."},
        {"checksum mark in the ATH folder",
         [](Ui_DlgExtSens &ui) {
             ui.lineEditAppTrue->setText(QStringLiteral("/data/a*b"));
             ui.checkBoxAppTrue->click();
         },
         "External Sensors|ATH log folder must not contain a comma, a '*', a '$', a line break or "
         "another control character. Nothing was stored."},
        {"sentence mark in the GRH folder",
         [](Ui_DlgExtSens &ui) {
             ui.lineEditGyrGrh->setText(QStringLiteral("/data/$x"));
             ui.checkBoxGyrGrh->click();
         },
         "External Sensors|GRH log folder must not contain a comma, a '*', a '$', a line break or "
         "another control character. Nothing was stored."},
        {"interval that is no number",
         [](Ui_DlgExtSens &ui) { finishEdit(ui.lineEditAppInterval, "30s"); },
         "External Sensors|Applanix interval for new line must be a whole number. "
         "Nothing was stored."},
        {"ATH folder of 300 characters",
         [](Ui_DlgExtSens &ui) {
             ui.lineEditAppTrue->setText(QString(300, QLatin1Char('f')));
             ui.checkBoxAppTrue->click();
         },
         "External Sensors|ATH log folder may have at most 299 characters. Nothing was stored."},
        {"interval of 10 characters",
         [](Ui_DlgExtSens &ui) { finishEdit(ui.lineEditGyrInterval, "1234567890"); },
         "External Sensors|Gyrolane interval for new line may have at most 9 characters. "
         "Nothing was stored."},
        {"port 0", [](Ui_DlgExtSens &ui) { finishEdit(ui.lineEditGyrGrhPort, "0"); },
         "External Sensors|Source port for GRH data must be a port number from 1 to 65535. "
         "Nothing was stored."},
        {"port 65536", [](Ui_DlgExtSens &ui) { finishEdit(ui.lineEditSPOPort, "65536"); },
         "External Sensors|SPO source port must be a port number from 1 to 65535. "
         "Nothing was stored."},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        SetUp();
        // Both logger tables are taken as text before the dialog opens and compared whole
        // afterwards, so a partial write to any column of either is found.
        const std::string strBefore
            = query("SELECT * FROM ath_param") + query("SELECT * FROM grh_param");
        {
            CExtSensDlg oDialog;
            oDialog.show();
            // A valid change goes with the bad field in each row. If the dialog stored group by
            // group and checked on the way, the tide line would already be in the database and its
            // sentence sent when the refusal came.
            oDialog.form()->chkTideAvail->setChecked(true);
            oDialog.form()->cmbPortTide->setCurrentText(QStringLiteral("COM7"));
            oRow.fnEdit(*oDialog.form());
            clickOk(oDialog);
            EXPECT_TRUE(oDialog.isVisible()) << "the operator mends the field";
            EXPECT_NE(oDialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(m_lstBoxes, QStringList{QLatin1String(oRow.pszBox)});
        EXPECT_EQ(query("SELECT TideComParams FROM ship_parameters"), ";");
        EXPECT_EQ(query("SELECT * FROM ath_param") + query("SELECT * FROM grh_param"), strBefore);
        EXPECT_TRUE(texts(m_oSensor.take()).empty());
        EXPECT_TRUE(texts(m_oLogger.take()).empty());
        // gui.ini must not even be created: the refusal has to come before the first write to any
        // of the stores, not only before the database ones.
        EXPECT_FALSE(QFile::exists(platform::getGuiIniPath()));
        TearDown();
    }
}

TEST_F(ExtSensTest, FailedInsertRollsBackAndKeepsTheOldRows)
{
    exec("UPDATE ath_param SET dir_value='/old' WHERE logger=10;"
         "CREATE TRIGGER no_new_ath BEFORE INSERT ON ath_param BEGIN "
         "SELECT RAISE(ABORT, 'refused'); END;"
         "INSERT INTO sb_com_lines VALUES('COM7');"
         "INSERT INTO user_ser_lines VALUES(1,19,'COM7',0);"
         "INSERT INTO sb_serie_line_status VALUES(1,2,'COM7',1,1,3,1,1,1,0,1,0);");
    CExtSensDlg oDialog;
    // This trigger must come after the dialog is built, because opening registers the new COM1 by
    // inserting its status row. It refuses COM1 alone, so the insert for COM7 can succeed and has
    // to be undone together with it.
    exec("CREATE TRIGGER no_status BEFORE INSERT ON sb_serie_line_status "
         "WHEN NEW.link_name='COM1' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    m_strChosen = QStringLiteral("/new");
    oDialog.form()->btnTrueHeaveBrowse->click();
    clickOk(oDialog);
    // One row for each of the two loggers: the first keeps its old folder and the second its empty
    // one. The trigger on this table refuses any insert, so a row deleted ahead of its replacement
    // would be missing here without the rollback.
    EXPECT_EQ(query("SELECT dir_value FROM ath_param ORDER BY logger"), "/old;;");
    EXPECT_EQ(query("SELECT link_name, baud_value FROM sb_serie_line_status ORDER BY link_name"),
              "COM1|3;COM7|3;")
        << "the status rows stay as they were";
    // A logger whose row was not stored hears nothing: it goes on as the stored row has it,
    // which is what the next start tells it. The box names what was not stored.
    EXPECT_TRUE(texts(m_oLogger.take()).empty());
    // One box for all failures, in the order of the dialog's parts. The PPP logger is named
    // although only the ATH folder was changed, since both have their rows in the table that
    // refuses inserts.
    EXPECT_EQ(m_lstBoxes,
              QStringList{
                  QStringLiteral("External Sensors|Not stored: serial line settings, ATH logger "
                                 "settings, PPP logger settings (the settings database %1 gave an "
                                 "error). Nothing was sent for these; the other settings were "
                                 "stored.")
                      .arg(CSettingsDbSource::databaseFile())});
}

// A settings database that refuses every write (a read-only file): OK closed the dialog as if
// everything was stored, and the ATH logger was told to start while its row still said
// stopped, so that the next start stopped it again. Now one box names what was not stored, the
// dialog stays open, and nothing is sent for what was not stored; the VT Binary logger, kept
// in gui.ini, is stored and told (to stay stopped).
TEST_F(ExtSensTest, ReadOnlyDatabaseIsToldAndNothingUnstoredIsSent)
{
    // Held to the end of the test, so the queries below run on the read-only file as well; reading
    // it is still possible. An account that is above file permissions, such as root, cannot run
    // this test and skips it.
    const vdsxtest::CReadOnlyFile oReadOnly(CSettingsDbSource::databaseFile());
    if (!oReadOnly.isReadOnly())
        GTEST_SKIP() << "this account cannot make a file read-only for itself";
    {
        CExtSensDlg oDialog;
        Ui_DlgExtSens &ui = *oDialog.form();
        oDialog.show();
        // Three edits with different fates: the tide line and the ATH logger need the database and
        // must be reported, while the VT Binary port goes to gui.ini and must get through.
        ui.chkTideAvail->setChecked(true);
        ui.cmbPortTide->setCurrentText(QStringLiteral("COM7"));
        ui.checkBoxAppTrue->click();
        finishEdit(ui.lineEditVTBPort, QStringLiteral("3022"));
        clickOk(oDialog);
        EXPECT_TRUE(oDialog.isVisible()) << "nothing says the settings were saved";
        EXPECT_NE(oDialog.result(), QDialog::Accepted);
    }
    // The box also names parts that were not edited, such as the probe and the PPP logger, because
    // OK tries to write them along with their neighbours. %1 is the path of the database file.
    EXPECT_EQ(m_lstBoxes,
              QStringList{QStringLiteral(
                              "External Sensors|Not stored: serial line settings, sound velocity "
                              "probe, realtime tide, ATH logger settings, PPP "
                              "logger settings (the settings database %1 is read-only). Nothing "
                              "was sent for these; the other settings were stored.")
                              .arg(CSettingsDbSource::databaseFile())});
    EXPECT_EQ(query("SELECT logging_selected FROM ath_param WHERE logger=10"), "0;");
    EXPECT_EQ(query("SELECT TideComParams FROM ship_parameters"), ";");
    EXPECT_TRUE(texts(m_oSensor.take()).empty());
    // The VT Binary sentence is the only one for the loggers. The ATH logger was ticked, but its
    // row could not be stored, so no start is sent for it.
    EXPECT_EQ(texts(m_oLogger.take()), Texts{"$VTDSX,179\n\r"});
    EXPECT_EQ(guiValue("VTBLOGGER/Port"), "3022");
}

// The database held by another program while the dialog is open (a browser with an unsaved
// edit): each write of the apply waited 100 s, as the dialog's connection named no timeout,
// and OK then closed as if all was stored. Now each write fails after the busy timeout and
// the box names what was not stored.
TEST_F(ExtSensTest, HeldDatabaseIsToldWithinTheBusyTimeout)
{
    // The destructor puts the usual timeout back on each way out, also when an ASSERT_ below
    // returns from the test early. Without it the tests that follow would run with the 300 ms.
    struct SShortTimeout {
        SShortTimeout() { dbExtAccessor().setBusyTimeout(300); }
        ~SShortTimeout() { dbExtAccessor().setBusyTimeout(CDBoperations::nBusyTimeoutMs); }
    } oShort;
    {
        CExtSensDlg oDialog;
        oDialog.show();
        // The hold starts after the dialog was built, so that reading the settings succeeds and
        // only the writes of OK meet the lock.
        const vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
        ASSERT_TRUE(oHeld.isHeld());
        oDialog.form()->chkTideAvail->setChecked(true);
        oDialog.form()->cmbPortTide->setCurrentText(QStringLiteral("COM7"));
        clickOk(oDialog);
        // The hold ends by itself after a while. If that had happened, the writes could have
        // succeeded late, and the checks below would no longer speak about a busy database.
        EXPECT_FALSE(oHeld.wasWaitedOut()) << "a write waited for the database";
        EXPECT_NE(oDialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(m_lstBoxes,
              QStringList{QStringLiteral(
                              "External Sensors|Not stored: serial line settings, sound velocity "
                              "probe, realtime tide (the settings database %1 "
                              "is busy: another program holds it). Nothing was sent for these; "
                              "the other settings were stored.")
                              .arg(CSettingsDbSource::databaseFile())});
    // The hold is released at the end of the block, so this query finds the database free and
    // shows that nothing was written later on.
    EXPECT_EQ(query("SELECT TideComParams FROM ship_parameters"), ";");
    EXPECT_TRUE(texts(m_oSensor.take()).empty());
}

// The station reads the logger records in the local 8-bit encoding when it tells the loggers
// their settings at start: a folder beyond ASCII is stored so, and shown again as chosen.
TEST_F(ExtSensTest, FolderBeyondAsciiIsStoredAsTheStationReadsIt)
{
    const QString strFolder = QStringLiteral("/data/\u00f8st/\u0142\u00f3d\u017a");
    {
        // The first dialog is gone before the second one opens, so the second can have the folder
        // only from the database. Together they check both directions: the bytes that are stored,
        // and the text made from them again.
        CExtSensDlg oDialog;
        m_strChosen = strFolder;
        oDialog.form()->btnTrueHeaveBrowse->click();
        clickOk(oDialog);
    }
    EXPECT_EQ(query("SELECT dir_value FROM ath_param WHERE logger=10"),
              strFolder.toLocal8Bit().toStdString() + ";");
    CExtSensDlg oAgain;
    EXPECT_EQ(oAgain.form()->lineEditAppTrue->text(), strFolder);
}

TEST_F(ExtSensTest, ComParamsTextsAndBlankPorts)
{
    // The line holds list positions for baud, data bits, stop bits and parity, while the text has
    // port number, baud, data bits, parity and stop bits. The last two change places: stop
    // position 1 and parity position 2 of the COM12 row end as parity 2 and 2 stop bits.
    const struct {
        const char *pszName;
        SComLineSettings oLine;
        const char *pszText;
        bool bBadBaud;
    } aRows[] = {
        {"COM3 9600 8N1", {"COM3", 3, 1, 0, 0}, "3,9600,8,0,1", false},
        {"COM12 1200 7E2", {"COM12", 0, 0, 1, 2}, "12,1200,7,2,2", false},
        {"baud index 7", {"COM4", 7, 1, 0, 1}, "4,9600,8,1,1", true},
        {"baud index -1", {"COM4", -1, 1, 0, 1}, "4,9600,8,1,1", true},
        {"no name", {"", 0, 0, 0, 0}, "", false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A baud position outside the list, below or above, gives 9600 and sets the flag, so a
        // caller can tell the fallback from a stored 9600. A line without a name gives an empty
        // text and is no error.
        bool bBad = false;
        EXPECT_EQ(toComParams(oRow.oLine, &bBad), QByteArray(oRow.pszText));
        EXPECT_EQ(bBad, oRow.bBadBaud);
    }
    // Tide switched on without a port is tide off, not ",1200,7,0,1".
    exec("UPDATE ship_parameters SET TideComParams='7,9600,8,0,1';");
    {
        CExtSensDlg oDialog;
        // The blank entry with the switch on is the case at issue. It is stored as an empty text,
        // and the receiver gets the sentence with 0 because the tide was on before.
        oDialog.form()->cmbPortTide->setCurrentText(QStringLiteral(" "));
        oDialog.form()->chkTideAvail->setChecked(true);
        clickOk(oDialog);
    }
    EXPECT_EQ(query("SELECT TideComParams FROM ship_parameters"), ";");
    EXPECT_EQ(texts(m_oSensor.take()), Texts{"$VTDSX,71,0,\n\r"});
}

// The form as written down for the dialog: names, texts, read-only and hidden states.
TEST_F(ExtSensTest, FormMatchesItsTable)
{
    CExtSensDlg oDialog;
    EXPECT_EQ(oDialog.objectName(), "DlgExtSens");
    EXPECT_EQ(oDialog.windowTitle(), "External Sensors");
    EXPECT_EQ(oDialog.size(), QSize(1175, 933));
    EXPECT_TRUE(oDialog.isModal());
    EXPECT_FALSE(oDialog.isSizeGripEnabled());
    // pszText is compared for group titles, labels and buttons only. For a line edit the column is
    // ignored, whether it is empty or null, and bReadOnly is looked at for line edits alone.
    const struct {
        const char *pszName;
        const char *pszText; // group title, label, check box or button text
        bool bReadOnly;
        bool bHidden;
    } aRows[] = {
        {"groupBox", "Input Setup", false, false},
        {"groupBox_5", "Surface Sound Velocity Probe", false, false},
        {"label_7", "Probe Type", false, false},
        {"label_6", "Port", false, false},
        {"chkSvAvail", "Probe Available", false, false},
        {"txtExtPort", "Ext. SSV dgms to UDP port 4001", false, true},
        {"groupBox_4", "Realtime Tide", false, false},
        {"chkTideAvail", "Realtime Tide Available", false, false},
        {"label_8", "Port", false, false},
        {"groupBox_13", "Applanix", false, false},
        {"label_15", "Interval for new line(min.):", false, false},
        {"label_16", "Source port for ATH data:", false, false},
        {"groupBox_8", "ATH log parameters", false, false},
        {"checkBoxAppTrue", "Start Applanix PosMV TrueHeave logging", false, false},
        {"lineEditAppTrue", "", true, false},
        {"btnTrueHeaveBrowse", "...", false, false},
        {"groupBox_9", "PPP log parameters", false, false},
        {"checkBoxAppRaw", "Start Applanix PosMV (raw GPS) logging", false, false},
        {"lineEditAppRaw", "", true, false},
        {"btnRawGpsBrowse", "...", false, false},
        {"groupBox_16", "VT Binary and SPO", false, false},
        {"label_19", "Interval for new line(min.):", false, false},
        {"groupBox_18", "SPO log parameters", false, false},
        {"label_18", "Source port", false, false},
        {"checkBoxSPO", "Start SPO logging", false, false},
        {"lineEditSPO", nullptr, false, false},
        {"btnSPOBrowse", "...", false, false},
        {"groupBox_17", "VT Binary log parameters", false, false},
        {"label_20", "Source port", false, false},
        {"checkBoxVTB", "Start VT Binary logging", false, false},
        {"lineEditVTB", nullptr, false, false},
        {"btnVTBBrowse", "...", false, false},
        {"groupBox_2", "Output Setup", false, false},
        {"groupBox_7", "Auto Pilot", false, false},
        {"chkApAvail", "Auto Pilot avail", false, false},
        {"label_10", "Port", false, false},
        {"groupBox_10", "Dyn Pos", false, false},
        {"chkDPSer", "Serial", false, false},
        {"label_11", "Port", false, false},
        {"chkDPLan", "LAN", false, false},
        {"label_12", "IP addr.", false, false},
        {"label_13", "Port", false, false},
        {"groupBox_6", "Depth Below Keel (DPT)", false, true},
        {"chkDptAvail", "Depth Below Keel avail", false, false},
        {"label_9", "Port", false, false},
        {"groupBox_14", "Gyrolane", false, false},
        {"label_21", "Interval for new line(min.):", false, false},
        {"groupBox_11", "RTCM log parameters", false, false},
        {"label_22", "Source port for Gyrolane RTCM data:", false, false},
        {"checkBoxGyrRtcm", "Start Gyrolane RTCM logging", false, false},
        {"lineEditGyrRtcm", "", true, false},
        {"btnRTCMBrowse", "...", false, false},
        {"groupBox_12", "GRH log parameters", false, false},
        {"label_25", "Source port for GRH data:", false, false},
        {"checkBoxGyrGrh", "Start Gyrolane Real Heave logging", false, false},
        {"lineEditGyrGrh", "", true, false},
        {"btnGRHBrowse", "...", false, false},
        {"groupBox_15", "Network", false, false},
        {"label_14", "Set interface for output to helmsman", false, false},
        {"groupBox_3", "COM port settings", false, false},
        {"label", "Port:", false, false},
        {"label_2", "Baud Rate:", false, false},
        {"label_3", "Data Bits:", false, false},
        {"label_4", "Stop Bits:", false, false},
        {"label_5", "Parity:", false, false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // Found by object name among all descendants, so a widget may move to another group or
        // layout without a change here. A missing name ends the whole test, as the rows after it
        // would use a null pointer.
        auto *poWidget = oDialog.findChild<QWidget *>(QLatin1String(oRow.pszName));
        ASSERT_NE(poWidget, nullptr);
        QString strText;
        if (auto *poGroup = qobject_cast<QGroupBox *>(poWidget))
            strText = poGroup->title();
        else if (auto *poLabel = qobject_cast<QLabel *>(poWidget))
            strText = poLabel->text();
        else if (auto *poButton = qobject_cast<QAbstractButton *>(poWidget))
            strText = poButton->text();
        if (oRow.pszText && !qobject_cast<QLineEdit *>(poWidget)) {
            EXPECT_EQ(strText.toStdString(), oRow.pszText);
        }
        if (auto *poEdit = qobject_cast<QLineEdit *>(poWidget)) {
            EXPECT_EQ(poEdit->isReadOnly(), oRow.bReadOnly);
        }
        // isHidden() is the widget's own flag and does not follow its parents. That is why it can
        // be checked on a dialog that is never shown, and why the check box in the hidden keel
        // group counts as not hidden.
        EXPECT_EQ(poWidget->isHidden(), oRow.bHidden);
    }
    Ui_DlgExtSens &ui = *oDialog.form();
    EXPECT_EQ(comboItems(ui.m_cmbData), "7,*8");
    EXPECT_EQ(comboItems(ui.m_cmbStop), "*1,2");
    EXPECT_EQ(comboItems(ui.m_cmbParity), "*None,Odd,Even");
    EXPECT_EQ(ui.groupBox_3->maximumWidth(), 200);
    EXPECT_EQ(ui.buttonBox->orientation(), Qt::Vertical);
    EXPECT_EQ(ui.btnSPOBrowse->maximumWidth(), 40);
    EXPECT_EQ(oDialog.styleSheet(), "QLineEdit {font-size: 12pt; min-height: 16px;}");
    EXPECT_TRUE(ui.lineEditSPO->styleSheet().isEmpty());
    EXPECT_TRUE(ui.lineEditGyrRtcmPort->styleSheet().isEmpty());
    EXPECT_TRUE(ui.lineEditAppPort->styleSheet().contains("@mainBackground_normal"));
    // The last probe type shows the external port's note and takes the port selector away.
    ui.cmbSvType->setCurrentIndex(ui.cmbSvType->count() - 1);
    // The rule hangs on the last position and not on a name. Going back to position 1 must undo
    // both effects, which also checks that the dialog reacts to each change and not just once at
    // opening.
    EXPECT_FALSE(ui.txtExtPort->isHidden());
    EXPECT_FALSE(ui.cmbPortSv->isEnabled());
    ui.cmbSvType->setCurrentIndex(1);
    EXPECT_TRUE(ui.txtExtPort->isHidden());
    EXPECT_TRUE(ui.cmbPortSv->isEnabled());
}

// A probe line stored in another program's form ("baud,data,parity,stop", as the demo database
// holds it) survives an OK with nothing changed; a change of its port's line rewrites it.
TEST_F(ExtSensTest, AnUnchangedProbeLineKeepsItsStoredText)
{
    m_lstDevices = QStringList{QStringLiteral("ttyUSB0")};
    exec("UPDATE ssv_parameters SET rs232_port=1, ComParams='9600,8,N,1';");
    {
        CExtSensDlg oDialog;
        // The port comes from its own column, rs232_port. The text beside it starts with a baud
        // rate, so reading its first field as a port would look for a COM9600.
        EXPECT_EQ(oDialog.form()->cmbPortSv->currentText(), "COM1");
        clickOk(oDialog);
        EXPECT_EQ(oDialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(m_lstBoxes.isEmpty()) << m_lstBoxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(query("SELECT rs232_port, ComParams FROM ssv_parameters"), "1|9600,8,N,1;");
    // Looks only for sentences that start with the probe's number, since rfind() from position 0
    // matches at the start alone. Other sentences would not fail this test.
    const Texts vecSent = texts(m_oSensor.take());
    EXPECT_TRUE(std::none_of(vecSent.begin(), vecSent.end(), [](const std::string &str) {
        return str.rfind("$VTDSX,47,", 0) == 0;
    })) << "the probe's receiver was told of a change";

    {
        CExtSensDlg oDialog;
        Ui_DlgExtSens &ui = *oDialog.form();
        // Changes the line through the COM port settings and leaves the probe's own group alone.
        // The probe uses COM1, so its stored text has to follow: position 2 is 4800 baud, and the
        // text is now in the dialog's own form.
        ui.m_cmbPorts->setCurrentText(QStringLiteral("COM1"));
        ui.m_cmbBaud->setCurrentIndex(2);
        clickOk(oDialog);
    }
    EXPECT_EQ(query("SELECT rs232_port, ComParams FROM ssv_parameters"), "1|1,4800,8,0,1;");
}

// On a 1280x800 screen the form is taller than the dialog and scrolls: OK and Cancel stay in
// view wherever it is scrolled to.
TEST_F(ExtSensTest, OkAndCancelStayInViewWhenTheFormScrolls)
{
    CExtSensDlg oDialog;
    // Smaller than the screen by 40 and 80 pixels, which leaves 1240 by 720 for the dialog with
    // its frame and bars.
    oDialog.resize(1280 - 40, 800 - 80);
    oDialog.show();
    Ui_DlgExtSens &ui = *oDialog.form();
    QScrollBar *poBar = ui.scrollArea->verticalScrollBar();
    // The scroll range is known only after the layout has run, which happens in events after
    // show(). Without this wait the maximum could still be 0, and the three positions below would
    // all be the same.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poBar->maximum() > 0; }))
        << "the form fits: nothing to scroll";
    for (int nScroll : {0, poBar->maximum() / 2, poBar->maximum()}) {
        SCOPED_TRACE(nScroll);
        poBar->setValue(nScroll);
        QCoreApplication::processEvents();
        for (auto eButton : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
            QPushButton *poButton = ui.buttonBox->button(eButton);
            // Two checks, as each misses a case: the rectangle shows that the button lies inside
            // the dialog, and the visible region, which its parents clip, that no scrolled area
            // cuts it off.
            const QRect oInDialog(poButton->mapTo(&oDialog, QPoint(0, 0)), poButton->size());
            EXPECT_TRUE(oDialog.rect().contains(oInDialog)) << poButton->text().toStdString();
            EXPECT_EQ(poButton->visibleRegion().boundingRect(), poButton->rect())
                << poButton->text().toStdString() << " is cut by the scrolled form";
        }
    }
    oDialog.hide();
}

namespace {
// The dialog's accessor waits for a held database as briefly as a test allows.
struct SShortBusyTimeout {
    SShortBusyTimeout() { dbExtAccessor().setBusyTimeout(300); }
    ~SShortBusyTimeout() { dbExtAccessor().setBusyTimeout(CDBoperations::nBusyTimeoutMs); }
};

// Only the part of the message about the database, for use with contains(): the text of the box
// around it may change without breaking these tests.
QString databaseText(const char *pszReason)
{
    return QStringLiteral("could not be read: the settings database %1 %2")
        .arg(CSettingsDbSource::databaseFile(), QLatin1String(pszReason));
}
} // namespace

// Another program held the database while the dialog opened: each read waited and failed
// unchecked, the dialog showed defaults, and its OK, once the hold had ended, stored "" over
// the stored tide and keel. Now one box names the database and why, the database's part of
// the dialog opens read-only, and OK stores none of it.
TEST_F(ExtSensTest, HeldDatabaseAtOpenIsToldAndItsStoredValuesSurviveOk)
{
    exec("UPDATE ship_parameters SET TideComParams='7,9600,8,0,1', KeelComParams='1,4800,8,0,1';");
    const SShortBusyTimeout oShort;
    // Ignore is the answer that opens the dialog without the database; Retry would read again
    // while the hold is still on.
    m_nBoxAnswer = QMessageBox::Ignore;
    {
        // The dialog must outlive the hold, hence the pointer declared outside the inner block.
        // With the database free again at OK, a write would succeed, so the stored lines survive
        // only because the dialog itself leaves them alone.
        std::unique_ptr<CExtSensDlg> poDialog;
        {
            const vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile());
            ASSERT_TRUE(oHeld.isHeld());
            poDialog = std::make_unique<CExtSensDlg>();
            EXPECT_FALSE(oHeld.wasWaitedOut()) << "the load waited for the database";
        }
        poDialog->show();
        EXPECT_TRUE(poDialog->isDatabaseReadOnly());
        EXPECT_FALSE(poDialog->form()->groupBox_4->isEnabled()) << "realtime tide";
        // Its blank fields do not read as "off".
        EXPECT_TRUE(poDialog->form()->groupBox_4->title().endsWith(" (not read)"))
            << poDialog->form()->groupBox_4->title().toStdString();
        EXPECT_TRUE(poDialog->form()->groupBox_5->title().endsWith(" (not read)"));
        clickOk(*poDialog);
        // OK closes the dialog as usual: what could not be read was already reported at opening,
        // and the single box counted below shows that it is not reported again.
        EXPECT_EQ(poDialog->result(), QDialog::Accepted);
    }
    EXPECT_EQ(query("SELECT TideComParams, KeelComParams FROM ship_parameters"),
              "7,9600,8,0,1|1,4800,8,0,1;");
    // Stops the test unless there is exactly one box, since at(0) below needs an entry.
    ASSERT_EQ(m_lstBoxes.size(), 1) << m_lstBoxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_lstBoxes.at(0).contains(databaseText("is busy: another program holds it")))
        << m_lstBoxes.at(0).toStdString();
    EXPECT_TRUE(texts(m_oSensor.take()).empty()) << "a receiver was told of a change";
}

// Another program in the middle of a write lets every read pass: the first open on a machine
// with a new port reads all, shows it writable and tells nothing; the port is registered by an
// open once the write has ended.
TEST_F(ExtSensTest, AWriteLockOfAnotherProgramLeavesTheOpenWritable)
{
    exec("UPDATE ship_parameters SET TideComParams='1,9600,8,0,1';");
    const SShortBusyTimeout oShort;
    // ttyS6 (COM7) and ttyUSB0 (COM1) are present, neither registered yet.
    exec("DELETE FROM sb_com_lines;");
    {
        // The last argument makes this a hold for writing, unlike the plain hold of the other
        // tests, and the one before it is how long it lasts at most.
        const vdsxtest::CHeldDatabase oHeld(CSettingsDbSource::databaseFile(),
                                            vdsxtest::scaledMs(vdsxtest::kEventuallyMs), true);
        ASSERT_TRUE(oHeld.isHeld());
        CExtSensDlg oDialog;
        EXPECT_FALSE(oHeld.wasWaitedOut()) << "the open waited for the write lock";
        EXPECT_FALSE(oDialog.isDatabaseReadOnly());
        EXPECT_TRUE(oDialog.form()->groupBox_4->isEnabled()) << "realtime tide";
        // The tide line is on COM1, which could not be registered during this open. The dialog
        // must show it as on all the same, because its stored text was read.
        EXPECT_TRUE(oDialog.form()->chkTideAvail->isChecked()) << "the stored tide line";
    }
    EXPECT_TRUE(m_lstBoxes.isEmpty()) << m_lstBoxes.join(QLatin1Char('\n')).toStdString();
    // Empty, so the registration was given up without a box. It is not lost: the next dialog below
    // finds both ports missing and adds them.
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines ORDER BY link_name"), "");
    CExtSensDlg oAfter;
    EXPECT_FALSE(oAfter.isDatabaseReadOnly());
    EXPECT_EQ(query("SELECT link_name FROM sb_com_lines ORDER BY link_name"), "COM1;COM7;");
    EXPECT_EQ(comboItems(oAfter.form()->m_cmbPorts), "*COM1,COM7");
}

// Retry in the box reads again: once the other program has let go, the dialog shows what is
// stored and stores as usual.
TEST_F(ExtSensTest, RetryReadsAgainOnceTheDatabaseAnswers)
{
    exec("UPDATE ship_parameters SET TideComParams='7,9600,8,0,1';");
    const SShortBusyTimeout oShort;
    // On the heap, so that the box handler below can end the hold in the middle of the dialog's
    // constructor.
    auto poHeld = std::make_unique<vdsxtest::CHeldDatabase>(CSettingsDbSource::databaseFile());
    ASSERT_TRUE(poHeld->isHeld());
    // Takes the place of the fixture's answer. It notes the box, frees the database and only then
    // answers Retry, so the second reading must succeed; the handler runs while oDialog is still
    // being built.
    SDialogServices::current().fnRunBox = [&](QMessageBox &oBox) {
        m_lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
        poHeld.reset();
        return int(QMessageBox::Retry);
    };
    CExtSensDlg oDialog;
    ASSERT_EQ(m_lstBoxes.size(), 1);
    EXPECT_TRUE(m_lstBoxes.at(0).contains(databaseText("is busy: another program holds it")));
    EXPECT_FALSE(oDialog.isDatabaseReadOnly());
    EXPECT_TRUE(oDialog.form()->chkTideAvail->isChecked());
    EXPECT_EQ(oDialog.form()->cmbPortTide->currentText(), QStringLiteral("COM7"));
    // The first reading may have filled some of the lists already. Each port appears once, so
    // reading again has to start from empty lists and not add to them.
    EXPECT_EQ(comboItems(oDialog.form()->cmbPortTide), "COM1,*COM7, ") << "the lines read twice";
    // An edit after the retry shows that the dialog is fully usable: switching the tide off has to
    // reach the database as an empty text.
    oDialog.form()->chkTideAvail->setChecked(false);
    clickOk(oDialog);
    EXPECT_EQ(query("SELECT TideComParams FROM ship_parameters"), ";");
}

// The database deleted while the station runs: the dialog opened empty, and its OK refused
// with "Applanix interval for new line must be a whole number. Nothing was stored.", a field's
// format in place of the reason. Now the box says the database is missing, OK stores nothing
// of what it could not read, and no empty database is made in its place.
TEST_F(ExtSensTest, MissingDatabaseIsToldByItsReasonNotByAFieldsFormat)
{
    // Removed before the dialog is built, so the reads at opening meet a missing file. No query()
    // follows in this test; the checks look at the file, the box and gui.ini.
    QFile::remove(CSettingsDbSource::databaseFile());
    m_nBoxAnswer = QMessageBox::Ignore;
    {
        CExtSensDlg oDialog;
        oDialog.show();
        // The operator passes through the empty interval on the way to OK.
        Q_EMIT oDialog.form()->lineEditAppInterval->editingFinished();
        // A change that does not need the database, to show that OK still stores that part while
        // it leaves out the rest.
        finishEdit(oDialog.form()->lineEditVTBPort, QStringLiteral("3022"));
        clickOk(oDialog);
        EXPECT_EQ(oDialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(m_lstBoxes.size(), 1) << m_lstBoxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_lstBoxes.at(0).contains(databaseText("is missing")))
        << m_lstBoxes.at(0).toStdString();
    // SQLite creates a missing file when a database is opened for writing in its default mode, so
    // this fails if the dialog opens it that way, at opening or at OK.
    EXPECT_FALSE(QFileInfo::exists(CSettingsDbSource::databaseFile()));
    EXPECT_EQ(guiValue(QStringLiteral("VTBLOGGER/Port")), "3022") << "gui.ini's part is stored";
}
