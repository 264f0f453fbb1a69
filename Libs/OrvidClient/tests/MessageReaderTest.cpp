// The receiving side of the viewer transport over in-memory streams: framing, factories,
// the one failure report and its texts, stopping.
#include "OrvidClient/MessageGatherer.h"
#include "OrvidClient/MessageReader.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "OrvidTestSupport.h"
#include "TransportFakes.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidtest::Bytes;
using std::chrono::milliseconds;

namespace {

// How long a reader may take to stop or to hand on what it read.
milliseconds readerBound() { return milliseconds(vdsxtest::scaledMs(4000)); }

// Encodes a record, type name included, with the codec itself, so that a test feeds the reader a
// well-formed message without spelling out its bytes.
template <class T>
Bytes messageBytes(const T &oRecord)
{
    Bytes vec;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    Vorn::Orvid::Codec::writeMessage(oRecord, oWriter);
    return vec;
}

// Runs a reader over an in-memory source with a recorder for messages and one for errors. A test
// may reset ptrReader to join the reader's thread and then examine the recorders, which belong to
// the fixture and outlive that reset.
struct ReaderFixture {
    // Not owned: the source belongs to the reader, so this pointer dangles once ptrReader is
    // reset. Tests therefore ask for consumed() before the reset.
    orvidtest::CMemoryReader *poSource = nullptr;
    std::shared_ptr<MessageReader> ptrReader;
    orvidtest::CRecordingReceiver oMessages;
    orvidtest::CRecordingReceiver oErrors;

    // With bClosed the source ends right after the given bytes. Without it the reader blocks for
    // more, which a test needs when the end of the stream must not be what stops the reader.
    explicit ReaderFixture(const Bytes &vecBytes, bool bClosed = true,
                           const SReaderLimits &oLimits = {})
    {
        // The source starts empty and open so that the reader's thread, once running, has nothing
        // to deliver or report before the receivers are in place. The bytes are fed last for the
        // same reason.
        auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(Bytes{}, false);
        poSource = ptrSource.get();
        ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1, oLimits);
        ptrReader->addMessageReceiver(&oMessages);
        ptrReader->addErrorReceiver(&oErrors);
        poSource->feed(vecBytes);
        if (bClosed)
            poSource->close();
    }
    // The recorders are declared after the reader and are destroyed before it, so they have to be
    // unregistered first. A test that has already reset the reader leaves nothing to do.
    ~ReaderFixture()
    {
        if (!ptrReader)
            return;
        ptrReader->removeMessageReceiver(&oMessages);
        ptrReader->removeErrorReceiver(&oErrors);
    }
    // Gives the text of the single error. Any other count, or a message of another type or code,
    // comes back as a text in angle brackets, so a failed comparison shows what was received
    // instead.
    std::string errorText() const
    {
        const auto vec = oErrors.messages();
        if (vec.size() != 1)
            return "<" + std::to_string(vec.size()) + " errors>";
        // The recorder holds messages by their interface. The cast reaches the record inside and
        // gives null for another type.
        const auto *po = dynamic_cast<const ErrorMessage *>(vec[0].get());
        return po && po->Code == 999 ? po->Message : "<not a 999 ErrorMessage>";
    }
};

} // namespace

TEST(ViewerMessageReader, DecodesAndDeliversInOrderUntilTerminated)
{
    ViewerCreatedMessage oCreated;
    oCreated.ViewerId = 7;
    ExtensionLoadedMessage oLoaded;
    oLoaded.Success = true;
    oLoaded.Name = "Quarn";
    Bytes vec = messageBytes(oCreated);
    const Bytes vecLoaded = messageBytes(oLoaded);
    const Bytes vecTerminated = messageBytes(TerminatedMessage{});
    vec.insert(vec.end(), vecLoaded.begin(), vecLoaded.end());
    vec.insert(vec.end(), vecTerminated.begin(), vecTerminated.end());
    // Taken before the stray byte is added, so it marks exactly where the reader has to stop.
    const size_t nMessagesBytes = vec.size();
    vec.push_back(0x09); // what follows the TerminatedMessage is never read

    // The source stays open. If the reader went on after the TerminatedMessage it would take the
    // stray byte, and the consumed count would show it.
    ReaderFixture o(vec, false);
    ASSERT_TRUE(o.oMessages.waitForCount(3, readerBound()));
    const auto vecMessages = o.oMessages.messages();
    EXPECT_EQ(o.oMessages.typeNames(),
              (std::vector<std::string>{"Vantrel.Vorn.Orvid.ViewerCreatedMessage",
                                        "Vantrel.Vorn.Orvid.ExtensionLoadedMessage",
                                        "Vantrel.Vorn.Orvid.TerminatedMessage"}));
    EXPECT_EQ(dynamic_cast<const ViewerCreatedMessage &>(*vecMessages[0]).ViewerId, 7);
    EXPECT_EQ(dynamic_cast<const ExtensionLoadedMessage &>(*vecMessages[1]).Name, "Quarn");
    // Asked before the reader is reset, because the source goes with it.
    EXPECT_EQ(o.poSource->consumed(), nMessagesBytes);
    o.ptrReader.reset(); // joins the thread: it has ended on its own
    EXPECT_TRUE(o.oErrors.messages().empty());
}

