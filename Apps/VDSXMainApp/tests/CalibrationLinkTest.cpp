// The calibration link: the window against a WebSocket peer on a port of its own, standing
// in for the calibration tool.
#include "LogRecorder.h"
#include "MainWindowFixture.h"

#include "VDSXMainApp/CalibrationLink.h"
#include "OrvidViewer/OrvidViewer.h"

#include "Platform/ConfigFolder.h"
#include "TestFiles.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QSettings>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace {

const QString kPrefix = QStringLiteral("$WSDSXQA,CALIBRATION,");

// Leaves calibration picking as the viewer does: stopCalib follows.
class CCalibViewer : public COrvidViewer
{
    Q_OBJECT
public:
    void toggleCalibMode(bool bOn) override
    {
        lstModes << bOn;
        if (!bOn)
            Q_EMIT stopCalib();
    }

    QList<bool> lstModes;
};

// The calibration tool's side: a WebSocket server that records the frames it is sent.
class CCalibPeer
{
public:
    CCalibPeer() : m_oServer(QStringLiteral("calib"), QWebSocketServer::NonSecureMode)
    {
        QObject::connect(&m_oServer, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *poSocket = m_oServer.nextPendingConnection()) {
                ++nConnections;
                poSocket->setParent(&m_oServer); // the peer's sockets end with it
                m_poClient = poSocket;
                QObject::connect(poSocket, &QWebSocket::textMessageReceived,
                                 [this](const QString &str) { lstFrames << str; });
                QObject::connect(poSocket, &QWebSocket::pong,
                                 [this](quint64, const QByteArray &ba) { lstPongs << ba; });
                QObject::connect(poSocket, &QWebSocket::disconnected, [this] { ++nCloses; });
            }
        });
    }
    bool listen(quint16 nPort = 0)
    {
        return m_oServer.listen(QHostAddress(QHostAddress::LocalHost), nPort);
    }
    quint16 port() const { return m_oServer.serverPort(); }
    void close() { m_oServer.close(); }
    QWebSocket *client() const { return m_poClient; }
    bool waitFrames(int nCount)
    {
        return vdsxtest::waitFor([&] { return lstFrames.size() >= nCount; }, 5000);
    }

    // Sends a ping behind what was sent; once its pong is back, the station has read and
    // handled everything before it.
    bool settle()
    {
        const QByteArray baMark = QByteArray::number(++m_nMarks);
        m_poClient->ping(baMark);
        return vdsxtest::waitFor([&] { return lstPongs.contains(baMark); });
    }

    QStringList lstFrames;
    QList<QByteArray> lstPongs;
    int nCloses = 0;
    int nConnections = 0;

private:
    QWebSocketServer m_oServer;
    QPointer<QWebSocket> m_poClient;
    int m_nMarks = 0;
};

// A port nobody listens on a moment ago.
quint16 closedPort()
{
    CCalibPeer oPeer;
    oPeer.listen();
    return oPeer.port();
}

class CalibrationLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        COrvidViewer::setInstance(&m_oViewer);
        ASSERT_TRUE(m_oRaw.isValid());
        QSettings oSurvey(
            QDir::cleanPath(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini")),
            QSettings::IniFormat);
        oSurvey.setValue(QStringLiteral("Common/RawDataRoot"), m_oRaw.path());
    }
    void TearDown() override
    {
        delete m_oFixture.poWindow.data();
        COrvidViewer::setInstance(nullptr);
    }

    // The window, calibrating against the peer.
    CMainWindow *openConnected()
    {
        if (!m_oPeer.listen())
            return nullptr;
        m_oFixture.services().nCalibrationPort = m_oPeer.port();
        CMainWindow *poWindow = m_oFixture.build();
        calibAction()->trigger();
        // Both ends: the tool has the connection, and the window's socket knows it is open
        // (what it sends before that is lost).
        if (!vdsxtest::waitFor(
                [&] {
                    return m_oPeer.client() != nullptr && poWindow->calibrationSocket()
                           && poWindow->calibrationSocket()->state()
                                  == QAbstractSocket::ConnectedState;
                },
                5000))
            return nullptr;
        return poWindow;
    }
    QAction *calibAction()
    {
        for (QAction *poAction : m_oFixture.poWindow->findChildren<QAction *>())
            if (poAction->text() == QLatin1String("Calibration"))
                return poAction;
        return nullptr;
    }
    QDockWidget *linesDock()
    {
        return m_oFixture.poWindow->findChild<QDockWidget *>(QStringLiteral("Lines"));
    }
    void makeRaw(const QString &strRelative)
    {
        const QString strPath = m_oRaw.filePath(strRelative);
        QDir().mkpath(QFileInfo(strPath).absolutePath());
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    }
    int requests482() const
    {
        return m_oFixture.runtimeCalls().filter(QStringLiteral("request 482")).size();
    }

    CCalibViewer m_oViewer;
    QTemporaryDir m_oRaw;
    CCalibPeer m_oPeer;
    CMainWindowFixture m_oFixture;
};

