/*
 * Checks the CBOR message that carries one file between peers: its exact bytes, its reading back,
 * and its behaviour on damaged input. The encoding tests compare with a map built by Qt's own CBOR
 * and JSON classes, so a change of key order, text form or length form shows as a byte difference.
 * The decoding tests expect an object for any of their inputs, with empty fields where nothing
 * could be read. The last test ties the framed form to the unframed one.
 */
#include "VDSXRuntime/DSXData.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>

#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace {

// 7 shares no factor with 256, so each run of 256 bytes holds every byte value once, NUL and
// values above 127 included. 1000 is 3 * 333 + 1, so the Base64 text ends in two padding signs.
QByteArray binaryContent()
{
    QByteArray baData;
    for (int i = 0; i < 1000; ++i)
        baData.append(static_cast<char>(i * 7));
    return baData;
}

// EXPECT_ and not ASSERT_, because a function that returns a value cannot use the fatal form.
// After a failed parse toMap() gives an empty map, and the caller's checks fail as well.
QCborMap decodedMap(const QByteArray &baBytes)
{
    QCborParserError oError;
    const QCborValue oValue = QCborValue::fromCbor(baBytes, &oError);
    EXPECT_EQ(oError.error, QCborError::NoError);
    EXPECT_TRUE(oValue.isMap());
    return oValue.toMap();
}

} // namespace

TEST(CDSXData, EncodesAMapOfTextStringsInAscendingKeyOrder)
{
    const CDSXData oMessage("GridIndex.properties", "default", "/data/grids/S1", "",
                            binaryContent());
    const QByteArray baBytes = oMessage.serialize();
    // The high three bits of the first byte give the CBOR type, 5 for a map, and the low five the
    // entry count: 0xA0 + 5.
    EXPECT_EQ(static_cast<unsigned char>(baBytes.at(0)), 0xA5u); // definite map of five entries
    const QCborMap oMap = decodedMap(baBytes);
    // QCborMap keeps the order in which the entries were decoded, so this list shows the order on
    // the wire.
    QStringList oKeys;
    for (auto it = oMap.begin(); it != oMap.end(); ++it) {
        oKeys << it.key().toString();
        EXPECT_TRUE(it.key().isString());
        EXPECT_TRUE(it.value().isString()) << it.key().toString().toStdString();
    }
    EXPECT_EQ(oKeys, (QStringList{"Data", "MessageType", "MetaData", "SourcePath", "VesselID"}));
    EXPECT_EQ(oMap.value(QStringLiteral("Data")).toString(),
              QString::fromLatin1(binaryContent().toBase64()));
    EXPECT_EQ(oMap.value(QStringLiteral("MessageType")).toString(), "GridIndex.properties");
    EXPECT_EQ(oMap.value(QStringLiteral("SourcePath")).toString(), "/data/grids/S1");
    EXPECT_EQ(oMap.value(QStringLiteral("VesselID")).toString(), "default");
    EXPECT_EQ(oMap.value(QStringLiteral("MetaData")).toString(), "");
}

// Peers decode what the JSON route of the first senders produced; the bytes stay the same.
TEST(CDSXData, EncodesTheSameBytesAsTheJsonRoute)
{
    struct SCase {
        const char *szName;
        QString strType;
        QString strPath;
        QString strMeta;
        QByteArray baData;
    };
    // The lengths reach the longer CBOR heads: the path of 300 characters needs a two-byte length,
    // and 70000 bytes become 93336 Base64 characters, which need a four-byte length.
    const SCase aCases[] = {
        {"binary", "a.tiff", "/g/S1/Terrain/zMedian/10/0", "", binaryContent()},
        {"empty", "dsx_projv6.txt", "/g/S1", "", QByteArray()},
        {"non-ASCII names", QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt"),
         QString::fromUtf8("/g/\xe6\xb5\xb7"), "m", "x"},
        {"long", "big.tiff", QString(300, QLatin1Char('p')), "", QByteArray(70000, 'z')},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        // QJsonObject keeps its keys sorted, so the order of the inserts below does not reach the
        // expected bytes.
        QJsonObject oObject;
        oObject.insert(QStringLiteral("MessageType"), oCase.strType);
        oObject.insert(QStringLiteral("VesselID"), QStringLiteral("default"));
        oObject.insert(QStringLiteral("SourcePath"), oCase.strPath);
        oObject.insert(QStringLiteral("MetaData"), oCase.strMeta);
        oObject.insert(QStringLiteral("Data"), QString::fromLatin1(oCase.baData.toBase64()));
        EXPECT_EQ(CDSXData(oCase.strType, "default", oCase.strPath, oCase.strMeta, oCase.baData)
                      .serialize(),
                  QCborMap::fromJsonObject(oObject).toCborValue().toCbor());
    }
}

