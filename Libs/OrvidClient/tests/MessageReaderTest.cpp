// The receiving side of the viewer transport over in-memory streams: framing, factories,
// the one failure report and its texts, stopping.
#include "OrvidClient/MessageGatherer.h"
#include "OrvidClient/MessageReader.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "OrvidTestSupport.h"
#include "TransportFakes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using orvidtest::Bytes;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kBound{4000};
const std::string kPrefix = "Fatal: Got exception reading from server: ";

template <class T>
Bytes messageBytes(const T &oRecord)
{
    Bytes vec;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    Vorn::Orvid::Codec::writeMessage(oRecord, oWriter);
    return vec;
}

struct ReaderFixture {
    orvidtest::CMemoryReader *poSource = nullptr;
    std::shared_ptr<MessageReader> ptrReader;
    orvidtest::CRecordingReceiver oMessages;
    orvidtest::CRecordingReceiver oErrors;

    explicit ReaderFixture(const Bytes &vecBytes, bool bClosed = true)
    {
        auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(Bytes{}, false);
        poSource = ptrSource.get();
        ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1);
        ptrReader->addMessageReceiver(&oMessages);
        ptrReader->addErrorReceiver(&oErrors);
        poSource->feed(vecBytes);
        if (bClosed)
            poSource->close();
    }
    ~ReaderFixture()
    {
        if (!ptrReader)
            return;
        ptrReader->removeMessageReceiver(&oMessages);
        ptrReader->removeErrorReceiver(&oErrors);
    }
    std::string errorText() const
    {
        const auto vec = oErrors.messages();
        if (vec.size() != 1)
            return "<" + std::to_string(vec.size()) + " errors>";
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
    const size_t nMessagesBytes = vec.size();
    vec.push_back(0x09); // what follows the TerminatedMessage is never read

    ReaderFixture o(vec, false);
    ASSERT_TRUE(o.oMessages.waitForCount(3, kBound));
    const auto vecMessages = o.oMessages.messages();
    EXPECT_EQ(o.oMessages.typeNames(),
              (std::vector<std::string>{"Vantrel.Vorn.Orvid.ViewerCreatedMessage",
                                        "Vantrel.Vorn.Orvid.ExtensionLoadedMessage",
                                        "Vantrel.Vorn.Orvid.TerminatedMessage"}));
    EXPECT_EQ(dynamic_cast<const ViewerCreatedMessage &>(*vecMessages[0]).ViewerId, 7);
    EXPECT_EQ(dynamic_cast<const ExtensionLoadedMessage &>(*vecMessages[1]).Name, "Quarn");
    EXPECT_EQ(o.poSource->consumed(), nMessagesBytes);
    o.ptrReader.reset(); // joins the thread: it has ended on its own
    EXPECT_TRUE(o.oErrors.messages().empty());
}

TEST(ViewerMessageReader, TerminatedEndsTheLoopWithoutAnotherRead)
{
    Bytes vec = messageBytes(TerminatedMessage{});
    const size_t nBytes = vec.size();
    vec.push_back(0x09);
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(vec, false);
    orvidtest::CMemoryReader *poSource = ptrSource.get();
    orvidtest::CRecordingReceiver oMessages;
    auto ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1);
    ptrReader->addMessageReceiver(&oMessages);
    ASSERT_TRUE(oMessages.waitForCount(1, kBound) || ptrReader->hasStopped());
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!ptrReader->hasStopped() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(ptrReader->hasStopped());
    EXPECT_EQ(poSource->consumed(), nBytes);
    ptrReader->removeMessageReceiver(&oMessages);
}