TEST(CalibrationMessages, TextsOfTheLink)
{
    EXPECT_EQ(calib::corridorMessage(QPoint(355, -27), QPoint(871, 64)),
              kPrefix + QStringLiteral("SETCORRIDOR,STARTX=355,STARTY=-27,ENDX=871,ENDY=64"));
    EXPECT_EQ(calib::addLineMessage({QStringLiteral("/r/a.pingx"), QStringLiteral("/r/a.pingx")}),
              kPrefix + QStringLiteral("ADDLINE,LINE=/r/a.pingx;/r/a.pingx"));
    EXPECT_EQ(calib::showMessage(), kPrefix + QStringLiteral("SHOW"));
    EXPECT_EQ(calib::terminateMessage(), kPrefix + QStringLiteral("TERMINATE_CALIB"));

    const struct {
        const char *pszName;
        QString strText;
        calib::EIncoming eKind;
        QString strPayload;
    } aRows[] = {
        {"parameters", kPrefix + "CALIBRATION_PARAMETERS,a,b,,c", calib::EIncoming::Parameters,
         "a,b,,c"},
        {"bare parameters prefix", kPrefix + "CALIBRATION_PARAMETERS,",
         calib::EIncoming::Parameters, ""},
        {"parameters without the comma", kPrefix + "CALIBRATION_PARAMETERS",
         calib::EIncoming::Other, ""},
        {"closed", kPrefix + "CALIBRATION_CLOSED", calib::EIncoming::Closed, ""},
        {"closed with more", kPrefix + "CALIBRATION_CLOSED,now", calib::EIncoming::Closed, ""},
        {"closed in lower case", "$wsdsxqa,calibration,calibration_closed", calib::EIncoming::Other,
         ""},
        {"other", kPrefix + "HELLO", calib::EIncoming::Other, ""},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QString strPayload;
        EXPECT_EQ(calib::classify(oRow.strText, &strPayload), oRow.eKind);
        EXPECT_EQ(strPayload, oRow.strPayload);
    }
}

