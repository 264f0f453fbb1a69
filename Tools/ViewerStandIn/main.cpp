// Viewer stand-in: the far end of the station's viewer pipes. It makes "<name>" (which it
// reads) and "<name>Out" (which it writes) in the FIFO folder, logs every message it gets
// as one JSON line, answers the requests the station waits for and follows a script of
// faults. See usage() for the options and the script.
#include "InputEvents.h"
#include "SceneTable.h"
#include "TopView.h"

#include "OrvidClient/ClientException.h"
#include "OrvidClient/MessageGatherer.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "Platform/Fifo.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace Vantrel::Vorn::Orvid;
namespace Codec = Vorn::Orvid::Codec;
namespace QtClient = Vorn::Orvid::QtClient;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

const char *const kUsage = R"(Usage: ViewerStandIn --PipeName=<name> [--PreferNvidia]
       [--ClientConnectTimeoutMs=<ms>] [--Log=<file>] [--LogBytes] [--Script=<file>|-]
       [--x11-children=<n>] [--PipesAfterMs=<ms>]

Makes the FIFOs <name> and <name>Out in the FIFO folder, reads the station's messages from
<name> and writes replies to <name>Out once the station reads it. Each message received is
one JSON line in the log (time in ms and type; with --LogBytes also the hex of header and
body and a schema-less decode); the first line holds the arguments and the process id.
Without --Log the log is the file $VDSX_VIEWER_STANDIN_LOG names (taken whole, blanks and
all), else none. A first message that is not
OrvidVersionMessage is flagged. Replies: LoadExtension -> ExtensionLoaded{true, name}, CreateViewer ->
ViewerCreated and DestroyViewer -> ViewerDestroyed with the request's ViewerId,
QueryInteractionActions -> QueryInteractionActionsResponse (empty lists), CreateRasterSource
-> RasterCreated with the request's Id and extents 0,0,1000,1000, Terminate -> Terminated,
QueryNavigationState -> QueryNavigationStateResponse with the stand-in's camera.
The camera starts at viewport height 1000; SetCameraData and SetNavigationPreset move it
(position, target, orientation, focal distance, viewport height, field of view). Options may also come from $VDSX_VIEWER_STANDIN_OPTIONS (separated by blanks,
after those of the command line), for a stand-in started by a program that passes its own. Ends on end of input or SIGTERM, removing the FIFOs.
With --PipesAfterMs=ms the FIFOs are made only that long after the start, as a viewer on a
loaded machine makes them late.

