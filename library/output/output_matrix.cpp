/*
 * Turns the separation, balance and master settings into four small integers, then carries a
 * voice's panned volume through them to the multipliers applied to its samples. Nothing is cached
 * here, so a voice keeps its old multipliers until ComputeVoiceGains runs again after a change to
 * its volume, pan or flags, the matrix or ampFactor.
 */
#include "output/output_matrix.h"

namespace {

// Entries are kept as signed bytes; 64-bit products keep extreme settings free of overflow.
int8_t Entry(int64_t value) {
  return static_cast<int8_t>(value);
}

int32_t ClampGain(int32_t x) {
  if (x > 4096) return 64;
  if (x < -4096) return -64;
  // Adding 32 rounds the division by 64 to the nearest whole number: 100 gives 2, and 4096 gives
  // 64, meeting the clamp above.
  return (x + 32) >> 6;
}

}  // namespace

OutputMatrix ComputeMatrix(int32_t separation, int32_t balance, int32_t masterVolume) {
  int64_t s = separation >> 1;
  int64_t ll = 32 + s, lr = 32 - s, rl = 32 - s, rr = 32 + s;
  if (balance > 0) {
    ll = (ll * (64 - int64_t{balance})) >> 6;
    lr = 0;
    rl = (rl * balance) >> 6;
  } else {
    lr = (lr * -int64_t{balance}) >> 6;
    rl = 0;
    rr = (rr * (64 + int64_t{balance})) >> 6;
  }
  return {Entry((ll * masterVolume) >> 6), Entry((lr * masterVolume) >> 6),
          Entry((rl * masterVolume) >> 6), Entry((rr * masterVolume) >> 6)};
}

void ComputeVoiceGains(MIXVOICE& voice, const OutputMatrix& matrix, bool stereo,
                       int32_t ampFactor) {
  if (stereo) {
    // A surround voice plays centred, its right side inverted below.
    const int32_t pan = (voice.flags & VF_SURROUND) ? 128 : voice.pan;
    voice.volLeft = (voice.volume * (255 - pan)) >> 8;
    voice.volRight = (voice.volume * pan) >> 8;
  } else {
    voice.volLeft = voice.volRight = voice.volume;
  }
  int32_t x = static_cast<int16_t>(matrix[LL] * voice.volLeft + matrix[LR] * voice.volRight);
  int32_t y = static_cast<int16_t>(matrix[RL] * voice.volLeft + matrix[RR] * voice.volRight);
  if (voice.flags & VF_SURROUND) y = -y;
  voice.gainLeft = ClampGain(x);
  voice.gainRight = ClampGain(y);
  if (voice.flags & VF_MUTED) {
    voice.mulLeft = voice.mulRight = 0;
  } else {
    // A gain of 64 passes ampFactor through whole. The division truncates toward zero, so opposite
    // gains give exactly opposite multipliers.
    voice.mulLeft = ampFactor * voice.gainLeft / 64;
    voice.mulRight = ampFactor * voice.gainRight / 64;
  }
}