TEST_F(CalibrationLink, RawFilesFromOneWalkInNameOrder)
{
    makeRaw(QStringLiteral("b/L0003_late.pingx"));
    makeRaw(QStringLiteral("a/L0003_early.pingx"));
    makeRaw(QStringLiteral("a/L0010.txt"));
    makeRaw(QStringLiteral("c;d/L0020.pingx"));
    makeRaw(QStringLiteral("e/L0020.pingx"));
    QTemporaryDir oElsewhere;
    QDir().mkpath(oElsewhere.filePath(QStringLiteral("x")));
    QFile(oElsewhere.filePath(QStringLiteral("x/L0030.pingx"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(oElsewhere.filePath(QStringLiteral("x")), m_oRaw.filePath("link")));
    const QString strA = m_oRaw.filePath(QStringLiteral("a/L0003_early.pingx"));
    const QString strE = m_oRaw.filePath(QStringLiteral("e/L0020.pingx"));
    const struct {
        const char *pszName;
        QStringList lstLines;
        QStringList lstFound;
    } aRows[] = {
        {"first in name order", {"0003"}, {strA}},
        {"a line without a raw file", {"0003", "0010"}, {strA}},
        {"two names of one file", {"0003", "L0003_e"}, {strA, strA}},
        {"a path with ';' is passed over", {"0020"}, {strE}},
        {"a link is not followed", {"0030"}, {}},
        {"an empty name names nothing", {""}, {}},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        QStringList lstSkipped;
        EXPECT_EQ(calib::findRawFiles(m_oRaw.path(), oRow.lstLines, &lstSkipped), oRow.lstFound);
    }
}

TEST_F(CalibrationLink, LinesAndCorridorReachTheTool)
{
    makeRaw(QStringLiteral("S/0003/raw_0003.pingx"));
    makeRaw(QStringLiteral("S/0010/notes.txt"));
    CMainWindow *poWindow = openConnected();
    ASSERT_NE(poWindow, nullptr);
    EXPECT_EQ(m_oFixture.lstStarted.filter(QStringLiteral("Calibrate")),
              QStringList("Calibrate.exe -view-mode=REALTIME"));
    EXPECT_TRUE(linesDock()->isVisibleTo(poWindow));
    const QString strFile = QFileInfo(m_oRaw.filePath("S/0003/raw_0003.pingx")).absoluteFilePath();
    const QString strLines = kPrefix + QStringLiteral("ADDLINE,LINE=") + strFile;
    const QString strCorridor
        = kPrefix + QStringLiteral("SETCORRIDOR,STARTX=355,STARTY=-27,ENDX=871,ENDY=64");

    QPoint oStart(355, -27), oEnd(871, 64);
    poWindow->startCalibSlot({QStringLiteral("0003"), QStringLiteral("0010")}, oStart, oEnd);
    ASSERT_TRUE(m_oPeer.waitFrames(3));
    EXPECT_EQ(m_oPeer.lstFrames,
              QStringList({kPrefix + QStringLiteral("SHOW"), strLines, strCorridor}));
    EXPECT_EQ(m_oFixture.lstActivated, QStringList("Calibration"));

    // A second corridor inside the wait: both SHOWs first, then both pairs.
    m_oPeer.lstFrames.clear();
    poWindow->startCalibSlot({QStringLiteral("0003")}, oStart, oEnd);
    poWindow->startCalibSlot({QStringLiteral("0003")}, oStart, oEnd);
    ASSERT_TRUE(m_oPeer.waitFrames(6));
    EXPECT_EQ(m_oPeer.lstFrames,
              QStringList({kPrefix + QStringLiteral("SHOW"), kPrefix + QStringLiteral("SHOW"),
                           strLines, strCorridor, strLines, strCorridor}));

    // No raw file: the box, nothing sent, and the next request asks for the folder again.
    m_oPeer.lstFrames.clear();
    poWindow->startCalibSlot({QStringLiteral("0999")}, oStart, oEnd);
    EXPECT_EQ(m_oFixture.lstBoxes.filter(QStringLiteral("Rawfiles not found")),
              QStringList(QStringLiteral("Rawfiles not found|No rawfiles found in %1/. Cannot "
                                         "calibrate")
                              .arg(m_oRaw.path())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_oPeer.lstFrames.isEmpty());
}

TEST_F(CalibrationLink, MissingRawFolderAsksOnceAndRemembers)
{
    QSettings oSurvey(
        QDir::cleanPath(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini")),
        QSettings::IniFormat);
    oSurvey.setValue(QStringLiteral("Common/RawDataRoot"), m_oRaw.filePath("absent"));
    oSurvey.sync();
    makeRaw(QStringLiteral("chosen/0003.pingx"));
    CMainWindow *poWindow = openConnected();
    ASSERT_NE(poWindow, nullptr);
    QPoint oStart(1, 2), oEnd(3, 4);
    // Cancelled: nothing is sent.
    poWindow->startCalibSlot({QStringLiteral("0003")}, oStart, oEnd);
    EXPECT_EQ(m_oFixture.lstAsked.filter(QStringLiteral("Select Rawdata Directory")).size(), 1);
    m_oFixture.strFolderAnswer = m_oRaw.filePath(QStringLiteral("chosen"));
    poWindow->startCalibSlot({QStringLiteral("0003")}, oStart, oEnd);
    ASSERT_TRUE(m_oPeer.waitFrames(3));
    // The choice is remembered: the next requests use it without asking.
    m_oFixture.strFolderAnswer.clear();
    poWindow->startCalibSlot({QStringLiteral("0003")}, oStart, oEnd);
    ASSERT_TRUE(m_oPeer.waitFrames(6));
    EXPECT_EQ(m_oFixture.lstAsked.filter(QStringLiteral("Select Rawdata Directory")).size(), 2);
    QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
    EXPECT_EQ(oIni.value(QStringLiteral("GENERAL_DEFS/RawPath")).toString(),
              m_oRaw.filePath(QStringLiteral("chosen")));
}

// Without a folder of the operator's the question starts at this machine's data root.
TEST_F(CalibrationLink, RawFolderQuestionStartsAtTheDataRoot)
{
    const QString strRoot = m_oRaw.filePath(QStringLiteral("root-not-made"));
    const vdsxtest::CScopedEnv oRoot("VDSX_DATA_ROOT", strRoot);
    QSettings oSurvey(
        QDir::cleanPath(platform::getProgramDataDir() + QStringLiteral("SurveyInfo.ini")),
        QSettings::IniFormat);
    oSurvey.setValue(QStringLiteral("Common/RawDataRoot"), m_oRaw.filePath("absent"));
    oSurvey.sync();
    QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
        .remove(QStringLiteral("GENERAL_DEFS/RawPath"));
    CMainWindow *poWindow = openConnected();
    ASSERT_NE(poWindow, nullptr);
    QPoint oStart(1, 2), oEnd(3, 4);
    poWindow->startCalibSlot({QStringLiteral("0003")}, oStart, oEnd);
    EXPECT_EQ(m_oFixture.lstAsked.filter(QStringLiteral("Select Rawdata Directory"))
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              ("Select Rawdata Directory|" + strRoot + QLatin1Char('/')).toStdString());
}

TEST_F(CalibrationLink, ToolMessagesActOnlyWhenPlainAndCalibrating)
{
    CMainWindow *poWindow = openConnected();
    ASSERT_NE(poWindow, nullptr);
    const struct {
        const char *pszName;
        QString strText;
        QString strRequest; // the request forwarded, or empty for none
    } aRows[] = {
        {"parameters", kPrefix + "CALIBRATION_PARAMETERS,a,b,,c", "request 482 [a,b,,c]"},
        {"bare prefix", kPrefix + "CALIBRATION_PARAMETERS,", "request 482 []"},
        {"line break", kPrefix + "CALIBRATION_PARAMETERS,a\r\n$VTDSX,453,x", ""},
        {"sentence mark", kPrefix + "CALIBRATION_PARAMETERS,a$b", ""},
        {"checksum mark", kPrefix + "CALIBRATION_PARAMETERS,a*5F", ""},
        {"control character", kPrefix + "CALIBRATION_PARAMETERS,a" + QChar(1), ""},
        {"too long", kPrefix + "CALIBRATION_PARAMETERS," + QString(1025, 'x'), ""},
        {"longest", kPrefix + "CALIBRATION_PARAMETERS," + QString(1024, 'y'),
         "request 482 [" + QString(1024, 'y') + "]"},
        {"lower case closed", "$wsdsxqa,calibration,calibration_closed", ""},
    };
    // Sends a text and a ping behind it; once the pong is back, whatever the text does has
    // been done.
    auto sendAndSettle = [&](const QString &strText) {
        m_oPeer.client()->sendTextMessage(strText);
        return m_oPeer.settle();
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        const int nBefore = requests482();
        ASSERT_TRUE(sendAndSettle(oRow.strText));
        // The request reaches the recording link through its thread's queue.
        if (!oRow.strRequest.isEmpty()) {
            ASSERT_TRUE(vdsxtest::waitFor([&] { return requests482() > nBefore; }));
        }
        const QStringList lst482 = m_oFixture.runtimeCalls().filter(QStringLiteral("request 482"));
        if (oRow.strRequest.isEmpty())
            EXPECT_EQ(lst482.size(), nBefore);
        else
            EXPECT_EQ(lst482.value(nBefore).toStdString(), oRow.strRequest.toStdString());
        EXPECT_TRUE(calibAction()->isChecked());
    }

    // CLOSED while calibrating: the mode ends, the lines go, TERMINATE_CALIB goes back.
    m_oPeer.client()->sendTextMessage(kPrefix + QStringLiteral("CALIBRATION_CLOSED,bye"));
    ASSERT_TRUE(m_oPeer.waitFrames(1));
    EXPECT_EQ(m_oPeer.lstFrames, QStringList(kPrefix + QStringLiteral("TERMINATE_CALIB")));
    EXPECT_FALSE(calibAction()->isChecked());
    EXPECT_FALSE(linesDock()->isVisibleTo(poWindow));
    EXPECT_EQ(m_oViewer.lstModes, QList<bool>({true, false}));

    // CLOSED again while not calibrating: nothing starts.
    ASSERT_TRUE(sendAndSettle(kPrefix + QStringLiteral("CALIBRATION_CLOSED")));
    EXPECT_FALSE(calibAction()->isChecked());
    EXPECT_EQ(m_oFixture.lstStarted.filter(QStringLiteral("Calibrate")).size(), 1);
    EXPECT_EQ(m_oPeer.nConnections, 1);
}

// A message longer than the link's bound, in one frame or in many, ends the connection as its
// length is read: the tool sees the close, the station tells it once a minute and keeps none
// of the text, in the log or elsewhere.
TEST_F(CalibrationLink, MessageOverTheBoundClosesTheLinkAndIsToldOnce)
{
    vdsxtest::CLogRecorder oLog;
    CMainWindow *poWindow = openConnected();
    ASSERT_NE(poWindow, nullptr);
    const struct {
        const char *pszName;
        int nFrameBytes;
        int nChars;
    } aRows[] = {
        {"one frame of 8 MB", 8 << 20, 8 << 20},
        {"a message of 64 kB in frames of 1 kB", 1024, 64 << 10},
        {"one character over", 64 << 10, int(calib::kMaxIncomingBytes) + 1},
    };
    const QString strTold = QStringLiteral("Calibration link closed: the calibration tool sent a "
                                           "message longer than %1 bytes")
                                .arg(calib::kMaxIncomingBytes);
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        poWindow->statusBar()->clearMessage();
        const int nConnections = m_oPeer.nConnections;
        const int nCloses = m_oPeer.nCloses;
        m_oPeer.client()->setOutgoingFrameSize(quint64(oRow.nFrameBytes));
        m_oPeer.client()->sendTextMessage(QString(oRow.nChars, QLatin1Char('x')));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oPeer.nCloses > nCloses; }));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->calibrationSocket() == nullptr; }));
        EXPECT_EQ(poWindow->statusBar()->currentMessage(), strTold);
        EXPECT_EQ(requests482(), 0);
        // The link is not opened again on its own; calibrating anew opens it.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_oPeer.nConnections, nConnections);
        calibAction()->trigger();
        calibAction()->trigger();
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return m_oPeer.nConnections > nConnections && m_oPeer.client()
                   && poWindow->calibrationSocket()
                   && poWindow->calibrationSocket()->state() == QAbstractSocket::ConnectedState;
        }));
    }
    // Within the minute the closes after the first are counted, not written.
    EXPECT_EQ(oLog.warnings().count(strTold), 1) << oLog.warnings().toStdString();
    EXPECT_FALSE(oLog.text().contains(QString(100, QLatin1Char('x'))));
    EXPECT_LT(oLog.text().size(), 16 * 1024);
    // The new link works.
    m_oPeer.client()->sendTextMessage(kPrefix + QStringLiteral("CALIBRATION_PARAMETERS,p"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return requests482() == 1; }));
}