With --x11-children=n each CreateViewer first makes n windows of one colour (#3366cc) on
the X server of $DISPLAY below the request's WindowHandle, each the size of that window,
maps them and waits for the server to have done so; only then does the reply go out. Each
window is logged as {"x11child":id,"parent":handle,"x":..,"y":..,"w":..,"h":..};
DestroyViewer destroys them. Each window then shows the scene the station builds, seen from
straight above over that colour: cubes, lines, meshes, models, labels, the point buffers
(coloured by depth) and position histories, and the extent of each grid terrain, each in its
material's colour, shown as its layer and visibility say. The camera's position and
viewport height (SetCameraData, SetNavigationPreset, the script's camera) set the middle and
the metres from bottom to top; before any camera the picture fits the objects.

CreateGridEngineTerrain -> the grid extension's four reports for the terrain's Id:
SurveyStaticMetaInfo (the extent's lower corner as reference, the terrain and property
names asked for), SurveyExtentUpdated, SurveyZRangeUpdated and SurveyPropertyRangeUpdated
("Height"). The script sets their figures: "CreateGridEngineTerrain extent <minx>,<miny>,
<maxx>,<maxy>" (default 500000,6000000,501000,6001000) and "CreateGridEngineTerrain range
<min>,<max>" (default -120,-20).

Script (file, or stdin with -): one rule per line, "<when> <what> [argument]", '#' starts
a comment. <when> is "start" (the station opened <name>Out), "version" (its version
message came) or a request's name without "Message" (CreateViewer, Terminate, ...).
  delay <ms>        reply to that request after ms
  silent            do not reply to it
  twice             reply to it twice
  id <n>            reply with ViewerId n
  extents <minX,minY,maxX,maxY>  the extents of a RasterCreated reply
  send <Name> [n]   send a default message of that type (ViewerId n where it has one)
  raw <hex>         write these bytes as they are
  unknown           a header naming a type nobody handles, then 01 00
  truncated         an ErrorMessage header and half a body, nothing more
  close-out         close <name>Out
  stop-reading      stop reading <name> (it stays open)
  exit              remove the FIFOs and exit
  kill              end with SIGKILL, leaving the FIFOs
  camera <x> <y> <z> <viewport> <focal> <fov>
                    set the camera the next navigation-state replies report
  ShowContextMenu [<object id>|-] [<ms>]
                    the operator's right-click (ShowContextMenuMessage) over that object
                    (none without one or with -), after ms

Example:
version send Handshake
CreateViewer delay 300
DestroyViewer twice
Terminate silent
)";

// The way a signal reaches the loop: onSigterm() writes a byte to the second end and run() polls
// the first. Both are -1 until main() makes the pipe, which has to come before the handler is
// installed.
int g_anSignalPipe[2] = {-1, -1};

void onSigterm(int)
{
    // A handler may call write(), but not the log or the FIFO removal, so that work is left to
    // run(). The result is dropped because a full pipe would already wake the poll, and being
    // non-blocking it cannot hold the handler up.
    const char c = 't';
    const ssize_t n = ::write(g_anSignalPipe[1], &c, 1);
    static_cast<void>(n);
}

std::string hexOf(const uint8_t *pn, size_t nSize)
{
    static const char *const kDigits = "0123456789abcdef";
    std::string str;
    str.reserve(nSize * 2);
    for (size_t i = 0; i < nSize; ++i) {
        str += kDigits[pn[i] >> 4];
        str += kDigits[pn[i] & 15];
    }
    return str;
}

Bytes fromHex(const std::string &strHex)
{
    Bytes vec;
    std::string strDigits;
    // Everything that is no hex digit goes first, so "01 0a-ff" gives 01 0a ff. Digits are then
    // taken in pairs; an odd one at the end is left off.
    for (char c : strHex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            strDigits += c;
    for (size_t i = 0; i + 1 < strDigits.size(); i += 2)
        vec.push_back(static_cast<uint8_t>(std::stoi(strDigits.substr(i, 2), nullptr, 16)));
    return vec;
}

std::string jsonEscape(const std::string &str)
{
    std::string strOut;
    for (unsigned char c : str) {
        if (c == '"' || c == '\\') {
            strOut += '\\';
            strOut += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char a[8];
            std::snprintf(a, sizeof a, "\\u%04x", c);
            strOut += a;
        } else {
            strOut += static_cast<char>(c);
        }
    }
    return strOut;
}

// A schema-less reading of one struct: "{id:value ...}", base levels split by '|'.
void dumpValue(Codec::CCompactReader &oReader, Codec::EDataType eType, std::ostream &os,
               int nDepth);

void dumpStruct(Codec::CCompactReader &oReader, std::ostream &os, int nDepth)
{
    // Field headers and values alternate until Stop, and each value has to be read to its end, or
    // the next header would be looked for in the middle of it. Field 1 with 5 in the base and
    // field 2 with true in the struct itself print as {1:5 | 2:true}.
    os << '{';
    for (bool bFirst = true;; bFirst = false) {
        const auto oHeader = oReader.readFieldHeader();
        if (oHeader.eType == Codec::EDataType::Stop)
            break;
        if (!bFirst)
            os << ' ';
        if (oHeader.eType == Codec::EDataType::StopBase) {
            os << '|';
            continue;
        }
        os << oHeader.nId << ':';
        dumpValue(oReader, oHeader.eType, os, nDepth + 1);
    }
    os << '}';
}

void dumpValue(Codec::CCompactReader &oReader, Codec::EDataType eType, std::ostream &os, int nDepth)
{
    using E = Codec::EDataType;
    // Structs and containers recurse into each other as deep as the bytes say, so the depth is
    // limited here; the exception ends the decode and schemalessDecode() notes it.
    if (nDepth > Codec::CCompactReader::kMaxDepth)
        throw QtClient::Exception("too deep");
    switch (eType) {
    case E::Bool:
        os << (oReader.readBool() ? "true" : "false");
        return;
    case E::UInt8:
        os << unsigned(oReader.readUInt8());
        return;
    case E::Int8:
        os << int(oReader.readInt8());
        return;
    case E::UInt16:
    case E::UInt32:
    case E::UInt64:
        os << oReader.readVarUInt64();
        return;
    case E::Int16:
    case E::Int32:
    case E::Int64:
        os << oReader.readVarInt64();
        return;
    case E::Float:
        os << oReader.readFloat();
        return;
    case E::Double:
        os << oReader.readDouble();
        return;
    case E::String:
        os << '"' << oReader.readString() << '"';
        return;
    case E::WString:
        os << "w\"" << oReader.readWString().size() << '"';
        return;
    case E::Struct:
        dumpStruct(oReader, os, nDepth);
        return;
    case E::List:
    case E::Set: {
        const E eElement = oReader.readElementType();
        const uint32_t nCount = oReader.readCount(Codec::CCompactReader::minimumSize(eElement));
        os << '[';
        for (uint32_t i = 0; i < nCount; ++i) {
            if (i)
                os << ' ';
            dumpValue(oReader, eElement, os, nDepth + 1);
        }
        os << ']';
        return;
    }
    // What is left is taken as a map: key type, value type, count, then the pairs, printed as
    // <key=value key=value>. Both types stand before the count, so the order of these three reads
    // is fixed.
    default: {
        const E eKey = oReader.readElementType();
        const E eValue = oReader.readElementType();
        const uint32_t nCount = oReader.readCount(2);
        os << '<';
        for (uint32_t i = 0; i < nCount; ++i) {
            if (i)
                os << ' ';
            dumpValue(oReader, eKey, os, nDepth + 1);
            os << '=';
            dumpValue(oReader, eValue, os, nDepth + 1);
        }
        os << '>';
        return;
    }
    }
}

std::string schemalessDecode(const Bytes &vecBody)
{
    // Outlives the try block, so that what was decoded before a failure stays in the text, with "
    // !" and the reason after it. The decode is for the log alone: a failed one does not stop the
    // handling of the message.
    std::ostringstream os;
    try {
        Codec::CCompactReader oReader(vecBody.data(), vecBody.size());
        dumpStruct(oReader, os, 0);
    } catch (const std::exception &o) {
        os << " !" << o.what();
    } catch (...) {
        os << " !not decodable";
    }
    return os.str();
}

// Bytes that have come so far; a read beyond them means "wait for more".
struct NeedMore {};

// Lets a gatherer read from the bytes that have arrived. It refers to the buffer rather than
// copying it, so the buffer must neither grow nor lose bytes while a reader is in use;
// parseMessages() erases only after its loop. One reader passed to two gatherers in turn gives the
// header and then the body, as its position carries over.
class BufferReader : public QtClient::IReader
{
public:
    BufferReader(const Bytes &vec, size_t nPos) : m_rvec(vec), m_nPos(nPos) {}
    void read(void *pBuffer, int32_t nCount) override
    {
        // Tested before anything is copied, so that a short read leaves the position as it was.
        // NeedMore is no std::exception, which keeps it out of the handlers for broken messages.
        if (m_rvec.size() - m_nPos < static_cast<size_t>(nCount))
            throw NeedMore{};
        std::memcpy(pBuffer, m_rvec.data() + m_nPos, static_cast<size_t>(nCount));
        m_nPos += static_cast<size_t>(nCount);
    }
    bool isOpen() const override { return true; }
    bool eof() const override { return false; }
    size_t position() const { return m_nPos; }

private:
    const Bytes &m_rvec;
    size_t m_nPos;
};

struct SRequestRule {
    long nDelayMs = 0;
    bool bSilent = false;
    bool bTwice = false;
    // Tells a scripted ViewerId 0 from none.
    bool bHasId = false;
    int32_t nId = 0;
    // The extents a raster reply carries.
    double adExtents[4] = {0.0, 0.0, 1000.0, 1000.0};
};

struct SAction {
    std::string strWhat;
    std::string strArgument;
};

struct SScheduled {
    Clock::time_point due;
    Bytes vecBytes;
};

template <class T>
Bytes messageBytes(const T &oRecord)
{
    Bytes vec;
    Codec::CCompactWriter oWriter(vec);
    Codec::writeMessage(oRecord, oWriter);
    return vec;
}

template <class T>
T decodeBody(const Bytes &vecBody)
{
    Codec::CCompactReader oReader(vecBody.data(), vecBody.size());
    return Codec::read<T>(oReader);
}

Bytes defaultMessage(const std::string &strName, int32_t nId)
{
    // Names come without "Message", as in the script. The id goes into the two viewer messages
    // alone. A name not listed here is reported on stderr and gives no bytes.
    if (strName == "Handshake")
        return messageBytes(HandshakeMessage{});
    if (strName == "ViewerCreated") {
        ViewerCreatedMessage o;
        o.ViewerId = nId;
        return messageBytes(o);
    }
    if (strName == "ViewerDestroyed") {
        ViewerDestroyedMessage o;
        o.ViewerId = nId;
        return messageBytes(o);
    }
    if (strName == "Terminated")
        return messageBytes(TerminatedMessage{});
    if (strName == "Error") {
        ErrorMessage o;
        o.Message = "stand-in error";
        o.Code = 1;
        return messageBytes(o);
    }
    if (strName == "ExtensionLoaded") {
        ExtensionLoadedMessage o;
        o.Success = true;
        o.Name = "Quarn";
        return messageBytes(o);
    }
    if (strName == "SurveyExtentUpdated")
        return messageBytes(Extensions::Quarn::SurveyExtentUpdatedMessage{});
    if (strName == "MouseMoved")
        return messageBytes(MouseMovedMessage{});
    std::cerr << "ViewerStandIn: cannot send " << strName << "\n";
    return {};
}

// Writes the picture into the window in strips that each fit in one request, in the
// server's own pixel layout (24 or 32 bits a pixel, either byte order).
void putImage(xcb_connection_t *poX11, xcb_window_t nWindow, xcb_gcontext_t nGc, uint8_t nDepth,
              const QImage &oImage)
{
    const xcb_setup_t *poSetup = xcb_get_setup(poX11);
    int nBits = 0;
    int nPad = 32;
    // The server names a pixel size and a row padding for each depth. A depth it does not list
    // leaves nBits at 0, and the test below then draws nothing.
    for (auto it = xcb_setup_pixmap_formats_iterator(poSetup); it.rem; xcb_format_next(&it))
        if (it.data->depth == nDepth) {
            nBits = it.data->bits_per_pixel;
            nPad = it.data->scanline_pad;
        }
    if ((nBits != 24 && nBits != 32) || oImage.isNull())
        return;
    const size_t nBytes = static_cast<size_t>(nBits / 8);
    const size_t nPadBytes = static_cast<size_t>(std::max(nPad / 8, 1));
    // Rows are rounded up to the server's padding: 101 pixels of 3 bytes are 303 bytes, which a
    // padding of 32 bits makes 304.
    const size_t nStride
        = (static_cast<size_t>(oImage.width()) * nBytes + nPadBytes - 1) / nPadBytes * nPadBytes;
    // The server gives its limit in units of four bytes; 64 bytes are kept back for the request's
    // own fields. At the cap of 256 KiB a picture 1000 pixels wide with 4 bytes each goes out in
    // strips of 65 rows. At least one row is taken, or the loop would not advance.
    const size_t nMaxRequest
        = std::min<size_t>(xcb_get_maximum_request_length(poX11) * 4u - 64u, 256u * 1024u);
    const int nRows = static_cast<int>(std::max<size_t>(1, nMaxRequest / nStride));
    const bool bLsb = poSetup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    Bytes vecStrip;
    for (int y0 = 0; y0 < oImage.height(); y0 += nRows) {
        const int nCount = std::min(nRows, oImage.height() - y0);
        vecStrip.assign(nStride * static_cast<size_t>(nCount), 0);
        for (int y = 0; y < nCount; ++y) {
            const auto *pnLine = reinterpret_cast<const QRgb *>(oImage.constScanLine(y0 + y));
            uint8_t *pn = vecStrip.data() + nStride * static_cast<size_t>(y);
            for (int x = 0; x < oImage.width(); ++x, pn += nBytes) {
                // Blue is taken as the lowest byte of a pixel, then green, then red. With the
                // lowest byte first that is bytes 0, 1, 2; otherwise, with 4 bytes a pixel, 3, 2,
                // 1.
                const uint8_t an[3] = {static_cast<uint8_t>(qBlue(pnLine[x])),
                                       static_cast<uint8_t>(qGreen(pnLine[x])),
                                       static_cast<uint8_t>(qRed(pnLine[x]))};
                for (size_t k = 0; k < 3; ++k)
                    pn[bLsb ? k : nBytes - 1 - k] = an[k];
            }
        }
        xcb_put_image(poX11, XCB_IMAGE_FORMAT_Z_PIXMAP, nWindow, nGc,
                      static_cast<uint16_t>(oImage.width()), static_cast<uint16_t>(nCount), 0,
                      static_cast<int16_t>(y0), 0, nDepth, static_cast<uint32_t>(vecStrip.size()),
                      vecStrip.data());
    }
}

class StandIn
{
public:
    StandIn(std::string strName, std::string strLog, bool bLogBytes)
        : m_strName(std::move(strName)), m_bLogBytes(bLogBytes)
    {
        // Without a file the lines go to /dev/null, so that log() needs no test. Appending lets
        // several runs share one log.
        m_osLog.open(strLog.empty() ? "/dev/null" : strLog, std::ios::app);
    }

    ~StandIn()
    {
        if (m_poX11)
            xcb_disconnect(m_poX11);
    }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    bool loadScript(std::istream &is);
    int run(const std::vector<std::string> &vecArgs);
    void setX11Children(int nCount) { m_nX11Children = nCount; }
    void setPipesAfterMs(int nMs) { m_nPipesAfterMs = nMs; }

private:
    void log(const std::string &strLine)
    {
        // The caller passes the members of an object without braces: "type":"X" becomes
        // {"t":12,"type":"X"}. Each line is flushed, so that what was logged stands in the file
        // even when the script's kill ends the process.
        const auto nMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
        m_osLog << "{\"t\":" << nMs << "," << strLine << "}\n" << std::flush;
    }
    void removeFifos()
    {
        ::unlink(platform::fifoPath(m_strName).c_str());
        ::unlink(platform::fifoPath(m_strName + "Out").c_str());
    }
    void schedule(Bytes vec, long nDelayMs = 0)
    {
        // Writes nothing yet, even without a delay; that is why the actions that close the pipe or
        // end the process call writeDue() first.
        m_vecScheduled.push_back(
            {Clock::now() + std::chrono::milliseconds(nDelayMs), std::move(vec)});
    }
    void runActions(const std::string &strWhen);
    void scheduleContextMenu(const std::string &strArgument);
    void createChildWindows(int32_t nViewerId, int64_t nParent);
    void destroyChildWindows(int32_t nViewerId);
    void handleMessage(const std::string &strType, const Bytes &vecAll, const Bytes &vecBody);
    void reportSurvey(const Bytes &vecBody, long nDelayMs);
    void parseMessages();
    size_t logUnwalkable(size_t nPos, const std::string &strReason);
    void writeDue();
    void followScene(const std::string &strShort, const Bytes &vecBody);
    void readX11Events();
    int drawTimeoutMs() const;
    void drawDue();

    std::string m_strName;
    // The bytes cost a line hundreds of times longer than its type: at the station's ping rate
    // they are written only when asked for.
    bool m_bLogBytes = false;
    // writer-checked: the stand-in's own FIFO, log and script for the tests
    // The stand-in's log of the messages it took, for the tests and the README's run; not a
    // file of the station's: may be lost.
    std::ofstream m_osLog;
    Clock::time_point m_start = Clock::now();
    void moveCamera(const CameraData &oData);
    CameraStateData m_oCamera = [] {
        CameraStateData o;
        o.ViewportHeight = 1000.0;
        return o;
    }();
    std::map<std::string, SRequestRule> m_mapRules;
    std::multimap<std::string, SAction> m_mapActions;
    std::vector<SScheduled> m_vecScheduled;
    // Bytes read and not yet consumed; the first one starts a message, or may belong to the rest
    // of a broken one while m_bLostFrame is set.
    Bytes m_vecIn;
    size_t m_nMessages = 0;
    // The last message could not be walked and may not have ended where the bytes so far did.
    bool m_bLostFrame = false;
    int m_nInFd = -1;
    int m_nOutFd = -1;
    bool m_bReading = true;
    // The descriptor is -1 both before the station opens the pipe and after the script closed it;
    // this tells the two apart, or run() would open it again.
    bool m_bOutClosed = false;
    bool m_bExit = false;
    int m_nX11Children = 0;
    int m_nPipesAfterMs = 0;
    xcb_connection_t *m_poX11 = nullptr;
    // Window ids stay here until DestroyViewer, while m_mapPictures loses its entry as soon as the
    // server reports a window destroyed. Drawing therefore goes by m_mapPictures.
    std::map<int32_t, std::vector<xcb_window_t>> m_mapChildWindows;
    // What each child window shows: the scene from above, drawn again once it changed, at
    // most every kDrawEveryMs, so that a burst of positions costs one picture.
    struct SPicture {
        xcb_gcontext_t nGc = 0;
        uint8_t nDepth = 24;
        QSize oSize;
    };
    static constexpr long kDrawEveryMs = 100;
    std::map<xcb_window_t, SPicture> m_mapPictures;
    CSceneTable m_oScene;
    bool m_bCameraSet = false;
    bool m_bDirty = false;
    Clock::time_point m_nextDraw = Clock::now();
    // Lower corner, then upper corner. This list and the range below are indexed without a test,
    // which holds because loadScript() refuses anything but four and two figures.
    std::vector<double> m_vecSurveyExtent{500000.0, 6000000.0, 501000.0, 6001000.0};
    std::vector<double> m_vecSurveyRange{-120.0, -20.0};
};

// Equal to CTopView::kWater, so that a window shows the water's colour before its first picture
// too.
constexpr uint32_t kChildColour = 0x3366cc;

void StandIn::createChildWindows(int32_t nViewerId, int64_t nParent)
{
    if (m_nX11Children <= 0)
        return;
    // Opened for the first viewer and kept. xcb_connect() returns an object even when it fails, so
    // the failure is asked for separately; a failed one is kept too and logged again with each
    // viewer.
    if (!m_poX11)
        m_poX11 = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_poX11)) {
        log("\"flag\":\"no X server for --x11-children\"");
        return;
    }
    const auto nParentWindow = static_cast<xcb_window_t>(nParent);
    xcb_generic_error_t *poError = nullptr;
    // A window the server does not know gives no reply; that is logged and no children are made,
    // but the viewer is still answered.
    xcb_get_geometry_reply_t *poGeometry
        = xcb_get_geometry_reply(m_poX11, xcb_get_geometry(m_poX11, nParentWindow), &poError);
    std::free(poError);
    if (!poGeometry) {
        log("\"flag\":\"WindowHandle " + std::to_string(nParent) + " is no X window\"");
        return;
    }
    // The X server refuses a window of width or height 0.
    const uint16_t nWidth = std::max<uint16_t>(poGeometry->width, 1);
    const uint16_t nHeight = std::max<uint16_t>(poGeometry->height, 1);
    const uint8_t nDepth = poGeometry->depth;
    std::free(poGeometry);
    // The station moves and resizes the window; exposures and sizes come back as events.
    const uint32_t anValues[]
        = {kChildColour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    for (int i = 0; i < m_nX11Children; ++i) {
        const xcb_window_t nWindow = xcb_generate_id(m_poX11);
        // The values in anValues have to stand in the order of the mask's bits, the background
        // before the event mask. The depth comes from the parent, which is why the parent's depth
        // serves for the pictures.
        xcb_create_window(m_poX11, XCB_COPY_FROM_PARENT, nWindow, nParentWindow, 0, 0, nWidth,
                          nHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, anValues);
        SPicture &oPicture = m_mapPictures[nWindow];
        oPicture.nGc = xcb_generate_id(m_poX11);
        xcb_create_gc(m_poX11, oPicture.nGc, nWindow, 0, nullptr);
        oPicture.nDepth = nDepth;
        oPicture.oSize = QSize(nWidth, nHeight);
        m_bDirty = true;
        xcb_map_window(m_poX11, nWindow);
        m_mapChildWindows[nViewerId].push_back(nWindow);
        log("\"x11child\":" + std::to_string(nWindow) + ",\"parent\":" + std::to_string(nParent)
            + ",\"x\":0,\"y\":0,\"w\":" + std::to_string(nWidth)
            + ",\"h\":" + std::to_string(nHeight));
    }
    // A round trip: once it returns, the server has made and mapped every window, so that a
    // station that walks its window tree on the reply finds them.
    std::free(xcb_get_input_focus_reply(m_poX11, xcb_get_input_focus(m_poX11), nullptr));
}

void StandIn::destroyChildWindows(int32_t nViewerId)
{
    const auto it = m_mapChildWindows.find(nViewerId);
    if (it == m_mapChildWindows.end() || !m_poX11)
        return;
    // The station may have destroyed them with its own windows already; the server's error
    // for those is of no interest.
    for (const xcb_window_t nWindow : it->second) {
        // A window the server reported destroyed has lost its entry and graphics context in
        // readX11Events() already; the test keeps the context from being freed twice.
        const auto itPicture = m_mapPictures.find(nWindow);
        if (itPicture != m_mapPictures.end()) {
            xcb_free_gc(m_poX11, itPicture->second.nGc);
            m_mapPictures.erase(itPicture);
        }
        xcb_destroy_window(m_poX11, nWindow);
    }
    m_mapChildWindows.erase(it);
    // A round trip, so that the windows are gone before the reply is scheduled.
    std::free(xcb_get_input_focus_reply(m_poX11, xcb_get_input_focus(m_poX11), nullptr));
}

bool StandIn::loadScript(std::istream &is)
{
    std::string strLine;
    while (std::getline(is, strLine)) {
        const auto nHash = strLine.find('#');
        if (nHash != std::string::npos)
            strLine.erase(nHash);
        std::istringstream isLine(strLine);
        std::string strWhen, strWhat, strArgument;
        if (!(isLine >> strWhen))
            continue;
        if (!(isLine >> strWhat)) {
            std::cerr << "ViewerStandIn: rule without action: " << strLine << "\n";
            return false;
        }
        // The rest of the line is one argument, blanks inside it kept: "raw 01 00" passes "01 00"
        // on.
        std::getline(isLine >> std::ws, strArgument);
        SRequestRule &oRule = m_mapRules[strWhen];
        if (strWhat == "delay")
            oRule.nDelayMs = std::stol(strArgument);
        else if (strWhat == "silent")
            oRule.bSilent = true;
        else if (strWhat == "twice")
            oRule.bTwice = true;
        else if (strWhat == "id") {
            oRule.bHasId = true;
            oRule.nId = std::stoi(strArgument);
        } else if (strWhat == "extents") {
            std::istringstream oValues(strArgument);
            char c = 0;
            oValues >> oRule.adExtents[0] >> c >> oRule.adExtents[1] >> c >> oRule.adExtents[2] >> c
                >> oRule.adExtents[3];
        } else if (strWhat == "extent" || strWhat == "range") {
            std::vector<double> &vec = strWhat == "extent" ? m_vecSurveyExtent : m_vecSurveyRange;
            std::istringstream isFigures(strArgument);
            vec.clear();
            for (std::string strFigure; std::getline(isFigures, strFigure, ',');)
                vec.push_back(std::stod(strFigure));
            if (vec.size() != (strWhat == "extent" ? 4u : 2u)) {
                std::cerr << "ViewerStandIn: bad figures: " << strLine << "\n";
                return false;
            }
        } else
            m_mapActions.emplace(strWhen, SAction{strWhat, strArgument});
    }
    return true;
}

void StandIn::runActions(const std::string &strWhen)
{
    const auto range = m_mapActions.equal_range(strWhen);
    // Pauses add up within one run of the actions and move the input events after them: pause 200,
    // an event, pause 300, another event puts the two at 200 and 500 ms. The other actions do not
    // wait for a pause.
    long nPauseMs = 0;
    for (auto it = range.first; it != range.second; ++it) {
        const SAction &o = it->second;
        if (viewerstandin::isInputEvent(o.strWhat)) {
            Bytes vec;
            std::string strError;
            if (viewerstandin::inputEventBytes(o.strWhat, o.strArgument, vec, strError))
                schedule(vec, nPauseMs);
            else
                log("\"flag\":\"" + jsonEscape(strError) + "\"");
        } else if (o.strWhat == "pause") {
            nPauseMs += std::strtol(o.strArgument.c_str(), nullptr, 10);
        } else if (o.strWhat == "send") {
            std::istringstream is(o.strArgument);
            std::string strType;
            int32_t nId = 0;
            is >> strType >> nId;
            schedule(defaultMessage(strType, nId));
        } else if (o.strWhat == "raw") {
            schedule(fromHex(o.strArgument));
        } else if (o.strWhat == "unknown") {
            Bytes vec;
            Codec::CCompactWriter oWriter(vec);
            MessageHeader oHeader;
            oHeader.Type = "Vantrel.Vorn.Orvid.NoSuchMessage";
            Codec::write(oHeader, oWriter);
            vec.push_back(0x01);
            vec.push_back(0x00);
            schedule(vec);
        } else if (o.strWhat == "truncated") {
            ErrorMessage oError;
            oError.Message = "a message cut short";
            Bytes vec = messageBytes(oError);
            // Cuts the end of the body. The text alone is longer than the eight bytes taken off,
            // so the header stays whole.
            vec.resize(vec.size() - 8);
            schedule(vec);
        } else if (o.strWhat == "close-out") {
            // What is due still goes out. Messages with time left stay in the list and are not
            // written any more, as the pipe is not opened again.
            writeDue();
            if (m_nOutFd >= 0)
                ::close(m_nOutFd);
            m_nOutFd = -1;
            m_bOutClosed = true;
        } else if (o.strWhat == "stop-reading") {
            // The descriptor stays open, so the station's writes do not fail but pile up in the
            // FIFO until it is full. The loop goes on with signals, replies and pictures.
            m_bReading = false;
        } else if (o.strWhat == "exit") {
            // The reply to the request that led here is already scheduled and goes out if it has
            // no delay. The flag then ends both parseMessages(), even with messages left in the
            // buffer, and run().
            writeDue();
            m_bExit = true;
        } else if (o.strWhat == "camera") {
            std::istringstream is(o.strArgument);
            is >> m_oCamera.Position.X >> m_oCamera.Position.Y >> m_oCamera.Position.Z
                >> m_oCamera.ViewportHeight >> m_oCamera.FocalDistance >> m_oCamera.FieldOfView;
            m_bCameraSet = true;
            m_bDirty = true;
        } else if (o.strWhat == "kill") {
            // SIGKILL runs no cleanup: the FIFOs stay, and a due reply has to be written before
            // it.
            writeDue();
            ::raise(SIGKILL);
        } else if (o.strWhat == "ShowContextMenu") {
            scheduleContextMenu(o.strArgument);
        }
    }
}

// The operator's right-click: the object under the pointer ("-" or nothing for none),
// after a delay in ms.
void StandIn::scheduleContextMenu(const std::string &strArgument)
{
    // "42 500" means object 42 after 500 ms, "- 500" no object after 500 ms, "42" object 42 at
    // once. A single number is thus an object id and not a delay. Text that does not start with a
    // number is logged and nothing is sent.
    std::istringstream is(strArgument);
    std::string strObject;
    long nDelayMs = 0;
    is >> strObject >> nDelayMs;
    ShowContextMenuMessage oMenu;
    if (!strObject.empty() && strObject != "-") {
        std::istringstream isObject(strObject);
        uint64_t nObject = 0;
        if (!(isObject >> nObject)) {
            log("\"flag\":\"ShowContextMenu: no object id: " + jsonEscape(strObject) + "\"");
            return;
        }
        oMenu.ObjectId = nObject;
    }
    schedule(messageBytes(oMenu), std::max(0L, nDelayMs));
}

// The viewer would animate there; the stand-in is there at once.
void StandIn::moveCamera(const CameraData &oData)
{
    // Fields the message leaves out keep their value. A position given outright wins; a target
    // alone moves the camera over it and leaves the height, so that the top-down picture is
    // centred on the target.
    if (oData.CameraPosition)
        m_oCamera.Position = *oData.CameraPosition;
    else if (oData.TargetPosition) {
        m_oCamera.Position.X = oData.TargetPosition->X;
        m_oCamera.Position.Y = oData.TargetPosition->Y;
    }
    if (oData.Orientation)
        m_oCamera.Orientation = *oData.Orientation;
    if (oData.FocalDistance)
        m_oCamera.FocalDistance = *oData.FocalDistance;
    if (oData.ViewportHeight)
        m_oCamera.ViewportHeight = *oData.ViewportHeight;
    if (oData.FieldOfView)
        m_oCamera.FieldOfView = *oData.FieldOfView;
    m_bCameraSet = true;
    m_bDirty = true;
}

// The picture follows what the station builds, once there are windows to show it in.
void StandIn::followScene(const std::string &strShort, const Bytes &vecBody)
{
    // Without child windows the scene is not kept at all, as nothing would show it.
    if (m_nX11Children <= 0)
        return;
    // Has to be set before apply() takes the message, so that the new terrain is drawn with the
    // extent reportSurvey() gives the station.
    if (strShort == "CreateGridEngineTerrain")
        m_oScene.setSurveyExtent(QRectF(QPointF(m_vecSurveyExtent[0], m_vecSurveyExtent[1]),
                                        QPointF(m_vecSurveyExtent[2], m_vecSurveyExtent[3])));
    if (m_oScene.apply(strShort, vecBody))
        m_bDirty = true;
}

void StandIn::readX11Events()
{
    if (!m_poX11)
        return;
    while (xcb_generic_event_t *poEvent = xcb_poll_for_event(m_poX11)) {
        // The top bit marks an event another client sent; without the mask such an event would
        // match none of the cases.
        switch (poEvent->response_type & 0x7f) {
        case XCB_EXPOSE:
            m_bDirty = true;
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto *po = reinterpret_cast<xcb_configure_notify_event_t *>(poEvent);
            const auto it = m_mapPictures.find(po->window);
            // Moving a window brings this event as well; only a new size asks for a new picture.
            if (it != m_mapPictures.end() && it->second.oSize != QSize(po->width, po->height)) {
                it->second.oSize = QSize(po->width, po->height);
                m_bDirty = true;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            // The station destroyed it with its own windows: nothing to draw into any more.
            const auto *po = reinterpret_cast<xcb_destroy_notify_event_t *>(poEvent);
            const auto it = m_mapPictures.find(po->window);
            if (it != m_mapPictures.end()) {
                xcb_free_gc(m_poX11, it->second.nGc);
                m_mapPictures.erase(it);
            }
            break;
        }
        default:
            // Errors for windows the station has destroyed meanwhile are of no interest.
            break;
        }
        std::free(poEvent);
    }
}

int StandIn::drawTimeoutMs() const
{
    if (!m_bDirty || m_mapPictures.empty())
        return -1;
    const auto nLeft
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_nextDraw - Clock::now()).count();
    // Rounded up: 3.6 ms are cut to 3 and become 4, so that the time has come when poll returns.
    return nLeft <= 0 ? 0 : static_cast<int>(nLeft) + 1;
}

