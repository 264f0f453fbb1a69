/*
 * Follows a text from the logging manager to its two kinds of target, the output windows and the
 * logger. The sender's mask picks the windows, and the manager puts the sender's name in front
 * unless the text is raw. Further cases configure the manager through a settings group and use log
 * names outside Latin-1. The managers are single instances, so each case leaves by releasing them,
 * and the last one checks that a logger already deleted elsewhere does no harm.
 */
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/OutputWindow.h"
#include "QtAppFramework/QtLogger.h"
#include "QtAppFramework/SettingsLogging.h"
#include "QtAppFramework/SettingsManager.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

QStringList lines(COutputWindow &oWindow)
{
    return oWindow.textView()->toPlainText().split(QLatin1Char('\n'));
}

// The colour of the first character of each paragraph of the view.
QColor colourOfLine(COutputWindow &oWindow, int nLine)
{
    // Text without a colour of its own gives an invalid QColor, which is how the cases recognise
    // the default colour.
    const QTextBlock oBlock = oWindow.textView()->document()->findBlockByNumber(nLine);
    const QTextCharFormat oFormat = oBlock.begin().fragment().charFormat();
    return oFormat.hasProperty(QTextFormat::ForegroundBrush) ? oFormat.foreground().color()
                                                             : QColor();
}

// Both managers live on between tests unless released, so masks, names and loggers would leak into
// the next case. TearDown runs after the locals of the test body are gone, which means the manager
// outlives the windows registered with it.
class LoggingManager : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The settings manager goes first, while the logging manager that its logging group
        // configures still exists.
        CSettingsManager::releaseInstance();
        CLoggingManager::releaseInstance();
    }
};

} // namespace

