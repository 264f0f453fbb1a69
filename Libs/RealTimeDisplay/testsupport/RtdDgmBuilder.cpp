/*
 * Turns plain value structs into the byte layout of each datagram, for tests and benchmarks. A
 * builder opens with beginLegacy or beginNdf, appends its fields, pads to fixed offsets with at(),
 * and closes with the matching finish function, which needs the complete body to work out the
 * checksum or length. The typical functions fill the structs with sample data, and dgmKinds()
 * lists them by name. typicalAndDamagedDgms() walks that table and derives shortened and altered
 * copies.
 */
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace rtdtest {

// The wider integer and float writers all end up here, so byte order is decided by the order of
// their calls.
CDgmWriter &CDgmWriter::u8(uint8_t v)
{
    m_aBytes.push_back(v);
    return *this;
}

// Low byte first: 0x1234 is stored as 34 12.
CDgmWriter &CDgmWriter::u16(uint16_t v)
{
    u8(uint8_t(v));
    return u8(uint8_t(v >> 8));
}

CDgmWriter &CDgmWriter::u32(uint32_t v)
{
    u16(uint16_t(v));
    return u16(uint16_t(v >> 16));
}

// Copies the bit pattern instead of converting the value, so 1.0f (0x3F800000) is stored as 00 00
// 80 3F.
CDgmWriter &CDgmWriter::f32(float v)
{
    uint32_t n;
    std::memcpy(&n, &v, sizeof n);
    return u32(n);
}

CDgmWriter &CDgmWriter::f64(double v)
{
    uint64_t n;
    std::memcpy(&n, &v, sizeof n);
    u32(uint32_t(n));
    return u32(uint32_t(n >> 32));
}

// Writes the bare characters with no length and no terminator; builders that need a closing zero
// add it with u8(0).
CDgmWriter &CDgmWriter::text(const std::string &s)
{
    m_aBytes.insert(m_aBytes.end(), s.begin(), s.end());
    return *this;
}

CDgmWriter &CDgmWriter::at(size_t nOffset)
{
    // Resizing to a smaller offset would silently cut off bytes already written, so a wrong offset
    // throws instead. An offset equal to the current size changes nothing.
    if (nOffset < m_aBytes.size())
        throw std::logic_error("datagram builder: field written behind the current end");
    m_aBytes.resize(nOffset, 0);
    return *this;
}

// Overwrites bytes that already exist and does not grow the buffer; an offset past the end throws
// std::out_of_range.
void CDgmWriter::putU16(size_t nOffset, uint16_t v)
{
    m_aBytes.at(nOffset) = uint8_t(v);
    m_aBytes.at(nOffset + 1) = uint8_t(v >> 8);
}

void CDgmWriter::putU32(size_t nOffset, uint32_t v)
{
    putU16(nOffset, uint16_t(v));
    putU16(nOffset + 2, uint16_t(v >> 16));
}

// The header takes 1 + 1 + 2 + 4 + 4 + 2 + 2 = 16 bytes, so the body starts at offset 16 and
// absolute offsets passed to at() count from the start byte.
CDgmWriter beginLegacy(const SLegacyHeader &h)
{
    CDgmWriter w;
    w.u8(0x02).u8(h.nType).u16(h.nModel).u32(h.nDate).u32(h.nTime).u16(h.nCounter).u16(h.nSerial);
    return w;
}

// Appends three bytes to w, so it must be called once, after the whole body is written.
Bytes finishLegacy(CDgmWriter &w, uint8_t nEndByte)
{
    w.u8(nEndByte);
    uint16_t nSum = 0;
    // The end byte has to be appended before this loop, because the bound leaves out the last
    // byte. The sum wraps at 65536.
    for (size_t i = 1; i + 1 < w.size(); ++i) // type byte up to, not including, the end byte
        nSum = uint16_t(nSum + w.bytes()[i]);
    w.u16(nSum);
    return w.bytes();
}

// Writes 20 bytes: a length placeholder, four type characters, then 12 bytes of header fields.
// Cutting the type to four characters keeps at(8) from throwing on a longer one, and a shorter one
// is padded with zeros.
CDgmWriter beginNdf(const SNdfHeader &h, const char *szDefaultType)
{
    const std::string strType = h.strType.empty() ? std::string(szDefaultType) : h.strType;
    CDgmWriter w;
    w.u32(0).text(strType.substr(0, 4)).at(8);
    w.u8(h.nVersion).u8(h.nSystemId).u16(h.nModel).u32(h.nSeconds).u32(h.nNanoSeconds);
    return w;
}

Bytes finishNdf(CDgmWriter &w)
{
    // The length counts itself at both ends: with 28 bytes written so far, 32 goes into the first
    // four bytes and into the last four.
    const uint32_t nLen = uint32_t(w.size() + 4);
    w.putU32(0, nLen);
    w.u32(nLen);
    return w.bytes();
}

namespace {
// Negative means the real number of entries. Any other value is written as given, so a test can
// state a count that disagrees with the data.
template <typename T>
uint16_t countOf(int nGiven, const std::vector<T> &a)
{
    return uint16_t(nGiven < 0 ? a.size() : size_t(nGiven));
}
} // namespace

// The fixed part fills offsets 20 to 79 and the beams follow from 80, each 44 bytes long.
Bytes buildMpd(const SMpdPing &p)
{
    CDgmWriter w = beginNdf(p.h, "#MPD");
    w.u16(0).u16(p.nPingCounter).at(27).u8(p.nByte27).at(29).u8(p.nRxIndex).u8(p.nNumHeads).at(32);
    w.f32(p.fTxDepth).f32(p.fRefOffset);
    // aBeams also holds the extra detections, so they are taken off: 10 entries with 2 extras give
    // 8 beams. The min keeps the unsigned subtraction from wrapping when more extras are stated
    // than entries exist, giving 0.
    w.u16(p.nNumBeams < 0
              ? uint16_t(p.aBeams.size() - std::min<size_t>(p.nNumExtra, p.aBeams.size()))
              : uint16_t(p.nNumBeams));
    w.u16(p.nNumValidBeams).u16(p.nNumExtra).at(48).f32(p.fSoundSpeed).f32(p.fSampleRate).at(80);
    for (const SMpdBeam &b : p.aBeams) {
        // Offsets inside a beam are relative to its own start, so n0 must be taken before its
        // first byte is written.
        const size_t n0 = w.size();
        w.u8(b.nType)
            .u8(b.nMethod)
            .u8(b.nQuality)
            .at(n0 + 4)
            .f32(b.fQualityFactor)
            .f32(b.fReflectivity);
        w.at(n0 + 24)
            .f32(b.fDepth)
            .f32(b.fAcross)
            .at(n0 + 38)
            .u16(b.nRangeSamples)
            .f32(b.fBeamAngle);
    }
    return finishNdf(w);
}

SMpdPing makeMpdPing(unsigned nBeams, uint16_t nPingCounter)
{
    SMpdPing p;
    p.nPingCounter = nPingCounter;
    p.nNumValidBeams = uint16_t(nBeams);
    p.aBeams.resize(nBeams);
    for (unsigned j = 0; j < nBeams; ++j) {
        // Spreads the angles evenly from -65 to +65 degrees, so three beams get -65, 0 and 65. A
        // single beam divides by 1 instead of 0 and gets -65.
        const float fAngle = -65.0f + 130.0f * float(j) / float(nBeams > 1 ? nBeams - 1 : 1);
        SMpdBeam &b = p.aBeams[j];
        // Beams 0, 3, 6 and so on use method 2, so a ping of two or more beams holds both methods.
        b.nMethod = (j % 3 == 0) ? 2 : 1;
        b.fBeamAngle = fAngle;
        b.fDepth = 50.0f + 0.01f * float(j % 100);
        // Across is derived from a flat 50 and not from the slightly varied fDepth, so the
        // outermost beams lie at about -107.2 and +107.2.
        b.fAcross = 50.0f * std::tan(fAngle * 3.14159265f / 180.0f);
        b.nRangeSamples = uint16_t(500 + j);
    }
    return p;
}

Bytes buildAttitudeLegacy(const SAttitudeLegacy &a)
{
    CDgmWriter w = beginLegacy(a.h);
    // The count precedes the 12-byte samples and the descriptor follows them, so the descriptor's
    // offset moves with the number of samples.
    w.u16(countOf(a.nNumSamples, a.aSamples));
    for (const SAttitudeSample &s : a.aSamples)
        w.u16(s.nTimeOffset)
            .u16(s.nStatus)
            .i16(s.nRoll)
            .i16(s.nPitch)
            .i16(s.nHeave)
            .u16(s.nHeading);
    w.u8(a.nDescriptor);
    return finishLegacy(w);
}

// Samples start at offset 32, and nBytesPerSample is written to the datagram exactly as given.
Bytes buildSkm(const SSkm &a)
{
    CDgmWriter w = beginNdf(a.h, "#SKM");
    w.at(23)
        .u8(a.nStatus)
        .at(26)
        .u16(countOf(a.nNumSamples, a.aSamples))
        .u16(a.nBytesPerSample)
        .at(32);
    for (const SSkmSample &s : a.aSamples) {
        const size_t n0 = w.size();
        w.at(n0 + 8).u32(s.nSeconds).u32(s.nNanoSeconds).at(n0 + 40);
        // The fields written here end 56 bytes into the sample. Taking at least 56 as the step
        // keeps at() from being asked to go back when a test states a smaller sample size; larger
        // sizes are filled with zeros.
        w.f32(s.fRoll)
            .f32(s.fPitch)
            .f32(s.fHeading)
            .f32(s.fHeave)
            .at(n0 + std::max<size_t>(a.nBytesPerSample, 56));
    }
    return finishNdf(w);
}

Bytes buildHeight(const SHeight &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.i32(a.nHeight).u8(a.nHeightType);
    return finishLegacy(w);
}

Bytes buildPosition(const SPosition &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.i32(a.nLatitude)
        .i32(a.nLongitude)
        .u16(a.nFixQuality)
        .u16(a.nSpeed)
        .u16(a.nCourse)
        .u16(a.nHeading);
    w.u8(a.nDescriptor);
    return finishLegacy(w);
}

Bytes buildInstallLegacy(const SInstallLegacy &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.u16(a.nSerial2).text(a.strText).u8(0);
    return finishLegacy(w);
}

// The first field is the size of the three 16-bit fields (6) plus the text; the closing zero is
// not counted.
Bytes buildIip(const SInstallNdf &a)
{
    CDgmWriter w = beginNdf(a.h, "#IIP");
    w.u16(uint16_t(6 + a.strText.size())).u16(0).u16(0).text(a.strText).u8(0);
    return finishNdf(w);
}

Bytes buildIpu(const SInstallNdf &a)
{
    CDgmWriter w = beginNdf(a.h, "#IPU");
    w.at(28).text(a.strText).u8(0);
    return finishNdf(w);
}

Bytes buildRuntimeParam(const SRuntimeParam &a)
{
    CDgmWriter w = beginLegacy(a.h);
    // The body ends at 49, and the end byte with its checksum brings the total to 52.
    w.at(35).u8(a.nMode2).at(49);
    return finishLegacy(w);
}

// Uses neither framing: no start byte, type, length or checksum, just fields at fixed offsets
// padded to 40 bytes.
Bytes buildPingInfo(const SPingInfo &a)
{
    CDgmWriter w;
    w.u16(a.nModel).u16(a.nSerial).at(28).f32(a.fValue28).at(40);
    return w.bytes();
}

// Samples start at offset 30 and take four bytes each: two single-byte amplitudes and a 16-bit
// phase.
Bytes buildScopeLegacy(const SScopeLegacy &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.u16(a.nBeam)
        .u16(a.nDetectedRange)
        .u16(a.nAmplFactor)
        .u16(a.nPhaseFactor)
        .u16(a.nNominalRange);
    w.u16(a.nStartSample).u16(countOf(a.nNumSamples, a.aSamples));
    for (const SScopeSample &s : a.aSamples)
        w.i8(s.nAmplitude).i8(s.nFiltAmplitude).i16(s.nPhase);
    return finishLegacy(w);
}

// Carries the same four-byte samples as buildScopeLegacy, but from offset 48 and with the nominal
// range as a float.
Bytes buildMsc(const SMsc &a)
{
    CDgmWriter w = beginNdf(a.h, "#MSC");
    w.at(24).u16(a.nBeam).u16(a.nStartSample).u16(countOf(a.nNumSamples, a.aSamples)).at(32);
    w.u16(a.nDetectedRange).u16(a.nAmplFactor).f32(a.fNominalRange).u16(a.nPhaseFactor).at(48);
    for (const SScopeSample &s : a.aSamples)
        w.i8(s.nAmplitude).i8(s.nFiltAmplitude).i16(s.nPhase);
    return finishNdf(w);
}

Bytes buildSvpLegacy(const SSvpLegacy &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.u32(a.nSvpDate)
        .u32(a.nSvpTime)
        .u16(countOf(a.nNumSamples, a.aSamples))
        .u16(a.nDepthResolution);
    for (const SSvpLegacySample &s : a.aSamples)
        w.u32(s.nDepth).u32(s.nSpeed);
    return finishLegacy(w);
}

// Samples start at offset 48 and take 20 bytes each, of which depth and speed fill the first eight
// and zeros the rest.
Bytes buildSvpNdf(const SSvpNdf &a)
{
    CDgmWriter w = beginNdf(a.h, "#SVP");
    w.u16(28).u16(countOf(a.nNumSamples, a.aSamples)).at(28).u32(a.nProfileTime).at(48);
    for (const SSvpNdfSample &s : a.aSamples) {
        const size_t n0 = w.size();
        w.f32(s.fDepth).f32(s.fSpeed).at(n0 + 20);
    }
    return finishNdf(w);
}

Bytes buildSonarImage(const SSonarImageLine &a)
{
    CDgmWriter w = beginLegacy(a.h);
    // Padding to 32 fixes where the one-byte cells start.
    w.u16(a.nWindowId).u16(countOf(a.nNumCells, a.aCells)).at(32);
    for (int8_t c : a.aCells)
        w.i8(c);
    return finishLegacy(w);
}

Bytes buildSingleDepth(const SSingleDepth &a)
{
    CDgmWriter w = beginLegacy(a.h);
    w.at(24).u32(a.nDepth).u8(a.nSourceId);
    return finishLegacy(w);
}

namespace {

Bytes typicalMpd() { return buildMpd(makeMpdPing(1024)); }

Bytes typicalSkm()
{
    SSkm a;
    a.aSamples.resize(150);
    for (size_t i = 0; i < a.aSamples.size(); ++i) {
        a.aSamples[i].nNanoSeconds = uint32_t(i * 10000000u % 1000000000u);
        a.aSamples[i].fRoll = 0.01f * float(i);
        a.aSamples[i].fHeading = 90.0f;
    }
    return buildSkm(a);
}

Bytes typicalAttitudeLegacy()
{
    SAttitudeLegacy a;
    a.aSamples.resize(150);
    // Offsets rise by 10 per sample, reaching 1490 at the last of the 150.
    for (size_t i = 0; i < a.aSamples.size(); ++i)
        a.aSamples[i].nTimeOffset = uint16_t(i * 10);
    return buildAttitudeLegacy(a);
}

Bytes typicalSvpNdf()
{
    SSvpNdf a;
    a.aSamples.resize(2000);
    for (size_t i = 0; i < a.aSamples.size(); ++i)
        a.aSamples[i] = {float(i) * 0.5f, 1480.0f + float(i % 40)};
    return buildSvpNdf(a);
}

Bytes typicalSvpLegacy()
{
    SSvpLegacy a;
    a.aSamples.resize(2000);
    for (size_t i = 0; i < a.aSamples.size(); ++i)
        a.aSamples[i] = {uint32_t(i * 50), 14800u + uint32_t(i % 40)};
    return buildSvpLegacy(a);
}

Bytes typicalSonarImage()
{
    SSonarImageLine a;
    a.aCells.resize(3000);
    for (size_t i = 0; i < a.aCells.size(); ++i)
        a.aCells[i] = int8_t(-60 + int(i % 50));
    return buildSonarImage(a);
}

Bytes typicalMsc()
{
    SMsc a;
    a.aSamples.resize(1024);
    return buildMsc(a);
}

Bytes typicalScopeLegacy()
{
    SScopeLegacy a;
    a.aSamples.resize(1024);
    return buildScopeLegacy(a);
}

Bytes typicalIip()
{
    // The default header leaves strType empty, so buildIip puts in its own type.
    return buildIip({SNdfHeader{}, "OSCV:1.0,MXXV:2.3.4,FX1=1,FX2=0,POS1_1:X=0.1;Y=2.5;Z=0.3,"});
}

Bytes typicalIpu() { return buildIpu({SNdfHeader{}, "RX1:Q=ON,RX2:Q=OFF,"}); }

Bytes typicalInstallLegacy()
{
    // Listing the members replaces the struct's default header, so the type byte 0x49 has to be
    // given again.
    return buildInstallLegacy({SLegacyHeader{0x49}, 0, "FX1=1,MXXV:1.2.3,"});
}

} // namespace

const std::vector<SDgmKind> &dgmKinds()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The lambdas capture nothing, which lets them convert to the plain function pointer in
    // SDgmKind.
    static const std::vector<SDgmKind> aKinds = {
        {"mpd", typicalMpd},
        {"skm", typicalSkm},
        {"attitude_legacy", typicalAttitudeLegacy},
        {"height", [] { return buildHeight({}); }},
        {"position", [] { return buildPosition({}); }},
        {"iip", typicalIip},
        {"ipu", typicalIpu},
        {"install_legacy", typicalInstallLegacy},
        {"runtime_param", [] { return buildRuntimeParam({}); }},
        {"ping_info", [] { return buildPingInfo({}); }},
        {"msc", typicalMsc},
        {"scope_legacy", typicalScopeLegacy},
        {"svp", typicalSvpNdf},
        {"svp_legacy", typicalSvpLegacy},
        {"sonar_image", typicalSonarImage},
        {"single_depth", [] { return buildSingleDepth({}); }},
        {"mst", [] { return buildMst(makeMstPing(64, 8)); }},
        {"stave_legacy", [] { return buildStaveLegacy({}); }},
        {"mwc", [] { return buildMwc(makeMwcPing(16, 32)); }},
        {"mwc_v1", [] { return buildMwc(makeMwcPing(16, 32, 1, 1)); }},
    };
    return aKinds;
}

