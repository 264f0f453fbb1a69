#pragma once

#include <cstddef>

// Where the buffers find the fields of the datagrams they read, in bytes from the
// datagram's first byte (the common headers are SRtdNdfDgmHeader's and SRtdLegacyDgmHeader's).
// Fields not listed are not read.

// "#MPD": the bottom detections of one head's ping, then one entry per beam and per extra
// detection.
struct SRtdMpdLayout {
    static constexpr size_t kPingCounterAt = 22;   // uint16
    static constexpr size_t kMustBeZeroAt = 27;    // uint8; any other value: ignored
    static constexpr size_t kRxIndexAt = 29;       // uint8; the head of a dual-head ping
    static constexpr size_t kNumHeadsAt = 30;      // uint8; 2 marks a dual-head system
    static constexpr size_t kTxDepthAt = 32;       // float32, metres
    static constexpr size_t kRefOffsetAt = 36;     // float32, metres
    static constexpr size_t kNumBeamsAt = 40;      // uint16
    static constexpr size_t kNumValidBeamsAt = 42; // uint16
    static constexpr size_t kNumExtraAt = 44;      // uint16, extra detections
    static constexpr size_t kSoundSpeedAt = 48;    // float32, m/s
    static constexpr size_t kSampleRateAt = 52;    // float32, Hz
    static constexpr size_t kEntriesAt = 80;
    static constexpr size_t kEntrySize = 44;

    // Within an entry.
    struct SEntry {
        static constexpr size_t kDetectionTypeAt = 0;   // uint8: 0 normal, 1 extra
        static constexpr size_t kDetectionMethodAt = 1; // uint8: 1 amplitude, 2 phase
        static constexpr size_t kExtraQualityAt = 2;    // uint8
        static constexpr size_t kQualityFactorAt = 4;   // float32
        static constexpr size_t kReflectivityAt = 8;    // float32, dB
        static constexpr size_t kDepthAt = 24;          // float32, metres
        static constexpr size_t kAcrossAt = 28;         // float32, metres
        static constexpr size_t kRangeSamplesAt = 38;   // uint16
        static constexpr size_t kBeamAngleAt = 40;      // float32, degrees
    };
};

// "#MSC": the samples of one beam.
struct SRtdMscLayout {
    static constexpr size_t kBeamAt = 24;          // uint16
    static constexpr size_t kStartSampleAt = 26;   // uint16
    static constexpr size_t kNumSamplesAt = 28;    // uint16
    static constexpr size_t kDetectedRangeAt = 32; // uint16
    static constexpr size_t kAmplFactorAt = 34;    // uint16
    static constexpr size_t kNominalRangeAt = 36;  // float32
    static constexpr size_t kPhaseFactorAt = 40;   // uint16
    static constexpr size_t kSamplesAt = 48;       // 4 bytes each

    // Within a sample, in both framings.
    struct SSample {
        static constexpr size_t kAmplitudeAt = 0;     // int8, half dB
        static constexpr size_t kFiltAmplitudeAt = 1; // int8, half dB
        static constexpr size_t kPhaseAt = 2;         // int16, tenths
    };
};

// "#SKM": attitude samples.
struct SRtdSkmLayout {
    static constexpr size_t kStatusAt = 23;         // uint8
    static constexpr size_t kNumSamplesAt = 26;     // uint16
    static constexpr size_t kBytesPerSampleAt = 28; // uint16

    // Within a sample.
    struct SSample {
        static constexpr size_t kSecondsAt = 8;      // uint32
        static constexpr size_t kNanoSecondsAt = 12; // uint32
        static constexpr size_t kRollAt = 40;        // float32
        static constexpr size_t kPitchAt = 44;       // float32
        static constexpr size_t kHeadingAt = 48;     // float32
        static constexpr size_t kHeaveAt = 52;       // float32
    };
};

// "#SVP": a sound-velocity profile.
struct SRtdSvpLayout {
    static constexpr size_t kNumSamplesAt = 22;  // uint16
    static constexpr size_t kProfileTimeAt = 28; // uint32, seconds; 0: the datagram's
    static constexpr size_t kSamplesAt = 48;
    static constexpr size_t kSampleSize = 20; // depth and speed, float32 each, first

    static constexpr size_t kSpeedInSampleAt = 4;
};

// "#IIP" and "#IPU": installation text and receiver state.
struct SRtdIipLayout {
    static constexpr size_t kTextAt = 26;
};
struct SRtdIpuLayout {
    static constexpr size_t kTextAt = 28;
};

// "#MST" and "#MWC": the stave and water-column pings share their first fields.
struct SRtdPingPartLayout {
    static constexpr size_t kNumDatagramsAt = 20;   // uint16
    static constexpr size_t kDatagramNumberAt = 22; // uint16
    static constexpr size_t kPingCounterAt = 26;    // uint16
};