void StandIn::drawDue()
{
    if (!m_bDirty || m_mapPictures.empty() || Clock::now() < m_nextDraw)
        return;
    CTopView oView(m_oScene);
    if (m_bCameraSet) {
        const RotationData &o = m_oCamera.Orientation;
        // The turn about the vertical out of the quaternion. For a turn of 90 degrees about Z, W
        // and Z are both 0.7071 and X and Y are 0: atan2(1, 0) gives pi/2. A quaternion of zeros
        // gives atan2(0, 1), no turn.
        const double dYaw = std::atan2(2.0 * (double(o.W) * o.Z + double(o.X) * o.Y),
                                       1.0 - 2.0 * (double(o.Y) * o.Y + double(o.Z) * o.Z));
        oView.setCamera(QPointF(m_oCamera.Position.X, m_oCamera.Position.Y),
                        m_oCamera.ViewportHeight, dYaw);
    }
    for (const auto &[nWindow, oPicture] : m_mapPictures)
        putImage(m_poX11, nWindow, oPicture.nGc, oPicture.nDepth, oView.render(oPicture.oSize));
    // XCB gathers requests in a buffer; without the flush the pictures could lie there while the
    // loop waits in poll.
    xcb_flush(m_poX11);
    m_bDirty = false;
    // Counted from the end of the drawing, so changes within the next 100 ms share one picture.
    m_nextDraw = Clock::now() + std::chrono::milliseconds(kDrawEveryMs);
}

