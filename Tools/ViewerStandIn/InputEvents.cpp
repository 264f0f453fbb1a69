/*
 * Turns one scripted input action, a word and its argument text, into the bytes of a viewer
 * message. isInputEvent() says which words belong here; inputEventBytes() parses the argument into
 * the matching record and serialises it, leaving vecBytes untouched on failure. The reading
 * helpers take their tokens from one shared stream, so they must run in the order of the fields. A
 * new action needs its word, its branch and its usage line.
 */
#include "InputEvents.h"

#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"

#include <optional>
#include <sstream>

using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;

namespace viewerstandin {

namespace {

template <class T>
std::vector<uint8_t> messageBytes(const T &oRecord)
{
    std::vector<uint8_t> vec;
    Codec::CCompactWriter oWriter(vec);
    Codec::writeMessage(oRecord, oWriter);
    return vec;
}

// "-" is no value.
bool readId(std::istream &is, std::optional<uint64_t> &optId)
{
    std::string str;
    if (!(is >> str))
        return false;
    if (str == "-")
        return true;
    std::istringstream isValue(str);
    uint64_t n = 0;
    // The eof() test refuses trailing characters: "12" is read to the end, while "12a" leaves the
    // a and fails.
    if (!(isValue >> n) || !isValue.eof())
        return false;
    optId = n;
    return true;
}

// "x y z", or "-" for no position.
bool readPosition(std::istream &is, std::optional<PositionData> &optAt)
{
    std::string str;
    if (!(is >> str))
        return false;
    if (str == "-")
        return true;
    PositionData o;
    // The first token has already been taken to look for "-", so X comes from it and Y and Z from
    // the outer stream.
    std::istringstream isFirst(str);
    if (!(isFirst >> o.X) || !(is >> o.Y >> o.Z))
        return false;
    optAt = o;
    return true;
}

// Takes a token when there is one, so the stream cannot simply be read on after a false. A stream
// that has failed also counts as ended, so callers test their reads first.
bool atEnd(std::istream &is)
{
    std::string strRest;
    return !(is >> strRest);
}

} // namespace

bool isInputEvent(const std::string &strWhat)
{
    return strWhat == "pick" || strWhat == "measure" || strWhat == "move" || strWhat == "mouse"
           || strWhat == "key";
}

bool inputEventBytes(const std::string &strWhat, const std::string &strArgument,
                     std::vector<uint8_t> &vecBytes, std::string &strError)
{
    std::istringstream is(strArgument);
    bool bOk = false;
    if (strWhat == "pick" || strWhat == "move") {
        std::optional<uint64_t> optId;
        std::optional<PositionData> optAt;
        bOk = readId(is, optId) && readPosition(is, optAt) && atEnd(is);
        if (bOk && strWhat == "pick") {
            ObjectPickedMessage o;
            o.ObjectId = optId;
            o.Position = optAt;
            vecBytes = messageBytes(o);
        } else if (bOk) {
            MouseMovedMessage o;
            o.ObjectId = optId;
            o.Position = optAt;
            vecBytes = messageBytes(o);
        }
    } else if (strWhat == "measure") {
        MeasurementMessage o;
        int nActive = 0;
        bOk = static_cast<bool>(is >> nActive >> o.ObjectId);
        o.Active = nActive != 0;
        // A token that is not x,y,z ends the loop through bOk; no points at all is valid. "1 7
        // 0,0,0 5,5,0" makes an active measurement with id 7 and two positions.
        for (std::string strPoint; bOk && is >> strPoint;) {
            std::istringstream isPoint(strPoint);
            PositionData oAt;
            char c1 = 0;
            char c2 = 0;
            bOk = (isPoint >> oAt.X >> c1 >> oAt.Y >> c2 >> oAt.Z) && c1 == ',' && c2 == ','
                  && atEnd(isPoint);
            o.Positions.push_back(oAt);
        }
        if (bOk)
            vecBytes = messageBytes(o);
    } else if (strWhat == "mouse") {
        MouseEventMessage o;
        bOk = static_cast<bool>(is >> o.MouseEvent >> o.Buttons);
        if (bOk && !atEnd(is)) {
            // atEnd() has eaten the modifiers, so the text is read again from the start, skipping
            // event and buttons. The last three come together or not at all: "2 1 0 10 20" fits,
            // "2 1 0" does not.
            std::istringstream isRest(strArgument);
            int32_t nSkip = 0;
            isRest >> nSkip >> nSkip;
            bOk = static_cast<bool>(isRest >> o.Modifiers >> o.X >> o.Y) && atEnd(isRest);
        }
        if (bOk)
            vecBytes = messageBytes(o);
    } else if (strWhat == "key") {
        KeyboardEventMessage o;
        int nDown = 0;
        bOk = static_cast<bool>(is >> o.KeyCode >> o.Modifiers >> nDown) && atEnd(is);
        o.KeyDown = nDown != 0;
        if (bOk)
            vecBytes = messageBytes(o);
    }
    // An unknown word fits no branch and is reported here too, as bOk is still false.
    if (!bOk)
        strError = "bad " + strWhat + " \"" + strArgument + "\"";
    return bOk;
}

const char *inputEventUsage()
{
    return R"(  pick <id|-> <x> <y> <z>|-   send ObjectPicked (id and position, "-" for none)
  move <id|-> <x> <y> <z>|-   send MouseMoved
  measure <active 0|1> <id> [<x>,<y>,<z> ...]
                    send Measurement with these positions
  mouse <event> <buttons> [<modifiers> <x> <y>]
                    send MouseEvent
  key <code> <modifiers> <down 0|1>
                    send KeyboardEvent
  pause <ms>        send what the rule's later actions send that much later
)";
}

} // namespace viewerstandin
