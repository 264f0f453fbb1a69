/*
 * Checks the way of a unit's message from the received sentence to the operator, and the table
 * that keeps it. The runtime tests feed sentences and compare the relays: 471 comes for each new
 * message, 470 puts a serious one in front of the operator, and a 463 request carries the answer
 * back and releases the next one waiting. Timing unit sentences take the same entrance but end in
 * a signal with seven channels. The model and dock tests work without a runtime and rely on the
 * newest message being row 0.
 */
#include "RuntimeTestFixture.h"

#include "VDSXRuntime/MsgWidget.h"
#include "VDSXRuntime/PuMsgModel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>

#include <thread>

namespace {

class PuMessageTest : public RuntimeFixture
{
protected:
    QByteArray message(const char *szId, int nCode, const char *szText = "text")
    {
        // message("42", 5, "first") gives "$VTDSX,470,42,1700000000000,5,src,first". The arg()
        // calls run one after the other, so an id with a marker such as %2 in it would be filled
        // by the next call.
        return QStringLiteral("$VTDSX,470,%1,1700000000000,%2,src,%3")
            .arg(szId)
            .arg(nCode)
            .arg(szText)
            .toUtf8();
    }
};

// Type 2 gives a 471 relay alone, types 5 and 6 are serious enough for a 470 as well. The second
// serious message is announced by 471 at once, but its 470 is held back while the first is
// unanswered. The table takes all three, whatever their type.
TEST_F(PuMessageTest, OnlySeriousMessagesGoInFrontOfTheOperatorOneAtATime)
{
    CMXRuntime &oRuntime = make();
    feed(message("7", 2));
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{471, "2;text"}}));
    m_lstRelays.clear();
    feed(message("42", 5, "first"));
    feed(message("43", 6, "second"));
    const QList<QPair<int, QString>> lstExpected
        = {{470, "5;src;first;42"}, {471, "5;first"}, {471, "6;second"}};
    EXPECT_EQ(m_lstRelays, lstExpected);
    EXPECT_EQ(oRuntime.msgModel()->rowCount(), 3);

    // The answer shows the waiting message once, as it is.
    m_lstRelays.clear();
    oRuntime.sendRequestToMxexec(463, QStringLiteral("ID=42,OK=1,Checked=0"));
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{470, "6;src;second;43"}}));
    // Putting the waiting message forward must not add it to the table a second time.
    EXPECT_EQ(oRuntime.msgModel()->rowCount(), 3);
    m_lstRelays.clear();
    oRuntime.sendRequestToMxexec(463, QStringLiteral("ID=43,OK=1,Checked=0"));
    EXPECT_TRUE(m_lstRelays.isEmpty());
}

// An answer whose id is not the one waiting (a text with the window's separator in it
// cut the relay apart) still answers the message on screen: it does not come back, and
// the one behind it follows.
TEST_F(PuMessageTest, AnAnswerWithAnotherIdAnswersTheMessageOnScreen)
{
    CMXRuntime &oRuntime = make();
    feed(message("42", 5, "a;b"));
    feed(message("43", 6, "second"));
    m_lstRelays.clear();
    // The relay reads "5;src;a;b;42". Split at the semicolons, its fourth field is "b" and not 42,
    // and this is what comes back as the id.
    oRuntime.sendRequestToMxexec(463, QStringLiteral("ID=b,OK=1,Checked=0"));
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{470, "6;src;second;43"}}));
    m_lstRelays.clear();
    oRuntime.sendRequestToMxexec(463, QStringLiteral("ID=43,OK=1,Checked=0"));
    EXPECT_TRUE(m_lstRelays.isEmpty());
}

// A message whose id holds a sentence mark: its answer cannot go to the unit, but the message
// is answered all the same, and the one behind it follows.
TEST_F(PuMessageTest, AnAnswerThatCannotBeSentStillLetsTheNextMessageFollow)
{
    CMXRuntime &oRuntime = make();
    feed(message("4$2", 5, "first"));
    feed(message("43", 6, "second"));
    // Empties the unit's side first, so that the last check sees nothing but what the answer
    // itself sent.
    receivedUntilMarker(m_oPu, "mark");
    m_lstRelays.clear();
    oRuntime.sendRequestToMxexec(463, QStringLiteral("ID=4$2,OK=1,Checked=0"));
    EXPECT_EQ(m_lstRelays, (QList<QPair<int, QString>>{{470, "6;src;second;43"}}));
    EXPECT_EQ(receivedUntilMarker(m_oPu, "mark"), QList<QByteArray>());
}

// The first message is already answered, so the missing 470 for the repeat comes from the repeat
// window and not from a message still on screen. The 471 relay is sent for repeats too.
TEST_F(PuMessageTest, SameIdIsNotPutForwardAgainWithinTheWindow)
{
    CMXRuntime &oRuntime = make();
    feed(message("42", 5));
    oRuntime.sendRequestToMxexec(463, QStringLiteral("ID=42,OK=1"));
    m_lstRelays.clear();
    feed(message("42", 5));
    EXPECT_EQ(relayCodes(), QList<int>{471});
    // After the window the same id counts as new.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        // Cleared on each try, so that a 470 found here belongs to the sentence just fed.
        m_lstRelays.clear();
        feed(message("42", 5));
        return relayCodes().contains(470);
    }));
}