void StandIn::handleMessage(const std::string &strType, const Bytes &vecAll, const Bytes &vecBody)
{
    // Logged before anything is done about it, so that a message whose rule ends the process still
    // stands in the log.
    if (m_bLogBytes)
        log("\"type\":\"" + jsonEscape(strType) + "\",\"hex\":\""
            + hexOf(vecAll.data(), vecAll.size()) + "\",\"decode\":\""
            + jsonEscape(schemalessDecode(vecBody)) + "\"");
    else
        log("\"type\":\"" + jsonEscape(strType) + "\"");
    const std::string strPrefix = "Vantrel.Vorn.Orvid.";
    if (m_nMessages++ == 0 && strType != strPrefix + "OrvidVersionMessage")
        log("\"flag\":\"first message is not OrvidVersionMessage\"");
    // "Vantrel.Vorn.Orvid.CreateViewerMessage" becomes "CreateViewer", the name the script uses. A
    // type without the ending, such as CreateRasterSource, stays as it is.
    std::string strShort = strType.rfind('.') == std::string::npos
                               ? strType
                               : strType.substr(strType.rfind('.') + 1);
    if (strShort.size() > 7 && strShort.compare(strShort.size() - 7, 7, "Message") == 0)
        strShort.erase(strShort.size() - 7);
    if (strShort == "OrvidVersion")
        runActions("version");
    // Asked with count() first, since operator[] would add a rule for every message type that
    // comes.
    const SRequestRule oRule = m_mapRules.count(strShort) ? m_mapRules[strShort] : SRequestRule{};
    Bytes vecReply;
    try {
        if (strShort == "LoadExtension") {
            ExtensionLoadedMessage o;
            o.Success = true;
            o.Name = decodeBody<LoadExtensionMessage>(vecBody).Name;
            vecReply = messageBytes(o);
        } else if (strShort == "CreateViewer") {
            const auto oCreate = decodeBody<CreateViewerMessage>(vecBody);
            createChildWindows(oCreate.ViewerId, oCreate.WindowHandle);
            ViewerCreatedMessage o;
            // A scripted id changes the reply alone: the windows are filed under the id of the
            // request, by which DestroyViewer finds them again. createChildWindows() has returned
            // by then, so the reply cannot overtake the windows.
            o.ViewerId = oRule.bHasId ? oRule.nId : oCreate.ViewerId;
            vecReply = messageBytes(o);
        } else if (strShort == "DestroyViewer") {
            const auto oDestroy = decodeBody<DestroyViewerMessage>(vecBody);
            destroyChildWindows(oDestroy.ViewerId);
            ViewerDestroyedMessage o;
            o.ViewerId = oRule.bHasId ? oRule.nId : oDestroy.ViewerId;
            vecReply = messageBytes(o);
        } else if (strShort == "CreateRasterSource") {
            RasterCreatedMessage o;
            o.Id = decodeBody<CreateRasterSource>(vecBody).Id;
            Extents oExtents;
            oExtents.MinX = oRule.adExtents[0];
            oExtents.MinY = oRule.adExtents[1];
            oExtents.MaxX = oRule.adExtents[2];
            oExtents.MaxY = oRule.adExtents[3];
            o.CommonData.Extents = oExtents;
            vecReply = messageBytes(o);
        } else if (strShort == "Terminate") {
            vecReply = messageBytes(TerminatedMessage{});
        } else if (strShort == "CreateGridEngineTerrain") {
            // Four reports rather than one reply, scheduled by reportSurvey() itself; "twice"
            // therefore has no effect here, while "silent" and "delay" do.
            if (!oRule.bSilent)
                reportSurvey(vecBody, oRule.nDelayMs);
        } else if (strShort == "QueryInteractionActions") {
            // The station's liveness request: any answer will do, this one is the plainest.
            const auto oQuery = decodeBody<QueryInteractionActionsMessage>(vecBody);
            QueryInteractionActionsResponseMessage o;
            o.ViewerId = oQuery.ViewerId;
            o.InteractionMode = oQuery.InteractionMode;
            vecReply = messageBytes(o);
        } else if (strShort == "SetCameraData") {
            moveCamera(decodeBody<SetCameraDataMessage>(vecBody).CameraData);
        } else if (strShort == "SetNavigationPreset") {
            const auto oPreset = decodeBody<SetNavigationPresetMessage>(vecBody);
            if (oPreset.CameraData)
                moveCamera(*oPreset.CameraData);
        } else if (strShort == "QueryNavigationState") {
            QueryNavigationStateResponseMessage o;
            o.ViewerId = decodeBody<QueryNavigationStateMessage>(vecBody).ViewerId;
            o.CameraState = m_oCamera;
            vecReply = messageBytes(o);
        }
    } catch (const std::exception &o) {
        // The reply is still empty then and is not sent; the scene and the script's actions below
        // go on all the same.
        log("\"flag\":\"cannot decode " + jsonEscape(strType) + ": " + jsonEscape(o.what()) + "\"");
    }
    followScene(strShort, vecBody);
    if (!vecReply.empty() && !oRule.bSilent) {
        schedule(vecReply, oRule.nDelayMs);
        if (oRule.bTwice)
            schedule(vecReply, oRule.nDelayMs);
    }
    // Last, so that a message the script sends follows a reply without delay, and an exit or kill
    // writes that reply first.
    runActions(strShort);
}