Bytes typicalDgm(const std::string &strName)
{
    // Compares names by content and builds the datagram afresh on each call; the first matching
    // entry wins.
    for (const SDgmKind &oKind : dgmKinds())
        if (strName == oKind.szName)
            return oKind.pfnTypical();
    throw std::out_of_range("no typical datagram named " + strName);
}

std::vector<SNamedDgm> typicalAndDamagedDgms()
{
    std::vector<SNamedDgm> aDgms;
    for (const SDgmKind &oKind : dgmKinds()) {
        const Bytes aTypical = oKind.pfnTypical();
        const std::string strKind = oKind.szName;
        // Adds a shortened copy when n is below the full size, and nothing otherwise: the 40-byte
        // ping_info gets no "cut to 47" or "cut to 79". Forms may hold equal bytes, as its "cut to
        // half" equals its "cut to 20".
        const auto cut = [&](const char *szForm, size_t n) {
            if (n < aTypical.size())
                aDgms.push_back(
                    {strKind + "/" + szForm, Bytes(aTypical.begin(), aTypical.begin() + long(n))});
        };
        const auto flip = [&](const char *szForm, size_t nAt) {
            Bytes a = aTypical;
            if (nAt < a.size()) {
                // XOR with a nonzero value is sure to change the byte, whatever it held: 0x02
                // becomes 0x58.
                a[nAt] ^= 0x5A;
                aDgms.push_back({strKind + "/" + szForm, a});
            }
        };
        aDgms.push_back({strKind + "/typical", aTypical});
        cut("cut to 16", 16);
        cut("cut to 17", 17);
        cut("cut to 20", 20);
        cut("cut to 21", 21);
        cut("cut to 31", 31);
        cut("cut to 47", 47);
        cut("cut to 79", 79);
        cut("cut to half", aTypical.size() / 2);
        cut("cut by one", aTypical.size() - 1);
        flip("last byte wrong", aTypical.size() - 1);
        flip("second byte wrong", 1);
        flip("first byte wrong", 0);
    }
    return aDgms;
}

} // namespace rtdtest