TEST(CDSXData, RoundTripsAFileIncludingAnEmptyOne)
{
    for (const QByteArray &baContent : {binaryContent(), QByteArray()}) {
        SCOPED_TRACE(testing::Message() << "content of " << baContent.size() << " bytes");
        const CDSXData oMessage("dsx_projv6.txt", "default", "/surveys/S2", "meta", baContent);
        const auto pDecoded = CDSXData::deserialize(oMessage.serialize());
        ASSERT_TRUE(pDecoded);
        EXPECT_EQ(pDecoded->messageType(), "dsx_projv6.txt");
        EXPECT_EQ(pDecoded->vesselID(), "default");
        EXPECT_EQ(pDecoded->sourcePath(), "/surveys/S2");
        EXPECT_EQ(pDecoded->metaData(), "meta");
        EXPECT_EQ(pDecoded->data(), baContent);
    }
}

TEST(CDSXData, ReadsKeysInAnyOrderAndSkipsInvalidBase64)
{
    QCborMap oMap;
    oMap.insert(QStringLiteral("VesselID"), QStringLiteral("v7"));
    oMap.insert(QStringLiteral("Data"), QStringLiteral("aGVs*bG8=")); // '*' is not Base64
    oMap.insert(QStringLiteral("MessageType"), QStringLiteral("plan.asciiplan"));
    const auto pDecoded = CDSXData::deserialize(oMap.toCborValue().toCbor());
    ASSERT_TRUE(pDecoded);
    // Without the '*' the text is "aGVsbG8=", whose groups give "hel" and "lo".
    EXPECT_EQ(pDecoded->data(), QByteArray("hello"));
    EXPECT_EQ(pDecoded->messageType(), "plan.asciiplan");
    EXPECT_EQ(pDecoded->vesselID(), "v7");
    EXPECT_TRUE(pDecoded->sourcePath().isEmpty());
}

TEST(CDSXData, BytesThatAreNotAMapGiveEmptyFields)
{
    const QByteArray aInputs[] = {
        QByteArray(),
        QByteArray("garbage that is no CBOR"),
        QCborValue(QStringLiteral("a text, not a map")).toCbor(),
        QCborArray{1, 2, 3}.toCborValue().toCbor(),
        QByteArray::fromHex("a5"),                 // a map that ends early
        QByteArray::fromHex("9b0000000010000000"), // announces 2^28 items, carries none
        // Five entries announced, the last value cut short: a valid name must not leak out
        // of a map that failed to decode.
        QByteArray::fromHex(
            "a56b4d657373616765547970656e6473785f70726f6a76362e747874684d657461446174616068"
            "56657373656c49446764656661"),
    };
    // Damaged input still gives an object, so a caller tells it from a good message by the empty
    // message type and not by a null pointer.
    for (const QByteArray &baInput : aInputs) {
        SCOPED_TRACE(baInput.toHex().toStdString());
        const auto pDecoded = CDSXData::deserialize(baInput);
        ASSERT_TRUE(pDecoded) << baInput.toHex().toStdString();
        EXPECT_TRUE(pDecoded->messageType().isEmpty());
        EXPECT_TRUE(pDecoded->data().isEmpty());
    }
}

namespace {
// The highest virtual size this process has had, in KiB.
long vmPeakKiB()
{
    QFile oStatus(QStringLiteral("/proc/self/status"));
    if (!oStatus.open(QIODevice::ReadOnly))
        return -1;
    // The line reads "VmPeak:", blanks, the number and "kB"; the 7 skips the label. -1 stands for
    // a system without this file or line, and the caller's ASSERT_GT stops there.
    for (const QByteArray &baLine : oStatus.readAll().split('\n'))
        if (baLine.startsWith("VmPeak:"))
            return baLine.mid(7).trimmed().split(' ').front().toLong();
    return -1;
}
} // namespace

