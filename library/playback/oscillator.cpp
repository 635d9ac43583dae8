// The oscillator behind vibrato, tremolo and automatic vibrato, and the random waveform's source.
#include "playback/oscillator.h"

#include <array>

#include "engine/debug.h"

namespace {

// Entry i = round(64 * sin(2 pi i / 256)).
constexpr std::array<int16_t, 256> kSine = {
    0,   2,   3,   5,   6,   8,   9,   11,  12,  14,  16,  17,  19,  20,  22,  23,  24,  26,  27,
    29,  30,  32,  33,  34,  36,  37,  38,  39,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,
    51,  52,  53,  54,  55,  56,  56,  57,  58,  59,  59,  60,  60,  61,  61,  62,  62,  62,  63,
    63,  63,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  63,  63,  63,  62,  62,  62,
    61,  61,  60,  60,  59,  59,  58,  57,  56,  56,  55,  54,  53,  52,  51,  50,  49,  48,  47,
    46,  45,  44,  43,  42,  41,  39,  38,  37,  36,  34,  33,  32,  30,  29,  27,  26,  24,  23,
    22,  20,  19,  17,  16,  14,  12,  11,  9,   8,   6,   5,   3,   2,   0,   -2,  -3,  -5,  -6,
    -8,  -9,  -11, -12, -14, -16, -17, -19, -20, -22, -23, -24, -26, -27, -29, -30, -32, -33, -34,
    -36, -37, -38, -39, -41, -42, -43, -44, -45, -46, -47, -48, -49, -50, -51, -52, -53, -54, -55,
    -56, -56, -57, -58, -59, -59, -60, -60, -61, -61, -62, -62, -62, -63, -63, -63, -64, -64, -64,
    -64, -64, -64, -64, -64, -64, -64, -64, -63, -63, -63, -62, -62, -62, -61, -61, -60, -60, -59,
    -59, -58, -57, -56, -56, -55, -54, -53, -52, -51, -50, -49, -48, -47, -46, -45, -44, -43, -42,
    -41, -39, -38, -37, -36, -34, -33, -32, -30, -29, -27, -26, -24, -23, -22, -20, -19, -17, -16,
    -14, -12, -11, -9,  -8,  -6,  -5,  -3,  -2,
};

int EffectiveDepth(const CHANREC& r, OSCSTATE& osc) {
  int depth = osc.depth;
  // sweepPos counts in 1/256 of a depth unit. With sweep 64 and depth 4, the depth rises by one
  // every fourth call and is full at the sixteenth.
  if ((osc.oscFlags & OSC_SWEEP) && (osc.sweepPos >> 8) < osc.depth) {
    osc.sweepPos = static_cast<uint16_t>(osc.sweepPos + osc.sweep);
    depth = osc.sweepPos >> 8;
  }
  // Here sweepPos counts calls instead: with sweep 32 and depth 8, position 16 gives depth 4, and
  // from 32 on the full depth applies. A released key holds the position and silences the
  // oscillator. The comparison also keeps a sweep of 0 away from the division.
  if ((osc.oscFlags & OSC_FADE_IN) && osc.sweepPos < osc.sweep) {
    if (r.keyOn) {
      depth = osc.sweepPos * osc.depth / osc.sweep;
      ++osc.sweepPos;
    } else {
      depth = 0;
    }
  }
  return depth;
}

}  // namespace

uint8_t NextRandom(PlayState& s) {
  // xorshift32: a state of 0 would stay 0, so it restarts from the seed.
  uint32_t x = s.randomState != 0 ? s.randomState : kRandomSeed;
  // Each of the three steps is reversible, so a nonzero state never becomes 0.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  s.randomState = x;
  return static_cast<uint8_t>(x >> 24);
}

void OscStep(PlayState& s, CHANREC& r, OSCSTATE& osc) {
  // Without a period or depth nothing moves: phase, value and the random generator stay as they
  // are.
  if (r.period == 0 || osc.depth == 0) return;
  int depth = EffectiveDepth(r, osc);
  int phase = osc.phase;
  int v = 0;
  // At depth 8 the sine spans -8 to 8, the ramp -16 to 15, the square is 16 for the first half and
  // then 0, and the random waveform gives 0 to 31.
  switch (osc.oscFlags & OSC_WAVEFORM) {
    case 0:
      v = (kSine[phase] * depth) >> 6;
      break;
    case 1:
      v = ((phase - 128) * depth) >> 6;
      break;
    case 2:
      v = ((phase < 128 ? 128 : 0) * depth) >> 6;
      break;
    case 3:
      v = (NextRandom(s) * depth) >> 6;
      break;
    default:
      DebugTrace("UNKNOWN VIBRATO type:$%x", osc.oscFlags & OSC_WAVEFORM);
      break;
  }
  osc.value = static_cast<int16_t>(v);
  // The phase wraps at 256, so speed 4 takes 64 steps per cycle. On tick 0 it stands still unless
  // the flag asks otherwise.
  if (s.seq.tick != 0 || (osc.oscFlags & OSC_ON_FIRST_TICK))
    osc.phase = static_cast<uint8_t>(osc.phase + osc.speed);
}
