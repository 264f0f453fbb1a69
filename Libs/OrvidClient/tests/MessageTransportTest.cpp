// The sending side of the viewer transport over in-memory streams: wrappers, the message
// writer and its thread, the dispatcher's version message and shutdown exchange.
#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/MessageWaitFor.h"
#include "OrvidClient/OrvidSchema.h"
#include "OrvidTestSupport.h"
#include "TestEnvironment.h"
#include "TransportFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidtest::Bytes;
using std::chrono::milliseconds;

namespace {

// Kept short because the idle reader below gets no reply, so dispatchers using these waits cannot
// count on an early end to their shutdown.
constexpr SShutdownWaits kTransportShortWaits{milliseconds(20), milliseconds(30)};

// The body is written out by hand, so the expected bytes do not depend on the record encoding
// under test.
Bytes encodedMessage(const std::string &strName, const Bytes &vecBody)
{
    return orvidtest::frame(strName, vecBody);
}

// The source is empty and open, so the reader blocks until a test feeds or closes it. The optional
// out parameter receives a pointer that is not owned and is valid while the reader lives.
std::shared_ptr<MessageReader> idleReader(orvidtest::CMemoryReader **ppoSource = nullptr)
{
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(Bytes{}, false);
    if (ppoSource)
        *ppoSource = ptrSource.get();
    return std::make_shared<MessageReader>(std::move(ptrSource), 1);
}

} // namespace

TEST(ViewerMessageWrappers, CloneCastsAndPayloadKeepTheirRecordType)
{
    CreateViewerMessage oRecord;
    oRecord.ViewerId = 4;
    oRecord.Configuration = {{"a", "b"}};
    // The name differs from the record's own wire name on purpose: a clone that worked out its
    // name anew from the type would fail the check below.
    auto ptrOut = std::make_unique<OutputMessage<CreateViewerMessage>>("Some.Name", oRecord);
    const IMessage &roMessage = *ptrOut;

    // Cloned through the interface, as code that knows no record type has to do it. The clone must
    // still be the full wrapper and not just its base.
    std::unique_ptr<IMessage> ptrClone = roMessage.clone();
    ASSERT_NE(dynamic_cast<OutputMessage<CreateViewerMessage> *>(ptrClone.get()), nullptr);
    EXPECT_EQ(ptrClone->typeName(), "Some.Name");
    ptrOut.reset(); // the clone owns its own map
    // A wrapper is also the record it carries, so a cast from the interface reaches the fields.
    // payload() has to give the same address, or the two ways would see different data.
    const auto *poRecord = dynamic_cast<const CreateViewerMessage *>(ptrClone.get());
    ASSERT_NE(poRecord, nullptr);
    EXPECT_EQ(poRecord, ptrClone->payload());
    EXPECT_EQ(poRecord->Configuration.at("a"), "b");
    EXPECT_EQ(poRecord->ViewerId, 4);
    // This record has a ViewerId as well, but matching goes by type and not by similar fields.
    EXPECT_EQ(dynamic_cast<const ViewerDestroyedMessage *>(ptrClone.get()), nullptr);
    EXPECT_EQ(
        dynamic_cast<const Vorn::Orvid::QtClient::Message<ResizeViewerMessage> *>(ptrClone.get()),
        nullptr);

    // Default-built incoming wrappers take their name from the record type, with no name passed
    // in.
    const Vorn::Orvid::QtClient::Message<ViewerCreatedMessage> oIncoming;
    EXPECT_EQ(oIncoming.typeName(), "Vantrel.Vorn.Orvid.ViewerCreatedMessage");
    std::unique_ptr<IMessage> ptrIncomingClone = oIncoming.clone();
    // The wrapper for received messages cannot be serialized, and its clone must not gain that
    // ability.
    EXPECT_EQ(dynamic_cast<const IMessageSerialize *>(ptrIncomingClone.get()), nullptr);

    std::shared_ptr<const IMessage> ptrShared
        = std::make_shared<const Vorn::Orvid::QtClient::Message<ErrorMessage>>();
    // The cast pointer shares ownership with the original, so holding the record keeps the whole
    // wrapper alive.
    const std::shared_ptr<const ErrorMessage> ptrError
        = std::dynamic_pointer_cast<const ErrorMessage>(ptrShared);
    ASSERT_NE(ptrError, nullptr);
    EXPECT_EQ(ptrError.get(), ptrShared->payload());
}

