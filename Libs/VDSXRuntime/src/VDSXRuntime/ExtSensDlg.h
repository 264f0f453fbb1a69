#pragma once

#include <QByteArray>
#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

#include <string>

class CDBoperations;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QCloseEvent;
class QLineEdit;
class QMessageBox;
struct Ui_DlgExtSens;

// One serial line's settings as selector indexes (the orders of the COM port selectors).
struct SComLineSettings {
    QString strName;
    int nBaud = 0;   // 0..4: 1200, 2400, 4800, 9600, 19200 bit/s
    int nData = 0;   // 0: 7 data bits, else 8
    int nStop = 0;   // 0: 1 stop bit, else 2
    int nParity = 0; // 0 None, 1 Odd, 2 Even
};

// The com-parameter text "port,baud,data,parity,stop" of a line, such as "3,9600,8,0,1" for
// COM3 at 9600 baud, 8 data bits, no parity, 1 stop bit. A baud index outside the table
// gives 9600 (bWarn tells the caller). An entry without a name gives the empty text: a line
// nobody chose is no line.
QByteArray toComParams(const SComLineSettings &oLine, bool *pbBadBaud = nullptr);

// The probe type names of the token "ADD_SIL_SSV_PROBE_TYPE": each name ends with ';', so a
// last part without one is no name.
QStringList probeTypesFromToken(const std::string &strToken);

// Splits a "DPUDP" text "address:port" into its two parts; both empty without a ':'.
void splitDpUdp(const QString &strValue, QString *pstrAddress, QString *pstrPort);

// "External Sensors": the serial lines, the sound-velocity probe, realtime tide, autopilot,
// dynamic positioning and depth-below-keel inputs and outputs, the helmsman's network
// interface and six data loggers. Everything is read at construction and stored on OK (or Yes
// to the close question); the sensor-input and logger-control receivers are told with
// "$VTDSX" sentences over UDP. Texts that would break a sentence or overrun a database field
// are refused before anything is stored.
class CExtSensDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CExtSensDlg(QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {});
    ~CExtSensDlg() override;

    virtual void apply();
    virtual void cancel();

    Ui_DlgExtSens *form() const { return m_poUi; }
    const QMap<QString, SComLineSettings> &serialLines() const { return m_mapLines; }
    bool anyChangeFlag() const;

    // Whether the database's part of the form (serial lines, probe, tide, keel, auto pilot,
    // dynamic positioning, the Applanix and Gyrolane loggers) could not be read and is shown
    // read-only: OK then stores none of it.
    bool isDatabaseReadOnly() const { return m_bDbReadOnly; }

    static const char *const kUser;
    static constexpr int kModelId = 19;
    static constexpr int kSounderType = 19;
    static constexpr int kSounderSerial = 99;

public Q_SLOTS:
    void handleButtonClick(QAbstractButton *poButton);
    void onPortChanged(int nIndex);
    void onBaudChanged(int nIndex);
    void onDatabitChanged(int nIndex);
    void onStopbitChanged(int nIndex);
    void onParityChanged(int nIndex);
    void onSvTypeChanged(int nIndex);
    void onChangeStartAppTrue();
    void onChangeStartAppRaw();
    void onChangeAppInterval();
    void onChangeAppPort();
    void onChooseAppTrue();
    void onChooseAppRaw();
    void onChangeStartRtcm();
    void onChangeStartGrh();
    void onChangeGyrInterval();
    void onChangeRtcmPort();
    void onChangeGrhPort();
    void onChooseGyrRtcm();
    void onChooseGyrGrh();
    void onChangeStartVTB();
    void onChangeStartSPO();
    void onChangeVTBInterval();
    void onChangeVTBPort();
    void onChooseVTB();
    void onChangeSPOPort();
    void onChooseSPO();

Q_SIGNALS:
    void applyClicked();
    void cancelClicked();

protected:
    void closeEvent(QCloseEvent *poEvent) override;

public:
    void accept() override;

private:
    void fillNetwork();
    // Connects and shows everything, the database's part as one chain of statements.
    void loadAll();
    // A read of the database's part: true when it gave the row or found none stored; a
    // failure (busy, gone, no connection) is kept with its reason for the box.
    bool noteRead(int nResult);
    // One box for a failed read: Retry connects and reads again; otherwise the database's
    // part stays read-only.
    void offerRetryOrReadOnly();
    void setDatabasePartReadOnly();
    int runBox(QMessageBox &oBox);
    // noteStored for a database write: keeps the database's reason for the box.
    bool noteDbStored(bool bStored, const char *pszWhat);
    void connectControls();
    // Registers the present ports and drops the absent ones; true when it changed the lines.
    bool syncSerialLines();
    void loadSensorSettings();
    void loadProbe();
    void loadPlanParams();
    void loadLoggerSettings();
    void loadDatabaseLoggers();
    // Stores everything; false when a field was refused (nothing stored or sent) or when a
    // setting was not stored (told in a box; its receiver is not told either).
    bool applySensorSettings();
    // Keeps what was not stored for the box that ends the apply, and logs why.
    bool noteStored(bool bStored, const char *pszWhat);
    bool tellNotStored();
    bool validateFields();
    void applySerialLines();
    void applyProbe();
    void applyPlanParams();
    void applyTide();
    void applyKeel();
    void applyApplanixLoggers();
    void applyGyrolaneLoggers();
    void applyVtbLogger();
    void applySpoLogger();
    void chooseFolder(QLineEdit *poEdit, bool *pbFlag, bool *pbSecondFlag = nullptr);
    void sendSensor(const QByteArray &baSentence);
    void sendLogger(const QList<QByteArray> &lstSentences);
    QByteArray comParamsOf(const QString &strPort);
    // The line text of a ticked row: the stored one while a port this machine lacks is
    // selected, else that of the selected line; empty when unticked.
    QByteArray storedOrShownParams(const QCheckBox *poBox, QComboBox *poCombo,
                                   const QByteArray &baStored);
    int sounderTypeIndex() const;

    Ui_DlgExtSens *m_poUi = nullptr;
    CDBoperations &m_oDb;
    QStringList m_lstPorts;
    QMap<QString, SComLineSettings> m_mapLines;
    int m_nLoadedProbeType = 0;
    bool m_bSensorsChanged = false;
    QByteArray m_baProbeParams;
    QByteArray m_baTideParams;
    QByteArray m_baKeelParams;
    QByteArray m_baProbeParamsOpen;
    int m_nProbePortOpen = 0;
    // The probe's port entry and that port's line parameters as the dialog opened with them.
    QString m_strProbePortOpen;
    QByteArray m_baProbeLineOpen;
    // The dynamic-positioning UDP text as stored when its two fields cannot show it.
    QString m_strDpUdpUnshown;
    QByteArray m_baTideParamsOpen;
    QByteArray m_baKeelParamsOpen;
    QByteArray m_baAthFile;
    QByteArray m_baPppFile;
    QByteArray m_baRtcmFile;
    QByteArray m_baGrhFile;
    QByteArray m_baVtbPattern;
    QByteArray m_baSpoPattern;
    bool m_bApplanixChanged = false;
    bool m_bGyrolaneChanged = false;
    bool m_bVtbChanged = false;
    bool m_bSpoChanged = false;
    // Set by a refused apply, so that the button box's accept keeps the dialog open.
    bool m_bRefused = false;
    QStringList m_lstNotStored;
    // Why the database stored nothing (its reason, from the first write it refused).
    QString m_strNotStoredWhy;
    bool m_bDbReadFailed = false;
    bool m_bDbReadOnly = false;
    QString m_strDbProblem;
};