TEST(ViewerMessageReader, EveryFailureGivesOneErrorWithItsTextAndNoMessage)
{
    const std::string strLongName(300, 'A');
    struct Row {
        const char *pszName;
        Bytes vecBytes;
        std::string strExpected;
    } aRows[] = {
        {"unknown type", orvidtest::frame("Vantrel.Vorn.Orvid.NoSuchMessage", {0x01, 0x00}),
         kPrefix
             + "Serialization failure. Does not handle message: Vantrel.Vorn.Orvid.NoSuchMessage"},
        {"empty type", orvidtest::frame("", {0x01, 0x00}),
         kPrefix + "Serialization failure. Does not handle message: "},
        {"name with control bytes", orvidtest::frame(std::string("A\nB\x01\\", 5), {}),
         kPrefix + "Serialization failure. Does not handle message: A\\x0AB\\x01\\x5C"},
        {"long name is cut", orvidtest::frame(strLongName, {}),
         kPrefix + "Serialization failure. Does not handle message: " + std::string(128, 'A')
             + "..."},
        {"truncated body",
         orvidtest::frame("Vantrel.Vorn.Orvid.ErrorMessage", {0x01, 0x09, 0x05, 'a'}),
         kPrefix + "Viewer pipe closed"},
        {"truncated header", Bytes{0x09, 0x20, 'V'}, kPrefix + "Viewer pipe closed"},
        {"invalid type id", Bytes{0x1F}, kPrefix + "Message holds an invalid data type 31"},
        {"base ends early",
         orvidtest::frame("Vantrel.Vorn.Orvid.ViewerCreatedMessage", {0x01, 0x00}),
         kPrefix
             + "De-serialization failed: unexpected struct stop encountered for "
               "Vantrel.Vorn.Orvid.ViewerCreatedMessage"},
        {"name over 1 KiB", orvidtest::frame(std::string(1025, 'n'), {}),
         kPrefix + "Message holds a string longer than 1024 bytes"},
        {"string over the message cap",
         orvidtest::frame("Vantrel.Vorn.Orvid.ErrorMessage",
                          {0x01, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
         kPrefix + "Message holds a string longer than 67108864 bytes"},
        {"list over the message cap",
         orvidtest::frame("Vantrel.Vorn.Orvid.ErrorMessage",
                          {0x01, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
         kPrefix + "Message larger than 67108864 bytes"},
    };
    for (const Row &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        ReaderFixture o(oRow.vecBytes);
        ASSERT_TRUE(o.oErrors.waitForCount(1, kBound));
        o.ptrReader.reset();
        EXPECT_EQ(o.errorText(), oRow.strExpected);
        EXPECT_TRUE(o.oMessages.messages().empty());
    }
}

TEST(ViewerMessageReader, DestroyingAReaderBlockedInAReadReturnsAtOnce)
{
    ReaderFixture o(Bytes{}, false);
    ASSERT_TRUE(o.poSource->waitUntilBlocked(kBound));
    o.ptrReader.reset();
    EXPECT_TRUE(o.oErrors.messages().empty()); // being stopped is no failure of the viewer's
}

TEST(ViewerMessageReader, ExtensionFactoriesRegisteredWhileRunningAreUsed)
{
    Quarn::SurveyExtentUpdatedMessage oExtent;
    ReaderFixture o(Bytes{}, false);
    ASSERT_TRUE(o.poSource->waitUntilBlocked(kBound));
    o.ptrReader->registerFactory<Quarn::SurveyExtentUpdatedMessage>();
    o.poSource->feed(messageBytes(oExtent));
    ASSERT_TRUE(o.oMessages.waitForCount(1, kBound));
    EXPECT_EQ(o.oMessages.typeNames()[0],
              "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyExtentUpdatedMessage");
}

TEST(ViewerMessageGatherer, TakesExactlyOneStructOffTheStream)
{
    orvidtest::ValueProbe oProbe;
    oProbe.Text = "text";
    oProbe.Doubles = {1, 2, 3};
    oProbe.Props = {{"a", "b"}};
    oProbe.MaybeColor = Color{};
    oProbe.Colors = {Color{}, Color{}};
    oProbe.WideText = u"wide";
    oProbe.FarId = -5;
    Bytes vec = orvidtest::encode(oProbe);
    const Bytes vecExpected = vec;
    vec.push_back(0x77); // the next message's first byte stays in the stream
    orvidtest::CMemoryReader oSource(vec, true);
    Bytes vecGathered;
    MessageGatherer(oSource, vecGathered, {MessageGatherer::kMaxMessageBytes, 1024, 0}).gather();
    EXPECT_EQ(vecGathered, vecExpected);
    EXPECT_EQ(oSource.consumed(), vecExpected.size());
}