TEST(ViewerMessageWrappers, DeletingThroughEitherInterfaceFreesTheWholeWrapper)
{
    // Under the sanitizer build a wrong deletion shows as a leak or a bad free.
    UpdatePropertiesMessage oRecord;
    // A text of 100 characters needs memory of its own in the usual string implementations, so a
    // record that is not destroyed properly leaves something for the sanitizer to find.
    oRecord.Properties = {{"key", std::string(100, 'x')}};
    // One wrapper is held through each interface. Deleting either one has to run the complete
    // destructor, which takes a virtual destructor in both.
    std::unique_ptr<IMessageSerialize> ptrSerialize
        = std::make_unique<OutputMessage<UpdatePropertiesMessage>>("n", oRecord);
    std::unique_ptr<IMessage> ptrMessage
        = std::make_unique<OutputMessage<UpdatePropertiesMessage>>("n", oRecord);
    Bytes vecFirst;
    Bytes vecSecond;
    Vorn::Orvid::Codec::CCompactWriter oFirst(vecFirst);
    Vorn::Orvid::Codec::CCompactWriter oSecond(vecSecond);
    ptrSerialize->serialize(oFirst);
    // The temporary clone lives until the end of the full expression, so it still exists while it
    // is serialized.
    dynamic_cast<const IMessageSerialize &>(*ptrMessage->clone()).serialize(oSecond);
    EXPECT_EQ(vecFirst, vecSecond);
    ptrSerialize.reset();
    ptrMessage.reset();
}

TEST(ViewerWireTypeName, FollowsTheReadableNameRule)
{
    // The rule as the rows show it: what follows the blank is the name, with each "::" turned into
    // a dot. Without a blank, or with nothing after it, the result is empty.
    struct Row {
        const char *pszText;
        const char *pszExpected;
    } aRows[] = {
        {"struct Vantrel::Vorn::Orvid::TerminatedMessage", "Vantrel.Vorn.Orvid.TerminatedMessage"},
        {"struct Vantrel::Vorn::Orvid::Extensions::Quarn::SurveyExtentUpdatedMessage",
         "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyExtentUpdatedMessage"},
        {"NoBlank", ""},
        {"struct ", ""},
    };
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszText);
        EXPECT_EQ(wireTypeName(oRow.pszText), oRow.pszExpected);
    }
    // The template form must give the same result for real types. This one has no "Message" at its
    // end, so the name may not rely on that suffix.
    EXPECT_EQ(wireTypeName<CreateRasterSource>(), "Vantrel.Vorn.Orvid.CreateRasterSource");
    EXPECT_EQ(wireTypeName<Quarn::UpdatePointBufferMessage>(),
              "Vantrel.Vorn.Orvid.Extensions.Quarn.UpdatePointBufferMessage");
    // Three different values, one of them negative, so that swapped coordinates would be noticed.
    const PositionData oPosition = makePosition(1.5, -2, 3);
    EXPECT_EQ(oPosition.X, 1.5);
    EXPECT_EQ(oPosition.Y, -2);
    EXPECT_EQ(oPosition.Z, 3);
}

