// One mixer voice: what the player set through the voice slots and where the voice is in its
// sample.
#pragma once

#include <cstdint>

// MIXVOICE flags (the loop and direction bits share the sample's SMP_ values).
enum MixVoiceFlags : uint16_t {
  VF_BACKWARDS = 0x0008,  // moving backwards (set and cleared by ping-pong)
  VF_LOOP = 0x0010,
  VF_PINGPONG = 0x0040,
  VF_MUTED = 0x0200,
  VF_SURROUND = 0x0400,  // right gain inverted
};

#pragma pack(push, 1)
struct MIXVOICE {
  int16_t sample;               // sample handle, index into the mixer's sample table
  uint32_t length;              // playable frames
  uint32_t loopStart;           // first frame of the loop
  uint32_t loopEnd;             // frame just behind the loop
  uint32_t startPos;            // frame at which playback starts
  uint8_t restart;              // 1: a start is pending for the next tick boundary
  uint8_t active;               // 1: sounding
  uint32_t frequency;           // playback rate of the sample in Hz; 0 = silent
  uint32_t position;            // read position, 21.11 fixed point
  int32_t step;                 // position increment per output frame, 21.11; negative backwards
  uint16_t flags;               // MixVoiceFlags; other bits are kept and ignored
  uint8_t volume;               // 0..255
  uint8_t pan;                  // 0 left .. 255 right
  int32_t mulLeft, mulRight;    // multipliers applied to sample values (mono uses mulLeft)
  int32_t volLeft, volRight;    // volume after the pan law, 0..254
  int32_t gainLeft, gainRight;  // gains after the output matrix, -64..64
};
#pragma pack(pop)
static_assert(sizeof(MIXVOICE) == 60, "MIXVOICE is a 60-byte record");

// Position arithmetic: frame index in the upper 21 bits, fraction in the lower 11.
constexpr int kFractionBits = 11;
