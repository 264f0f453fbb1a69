/*
 * Walks a saved main-window state from start to end without touching a window, and accepts it only
 * if every marker is known, the checked counts and positions are in range and every read fits the
 * data. The section checks share one CStateReader, which carries the position and a failure flag
 * that never clears. That is why several calls ignore a check's result: the failure stops the
 * surrounding loops and shows in the final ok().
 */
#include "QtAppFramework/MainWindowStateCheck.h"

#include <QtEndian>

#include <cstdint>

namespace {

// Markers of the toolkit's main-window state stream.
constexpr int32_t g_nVersionMarker = 0xff;
constexpr uint8_t g_nDockStateMarker = 0xfd;
constexpr uint8_t g_nFloatingTabMarker = 0xf9;
// Shares its value with the sequence marker below without a clash: this one is looked for between
// sections, the other inside an area description.
constexpr uint8_t g_nToolBarMarkerEx = 0xfc;
constexpr uint8_t g_nSequenceMarker = 0xfc;
constexpr uint8_t g_nTabMarker = 0xfa;
constexpr uint8_t g_nWidgetMarker = 0xfb;
constexpr int g_nDockAreas = 4;
// Bounds the recursion of checkAreaInfo(), so that nested data cannot exhaust the stack. Depths 0
// to 16 pass.
constexpr int g_nMaxNesting = 16;

// Big-endian reads that fail, and stay failed, at the end of the data.
class CStateReader
{
public:
    explicit CStateReader(const QByteArray &oData) : m_oData(oData) {}

    bool ok() const { return m_bOk; }
    bool atEnd() const { return m_nPos >= m_oData.size(); }
    // Gives 0 after a failure, so a value means something only while ok() holds.
    uint8_t u8()
    {
        if (!need(1))
            return 0;
        return uint8_t(m_oData[m_nPos++]);
    }
    int32_t i32()
    {
        if (!need(4))
            return 0;
        const int32_t nValue = qFromBigEndian<qint32>(m_oData.constData() + m_nPos);
        m_nPos += 4;
        return nValue;
    }
    void skipInts(int nCount)
    {
        for (int n = 0; n < nCount; ++n)
            i32();
    }
    // A string: a byte length (all ones for a null string), then UTF-16 units.
    void string()
    {
        // Read as unsigned, so a negative length such as -2 becomes a huge number and fails the
        // size test below.
        const uint32_t nBytes = uint32_t(i32());
        if (nBytes == 0xFFFFFFFFu || !m_bOk)
            return;
        // UTF-16 units take two bytes each, so an odd length is wrong. Past this test the length
        // fits the remaining data, and so also an int.
        if ((nBytes & 1u) != 0 || nBytes > uint32_t(m_oData.size() - m_nPos)) {
            m_bOk = false;
            return;
        }
        m_nPos += int(nBytes);
    }
    // Assigns and returns false, so that a check can set the flag and leave in one statement.
    bool fail() { return m_bOk = false; }

private:
    bool need(int nBytes)
    {
        // Compares with the bytes left instead of adding to the position, which keeps the sum from
        // overflowing.
        if (m_bOk && m_oData.size() - m_nPos >= nBytes)
            return true;
        m_bOk = false;
        return false;
    }

    // A reference, not a copy: the array must outlive the reader.
    const QByteArray &m_oData;
    int m_nPos = 0;
    bool m_bOk = true;
};

bool checkAreaInfo(CStateReader &oReader, int nDepth)
{
    if (nDepth > g_nMaxNesting)
        return oReader.fail();
    const uint8_t nMarker = oReader.u8();
    if (nMarker == g_nTabMarker)
        oReader.i32(); // current tab
    else if (nMarker != g_nSequenceMarker)
        return oReader.fail();
    const uint8_t nOrientation = oReader.u8();
    if (nOrientation != Qt::Horizontal && nOrientation != Qt::Vertical)
        return oReader.fail();
    // No upper limit is needed: each item takes at least one byte, so a count of two billion in 40
    // bytes ends at the first read past the end.
    const int32_t nItems = oReader.i32();
    if (nItems < 0)
        return oReader.fail();
    for (int32_t n = 0; n < nItems && oReader.ok(); ++n) {
        const uint8_t nItem = oReader.u8();
        if (nItem == g_nWidgetMarker) {
            oReader.string();
            oReader.u8(); // flags
            oReader.skipInts(4);
        } else if (nItem == g_nSequenceMarker) {
            oReader.skipInts(4);
            // Goes one level deeper; a failure in there ends this loop through ok().
            checkAreaInfo(oReader, nDepth + 1);
        } else {
            return oReader.fail();
        }
    }
    return oReader.ok();
}

bool isDockArea(int32_t nArea)
{
    return nArea == Qt::LeftDockWidgetArea || nArea == Qt::RightDockWidgetArea
           || nArea == Qt::TopDockWidgetArea || nArea == Qt::BottomDockWidgetArea;
}

bool checkDockSection(CStateReader &oReader)
{
    const int32_t nAreas = oReader.i32();
    if (nAreas < 0 || nAreas > g_nDockAreas)
        return oReader.fail();
    for (int32_t n = 0; n < nAreas && oReader.ok(); ++n) {
        const int32_t nPosition = oReader.i32();
        // Positions run from 0 to 3, one for each dock area.
        if (nPosition < 0 || nPosition >= g_nDockAreas)
            return oReader.fail();
        oReader.skipInts(2); // size
        checkAreaInfo(oReader, 0);
    }
    oReader.skipInts(2); // central widget size
    for (int nCorner = 0; nCorner < 4; ++nCorner) {
        // Each corner must name exactly one area. A read past the end gives 0, which is no area,
        // so cut-off data fails here too.
        if (!isDockArea(oReader.i32()))
            return oReader.fail();
    }
    return oReader.ok();
}

bool checkToolBarSection(CStateReader &oReader)
{
    const int32_t nLines = oReader.i32();
    if (nLines < 0)
        return oReader.fail();
    for (int32_t nLine = 0; nLine < nLines && oReader.ok(); ++nLine) {
        const int32_t nPosition = oReader.i32();
        const int32_t nItems = oReader.i32();
        // After a failed read both values are 0 and pass this test; the loop conditions and the
        // last ok() catch that case.
        if (nPosition < 0 || nPosition >= g_nDockAreas || nItems < 0)
            return oReader.fail();
        for (int32_t n = 0; n < nItems && oReader.ok(); ++n) {
            oReader.string();
            oReader.u8();        // shown and orientation
            oReader.skipInts(4); // position, size, packed geometry
        }
    }
    return oReader.ok();
}

} // namespace

bool isRestorableMainWindowState(const QByteArray &oState)
{
    CStateReader oReader(oState);
    // Empty or too short data reads as 0 and is refused here.
    if (oReader.i32() != g_nVersionMarker)
        return false;
    oReader.i32(); // the caller's version, checked by the toolkit
    // Sections may come in whichever order, or not at all: the eight header bytes alone are
    // accepted. Each turn reads at least the marker byte, so the loop ends.
    while (oReader.ok() && !oReader.atEnd()) {
        const uint8_t nMarker = oReader.u8();
        if (nMarker == g_nDockStateMarker)
            checkDockSection(oReader);
        else if (nMarker == g_nFloatingTabMarker) {
            oReader.skipInts(4); // geometry
            checkAreaInfo(oReader, 0);
        } else if (nMarker == g_nToolBarMarkerEx)
            checkToolBarSection(oReader);
        else
            return false;
    }
    return oReader.ok();
}