TEST(ViewerMessageDispatcher, VersionFirstThenQueuedSendsThenTheShutdownPair)
{
    auto ptrWriter = std::make_shared<orvidtest::CRecordingWriter>();
    orvidtest::CMemoryReader *poSource = nullptr;
    auto ptrReader = idleReader(&poSource);
    {
        MessageDispatcher oDispatcher(ptrWriter, ptrReader, 1, kTransportShortWaits);
        // The writer thread has not been started yet, so this write was made by the constructor
        // itself. That is what keeps the version ahead of anything sent later.
        ASSERT_EQ(ptrWriter->writes().size(), 1u); // written before the constructor returned
        EXPECT_EQ(ptrWriter->writes()[0],
                  encodedMessage("Vantrel.Vorn.Orvid.OrvidVersionMessage", {0x01, 0x00}));
        oDispatcher.startWriterThread();
        UpdatePropertiesMessage oRecord;
        oRecord.Properties["k"] = "before";
        oDispatcher.send(oRecord);
        // send() has to have taken its own copy by now. The writer thread may encode the message
        // later, and the check of write 1 expects "before".
        oRecord.Properties["k"] = "after"; // changes nothing already sent
        for (int i = 0; i < 5; ++i) {
            DestroyObjectMessage oDestroy;
            // Rising ids make the five messages distinguishable, so the comparison below checks
            // their order and not just their number.
            oDestroy.Id = static_cast<uint64_t>(100 + i);
            oDispatcher.send(oDestroy);
        }
    }
    // Read after the dispatcher is gone: its destructor must first let the queue drain and then
    // write the shutdown pair.
    const auto vecWrites = ptrWriter->writes();
    // One version message, one property update, five destroy messages and the two shutdown
    // messages make nine.
    ASSERT_EQ(vecWrites.size(), 9u);
    UpdatePropertiesMessage oExpected;
    oExpected.Properties["k"] = "before";
    Bytes vecExpected;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vecExpected);
    Vorn::Orvid::Codec::writeMessage(oExpected, oWriter);
    EXPECT_EQ(vecWrites[1], vecExpected);
    for (int i = 0; i < 5; ++i) {
        DestroyObjectMessage oDestroy;
        oDestroy.Id = static_cast<uint64_t>(100 + i);
        Bytes vec;
        Vorn::Orvid::Codec::CCompactWriter o(vec);
        Vorn::Orvid::Codec::writeMessage(oDestroy, o);
        // Writes 0 and 1 are the version and the property update, so destroy message i is write 2
        // + i.
        EXPECT_EQ(vecWrites[2 + i], vec) << "message " << i;
    }
    EXPECT_EQ(vecWrites[7], encodedMessage("Vantrel.Vorn.Orvid.TerminateMessage", {0x01, 0x00}));
    EXPECT_EQ(vecWrites[8], encodedMessage("Vantrel.Vorn.Orvid.TerminatedMessage", {0x01, 0x00}));
}

TEST(ViewerMessageDispatcher, ViewersReplyEndsTheShutdownWaitAndTheReader)
{
    auto ptrWriter = std::make_shared<orvidtest::CRecordingWriter>();
    orvidtest::CMemoryReader *poSource = nullptr;
    auto ptrReader = idleReader(&poSource);
    // The viewer answers once TerminateMessage (the second write) is out.
    std::thread oViewer([&] {
        // Write 1 is the version message and write 2 the TerminateMessage, so the reply is not
        // sent before it was asked for. The wait has a bound, so the thread ends even if the
        // request does not come.
        if (ptrWriter->waitForWrites(2, milliseconds(vdsxtest::scaledMs(4000))))
            poSource->feed(encodedMessage("Vantrel.Vorn.Orvid.TerminatedMessage", {0x01, 0x00}));
    });
    const auto start = std::chrono::steady_clock::now();
    {
        // Waits long enough that only the reply can end the exchange early.
        MessageDispatcher oDispatcher(ptrWriter, ptrReader, 1,
                                      SShutdownWaits{milliseconds(4000), milliseconds(4000)});
    }
    // A single wait that ran its full length would already reach 4000 ms, so staying below shows
    // that the reply ended the exchange.
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(4000));
    oViewer.join();
    // Version, terminate and terminated. No writer thread was started here, and the shutdown pair
    // is written all the same.
    EXPECT_EQ(ptrWriter->writes().size(), 3u);
}

