#pragma once

// Builds valid real-time datagrams of every kind, in both framings, from plain values:
// headers, checksums, repeated lengths and counted arrays are filled in here, so a test,
// the simulator or a benchmark states values and never bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rtdtest {

using Bytes = std::vector<uint8_t>;

// Little-endian writer that grows as it writes.
class CDgmWriter
{
public:
    CDgmWriter &u8(uint8_t v);
    CDgmWriter &i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
    CDgmWriter &u16(uint16_t v);
    CDgmWriter &i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    CDgmWriter &u32(uint32_t v);
    CDgmWriter &i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    CDgmWriter &f32(float v);
    CDgmWriter &f64(double v);
    CDgmWriter &text(const std::string &s);
    // Pads with zeros up to nOffset (which must not lie behind what is written).
    CDgmWriter &at(size_t nOffset);
    void putU16(size_t nOffset, uint16_t v);
    void putU32(size_t nOffset, uint32_t v);

    size_t size() const { return m_aBytes.size(); }
    Bytes &bytes() { return m_aBytes; }

private:
    Bytes m_aBytes;
};

struct SLegacyHeader {
    uint8_t nType = 0;
    uint16_t nModel = 2040;
    uint32_t nDate = 20240315;
    uint32_t nTime = 43200000;
    uint16_t nCounter = 1;
    uint16_t nSerial = 101;
};

struct SNdfHeader {
    std::string strType; // filled by each builder when left empty
    uint8_t nVersion = 0;
    uint8_t nSystemId = 1;
    uint16_t nModel = 2040;
    uint32_t nSeconds = 1710504000; // 2024-03-15 12:00:00 UTC
    uint32_t nNanoSeconds = 0;
};

// Header, body written by the caller, then the trailer.
CDgmWriter beginLegacy(const SLegacyHeader &h);
Bytes finishLegacy(CDgmWriter &w, uint8_t nEndByte = 0x03); // end byte and checksum
CDgmWriter beginNdf(const SNdfHeader &h, const char *szDefaultType);
Bytes finishNdf(CDgmWriter &w); // length at 0 and repeated at the end

// Counts: -1 takes the number of entries given.
struct SMpdBeam {
    uint8_t nType = 0;   // 0 normal, 1 extra detection
    uint8_t nMethod = 1; // 1 amplitude, 2 phase
    uint8_t nQuality = 0;
    float fQualityFactor = 0.5f;
    float fReflectivity = -20.0f;
    float fDepth = 50.0f;
    float fAcross = 0.0f;
    uint16_t nRangeSamples = 100;
    float fBeamAngle = 0.0f;
};
struct SMpdPing {
    SNdfHeader h;
    uint16_t nPingCounter = 1;
    uint8_t nByte27 = 0;
    uint8_t nRxIndex = 0;
    uint8_t nNumHeads = 1;
    float fTxDepth = 3.0f;
    float fRefOffset = 0.5f;
    int nNumBeams = -1;
    uint16_t nNumValidBeams = 0;
    uint16_t nNumExtra = 0;
    float fSoundSpeed = 1500.0f;
    float fSampleRate = 15000.0f;
    std::vector<SMpdBeam> aBeams; // beams then extra detections
};
Bytes buildMpd(const SMpdPing &p);
// A ping of n beams spread across the swath.
SMpdPing makeMpdPing(unsigned nBeams, uint16_t nPingCounter = 1);

struct SAttitudeSample {
    uint16_t nTimeOffset = 0;
    uint16_t nStatus = 0;
    int16_t nRoll = 0, nPitch = 0, nHeave = 0; // 0.01 units
    uint16_t nHeading = 0;
};
struct SAttitudeLegacy {
    SLegacyHeader h{0x41};
    int nNumSamples = -1;
    std::vector<SAttitudeSample> aSamples;
    uint8_t nDescriptor = 0x01;
};
Bytes buildAttitudeLegacy(const SAttitudeLegacy &a);

struct SSkmSample {
    uint32_t nSeconds = 1710504000, nNanoSeconds = 0;
    float fRoll = 0, fPitch = 0, fHeading = 0, fHeave = 0;
};
struct SSkm {
    SNdfHeader h;
    uint8_t nStatus = 0x01;
    int nNumSamples = -1;
    uint16_t nBytesPerSample = 132;
    std::vector<SSkmSample> aSamples;
};
Bytes buildSkm(const SSkm &a);