void StandIn::reportSurvey(const Bytes &vecBody, long nDelayMs)
{
    namespace Quarn = Extensions::Quarn;
    // An exception from here is caught in handleMessage(), before any of the four reports is
    // scheduled.
    const auto oTerrain = decodeBody<Quarn::CreateGridEngineTerrainMessage>(vecBody);
    Quarn::SurveyStaticMetaInfoMessage oInfo;
    oInfo.Id = oTerrain.Id;
    oInfo.RefX = m_vecSurveyExtent[0];
    oInfo.RefY = m_vecSurveyExtent[1];
    if (oTerrain.TerrainName)
        oInfo.TerrainNames.push_back(*oTerrain.TerrainName);
    if (oTerrain.PropertyName)
        oInfo.PropertyNames.push_back(*oTerrain.PropertyName);
    Quarn::SurveyExtentUpdatedMessage oExtent;
    oExtent.Id = oTerrain.Id;
    oExtent.MinX = m_vecSurveyExtent[0];
    oExtent.MinY = m_vecSurveyExtent[1];
    oExtent.MaxX = m_vecSurveyExtent[2];
    oExtent.MaxY = m_vecSurveyExtent[3];
    Quarn::SurveyZRangeUpdatedMessage oZ;
    oZ.Id = oTerrain.Id;
    oZ.Range.Min = float(m_vecSurveyRange[0]);
    oZ.Range.Max = float(m_vecSurveyRange[1]);
    Quarn::SurveyPropertyRangeUpdatedMessage oProperty;
    oProperty.Id = oTerrain.Id;
    oProperty.Range = oZ.Range;
    oProperty.PropertyName = "Height";
    // The same delay for all four: writeDue() keeps the order of scheduling among messages that
    // are due, so they go out in this order.
    schedule(messageBytes(oInfo), nDelayMs);
    schedule(messageBytes(oExtent), nDelayMs);
    schedule(messageBytes(oZ), nDelayMs);
    schedule(messageBytes(oProperty), nDelayMs);
}