// A viewer whose pipe has ended (its process died) answers nothing: its connection ends
// without waiting for the reply, which would hold whoever drops it, the window's thread among
// them.
TEST(ViewerMessageDispatcher, AViewerWhosePipeEndedIsNotWaitedFor)
{
    auto ptrWriter = std::make_shared<orvidtest::CRecordingWriter>();
    orvidtest::CMemoryReader *poSource = nullptr;
    auto ptrReader = idleReader(&poSource);
    // The closed source ends the reader. The loop below waits for that, because the dispatcher
    // must meet a reader that has already stopped.
    poSource->close();
    const auto bound = std::chrono::steady_clock::now() + milliseconds(vdsxtest::scaledMs(4000));
    while (!ptrReader->hasStopped() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_TRUE(ptrReader->hasStopped());
    // So long that sitting out even one of the two waits is unmistakable in the elapsed time.
    const SShutdownWaits oWaits{milliseconds(20000), milliseconds(20000)};
    const auto start = std::chrono::steady_clock::now();
    {
        MessageDispatcher oDispatcher(ptrWriter, ptrReader, 1, oWaits);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, oWaits.first)
        << "the reply's wait was not waited out";
    // The viewer is still told, should it read after all.
    EXPECT_EQ(ptrWriter->writes().size(), 3u);
}

TEST(ViewerMessageWriter, FirstFailureIsReportedOnceAndEverythingAfterIsDropped)
{
    auto ptrWriter = std::make_shared<orvidtest::CRecordingWriter>();
    // Counted from zero: the version message and the first send succeed, and the second send, the
    // third attempt, fails.
    ptrWriter->failFrom(2);
    auto ptrReader = idleReader();
    // Both recorders are declared outside the dispatcher's scope, so they outlive it and can be
    // read after its shutdown.
    orvidtest::CRecordingReceiver oErrors;
    orvidtest::CRecordingReceiver oLateErrors;
    {
        MessageDispatcher oDispatcher(ptrWriter, ptrReader, 1, kTransportShortWaits);
        // Added before the writer thread starts, so the failure cannot be reported while nobody is
        // registered.
        oDispatcher.addErrorReceiver(&oErrors);
        oDispatcher.startWriterThread();
        for (int i = 0; i < 4; ++i)
            oDispatcher.send(EnableDollyMessage{});
        ASSERT_TRUE(oErrors.waitForCount(1, milliseconds(vdsxtest::scaledMs(4000))));
        // Registered after the failure. It has to stay empty, because the report is neither
        // repeated for a newcomer nor raised again by the next send.
        oDispatcher.addErrorReceiver(&oLateErrors);
        oDispatcher.send(EnableDollyMessage{});
    }
    // The two successful writes. The remaining sends and also the shutdown pair at destruction are
    // dropped without an attempt.
    EXPECT_EQ(ptrWriter->writes().size(), 2u);
    EXPECT_EQ(ptrWriter->attempts(), 3u); // nothing touched the pipe after the failure
    const auto vecErrors = oErrors.messages();
    ASSERT_EQ(vecErrors.size(), 1u);
    const auto *poError = dynamic_cast<const ErrorMessage *>(vecErrors[0].get());
    ASSERT_NE(poError, nullptr);
    EXPECT_EQ(vecErrors[0]->typeName(), "Vantrel.Vorn.Orvid.ErrorMessage");
    EXPECT_EQ(poError->Message, "Fatal: Failed to write message to server - timeout.");
    // Checks the length as well as the text, so editing the wording means changing both lines.
    EXPECT_EQ(poError->Message.size(), 51u);
    EXPECT_EQ(poError->Code, 999);
    EXPECT_TRUE(oLateErrors.messages().empty());
}

// A viewer that has gone answers nothing: a wait in progress ends when the reader does, while
// what came before the end is still handed out.
TEST(ViewerMessageWaitFor, EndsWhenTheReaderEndsAndStillHandsOutWhatCameBefore)
{
    orvidtest::CMemoryReader *poSource = nullptr;
    auto ptrReader = idleReader(&poSource);
    // Both waits exist before anything is fed, so they see each message the reader delivers from
    // here on.
    const auto ptrCreated = MessageWaitFor::forTypes<ViewerCreatedMessage>(ptrReader);
    const auto ptrNever = MessageWaitFor::forTypes<ViewerDestroyedMessage>(ptrReader);
    poSource->feed(orvidtest::frame("Vantrel.Vorn.Orvid.ViewerCreatedMessage",
                                    Bytes{0x01, 0x10, 0x02, 0x01, 0x00}));
    // Far longer than the test's own wait: only the reader's end ends it before.
    const auto nBoundMs = static_cast<uint32_t>(vdsxtest::scaledMs(60000));
    // Set after the result is stored, so the test can see the wait return without blocking in
    // join().
    std::atomic<bool> bEnded{false};
    std::shared_ptr<const IMessage> ptrNone;
    std::thread oWaiter([&] {
        ptrNone = ptrNever->wait(nBoundMs);
        bEnded = true;
    });
    // The waiter may already be waiting or may be about to start. In both cases the reader's end
    // has to bring it back empty-handed.
    poSource->close();
    EXPECT_TRUE(vdsxtest::waitFor([&] { return bEnded.load(); }));
    oWaiter.join();
    EXPECT_EQ(ptrNone, nullptr);
    EXPECT_TRUE(ptrReader->hasStopped());
    // A wait begun after the reader's end returns at once too, despite the long bound.
    EXPECT_EQ(ptrNever->wait(nBoundMs), nullptr);
    // A bound of zero takes just what is already queued. The message that came before the end must
    // still be there.
    ASSERT_NE(ptrCreated->wait(0), nullptr);
}

TEST(ViewerMessageWaitFor, MatchesByTypeOrPredicateAndHandsOutOldestFirst)
{
    orvidtest::CMemoryReader *poSource = nullptr;
    auto ptrReader = idleReader(&poSource);
    const auto ptrByType = MessageWaitFor::forTypes<ViewerCreatedMessage>(ptrReader);
    // The predicate sees messages by their interface, so it has to test the type before it may
    // look at a field.
    MessageWaitFor oByPredicate(ptrReader, [](const IMessage *poMessage) {
        const auto *po = dynamic_cast<const ViewerDestroyedMessage *>(poMessage);
        return po && po->ViewerId == 2;
    });
    // With nothing queued, a bound of zero returns null instead of blocking.
    EXPECT_EQ(ptrByType->wait(0), nullptr);

    // The ViewerMessage level carries ViewerId; the body is root end, ViewerId, base end, end.
    auto body = [](int nId) {
        // Signed values are written doubled when not negative, so id 3 becomes 6. One byte is
        // enough for ids up to 63.
        return Bytes{0x01, 0x10, static_cast<uint8_t>(nId * 2), 0x01, 0x00};
    };
    // The types alternate and the wanted destroyed message comes last, so each wait has to pass
    // over messages meant for the other.
    poSource->feed(orvidtest::frame("Vantrel.Vorn.Orvid.ViewerCreatedMessage", body(1)));
    poSource->feed(orvidtest::frame("Vantrel.Vorn.Orvid.ViewerDestroyedMessage", body(1)));
    poSource->feed(orvidtest::frame("Vantrel.Vorn.Orvid.ViewerCreatedMessage", body(3)));
    poSource->feed(orvidtest::frame("Vantrel.Vorn.Orvid.ViewerDestroyedMessage", body(2)));

    const auto ptrFirst = ptrByType->wait(int(vdsxtest::scaledMs(4000)));
    // The second call returns the next match, id 3, so a message handed out is also taken from the
    // queue.
    const auto ptrSecond = ptrByType->wait(int(vdsxtest::scaledMs(4000)));
    ASSERT_NE(ptrFirst, nullptr);
    ASSERT_NE(ptrSecond, nullptr);
    EXPECT_EQ(dynamic_cast<const ViewerCreatedMessage &>(*ptrFirst).ViewerId, 1);
    EXPECT_EQ(dynamic_cast<const ViewerCreatedMessage &>(*ptrSecond).ViewerId, 3);
    const auto ptrDestroyed = oByPredicate.wait(int(vdsxtest::scaledMs(4000)));
    ASSERT_NE(ptrDestroyed, nullptr);
    EXPECT_EQ(dynamic_cast<const ViewerDestroyedMessage &>(*ptrDestroyed).ViewerId, 2);
    EXPECT_EQ(oByPredicate.wait(0), nullptr); // the ViewerId 1 one never matched
}