struct SHeight {
    SLegacyHeader h{0x68};
    int32_t nHeight = 0;
    uint8_t nHeightType = 'E';
};
Bytes buildHeight(const SHeight &a);

struct SPosition {
    SLegacyHeader h{0x50};
    int32_t nLatitude = 0, nLongitude = 0;
    uint16_t nFixQuality = 0, nSpeed = 0, nCourse = 0, nHeading = 0;
    uint8_t nDescriptor = 0x81;
};
Bytes buildPosition(const SPosition &a);

struct SInstallLegacy {
    SLegacyHeader h{0x49};
    uint16_t nSerial2 = 0;
    std::string strText;
};
Bytes buildInstallLegacy(const SInstallLegacy &a);
struct SInstallNdf {
    SNdfHeader h; // "#IIP" or "#IPU"
    std::string strText;
};
Bytes buildIip(const SInstallNdf &a);
Bytes buildIpu(const SInstallNdf &a);

struct SRuntimeParam {
    SLegacyHeader h{0x52};
    uint8_t nMode2 = 0;
};
Bytes buildRuntimeParam(const SRuntimeParam &a); // 52 bytes

struct SPingInfo {
    uint16_t nModel = 2040, nSerial = 101;
    float fValue28 = 0;
};
Bytes buildPingInfo(const SPingInfo &a); // 40 bytes

struct SScopeSample {
    int8_t nAmplitude = 0, nFiltAmplitude = 0;
    int16_t nPhase = 0;
};
struct SScopeLegacy {
    SLegacyHeader h{0x73};
    uint16_t nBeam = 0, nDetectedRange = 0, nAmplFactor = 0, nPhaseFactor = 0, nNominalRange = 0,
             nStartSample = 0;
    int nNumSamples = -1;
    std::vector<SScopeSample> aSamples;
};
Bytes buildScopeLegacy(const SScopeLegacy &a);
struct SMsc {
    SNdfHeader h;
    uint16_t nBeam = 0, nStartSample = 0, nDetectedRange = 0, nAmplFactor = 0, nPhaseFactor = 0;
    float fNominalRange = 0;
    int nNumSamples = -1;
    std::vector<SScopeSample> aSamples;
};
Bytes buildMsc(const SMsc &a);

struct SSvpLegacySample {
    uint32_t nDepth = 0, nSpeed = 0;
};
struct SSvpLegacy {
    SLegacyHeader h{0x55};
    uint32_t nSvpDate = 20240301, nSvpTime = 0;
    uint16_t nDepthResolution = 1;
    int nNumSamples = -1;
    std::vector<SSvpLegacySample> aSamples;
};
Bytes buildSvpLegacy(const SSvpLegacy &a);
struct SSvpNdfSample {
    float fDepth = 0, fSpeed = 1500;
};
struct SSvpNdf {
    SNdfHeader h;
    uint32_t nProfileTime = 0;
    int nNumSamples = -1;
    std::vector<SSvpNdfSample> aSamples;
};
Bytes buildSvpNdf(const SSvpNdf &a);

struct SSonarImageLine {
    SLegacyHeader h{0x7F};
    uint16_t nWindowId = 0;
    int nNumCells = -1;
    std::vector<int8_t> aCells;
};
Bytes buildSonarImage(const SSonarImageLine &a);

struct SSingleDepth {
    SLegacyHeader h{0x45};
    uint32_t nDepth = 0;
    uint8_t nSourceId = 0;
};
Bytes buildSingleDepth(const SSingleDepth &a);

// One typical datagram of each kind, for seeds, benchmarks and the simulator. New kinds
// join by adding an entry.
struct SDgmKind {
    const char *szName;
    Bytes (*pfnTypical)();
};
const std::vector<SDgmKind> &dgmKinds();
// The typical datagram of the kind named in that table; throws std::out_of_range otherwise.
Bytes typicalDgm(const std::string &strName);

// Every typical datagram of that table and damaged forms of it, each named "<kind>/<form>":
// cut at the framing thresholds (16, 17, 20, 21 bytes), inside a fixed block, by one byte or
// to half, with a wrong last byte (checksum or repeated length), a wrong second byte (type)
// and a wrong first byte (start byte or length). For tests that pin what buffers log.
struct SNamedDgm {
    std::string strName;
    Bytes aBytes;
};
std::vector<SNamedDgm> typicalAndDamagedDgms();

} // namespace rtdtest