// A burst of messages under a long window: the window's timing must end with the runtime,
// or every message leaves a timer behind until its window is over.
TEST_F(PuMessageTest, RepeatWindowsEndWithTheRuntime)
{
    // One hour, so no window can run out during the test. It has to be set before make(), which
    // builds the runtime from this configuration.
    m_oConfig.nPuMsgRepeatMs = 3600 * 1000;
    // Qt makes the event dispatcher the parent of the helper objects behind single-shot timers, so
    // timers left behind show up among its children.
    QAbstractEventDispatcher *poDispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(poDispatcher, nullptr);
    make();
    // Counted after make(), so that what the runtime sets up for itself is not taken for a
    // leftover of the messages.
    const int nBefore = poDispatcher->children().size();
    // Fifty different ids, 100 to 149, as a repeated id would not open a window of its own.
    for (int i = 0; i < 50; ++i)
        feed(message(QByteArray::number(100 + i).constData(), 5));
    m_pRuntime.reset();
    // Objects given to deleteLater() go when the event loop handles them; no loop runs here, so
    // their deletion is forced before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(poDispatcher->children().size(), nBefore);
}

// The first number is the count of name and state pairs. The signal has seven channels whatever
// the count: three pairs are filled up with "Not in use" and -1, nine are cut after G. A sentence
// that is refused, for its count, its missing pairs or its length, still sends the signal, with
// all seven channels off, so old values do not stay on display.
TEST_F(PuMessageTest, TimingUnitStatusGivesSevenChannelsByValue)
{
    struct SCase {
        const char *szName;
        QByteArray baSentence;
        QStringList lstNames;
        QVariantList lstStates;
    };
    const QString strOff = QStringLiteral("Not in use");
    const QList<SCase> lstCases = {
        {"three channels",
         "$PTVTD,3,A,1,B,2,C,3",
         {"A", "B", "C", strOff, strOff, strOff, strOff},
         {1, 2, 3, -1, -1, -1, -1}},
        {"nine channels",
         "$PTVTD,9,A,1,B,2,C,3,D,4,E,5,F,6,G,7,H,8,I,9",
         {"A", "B", "C", "D", "E", "F", "G"},
         {1, 2, 3, 4, 5, 6, 7}},
        {"eighteen",
         "$PTVTD,18,A,1",
         {strOff, strOff, strOff, strOff, strOff, strOff, strOff},
         {-1, -1, -1, -1, -1, -1, -1}},
        {"count mismatch",
         "$PTVTD,3,A,1,B,2",
         {strOff, strOff, strOff, strOff, strOff, strOff, strOff},
         {-1, -1, -1, -1, -1, -1, -1}},
        {"too long",
         "$PTVTD,1,A," + QByteArray(400, '1'),
         {strOff, strOff, strOff, strOff, strOff, strOff, strOff},
         {-1, -1, -1, -1, -1, -1, -1}},
    };
    for (const SCase &oCase : lstCases) {
        SCOPED_TRACE(oCase.szName);
        // A new runtime for each case, so no channel state is carried over from the case before.
        CMXRuntime &oRuntime = make();
        QStringList lstNames;
        QVector<int> vecStates;
        QObject::connect(&oRuntime, &CMXRuntime::sigUpdateTiqon,
                         [&](const QStringList &l, const QVector<int> &v) {
                             lstNames = l;
                             vecStates = v;
                         });
        feed(oCase.baSentence);
        EXPECT_EQ(lstNames, oCase.lstNames);
        QVariantList lstStates;
        for (int n : vecStates)
            lstStates.append(n);
        EXPECT_EQ(lstStates, oCase.lstStates);
    }
}