// A flood of texts under the bound: each kind is one line a minute, cut and made printable,
// so that no tool can push the station's earlier lines out of its log.
TEST_F(CalibrationLink, FloodOfTextsIsOneLineForEachKind)
{
    vdsxtest::CLogRecorder oLog;
    CMainWindow *poWindow = openConnected();
    ASSERT_NE(poWindow, nullptr);
    const QString strLong
        = kPrefix + QStringLiteral("NOISE\n") + QChar(1) + QString(10000, QLatin1Char('n'));
    for (int i = 0; i < 300; ++i) {
        m_oPeer.client()->sendTextMessage(strLong);
        m_oPeer.client()->sendTextMessage(kPrefix + QStringLiteral("CALIBRATION_PARAMETERS,a$")
                                          + QString::number(i));
    }
    ASSERT_TRUE(m_oPeer.settle());
    const QStringList lstReceived
        = oLog.lines().filter(QStringLiteral("received message: $WSDSXQA,CALIBRATION,NOISE"));
    ASSERT_EQ(lstReceived.size(), 1) << oLog.text().left(4000).toStdString();
    EXPECT_LT(lstReceived.first().size(), 1200) << "cut";
    EXPECT_TRUE(lstReceived.first().contains(QStringLiteral("NOISE\\n\\x01nnn")))
        << lstReceived.first().left(200).toStdString();
    EXPECT_EQ(oLog.lines().filter(QStringLiteral("calibration parameters refused")).size(), 1);
    EXPECT_LT(oLog.text().size(), 8 * 1024);
    EXPECT_EQ(requests482(), 0);
    EXPECT_EQ(m_oPeer.nConnections, 1);
    EXPECT_TRUE(poWindow->calibrationSocket() != nullptr);
}