TEST_F(LoggingManager, RoutesBySenderMaskWithColoursAndEscapes)
{
    CLoggingManager *poManager = CLoggingManager::instance();
    COutputWindow oGeneral(QStringLiteral("OutputGeneral"));
    COutputWindow oOther(QStringLiteral("Other"));
    EXPECT_EQ(oGeneral.allowedAreas(), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(poManager->addOutputWindow(1, &oGeneral));
    EXPECT_TRUE(poManager->addOutputWindow(2, &oOther));
    // A window can be registered once only; a second bit for the same window is refused.
    EXPECT_FALSE(poManager->addOutputWindow(4, &oGeneral));

    // Without sender masks nothing reaches a window.
    poManager->log(QStringLiteral("nowhere"), 4, 1);
    EXPECT_TRUE(oGeneral.textView()->toPlainText().isEmpty());

    poManager->setSenderName(1, QStringLiteral("MainWindowLong"));
    // The sender mask is a set of window bits. Sender 1 reaches only the window with bit 1; sender
    // 4 has mask 3, which is 1 | 2, and reaches both.
    poManager->setSenderMask(1, 1);
    poManager->setSenderMask(4, 3);
    poManager->log(QStringLiteral("failed <b>x</b> & y"), 4, 1);
    poManager->log(QStringLiteral("careful"), 2, 1);
    poManager->log(QStringLiteral("plain"), 1, 1);
    poManager->log(QStringLiteral("survey"), 1, 4);
    // The name column is cut to seven characters, so "MainWindowLong" becomes "MainWin", and a
    // sender without a name shows as "Unknown". Markup in a text must appear literally and not be
    // interpreted.
    EXPECT_EQ(lines(oGeneral), QStringList({"MainWin: failed <b>x</b> & y", "MainWin: careful",
                                            "MainWin: plain", "Unknown: survey"}));
    EXPECT_EQ(lines(oOther), QStringList({"Unknown: survey"}));
    // The colour follows the type: 4 is red, 2 is orange and 1 keeps the view's default.
    EXPECT_EQ(colourOfLine(oGeneral, 0), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(colourOfLine(oGeneral, 1), QColor(0xFF, 0x7F, 0x00));
    EXPECT_FALSE(colourOfLine(oGeneral, 2).isValid());

    // A raw message continues the current paragraph, without sender column.
    poManager->log(QStringLiteral("\bmore"), 4, 4);
    EXPECT_EQ(lines(oOther), QStringList({"Unknown: surveymore"}));
}

TEST_F(LoggingManager, FormatsTheSenderColumnForTheLoggerAndCutsLongLines)
{
    QTemporaryDir oDir;
    auto *poLogger = new CQtLogger(oDir.filePath("m.log").toUtf8().constData(), 100000, 0);
    CLoggingManager *poManager = CLoggingManager::instance();
    // The manager owns the logger from here on, so the test does not delete it.
    poManager->setLogger(poLogger);
    // Without the signal output the logger would not emit msg and the spy would stay empty.
    poLogger->enableOutput(gcn::ILogger::Signal);
    QSignalSpy oSpy(poLogger, &CQtLogger::msg);
    poManager->setSenderName(5, QStringLiteral("Ab"));
    poManager->log(QStringLiteral("hello"), 1, 5);
    // This text brings its own line end and must not get a second one; the others have theirs
    // added.
    poManager->log(QStringLiteral("from three\n"), 1, 3);
    // A leading "\b" drops the sender column, and so does the sender SenderRaw below.
    poManager->log(QStringLiteral("\braw"), 1, 5);
    poManager->log(QStringLiteral("plain"), 1, CLoggingManager::SenderRaw);
    poManager->log(QString(5000, QLatin1Char('x')), 2, 5);
    // With mask 1 a text of type 2 is dropped, and after disable even type 1 is. Five of the seven
    // texts therefore reach the logger.
    poManager->setMsgTypeMask(1);
    poManager->log(QStringLiteral("masked"), 2, 5);
    poManager->disable();
    poManager->log(QStringLiteral("off"), 1, 5);
    EXPECT_FALSE(poManager->isEnabled());

    ASSERT_EQ(oSpy.count(), 5);
    // Short names are padded to seven characters: "Ab" gets five spaces before the colon.
    EXPECT_EQ(oSpy[0][0].toString(), QStringLiteral("Ab     : hello\n"));
    EXPECT_EQ(oSpy[1][0].toString(), QStringLiteral("Unknown: from three\n"));
    EXPECT_EQ(oSpy[2][0].toString(), QStringLiteral("raw\n"));
    EXPECT_EQ(oSpy[3][0].toString(), QStringLiteral("plain\n"));
    const QString strLong = oSpy[4][0].toString();
    // The limit covers the whole line, sender column and line end included, so it is the x's that
    // are cut and the newline survives.
    EXPECT_EQ(strLong.size(), CLoggingManager::MaxLineBytes);
    EXPECT_TRUE(strLong.startsWith(QStringLiteral("Ab     : xxx")));
    EXPECT_TRUE(strLong.endsWith(QStringLiteral("x\n")));
}

TEST_F(LoggingManager, SettingsGroupConfiguresTheManagerAndItsLogger)
{
    QTemporaryDir oDir;
    QUdpSocket oReceiver;
    ASSERT_TRUE(oReceiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    CLoggingManager *poManager = CLoggingManager::instance();
    auto *poLogger = new CQtLogger(oDir.filePath("first.log").toUtf8().constData(), 100000, 0);
    poManager->setLogger(poLogger);

    auto *poGroup = new CSettingsLogging(8, QStringLiteral("Logging"));
    EXPECT_EQ(poGroup->findSetting(CSettingsLogging::LogServerPort)->value().toInt(), 11965);
    CSettingsManager *poSettings = CSettingsManager::instance();
    poSettings->addGroup(poGroup);
    const QString strLog = oDir.filePath(QStringLiteral("configured.log"));
    poSettings->setValue(8, CSettingsLogging::LogFileName, strLog);
    poSettings->setValue(8, CSettingsLogging::LogFileSizeMax, 5000);
    poSettings->setValue(8, CSettingsLogging::LogOutputDeviceMask,
                         gcn::ILogger::File | gcn::ILogger::Udp);
    // Only the port is set, so the group's default server has to reach a receiver on the local
    // host.
    poSettings->setValue(8, CSettingsLogging::LogServerPort, oReceiver.localPort());
    // Passes the values of the group on to the manager and its logger, which the checks below then
    // read back.
    poSettings->applyAll(true);

    EXPECT_EQ(poManager->logFileName(), strLog);
    // The refused size changes neither side: the manager stays at 0 and the logger keeps the
    // 100000 it was made with.
    EXPECT_EQ(poManager->logFileSizeMax(), 0u); // 5000 is below the floor
    EXPECT_EQ(poLogger->getFileName(), strLog.toStdString());
    EXPECT_EQ(poLogger->getMaxFileSize(), 100000);
    EXPECT_TRUE(poLogger->isOutputEnabled(gcn::ILogger::File | gcn::ILogger::Udp));

    poManager->log(QStringLiteral("over the wire"), 1, CLoggingManager::SenderRaw);
    ASSERT_TRUE(oReceiver.waitForReadyRead(int(vdsxtest::scaledMs(2000))));
    QByteArray oDatagram(int(oReceiver.pendingDatagramSize()), '\0');
    oReceiver.readDatagram(oDatagram.data(), oDatagram.size());
    EXPECT_EQ(oDatagram, QByteArray("over the wire\n"));

    // The refused size stays in the group and goes back to the store.
    CGeneralStore oStore(oDir.filePath(QStringLiteral("store.ini")));
    poSettings->save(&oStore);
    QVariant vSaved;
    // The store's key is the group's name and the setting's name joined by a slash.
    oStore.value(QStringLiteral("Logging/LogFileSizeMax"), vSaved);
    EXPECT_EQ(vSaved.toInt(), 5000);
}

TEST_F(LoggingManager, LogFileNamesOutsideLatin1ReachTheFile)
{
    QTemporaryDir oDir;
    CLoggingManager *poManager = CLoggingManager::instance();
    auto *poLogger = new CQtLogger(oDir.filePath("first.log").toUtf8().constData(), 100000, 0);
    poManager->setLogger(poLogger);
    const struct {
        const char *pszName;
        QString strFolder;
    } kCases[] = {
        {"Latin-1 letters", QStringLiteral("\u00c5lesund survey")},
        {"beyond Latin-1", QStringLiteral("\u6e2c\u91cf \u0394")},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        ASSERT_TRUE(QDir(oDir.path()).mkpath(oCase.strFolder));
        const QString strLog = oDir.filePath(oCase.strFolder + QStringLiteral("/run.log"));
        // The name changes while the file output is off, so the file is first opened by the
        // enableOutput that follows. Switching off again at the end of the round readies the
        // logger for the next name.
        poManager->setLogFileName(strLog);
        poLogger->enableOutput(gcn::ILogger::File);
        poLogger->log("reached\n");
        poLogger->disableOutput(gcn::ILogger::File);
        // The logger keeps the name as bytes in the file system's encoding. Opening the same path
        // through QFile then shows that both mean one file.
        EXPECT_EQ(poLogger->getFileName(), QFile::encodeName(strLog).toStdString());
        QFile oFile(strLog);
        ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(oFile.readAll(), QByteArray("reached\n"));
    }
}

// The manager owns its logger, yet a logger made with a Qt parent may be deleted by that
// parent first: the manager must neither use nor delete it again.
TEST_F(LoggingManager, ALoggerDeletedByItsParentIsDroppedNotDeletedAgain)
{
    QTemporaryDir oDir;
    auto *poParent = new QObject;
    auto *poLogger = new CQtLogger(oDir.filePath(QStringLiteral("m.log")).toUtf8().constData(),
                                   100000, 1, poParent);
    CLoggingManager *poManager = CLoggingManager::instance();
    poManager->setLogger(poLogger);
    ASSERT_EQ(poManager->logger(), poLogger);
    // Deleting a QObject deletes its children, so the logger dies here behind the manager's back.
    delete poParent;
    EXPECT_EQ(poManager->logger(), nullptr);
    EXPECT_FALSE(poManager->isEnabled());
    // Without a logger and without windows this has to pass quietly, with no use of the old
    // pointer.
    poManager->log(QStringLiteral("after the logger is gone"), 1, 0);
    // Released inside the test, so that a second delete of the logger would show up here. TearDown
    // releases once more, which must be harmless without an instance.
    CLoggingManager::releaseInstance();
}