namespace {

// The type a message header at nPos names, empty where no whole header with a dotted type
// name of printable characters starts there; bPartial where the bytes so far may yet become
// one.
std::string typeAt(const Bytes &vecIn, size_t nPos, bool &bPartial)
{
    bPartial = false;
    static const QtClient::MessageGatherer::SLimits kHeaderLimits{
        QtClient::MessageGatherer::kMaxTypeNameBytes + 16,
        QtClient::MessageGatherer::kMaxTypeNameBytes, QtClient::MessageGatherer::kMaxTypeNameBytes};
    try {
        BufferReader oSource(vecIn, nPos);
        Bytes vecHeader;
        QtClient::MessageGatherer(oSource, vecHeader, kHeaderLimits).gather();
        Codec::CCompactReader oReader(vecHeader.data(), vecHeader.size());
        const std::string strType = Codec::read<MessageHeader>(oReader).Type;
        // A byte of 0x80 or more fails one of the two comparisons whether char is signed or not.
        // With the dot asked for below, this keeps chance bytes that decode as a short text from
        // passing as a type.
        const bool bPrintable = std::all_of(strType.begin(), strType.end(),
                                            [](char c) { return c > ' ' && c < 0x7F; });
        return bPrintable && strType.find('.') != std::string::npos ? strType : std::string();
    } catch (const NeedMore &) {
        bPartial = true;
        return std::string();
    } catch (...) {
        return std::string();
    }
}

} // namespace