// A tool that takes the connection and never answers the opening handshake: within the bound
// the station lets the connection go, says so, and tries again while calibrating.
TEST_F(CalibrationLink, UnansweredHandshakeIsToldAndTriedAgain)
{
    QTcpServer oSilent;
    ASSERT_TRUE(oSilent.listen(QHostAddress(QHostAddress::LocalHost)));
    QList<QPointer<QTcpSocket>> lstAccepted;
    QObject::connect(&oSilent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *poSocket = oSilent.nextPendingConnection())
            lstAccepted << poSocket;
    });
    auto dropped = [&] {
        int n = 0;
        for (const QPointer<QTcpSocket> &poSocket : lstAccepted)
            n += poSocket && poSocket->state() == QAbstractSocket::UnconnectedState;
        return n;
    };
    m_oFixture.services().nCalibrationPort = oSilent.serverPort();
    m_oFixture.services().nCalibrationHandshakeMs = 100;
    m_oFixture.services().nCalibrationRetryMs = 50;
    vdsxtest::CLogRecorder oLog;
    CMainWindow *poWindow = m_oFixture.build();
    calibAction()->trigger();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return dropped() >= 2; }));
    const QString strTold = QStringLiteral("Calibration link not opened: the calibration tool "
                                           "did not answer the connection within 100 ms");
    EXPECT_EQ(poWindow->statusBar()->currentMessage(), strTold);
    EXPECT_EQ(oLog.warnings().count(strTold), 1) << "one line a minute";
    // Off: no more tries.
    calibAction()->trigger();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->calibrationSocket() == nullptr; }));
    const int nAtOff = lstAccepted.size();
    bool bPast = false;
    QTimer::singleShot(int(vdsxtest::scaledMs(4 * (100 + 50))), Qt::PreciseTimer,
                       [&bPast] { bPast = true; });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bPast; }));
    QCoreApplication::processEvents();
    EXPECT_LE(lstAccepted.size(), nAtOff + 1);
}