TEST(PuMsgModelTest, TypesTextsAndEditing)
{
    CPuMsgModel oModel;
    struct SCase {
        int nType;
        const char *szText;
    };
    for (const SCase &oCase :
         QList<SCase>{{12, "Warn."}, {7, "I"}, {1113, "Err."}, {101, "Info"}}) {
        SCOPED_TRACE(oCase.nType);
        // A new message becomes row 0, so the checks below look at the one just added although the
        // earlier ones are still in the table. The line feed in its text has to be shown as a
        // space, to keep the row on one line.
        oModel.append({0, oCase.nType, "s", "a\nb", "", 0});
        EXPECT_EQ(oModel.data(oModel.index(0, 1)).toString(), QString::fromLatin1(oCase.szText));
        EXPECT_EQ(oModel.data(oModel.index(0, 2)).toString(), QStringLiteral("a b"));
    }
    // The flag column does not take this edit and keeps its value, while the text column below
    // does take one.
    EXPECT_FALSE(oModel.setData(oModel.index(0, 3), true));
    EXPECT_FALSE(oModel.data(oModel.index(0, 3)).toBool());
    EXPECT_TRUE(oModel.setData(oModel.index(0, 2), QStringLiteral("new")));
    EXPECT_EQ(oModel.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Message"));
    EXPECT_EQ(oModel.flags(QModelIndex()), Qt::ItemIsEnabled);
}

// Message "0" is the oldest and sits in the last row of the full table. One more message drops it,
// which leaves "1" at the bottom and "newest" at the top.
TEST(PuMsgModelTest, FullTableDropsTheOldestAndInsertsGoWhereAnnounced)
{
    CPuMsgModel oModel;
    for (int i = 0; i < CPuMsgModel::maxRows(); ++i)
        oModel.append({i, 1, "", QString::number(i), "", 0});
    QSignalSpy oRemoved(&oModel, &QAbstractItemModel::rowsRemoved);
    oModel.append({0, 1, "", QStringLiteral("newest"), "", 0});
    EXPECT_EQ(oModel.rowCount(), CPuMsgModel::maxRows());
    EXPECT_EQ(oModel.message(0).strText, QStringLiteral("newest"));
    EXPECT_EQ(oModel.message(CPuMsgModel::maxRows() - 1).strText, QStringLiteral("1"));
    ASSERT_EQ(oRemoved.count(), 1);
    // Argument 1 of rowsRemoved is the first row removed. The last row of a full table, and not
    // the one after it, means that the oldest goes before the new one comes in, so the table does
    // not exceed maxRows() even for a moment.
    EXPECT_EQ(oRemoved[0][1].toInt(), CPuMsgModel::maxRows() - 1);
    EXPECT_FALSE(oModel.insertRows(0, 1));

    CPuMsgModel oSmall;
    oSmall.append({0, 1, "", QStringLiteral("a"), "", 0});
    oSmall.append({0, 1, "", QStringLiteral("b"), "", 0});
    // The blank row goes between "b" in row 0 and "a", which moves to row 2: views must find the
    // row where the model announced it.
    ASSERT_TRUE(oSmall.insertRows(1, 1));
    EXPECT_EQ(oSmall.message(0).strText, QStringLiteral("b"));
    EXPECT_EQ(oSmall.message(1).strText, QString());
    EXPECT_EQ(oSmall.message(2).strText, QStringLiteral("a"));
}

TEST(PuMsgModelTest, AppendsFromOtherThreadsArriveInTheModelThreadInOrder)
{
    CPuMsgModel oModel;
    QList<QThread *> lstThreads;
    // Connected without a receiver object, so the lambda runs in the thread that emits the signal
    // and records where the insertion really happens.
    QObject::connect(&oModel, &QAbstractItemModel::rowsInserted,
                     [&] { lstThreads.append(QThread::currentThread()); });
    std::thread oWorker([&] {
        for (int i = 0; i < 50; ++i)
            oModel.append({i, 1, "", QString::number(i), "", 0});
    });
    oWorker.join();
    // The worker is done, yet the table is empty: the appended messages wait in this thread's
    // event queue until waitFor() lets it run.
    EXPECT_EQ(oModel.rowCount(), 0);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oModel.rowCount() == 50; }));
    // Newest first, so row 0 holds "49" and row 49 holds "0".
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(oModel.message(i).strText, QString::number(49 - i));
    for (QThread *pThread : lstThreads)
        EXPECT_EQ(pThread, QThread::currentThread());
}

// Dismissing hides the rows in the dock's proxy and leaves the model's rows in place. Both rows
// change under a single dataChanged signal, and a message that arrives later is shown as usual.
TEST(MsgWidgetTest, DismissHidesEveryRowAndLaterMessagesShow)
{
    CPuMsgModel oModel;
    oModel.append({0, 1, "", QStringLiteral("a"), "", 0});
    oModel.append({0, 2, "", QStringLiteral("b"), "", 0});
    CMsgWidget oDock(QStringLiteral("Messages"));
    oModel.lock(true);
    oDock.setModel(&oModel);
    oModel.lock(false);
    EXPECT_EQ(oDock.allowedAreas(), Qt::BottomDockWidgetArea);
    EXPECT_EQ(oDock.proxy()->rowCount(), 2);
    EXPECT_TRUE(oDock.tableView()->isColumnHidden(3));
    QSignalSpy oDismissed(&oDock, &CMsgWidget::messsagesDismissed);
    QSignalSpy oChanged(&oModel, &QAbstractItemModel::dataChanged);
    QSignalSpy oRemoved(&oModel, &QAbstractItemModel::rowsRemoved);
    oDock.buttonBox()->buttons().at(0)->click();
    EXPECT_EQ(oDismissed.count(), 1);
    EXPECT_EQ(oChanged.count(), 1);
    EXPECT_EQ(oRemoved.count(), 0);
    EXPECT_EQ(oModel.rowCount(), 2);
    EXPECT_EQ(oDock.proxy()->rowCount(), 0);
    oModel.append({0, 1, "", QStringLiteral("c"), "", 0});
    EXPECT_EQ(oDock.proxy()->rowCount(), 1);
    EXPECT_EQ(oDock.proxy()->data(oDock.proxy()->index(0, 2)).toString(), QStringLiteral("c"));
}

} // namespace
