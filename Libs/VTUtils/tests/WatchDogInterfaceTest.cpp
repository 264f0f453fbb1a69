/*
 * Checks the exact text that CWatchDogInterface sends, by receiving it over real UDP on the
 * loopback address. The fixture binds a listener and points the client at its port, and next()
 * then takes one datagram at a time, so each test reads the sentences in the order it caused them.
 * The command-line helper joinCommandLine() is tested without any socket.
 */
#include "TestEnvironment.h"
#include "VTUtils/WatchDogInterface.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>

namespace {
class WatchDogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system choose, so localPort() is known only after the bind and setPort()
        // has to follow it.
        ASSERT_TRUE(m_oListener.bind(QHostAddress(QHostAddress::LocalHost), 0));
        m_poClient = std::make_unique<CWatchDogInterface>();
        m_poClient->setPort(m_oListener.localPort());
    }

    // The next datagram, or an empty text when none came.
    QByteArray next()
    {
        if (!vdsxtest::waitFor([this] { return m_oListener.hasPendingDatagrams(); }, 3000))
            return QByteArray();
        // Sized to the waiting datagram, because readDatagram() throws away whatever does not fit
        // the buffer.
        QByteArray oData(static_cast<int>(m_oListener.pendingDatagramSize()), '\0');
        m_oListener.readDatagram(oData.data(), oData.size());
        return oData;
    }

    QByteArray id() const { return QByteArray::number(m_poClient->instanceId()); }

    QUdpSocket m_oListener;
    // Declared after the listener and so destroyed before it: the leave sentence from the client's
    // destructor still finds an open socket.
    std::unique_ptr<CWatchDogInterface> m_poClient;
};
} // namespace

TEST_F(WatchDogTest, JoinAndLeaveSentencesReachTheLocalPort)
{
    m_poClient->init(QStringLiteral("DSXMainApp"));
    m_poClient->setCommandLine(QStringLiteral("D:/app/prog.exe~-remote"));
    // Comes out as the 1 just before "Running"; the test without init() shows 0 there.
    m_poClient->m_nJoinFlag = 1;
    EXPECT_GE(m_poClient->instanceId(), 0);
    m_poClient->wd_join();
    EXPECT_EQ(next(), "$VTWDG,1," + id() + ",20,DSXMainApp,D:/app/prog.exe~-remote,1,Running*aa\n");
    m_poClient->wd_leave();
    EXPECT_EQ(next(), "$VTWDG,2," + id() + "\n");
    // After leaving, explicit sentences still go out; the destructor says leave once more.
    m_poClient->wd_join();
    EXPECT_TRUE(next().startsWith("$VTWDG,1,"));
    // id() goes through m_poClient, so the number has to be saved before the reset.
    const QByteArray oId = id();
    m_poClient.reset();
    EXPECT_EQ(next(), "$VTWDG,2," + oId + "\n");
}

TEST_F(WatchDogTest, TextSentencesCarryTheirCodeAndNoLineEnd)
{
    m_poClient->init(QStringLiteral("App"));
    m_poClient->wd_warning(QStringLiteral("Disk full"));
    EXPECT_EQ(next(), "$VTWDG,4," + id() + ",Disk full");
    m_poClient->wd_info(QStringLiteral("i"));
    EXPECT_EQ(next(), "$VTWDG,3," + id() + ",i");
    // The place markers must come through as typed. Building the sentence with chained
    // QString::arg() calls could replace them.
    m_poClient->wd_error(QStringLiteral("e, with %1 and %2"));
    EXPECT_EQ(next(), "$VTWDG,5," + id() + ",e, with %1 and %2");
    m_poClient->wd_allSensors(QStringLiteral("Ålesund"));
    EXPECT_EQ(next(), "$VTWDG,6," + id() + ",Ålesund");
}

TEST_F(WatchDogTest, FirstSentenceBeforeInitIsLostAndInitialisesTheClient)
{
    m_poClient->wd_info(QStringLiteral("lost"));
    m_poClient->wd_join();
    // Receiving the join sentence first proves that the info text was never sent. With no init()
    // the name falls back to "Unknown" and the command line stays empty.
    EXPECT_EQ(next(), "$VTWDG,1," + id() + ",20,Unknown,,0,Running*aa\n");
    EXPECT_FALSE(m_oListener.hasPendingDatagrams());
}

TEST(JoinCommandLine, JoinsWithTildeAndTrims)
{
    char szProg[] = "prog.exe", szA[] = "-a", szB[] = "b", szBlank[] = "  ";
    char *apArgs[] = {szProg, szA, szB};
    EXPECT_EQ(joinCommandLine(3, apArgs), QStringLiteral("prog.exe~-a~b"));
    EXPECT_EQ(joinCommandLine(0, nullptr), QString());
    // The blank argument shrinks to nothing, but its tilde stays.
    char *apBlank[] = {szBlank, szProg};
    EXPECT_EQ(joinCommandLine(2, apBlank), QStringLiteral("~prog.exe"));
}