// The tool's side over a bare TCP connection: it answers the opening handshake, then pings
// the station as fast as its socket takes the pings and never reads again, so that the
// station's answers pile up on the station's side once the kernel's buffers are full.
class CPingingTool
{
public:
    CPingingTool()
    {
        QObject::connect(&m_oServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *poSocket = m_oServer.nextPendingConnection()) {
                poSocket->setParent(&m_oServer);
                m_poSocket = poSocket;
                QObject::connect(poSocket, &QTcpSocket::readyRead, [this] { answerHandshake(); });
            }
        });
    }
    bool listen() { return m_oServer.listen(QHostAddress(QHostAddress::LocalHost)); }
    quint16 port() const { return m_oServer.serverPort(); }
    bool answered() const { return m_bAnswered; }
    bool connected() const
    {
        return m_poSocket && m_poSocket->state() == QAbstractSocket::ConnectedState;
    }
    // Queues pings of 125 bytes, about nBytes of them, and waits until its socket has handed
    // them to the kernel or the station has let the connection go (fnGone).
    template <typename Fn>
    bool ping(int nBytes, Fn fnGone)
    {
        const QByteArray baFrame = QByteArray("\x89\x7d", 2) + QByteArray(125, 'p');
        m_poSocket->write(baFrame.repeated(nBytes / baFrame.size()));
        return vdsxtest::waitFor(
            [&] { return fnGone() || !connected() || m_poSocket->bytesToWrite() == 0; });
    }

private:
    void answerHandshake()
    {
        if (m_bAnswered)
            return;
        m_baRequest += m_poSocket->readAll();
        if (!m_baRequest.contains("\r\n\r\n"))
            return;
        QByteArray baKey;
        for (const QByteArray &baLine : m_baRequest.split('\n'))
            if (baLine.toLower().startsWith("sec-websocket-key:"))
                baKey = baLine.mid(baLine.indexOf(':') + 1).trimmed();
        const QByteArray baAccept
            = QCryptographicHash::hash(baKey + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                       QCryptographicHash::Sha1)
                  .toBase64();
        // From here on the socket takes in a few bytes and no more.
        m_poSocket->setReadBufferSize(16);
        m_poSocket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                          "Upgrade\r\nSec-WebSocket-Accept: "
                          + baAccept + "\r\n\r\n");
        m_bAnswered = true;
    }

    QTcpServer m_oServer;
    QPointer<QTcpSocket> m_poSocket;
    QByteArray m_baRequest;
    bool m_bAnswered = false;
};