void StandIn::parseMessages()
{
    static const QtClient::MessageGatherer::SLimits kLimits{
        QtClient::MessageGatherer::kMaxMessageBytes, QtClient::MessageGatherer::kMaxMessageBytes,
        QtClient::MessageGatherer::kMaxMessageBytes};
    // How far the buffer is consumed. Whole messages move it on; the bytes before it are erased in
    // one go at the end, since the readers refer to the buffer.
    size_t nPos = 0;
    while (!m_bExit && nPos < m_vecIn.size()) {
        if (m_bLostFrame) {
            bool bPartial = false;
            // After a message without a known end, bytes are read as a message only where a header
            // starts. A header still incomplete waits for more input; anything else is logged as
            // the rest and skipped.
            if (typeAt(m_vecIn, nPos, bPartial).empty()) {
                if (bPartial)
                    break;
                nPos = logUnwalkable(nPos, "rest of a message that cannot be walked");
                continue;
            }
            m_bLostFrame = false;
        }
        BufferReader oSource(m_vecIn, nPos);
        Bytes vecHeader;
        Bytes vecBody;
        try {
            QtClient::MessageGatherer(oSource, vecHeader, kLimits).gather();
            QtClient::MessageGatherer(oSource, vecBody, kLimits).gather();
        } catch (const NeedMore &) {
            // nPos still points at the header, so the message is walked again from its start once
            // more has come: of 120 bytes with 80 there, nothing is consumed.
            break;
        } catch (const std::exception &o) {
            nPos = logUnwalkable(nPos, o.what());
            continue;
        }
        std::string strType;
        try {
            Codec::CCompactReader oReader(vecHeader.data(), vecHeader.size());
            strType = Codec::read<MessageHeader>(oReader).Type;
        } catch (const std::exception &o) {
            // Both structs were walked, so the message's end is known: it is handled with an empty
            // type, which logs it and matches no request, and the next one is read as usual.
            log("\"flag\":\"bad header: " + jsonEscape(o.what()) + "\"");
        }
        Bytes vecAll(m_vecIn.begin() + static_cast<long>(nPos),
                     m_vecIn.begin() + static_cast<long>(oSource.position()));
        nPos = oSource.position();
        handleMessage(strType, vecAll, vecBody);
    }
    m_vecIn.erase(m_vecIn.begin(), m_vecIn.begin() + static_cast<long>(nPos));
}

// A message whose bytes cannot be walked has no known end: it is taken to run up to the next
// place a message header starts (or may start, once more comes), so that it is logged with
// its bytes and the reason and the messages after it are still read. Bytes that come after
// it and start no header are its rest, logged the same way.
size_t StandIn::logUnwalkable(size_t nPos, const std::string &strReason)
{
    bool bPartial = false;
    // At least one byte is taken, or parseMessages() would come back to the same place for ever.
    // With the broken message at 10 and the next header at 42, bytes 10 to 41 are logged and 42 is
    // returned.
    size_t nEnd = nPos + 1;
    while (nEnd < m_vecIn.size() && typeAt(m_vecIn, nEnd, bPartial).empty() && !bPartial)
        ++nEnd;
    // A whole header at nEnd means normal reading can go on; the end of the buffer or half a
    // header does not. This has to be settled here, as the next call of typeAt() overwrites
    // bPartial.
    m_bLostFrame = nEnd == m_vecIn.size() || bPartial;
    const std::string strType = typeAt(m_vecIn, nPos, bPartial);
    log("\"type\":\"" + jsonEscape(strType) + "\",\"hex\":\""
        + hexOf(m_vecIn.data() + nPos, nEnd - nPos)
        + "\",\"flag\":\"cannot walk the message: " + jsonEscape(strReason) + "\"");
    return nEnd;
}

void StandIn::writeDue()
{
    if (m_nOutFd < 0)
        return;
    // One time for the whole pass. A message not due is passed over, so a reply without delay
    // scheduled after one of 300 ms goes out first; among those due the order of scheduling holds.
    const auto now = Clock::now();
    for (auto it = m_vecScheduled.begin(); it != m_vecScheduled.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        std::string strError;
        // Gives the write up to five seconds. The message leaves the list whatever comes of it, so
        // each is tried once.
        platform::writeFifo(m_nOutFd, it->vecBytes.data(), it->vecBytes.size(),
                            std::chrono::milliseconds(5000), strError);
        it = m_vecScheduled.erase(it);
    }
}