struct SRtdMstLayout : SRtdPingPartLayout {
    static constexpr size_t kRxIndexAt = 28;    // uint8
    static constexpr size_t kNumHeadsAt = 29;   // uint8; 2 marks a dual-head system
    static constexpr size_t kStartRangeAt = 30; // uint16
    static constexpr size_t kNumStavesAt = 34;  // uint16
    static constexpr size_t kSoundSpeedAt = 40; // float32
    static constexpr size_t kSampleRateAt = 44; // float32
};

struct SRtdMwcLayout : SRtdPingPartLayout {
    static constexpr size_t kNumRxBeamsAt = 28; // uint8, all heads
    static constexpr size_t kRxIndexAt = 29;    // uint8
    static constexpr size_t kSwathAt = 31;      // uint8; from version 2
    static constexpr size_t kTransducerAt = 33; // uint8
    static constexpr size_t kNumHeadsAt = 34;   // uint8; 2 marks a dual-head system
};

// Legacy 'A': attitude samples, then the sensor descriptor.
struct SRtdAttitudeLegacyLayout {
    static constexpr size_t kNumSamplesAt = 16; // uint16
    static constexpr size_t kSamplesAt = 18;
    static constexpr size_t kSampleSize = 12; // the descriptor (uint8) follows the last

    // Within a sample.
    struct SSample {
        static constexpr size_t kTimeOffsetAt = 0; // uint16, ms
        static constexpr size_t kStatusAt = 2;     // int16
        static constexpr size_t kRollAt = 4;       // int16, 0.01 degrees
        static constexpr size_t kPitchAt = 6;      // int16, 0.01 degrees
        static constexpr size_t kHeaveAt = 8;      // int16, cm
        static constexpr size_t kHeadingAt = 10;   // uint16, 0.01 degrees
    };
};

// Legacy 'h'.
struct SRtdHeightLayout {
    static constexpr size_t kHeightAt = 16;     // int32, cm
    static constexpr size_t kHeightTypeAt = 20; // uint8
};

// Legacy 'P' and 'Q'.
struct SRtdPositionLayout {
    static constexpr size_t kLatitudeAt = 16;   // int32
    static constexpr size_t kLongitudeAt = 20;  // int32
    static constexpr size_t kFixQualityAt = 24; // uint16
    static constexpr size_t kSpeedAt = 26;      // uint16
    static constexpr size_t kCourseAt = 28;     // uint16
    static constexpr size_t kHeadingAt = 30;    // uint16
    static constexpr size_t kDescriptorAt = 32; // uint8; bit 7: the active system
};

// Legacy 's': the samples of one beam.
struct SRtdScopeLegacyLayout {
    static constexpr size_t kBeamAt = 16;          // uint16
    static constexpr size_t kDetectedRangeAt = 18; // uint16
    static constexpr size_t kAmplFactorAt = 20;    // uint16
    static constexpr size_t kPhaseFactorAt = 22;   // uint16
    static constexpr size_t kNominalRangeAt = 24;  // uint16
    static constexpr size_t kStartSampleAt = 26;   // uint16
    static constexpr size_t kNumSamplesAt = 28;    // uint16, as in "#MSC"
    static constexpr size_t kSamplesAt = 30;       // 4 bytes each
};

// Legacy 'U': a sound-velocity profile.
struct SRtdSvpLegacyLayout {
    static constexpr size_t kSvpDateAt = 16;         // uint32
    static constexpr size_t kSvpTimeAt = 20;         // uint32
    static constexpr size_t kNumSamplesAt = 24;      // uint16
    static constexpr size_t kDepthResolutionAt = 26; // uint16
    static constexpr size_t kSamplesAt = 28;
    static constexpr size_t kSampleSize = 8; // depth and speed, int32 each

    static constexpr size_t kSpeedInSampleAt = 4;
};

// Legacy 'E'.
struct SRtdSingleDepthLayout {
    static constexpr size_t kDepthAt = 24;    // uint32
    static constexpr size_t kSourceIdAt = 28; // uint8
};

// Legacy 0x7F: one line of a sonar image.
struct SRtdSonarImageLayout {
    static constexpr size_t kWindowIdAt = 16; // uint16
    static constexpr size_t kNumCellsAt = 18; // uint16
    static constexpr size_t kCellsAt = 32;    // int8 each
};

// Legacy 'I': installation parameters.
struct SRtdInstallLegacyLayout {
    static constexpr size_t kSerial2At = 16; // uint16, the second head's serial
    static constexpr size_t kTextAt = 18;
};

// Legacy 'm': stave datagrams; only what tells a new ping is read.
struct SRtdStaveLegacyLayout {
    static constexpr size_t kMarkerAt = 18; // uint16
};