TEST(ViewerMessageReader, TerminatedEndsTheLoopWithoutAnotherRead)
{
    Bytes vec = messageBytes(TerminatedMessage{});
    const size_t nBytes = vec.size();
    vec.push_back(0x09);
    // The source is already full when the reader is made, unlike in the fixture, so the thread may
    // be finished before a receiver is added.
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(vec, false);
    orvidtest::CMemoryReader *poSource = ptrSource.get();
    orvidtest::CRecordingReceiver oMessages;
    auto ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1);
    ptrReader->addMessageReceiver(&oMessages);
    // Either outcome is accepted: the message was recorded, or it passed before the receiver was
    // registered and the reader has already stopped.
    ASSERT_TRUE(oMessages.waitForCount(1, readerBound()) || ptrReader->hasStopped());
    // Delivery comes before the thread's end, so hasStopped() may lag behind the recorded message
    // and is polled up to a bound.
    const auto deadline = std::chrono::steady_clock::now() + readerBound();
    while (!ptrReader->hasStopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(ptrReader->hasStopped());
    EXPECT_EQ(poSource->consumed(), nBytes);
    ptrReader->removeMessageReceiver(&oMessages);
}

TEST(ViewerMessageReader, EveryFailureGivesOneErrorWithItsTextAndNoMessage)
{
    // Longer than the 128 characters of a name that the error text keeps. The expected text is 128
    // letters followed by three dots.
    const std::string strLongName(300, 'A');
    // Each row is one malformed stream and the full text it must produce. Control bytes and the
    // backslash in a foreign name appear as \x and two hex digits, so a line feed reads \x0A. The
    // invalid type id 0x1F is reported in decimal, as 31. The two rows over the message cap expect
    // the cap's text although their source also ends early, so an oversized length has to be
    // refused before its data is waited for.
    struct Row {
        const char *pszName;
        Bytes vecBytes;
        std::string strExpected;
    } aRows[] = {
        {"unknown type", orvidtest::frame("Vantrel.Vorn.Orvid.NoSuchMessage", {0x01, 0x00}),
         orvidtest::kFatalReadPrefix
             + "Serialization failure. Does not handle message: Vantrel.Vorn.Orvid.NoSuchMessage"},
        {"empty type", orvidtest::frame("", {0x01, 0x00}),
         orvidtest::kFatalReadPrefix + "Serialization failure. Does not handle message: "},
        {"name with control bytes", orvidtest::frame(std::string("A\nB\x01\\", 5), {}),
         orvidtest::kFatalReadPrefix
             + "Serialization failure. Does not handle message: A\\x0AB\\x01\\x5C"},
        {"long name is cut", orvidtest::frame(strLongName, {}),
         orvidtest::kFatalReadPrefix
             + "Serialization failure. Does not handle message: " + std::string(128, 'A') + "..."},
        {"truncated body",
         orvidtest::frame("Vantrel.Vorn.Orvid.ErrorMessage", {0x01, 0x09, 0x05, 'a'}),
         orvidtest::kFatalReadPrefix + "Viewer pipe closed"},
        {"truncated header", Bytes{0x09, 0x20, 'V'},
         orvidtest::kFatalReadPrefix + "Viewer pipe closed"},
        {"invalid type id", Bytes{0x1F},
         orvidtest::kFatalReadPrefix + "Message holds an invalid data type 31"},
        {"base ends early",
         orvidtest::frame("Vantrel.Vorn.Orvid.ViewerCreatedMessage", {0x01, 0x00}),
         orvidtest::kFatalReadPrefix
             + "De-serialization failed: unexpected struct stop encountered for "
               "Vantrel.Vorn.Orvid.ViewerCreatedMessage"},
        {"name over 1 KiB", orvidtest::frame(std::string(1025, 'n'), {}),
         orvidtest::kFatalReadPrefix + "Message holds a string longer than 1024 bytes"},
        {"string over the message cap",
         orvidtest::frame("Vantrel.Vorn.Orvid.ErrorMessage",
                          {0x01, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
         orvidtest::kFatalReadPrefix + "Message holds a string longer than 67108864 bytes"},
        {"list over the message cap",
         orvidtest::frame("Vantrel.Vorn.Orvid.ErrorMessage",
                          {0x01, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
         orvidtest::kFatalReadPrefix + "Message larger than 67108864 bytes"},
    };
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // A fresh fixture per row, closed after its bytes. The truncated rows need that end to
        // fail at all, and in the others it must not add a second error.
        ReaderFixture o(oRow.vecBytes);
        ASSERT_TRUE(o.oErrors.waitForCount(1, readerBound()));
        // Joins the thread first, so that a second error or a late message would already be
        // recorded when the checks run.
        o.ptrReader.reset();
        EXPECT_EQ(o.errorText(), oRow.strExpected);
        EXPECT_TRUE(o.oMessages.messages().empty());
    }
}

TEST(ViewerMessageReader, DestroyingAReaderBlockedInAReadReturnsAtOnce)
{
    ReaderFixture o(Bytes{}, false);
    // Makes sure the thread really is inside a read. Otherwise the reset could come before the
    // first read and the test would not reach the case it is named for.
    ASSERT_TRUE(o.poSource->waitUntilBlocked(readerBound()));
    // No time is measured here: a destructor that could not wake the blocked read would hang the
    // test.
    o.ptrReader.reset();
    EXPECT_TRUE(o.oErrors.messages().empty()); // being stopped is no failure of the viewer's
}

TEST(ViewerMessageReader, ExtensionFactoriesRegisteredWhileRunningAreUsed)
{
    Quarn::SurveyExtentUpdatedMessage oExtent;
    ReaderFixture o(Bytes{}, false);
    // The reader is already at work when the factory is added, so the test fails if factories are
    // taken over just once at the start.
    ASSERT_TRUE(o.poSource->waitUntilBlocked(readerBound()));
    o.ptrReader->registerFactory<Quarn::SurveyExtentUpdatedMessage>();
    // Fed after the registration. In the opposite order the type could still be unknown when its
    // name is looked up, which ends the reader with an error.
    o.poSource->feed(messageBytes(oExtent));
    ASSERT_TRUE(o.oMessages.waitForCount(1, readerBound()));
    EXPECT_EQ(o.oMessages.typeNames()[0],
              "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyExtentUpdatedMessage");
}

// A value can take far more memory decoded than on the wire (all but the text here are a
// fraction of the budget there); past the budget the message is refused like any malformed
// one, while a smaller one of the same kind still comes through.
TEST(ViewerMessageReader, DecodedMemoryOverTheBudgetIsRefused)
{
    // 64 * 1024 is the 65536 named in the expected text, so the two have to change together.
    constexpr size_t kBudget = 64 * 1024;
    const std::string strRefused = orvidtest::kFatalReadPrefix
                                   + "De-serialization failed: decoded message needs more memory "
                                     "than 65536 bytes";
    QueryInteractionActionsResponseMessage oStructs;
    // 10000 elements pass the budget as soon as each costs 7 bytes decoded, since 70000 is more
    // than 65536. The same count serves the strings and the ids.
    oStructs.MouseActions.resize(10000);
    Quarn::SurveyStaticMetaInfoMessage oStrings;
    oStrings.TerrainNames.resize(10000);
    ListObjectsResponseMessage oIds;
    oIds.Objects.assign(10000, 1);
    ErrorMessage oText;
    // The one case that is over the budget on the wire too: 100000 characters against 65536.
    oText.Message.assign(100000, 't');
    // Each row pairs a message that must be refused with a smaller one of the same type that must
    // pass. The vecUnder values given in the table are placeholders, replaced below.
    struct Row {
        const char *pszName;
        Bytes vecOver;
        Bytes vecUnder;
    } aRows[] = {
        {"empty structs", messageBytes(oStructs),
         messageBytes(QueryInteractionActionsResponseMessage{})},
        {"empty strings", messageBytes(oStrings),
         messageBytes(Quarn::SurveyStaticMetaInfoMessage{})},
        {"one-byte ids", messageBytes(oIds), {}},
        {"long text", messageBytes(oText), {}},
    };
    // The table already holds the encoded bytes of the large records, so the records can be shrunk
    // and encoded again without touching vecOver.
    oIds.Objects.resize(1000);
    aRows[2].vecUnder = messageBytes(oIds);
    // Half the budget, 32768 characters, which leaves room for whatever else decoding this message
    // costs.
    oText.Message.resize(kBudget / 2);
    aRows[3].vecUnder = messageBytes(oText);
    oStructs.MouseActions.resize(100);
    aRows[0].vecUnder = messageBytes(oStructs);
    oStrings.TerrainNames.resize(100);
    aRows[1].vecUnder = messageBytes(oStrings);
    SReaderLimits oLimits;
    // Just this limit is lowered. The others keep their defaults, so the refusal can come from no
    // other bound that was tightened here.
    oLimits.nDecodedBytes = kBudget;
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        // The small message goes first because the refusal ends the reading, and anything behind
        // it would not be delivered.
        Bytes vec = oRow.vecUnder;
        vec.insert(vec.end(), oRow.vecOver.begin(), oRow.vecOver.end());
        // Starts empty and open so that the extension factory can be registered before any byte
        // arrives. Without it the strings row would fail for an unknown type instead of for its
        // size.
        ReaderFixture o(Bytes{}, false, oLimits);
        o.ptrReader->registerFactory<Quarn::SurveyStaticMetaInfoMessage>();
        o.poSource->feed(vec);
        o.poSource->close();
        ASSERT_TRUE(o.oErrors.waitForCount(1, readerBound()));
        o.ptrReader.reset();
        EXPECT_EQ(o.errorText(), strRefused);
        // Exactly the small message came through, so the budget neither refuses the type as such
        // nor lets the large one pass.
        EXPECT_EQ(o.oMessages.messages().size(), 1u);
    }
}

// Until receivers let go of what they were handed, beyond the bound nothing more is read; the
// reader can still be destroyed while it waits.
TEST(ViewerMessageReader, UnhandledMessagesOverTheBoundHoldTheReadingBack)
{
    // isHeldBack() changes on the reader's thread, possibly a moment after the receiver got the
    // message, so it is polled instead of being asked once.
    const auto waitUntil = [](const std::function<bool()> &fnDone) {
        const auto deadline = std::chrono::steady_clock::now() + readerBound();
        while (!fnDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return fnDone();
    };
    ViewerCreatedMessage oFirst;
    // Different ids tell the two messages apart when the second one is checked after the recorder
    // was emptied.
    oFirst.ViewerId = 1;
    ViewerCreatedMessage oSecond;
    oSecond.ViewerId = 2;
    const Bytes vecFirst = messageBytes(oFirst);
    Bytes vec = vecFirst;
    const Bytes vecSecond = messageBytes(oSecond);
    vec.insert(vec.end(), vecSecond.begin(), vecSecond.end());
    SReaderLimits oLimits;
    oLimits.nUnhandledBytes = 0; // any message still held holds the reading back
    // Both messages are in the source from the beginning and it stays open, so a missing second
    // message can only be due to the bound.
    ReaderFixture o(vec, false, oLimits);

    ASSERT_TRUE(o.oMessages.waitForCount(1, readerBound()));
    ASSERT_TRUE(waitUntil([&] { return o.ptrReader->isHeldBack(); }));
    // The count stands exactly at the end of the first message: not even the first byte of the
    // second has been taken.
    EXPECT_EQ(o.poSource->consumed(), vecFirst.size());
    EXPECT_EQ(o.oMessages.messages().size(), 1u);

    // The recorder's references are what keeps the first message unhandled. Dropping them lets the
    // reader go on without any call to it.
    o.oMessages.clear();
    // The recorder is empty again, so a count of one now means the second message.
    ASSERT_TRUE(o.oMessages.waitForCount(1, readerBound()));
    EXPECT_EQ(dynamic_cast<const ViewerCreatedMessage &>(*o.oMessages.messages()[0]).ViewerId, 2);
    EXPECT_EQ(o.poSource->consumed(), vec.size());
    // The second message is now the one being held. Waiting for this state puts the thread in its
    // wait before the reader is destroyed.
    ASSERT_TRUE(waitUntil([&] { return o.ptrReader->isHeldBack(); }));

    o.ptrReader.reset(); // joins the thread, woken from its wait
    EXPECT_TRUE(o.oErrors.messages().empty());
}

TEST(ViewerMessageGatherer, TakesExactlyOneStructOffTheStream)
{
    // The probe mixes text, lists, a map, an optional value, nested structs, wide text and a
    // negative number. The gatherer has to find the end of each kind, since a misjudged one would
    // shift everything behind it.
    orvidtest::ValueProbe oProbe;
    oProbe.Text = "text";
    oProbe.Doubles = {1, 2, 3};
    oProbe.Props = {{"a", "b"}};
    oProbe.MaybeColor = Color{};
    oProbe.Colors = {Color{}, Color{}};
    oProbe.WideText = u"wide";
    oProbe.FarId = -5;
    // Encodes the bare struct without a type name in front, which is what the gatherer expects at
    // this point of a stream.
    Bytes vec = orvidtest::encode(oProbe);
    const Bytes vecExpected = vec;
    vec.push_back(0x77); // the next message's first byte stays in the stream
    orvidtest::CMemoryReader oSource(vec, true);
    Bytes vecGathered;
    MessageGatherer(oSource, vecGathered, {MessageGatherer::kMaxMessageBytes, 1024, 0}).gather();
    // The bytes are handed on unchanged, so they can be decoded afterwards as if read from the
    // stream directly.
    EXPECT_EQ(vecGathered, vecExpected);
    EXPECT_EQ(oSource.consumed(), vecExpected.size());
}