int StandIn::run(const std::vector<std::string> &vecArgs)
{
    std::string strArgs;
    for (const std::string &str : vecArgs)
        strArgs += (strArgs.empty() ? "\"" : ",\"") + jsonEscape(str) + "\"";
    log("\"argv\":[" + strArgs + "],\"pid\":" + std::to_string(::getpid()));
    // A station that stops reading then shows as a failed write instead of ending the process.
    platform::ignoreSigpipe();
    // Waits on the signal pipe rather than sleeping, so that SIGTERM ends the wait at once; this
    // run has made no FIFO yet, so it has none to remove.
    if (m_nPipesAfterMs > 0) {
        pollfd oSignal{g_anSignalPipe[0], POLLIN, 0};
        if (::poll(&oSignal, 1, m_nPipesAfterMs) > 0)
            return 0;
    }
    std::string strError;
    const std::string strIn = platform::fifoPath(m_strName);
    const std::string strOut = platform::fifoPath(m_strName + "Out");
    if (!platform::createFifo(strIn, strError) || !platform::createFifo(strOut, strError)) {
        std::cerr << "ViewerStandIn: " << strError << "\n";
        return 1;
    }
    // Non-blocking, or the open would wait until the station opens its end for writing.
    m_nInFd = ::open(strIn.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool bHadWriter = false;
    while (!m_bExit) {
        // A non-blocking open for writing fails until somebody reads the FIFO, so it is tried on
        // each turn. Once it succeeds the descriptor stays set, so the "start" actions run one
        // time.
        if (m_nOutFd < 0 && !m_bOutClosed) {
            // writer-checked: the stand-in's own FIFO, log and script for the tests
            m_nOutFd = ::open(strOut.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (m_nOutFd >= 0)
                runActions("start");
        }
        writeDue();
        // Replies read while handling a request may have queued events that poll cannot see.
        readX11Events();
        // While the station has not opened its end, the loop wakes every 10 ms to try again;
        // otherwise nothing but an event, a picture or a reply ends the wait.
        int nTimeout = (m_nOutFd < 0 && !m_bOutClosed) ? 10 : -1;
        if (const int nDraw = drawTimeoutMs(); nDraw >= 0)
            nTimeout = nTimeout < 0 ? nDraw : std::min(nTimeout, nDraw);
        // The soonest of them sets the wait: a picture due in 40 ms and a reply due in 14.5 ms
        // give 15, rounded up as in drawTimeoutMs().
        for (const SScheduled &o : m_vecScheduled) {
            const auto nLeft
                = std::chrono::duration_cast<std::chrono::milliseconds>(o.due - Clock::now())
                      .count();
            const int nMs = nLeft <= 0 ? 0 : static_cast<int>(nLeft) + 1;
            nTimeout = nTimeout < 0 ? nMs : std::min(nTimeout, nMs);
        }
        // The X connection is watched (for the windows' exposures and sizes) whether or not
        // requests are read; a negative descriptor is left out by poll.
        const int nX11Fd = m_poX11 ? xcb_get_file_descriptor(m_poX11) : -1;
        pollfd aPoll[3]
            = {{g_anSignalPipe[0], POLLIN, 0}, {nX11Fd, POLLIN, 0}, {m_nInFd, POLLIN, 0}};
        // Requests are read only once the replies can go out, so that a scripted death is
        // always seen by a station that reads.
        const bool bRead = m_bReading && (m_nOutFd >= 0 || m_bOutClosed);
        const int nReady = ::poll(aPoll, bRead ? 3 : 2, nTimeout);
        // An interrupted poll is no failure: the handler's byte stays in the pipe and the next
        // turn finds it.
        if (nReady < 0 && errno != EINTR)
            break;
        if (aPoll[0].revents)
            break;
        readX11Events();
        drawDue();
        if (!bRead || aPoll[2].revents == 0)
            continue;
        uint8_t aBuffer[65536];
        // Reading 0 bytes means that no writer has the FIFO open. Before the station's first bytes
        // that is the end only if poll reports a hang-up, which on Linux takes a writer that has
        // come and gone. A failed read falls through to the next turn.
        const ssize_t nGot = ::read(m_nInFd, aBuffer, sizeof aBuffer);
        if (nGot > 0) {
            bHadWriter = true;
            m_vecIn.insert(m_vecIn.end(), aBuffer, aBuffer + nGot);
            parseMessages();
        } else if (nGot == 0 && (bHadWriter || (aPoll[2].revents & POLLHUP))) {
            log("\"event\":\"end of input\"");
            break;
        }
    }
    // After the end of the input, replies that are due still go out; delayed ones are dropped.
    writeDue();
    removeFifos();
    return 0;
}

// The whole number the text is, when it is one from nMin to nMax and nothing else.
bool wholeNumber(const char *pszText, long nMin, long nMax, int &rValue)
{
    char *pszEnd = nullptr;
    // strtol reports an overflow through errno and does not clear it on success. "12x" and an
    // empty text fail by where it stopped. rValue is set only when the number is accepted.
    errno = 0;
    const long n = std::strtol(pszText, &pszEnd, 10);
    if (pszEnd == pszText || *pszEnd || errno != 0 || n < nMin || n > nMax)
        return false;
    rValue = static_cast<int>(n);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string strName;
    std::string strLog;
    std::string strScript;
    int nX11Children = 0;
    int nPipesAfterMs = 0;
    bool bLogBytes = false;
    std::vector<std::string> vecArgs(argv, argv + argc);
    // Appended to the command line's, so that with an option in both the environment's wins, as a
    // later value replaces an earlier one. They are split at blanks without regard to quotes, so
    // no value here can hold one.
    if (const char *pszOptions = std::getenv("VDSX_VIEWER_STANDIN_OPTIONS")) {
        std::istringstream isOptions(pszOptions);
        for (std::string strOption; isOptions >> strOption;)
            vecArgs.push_back(strOption);
    }
    for (size_t i = 1; i < vecArgs.size(); ++i) {
        const std::string &strArg = vecArgs[i];
        // Gives the text after the key, or null where the argument does not start with it.
        // "--Log=" alone gives an empty text, not null.
        auto value = [&](const char *pszKey) -> const char * {
            const size_t n = std::strlen(pszKey);
            return strArg.compare(0, n, pszKey) == 0 ? strArg.c_str() + n : nullptr;
        };
        if (strArg == "--help") {
            std::cout << kUsage << "Operator input, as actions of a rule:\n"
                      << viewerstandin::inputEventUsage();
            return 0;
        }
        if (const char *psz = value("--PipeName="))
            strName = psz;
        else if (const char *pszLog = value("--Log="))
            strLog = pszLog;
        else if (strArg == "--LogBytes")
            bLogBytes = true;
        else if (const char *pszScript = value("--Script="))
            strScript = pszScript;
        else if (const char *pszChildren = value("--x11-children=")) {
            if (!wholeNumber(pszChildren, 0, 16, nX11Children)) {
                std::cerr << "ViewerStandIn: --x11-children takes 0 to 16\n" << kUsage;
                return 2;
            }
        } else if (const char *pszAfter = value("--PipesAfterMs=")) {
            if (!wholeNumber(pszAfter, 0, 600000, nPipesAfterMs)) {
                std::cerr << "ViewerStandIn: --PipesAfterMs takes 0 to 600000\n" << kUsage;
                return 2;
            }
        } else if (const char *pszTimeout = value("--ClientConnectTimeoutMs=")) {
            // Taken as the real viewer takes it and not used: the stand-in answers at once.
            int nTimeoutMs = 0;
            if (!wholeNumber(pszTimeout, 1, 3600000, nTimeoutMs)) {
                std::cerr << "ViewerStandIn: --ClientConnectTimeoutMs takes 1 to 3600000\n"
                          << kUsage;
                return 2;
            }
        } else if (strArg != "--PreferNvidia") {
            std::cerr << "ViewerStandIn: unknown argument " << strArg << "\n" << kUsage;
            return 2;
        }
    }
    // The name becomes a file name in the FIFO folder; a slash would lead to another one.
    if (strName.empty() || strName.find('/') != std::string::npos) {
        std::cerr << "ViewerStandIn: --PipeName=<name> is required\n" << kUsage;
        return 2;
    }
    if (const char *pszLog = std::getenv("VDSX_VIEWER_STANDIN_LOG"); pszLog && strLog.empty())
        strLog = pszLog;
    // The pictures' labels need fonts, which come with an application; it draws into images
    // only and opens no window of its own.
    std::unique_ptr<QGuiApplication> ptrApplication;
    // Qt keeps a reference to the count and works on the argument array, so both are writable
    // variables and not literals. The offscreen platform needs no display, though the child
    // windows still use the X server through XCB.
    int nQtArgc = 3;
    char aszProgram[] = "ViewerStandIn", aszPlatform[] = "-platform", aszOffscreen[] = "offscreen";
    char *apszQtArgv[] = {aszProgram, aszPlatform, aszOffscreen, nullptr};
    if (nX11Children > 0)
        ptrApplication = std::make_unique<QGuiApplication>(nQtArgc, apszQtArgv);
    StandIn oStandIn(strName, strLog, bLogBytes);
    oStandIn.setX11Children(nX11Children);
    oStandIn.setPipesAfterMs(nPipesAfterMs);
    // Loaded before any FIFO is made, so that a script that is refused ends the program without
    // leaving one.
    if (strScript == "-") {
        if (!oStandIn.loadScript(std::cin))
            return 2;
    } else if (!strScript.empty()) {
        // writer-checked: the stand-in's own FIFO, log and script for the tests
        std::ifstream is(strScript);
        if (!is || !oStandIn.loadScript(is)) {
            std::cerr << "ViewerStandIn: cannot read script " << strScript << "\n";
            return 2;
        }
    }
    if (::pipe2(g_anSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction oAction {};
    // Ctrl-C is served by the same handler as SIGTERM, so that the FIFOs are removed in both
    // cases.
    oAction.sa_handler = onSigterm;
    ::sigaction(SIGTERM, &oAction, nullptr);
    ::sigaction(SIGINT, &oAction, nullptr);
    return oStandIn.run(vecArgs);
}