// A tool that pings and never reads the answers: what waits unsent for it stays within the
// link's bound, past it the link closes, and the station says so once; before, the station
// grew by about a byte for each byte pinged, with the link open and nothing told.
TEST_F(CalibrationLink, ToolThatStopsReadingIsClosedAndTold)
{
    CPingingTool oTool;
    ASSERT_TRUE(oTool.listen());
    m_oFixture.services().nCalibrationPort = oTool.port();
    vdsxtest::CLogRecorder oLog;
    CMainWindow *poWindow = m_oFixture.build();
    calibAction()->trigger();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oTool.answered() && poWindow->calibrationSocket()
               && poWindow->calibrationSocket()->state() == QAbstractSocket::ConnectedState;
    }));
    // Each ping of 127 bytes makes an answer of 131; the pings of one read of the station's
    // come on top of the bound.
    const qint64 nSlack = 2 * calib::kReadBufferBytes;
    qint64 nMostWaiting = 0;
    qint64 nPinged = 0;
    const auto fnGone = [&] { return poWindow->calibrationSocket() == nullptr; };
    while (!fnGone() && nPinged < 64 * calib::kMaxUnsentBytes) {
        ASSERT_TRUE(oTool.ping(256 * 1024, fnGone));
        nPinged += 256 * 1024;
        if (QWebSocket *poSocket = poWindow->calibrationSocket())
            nMostWaiting = std::max(nMostWaiting, poSocket->bytesToWrite());
    }
    EXPECT_LT(nMostWaiting, calib::kMaxUnsentBytes + nSlack);
    ASSERT_TRUE(fnGone()) << "the link stayed open after " << nPinged << " bytes of pings; "
                          << nMostWaiting << " bytes waited for the tool";
    EXPECT_TRUE(poWindow->statusBar()->currentMessage().startsWith(
        QStringLiteral("Calibration link closed: the calibration tool did not read")))
        << poWindow->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(oLog.warnings().count(QStringLiteral("the calibration tool does not read;")), 1)
        << oLog.warnings().toStdString();
}

TEST_F(CalibrationLink, RefusedConnectionsRetryOnlyWhileCalibrating)
{
    const quint16 nPort = closedPort();
    m_oFixture.services().nCalibrationPort = nPort;
    m_oFixture.lstRunning << QStringLiteral("Calibrate.exe");
    vdsxtest::CLogRecorder oLog;
    CMainWindow *poWindow = m_oFixture.build();
    calibAction()->trigger();
    EXPECT_TRUE(m_oFixture.lstStarted.filter(QStringLiteral("Calibrate")).isEmpty())
        << "it runs already";
    // New sockets while nobody listens, never more than one alive.
    auto attempts = [&] {
        return oLog.text().count(QStringLiteral("CMainWindow::connectToCalibration : INFO."));
    };
    int nMost = 0;
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        nMost = std::max<int>(nMost, int(poWindow->findChildren<QWebSocket *>().size()));
        return attempts() >= 3;
    }));
    EXPECT_LE(nMost, 1);
    // It listens late: the next try connects.
    ASSERT_TRUE(m_oPeer.listen(nPort));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oPeer.client() != nullptr; }));
    EXPECT_EQ(m_oPeer.nConnections, 1);
    // The tool goes away: the socket goes with it.
    m_oPeer.client()->close();
    m_oPeer.close();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->calibrationSocket() == nullptr; }));

    // Off, on again while nobody listens, then off: the retries end with the mode.
    calibAction()->trigger();
    calibAction()->trigger();
    ASSERT_TRUE(calibAction()->isChecked());
    const int nBefore = attempts();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return attempts() >= nBefore + 2; }));
    calibAction()->trigger();
    ASSERT_FALSE(calibAction()->isChecked());
    QCoreApplication::processEvents();
    const int nAtOff = attempts();
    // Every retry scheduled before the off comes due before a timer of twice the period,
    // started after it, fires.
    bool bPastRetries = false;
    QTimer::singleShot(2 * m_oFixture.services().nCalibrationRetryMs, Qt::PreciseTimer,
                       [&bPastRetries] { bPastRetries = true; });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bPastRetries; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(attempts(), nAtOff);
}

} // namespace

#include "CalibrationLinkTest.moc"