TEST(CDSXData, LengthsBeyondTheBytesReserveNoMemory)
{
    // A map whose value announces a text of 1.75 GiB and carries three bytes of it.
    const QByteArray baInput = QByteArray::fromHex("a16b4d657373616765547970657a70000000616263");
    // The peak counts address space that was reserved but never touched, and it does not fall when
    // memory is freed, so even a short-lived reservation shows in the difference.
    const long nBefore = vmPeakKiB();
    ASSERT_GT(nBefore, 0);
    const auto pDecoded = CDSXData::deserialize(baInput);
    ASSERT_TRUE(pDecoded);
    EXPECT_TRUE(pDecoded->messageType().isEmpty());
    // The bound is 256 MiB in KiB, well under the 1.75 GiB announced, which leaves room for
    // ordinary growth of the process.
    EXPECT_LT(vmPeakKiB() - nBefore, 256 * 1024);
}

// The grid pass's frame is the length, 4 bytes little-endian, then packFile()'s bytes, for
// every Base64 remainder, every CBOR length form and names beyond ASCII; one buffer serves all
// rows, as the pass reuses its frames.
TEST(CDSXData, AFileFrameIsTheLengthThenThePackedMessage)
{
    struct SCase {
        const char *szName;
        QString strPath;
        int nBytes;
    };
    const QString strLong = QStringLiteral("/data/") + QString(300, QLatin1Char('x')) + "/t.tiff";
    // Base64 makes 4 characters of each 3 bytes begun: 15 bytes give 20, 18 give 24, 192 give 256
    // and 49152 give 65536. These are lengths at which a longer CBOR head is needed, except 20,
    // which still fits the first byte.
    const SCase aCases[] = {
        {"empty file", "/data/S1/Terrain/zMedian/3/0/1.tiff", 0},
        {"one byte over whole groups", "/data/S1/1.tiff", 1},
        {"two bytes over whole groups", "/data/S1/2.tiff", 5},
        {"whole groups", "/data/S1/3.tiff", 6},
        {"text of 20, one-byte head", "/a/b.tiff", 15},
        {"text of 24, two-byte head", "/a/b.tiff", 18},
        {"text of 256, three-byte head", "/a/b.tiff", 192},
        {"text of 65536, five-byte head", "/a/b.tiff", 49152},
        {"a large tile", "/data/S1/Terrain/zMedian/3/0/17.tiff", 1 << 20},
        {"names beyond ASCII", QStringLiteral("/data/\u00dcberfahrt/Tiefe_\u00e4\u20ac.tiff"), 700},
        {"a folder over 255 bytes", strLong, 33},
    };
    // Old content must be replaced and not appended to. The rows after the large tile also check
    // that a frame shorter than the one before leaves no tail.
    std::string strFrame = "left over from the frame before";
    for (const SCase &oCase : aCases) {
        QByteArray baContent(oCase.nBytes, Qt::Uninitialized);
        // The i / 256 term shifts the pattern from one block of 256 to the next, so swapped or
        // repeated blocks do not compare equal.
        for (int i = 0; i < oCase.nBytes; ++i)
            baContent[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
        CDSXData::packFileFrame(oCase.strPath, baContent, strFrame);
        const QByteArray baMessage = CDSXData::packFile(oCase.strPath, baContent);
        const auto nLength = static_cast<quint32>(baMessage.size());
        std::string strExpected;
        // Lowest byte first: a message of 300 bytes, 0x12C, starts with 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            strExpected.push_back(static_cast<char>((nLength >> (8 * i)) & 0xFF));
        strExpected.append(baMessage.constData(), static_cast<size_t>(baMessage.size()));
        EXPECT_EQ(strFrame.size(), strExpected.size()) << oCase.szName;
        // Compared as a bool, so that a failure does not print a megabyte of binary text.
        EXPECT_TRUE(strFrame == strExpected) << oCase.szName;
    }
}
