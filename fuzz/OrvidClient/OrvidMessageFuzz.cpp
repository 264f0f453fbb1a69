// Reader of the viewer pipe: a stream of header + body pairs. Known bodies are decoded,
// re-encoded and decoded again (the two encodings must agree); unknown ones are skipped as
// structs. The whole input is also read as the every-type probe. Refusals are fine;
// crashes, sanitizer reports and unstable round trips are not.
#include "OrvidTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <string>

using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::Codec::CCompactReader;

namespace {

template <class T>
void roundTrip(CCompactReader &oReader)
{
    const T oFirst = Vorn::Orvid::Codec::read<T>(oReader);
    const orvidtest::Bytes vecFirst = orvidtest::encode(oFirst);
    const orvidtest::Bytes vecSecond = orvidtest::encode(orvidtest::decode<T>(vecFirst));
    if (vecFirst != vecSecond) {
        std::fprintf(stderr, "unstable round trip of %s\n",
                     T::s_oMetadata.strQualifiedName.c_str());
        std::abort();
    }
}

template <class T>
void add(std::map<std::string, std::function<void(CCompactReader &)>> &map)
{
    map[T::s_oMetadata.strQualifiedName] = &roundTrip<T>;
}

const std::map<std::string, std::function<void(CCompactReader &)>> &readers()
{
    static const auto s_map = [] {
        std::map<std::string, std::function<void(CCompactReader &)>> map;
        add<Message>(map);
        add<TerminatedMessage>(map);
        add<ViewerMessage>(map);
        add<NavigationMessage>(map);
        add<QueryMessage>(map);
        add<ResponseMessage>(map);
        add<ObjectCreatedMessage>(map);
        add<CreateOverlayMessage>(map);
        add<PositionData>(map);
        add<RotationData>(map);
        add<CameraData>(map);
        add<LabelStyle>(map);
        add<MouseAction>(map);
        add<KeyboardAction>(map);
        add<orvidtest::ValueProbe>(map);
        add<Extensions::Quarn::AddToPointBufferMessage>(map);
        return map;
    }();
    return s_map;
}

void readStream(const uint8_t *pnData, size_t nSize)
{
    CCompactReader oReader(pnData, nSize);
    try {
        while (oReader.remaining() != 0) {
            const MessageHeader oHeader = Vorn::Orvid::Codec::read<MessageHeader>(oReader);
            const auto it = readers().find(oHeader.Type);
            if (it != readers().end())
                it->second(oReader);
            else
                oReader.skip(Vorn::Orvid::Codec::EDataType::Struct);
        }
    } catch (const std::exception &) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pnData, size_t nSize)
{
    readStream(pnData, nSize);
    try {
        CCompactReader oReader(pnData, nSize);
        roundTrip<orvidtest::ValueProbe>(oReader);
    } catch (const std::exception &) {}
    return 0;
}
