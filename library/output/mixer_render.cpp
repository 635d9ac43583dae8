// Rendering: the tick loop, chunked mixing of the voices and conversion to PCM with the echo stage.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "output/channel_mixer.h"
#include "output/mix_routines.h"
#include "output/pcm_convert.h"

namespace {

constexpr uint32_t kDefaultTempo = 125;  // tick length while no client says otherwise

// span / step, rounded toward zero; in 32 bits where both fit, which is quicker.
int64_t Quotient(int64_t span, int64_t step) {
  const bool narrow =
      span > INT32_MIN && span <= INT32_MAX && step >= -INT32_MAX && step <= INT32_MAX;
  return narrow ? static_cast<int32_t>(span) / static_cast<int32_t>(step) : span / step;
}

int64_t FloorMod(int64_t value, int64_t modulus) {
  int64_t m = value % modulus;
  return m < 0 ? m + modulus : m;
}

}  // namespace

uint32_t ChannelMixer::TickFrames(uint32_t outputRate, uint32_t tempo) {
  uint64_t frames = uint64_t{outputRate} * 125 / (uint64_t{tempo} * 50);
  return static_cast<uint32_t>(std::clamp<uint64_t>(frames, 1, UINT32_MAX));
}

uint32_t ChannelMixer::TickFrames(uint32_t outputRate, uint32_t tempo, uint32_t fraction) {
  if (fraction == 0) return TickFrames(outputRate, tempo);
  uint64_t frames = uint64_t{outputRate} * 125 * 256 / ((uint64_t{tempo} * 256 + fraction) * 50);
  return static_cast<uint32_t>(std::clamp<uint64_t>(frames, 1, UINT32_MAX));
}

uint32_t ChannelMixer::Render(uint8_t* buffer, uint32_t byteOffset, uint32_t byteCount) {
  uint32_t frameBytes;
  {
    std::lock_guard guard(lock_);
    frameBytes = (outBits == 16 ? 2u : 1u) * (outStereo ? 2u : 1u);
  }
  const uint32_t frames = byteCount / frameBytes;
  uint8_t* out = buffer + byteOffset;
  uint32_t left = frames;
  while (left > 0) {
    if (tickLeft == 0) StartTick();
    const uint32_t n = std::min(tickLeft, left);
    {
      std::lock_guard guard(lock_);
      RenderFrames(out, n);
    }
    tickLeft -= n;
    out += size_t{n} * frameBytes;
    left -= n;
  }
  return frames * frameBytes;
}

void ChannelMixer::StartTick() {
  cBasePlayer* client;
  {
    std::lock_guard guard(lock_);
    client = clients[0];
  }
  uint32_t tempo = 0, fraction = 0;
  if (client != nullptr) {
    client->Tick();  // without the lock: the client calls the voice operations
    tempo = client->tempo;
    fraction = client->tempoFraction & 0xFF;
  }
  std::lock_guard guard(lock_);
  if (tempo != 0 || tickFrames == 0)
    tickFrames = tempo != 0 ? TickFrames(rate, tempo, fraction) : TickFrames(rate, kDefaultTempo);
  tickLeft = tickFrames;
  matrix = ComputeMatrix(separation, balance, masterVolume);
  // Voices neither sounding nor about to start have nothing to update.
  uint64_t sounding = 0;
  for (uint64_t waiting = sounding_.load(std::memory_order_relaxed); waiting != 0;
       waiting &= waiting - 1) {
    const int i = std::countr_zero(waiting);
    MIXVOICE& v = voices[i];
    if (v.restart) {
      v.position = v.startPos << kFractionBits;
      v.active = 1;
      v.restart = 0;
    }
    if (v.frequency == 0) v.active = 0;
    if (v.active) {
      uint32_t magnitude = rate != 0 ? (v.frequency << kFractionBits) / rate : 0;
      magnitude = std::min<uint32_t>(magnitude, INT32_MAX);
      v.step = (v.flags & VF_BACKWARDS) ? -static_cast<int32_t>(magnitude)
                                        : static_cast<int32_t>(magnitude);
      ComputeVoiceGains(v, matrix, outStereo, ampFactor);
      VoiceFilter& f = filters[i];
      f.on = f.cutoff != QX_FILTER_OFF && rate != 0;
      if (f.on) UpdateFilterCoefficients(f, rate);
    }
    if (v.active || v.restart) sounding |= uint64_t{1} << i;
  }
  sounding_.store(sounding, std::memory_order_relaxed);
}

void ChannelMixer::RenderFrames(uint8_t* out, uint32_t frames) {
  const uint32_t channels = outStereo ? 2 : 1;
  const bool echoing = outBits == 16 && outStereo && echo.Active();
  if (sounding_.load(std::memory_order_relaxed) == 0 && !echoing) {
    // Nothing sounds and nothing echoes: the output is silence, as the sums of no voices give.
    std::memset(out, outBits == 16 ? 0 : 0x80, size_t{frames} * channels * (outBits == 16 ? 2 : 1));
    return;
  }
  while (frames > 0) {
    const uint32_t m = std::min(chunkFrames, frames);
    const uint32_t entries = m * channels;
    std::fill(accum, accum + entries, 0);
    // In voice order; a voice that stops leaves the mask for the next chunk.
    for (uint64_t live = sounding_.load(std::memory_order_relaxed); live != 0; live &= live - 1) {
      MIXVOICE& v = voices[std::countr_zero(live)];
      if (!v.active || v.step == 0) continue;
      SetContext(v);
      MixVoice(v, accum, m);
    }
    if (echoing) {
      int16_t pcm[kAccumEntries];
      AccumToPcm16(accum, entries, shift, reinterpret_cast<uint8_t*>(pcm));
      echo.Process(pcm, m);
      std::memcpy(out, pcm, entries * sizeof(int16_t));
      out += entries * sizeof(int16_t);
    } else if (outBits == 16) {
      AccumToPcm16(accum, entries, shift, out);
      out += entries * sizeof(int16_t);
    } else {
      AccumToPcm8(accum, entries, shift, out);
      out += entries;
    }
    frames -= m;
  }
}

void ChannelMixer::SetContext(const MIXVOICE& v) {
  cur = &v;
  const uint32_t stored = (v.sample >= 1 && v.sample < kSampleSlots) ? sampleLength[v.sample] : 0;
  // Copies first: the record is packed, its fields do not bind to references.
  const uint32_t voiceLength = v.length, voiceLoopStart = v.loopStart, voiceLoopEnd = v.loopEnd;
  const uint32_t length = std::min({voiceLength, stored, kMaxFrames});
  const uint32_t end = std::min(voiceLoopEnd, length);
  const uint32_t start = std::min(voiceLoopStart, end);
  endLimit = static_cast<int32_t>(length << kFractionBits) - 1;
  loopStartPos = static_cast<int32_t>(start << kFractionBits);
  loopEndLimit = static_cast<int32_t>(end << kFractionBits) - 1;
}

// Mixes frames of voice into acc. A filtered voice is mixed unscaled into a buffer of its own,
// which the filter then adds into acc with the voice's multipliers.
void ChannelMixer::MixVoice(MIXVOICE& voice, int32_t* acc, uint32_t frames) {
  const int index = VoiceIndex(voice);
  const MixRoutineEntry& routineEntry = kMixRoutines[routine];
  const int16_t handle = voice.sample;
  const void* data = (handle >= 1 && handle < kSampleSlots) ? samples[handle] : nullptr;
  if (data == nullptr || sampleWide[handle] != routineEntry.wideFrames || endLimit < 0) {
    StopVoice(index);
    return;
  }
  VoiceFilter& filter = filters[index];
  if (!filter.on) {
    const MixRoutine mix = mix_ != nullptr ? mix_ : routineEntry.mix;  // Prepare chose the loop
    MixRuns(voice, data, acc, frames, mix, routineEntry.stereo ? 2 : 1, voice.mulLeft,
            voice.mulRight);
    return;
  }
  const MixRoutine mono = monoMix_ != nullptr ? monoMix_ : kMixRoutines[routine & ~1].mix;
  std::fill(filterInput_, filterInput_ + frames, 0);
  const int32_t mulLeft = voice.mulLeft, mulRight = voice.mulRight;
  const uint32_t mixed = MixRuns(voice, data, filterInput_, frames, mono, 1, 1, 0);
  // The filter's values may reach twice the stored samples' range before they are held.
  const float limit = routineEntry.wideFrames ? 65536.0f : 256.0f;
  FilterIntoAccum(filter, filterInput_, mixed, acc, routineEntry.stereo, mulLeft, mulRight, limit);
}

// Each run starts from a position inside the frames the voice may read and ends before it would
// leave them, so no read falls outside the sample's stored frames, whatever the positions, steps
// and loop points.
uint32_t ChannelMixer::MixRuns(MIXVOICE& voice, const void* data, int32_t* acc, uint32_t frames,
                               MixRoutine mix, uint32_t channels, int32_t mulLeft,
                               int32_t mulRight) {
  const int index = VoiceIndex(voice);
  const bool loop = (voice.flags & VF_LOOP) && loopEndLimit >= loopStartPos;
  const bool pingpong = voice.flags & VF_PINGPONG;
  const int64_t end = endLimit, lsp = loopStartPos, lel = loopEndLimit;
  const int64_t loopSpan = lel - lsp + 1;
  const uint32_t total = frames;

  while (frames > 0) {
    int64_t pos = static_cast<int32_t>(voice.position);
    int64_t step = voice.step;
    bool backwards = voice.flags & VF_BACKWARDS;
    if (backwards != (step < 0)) step = -step;  // the direction flag rules

    // Loop handling on entry: one wrap or reflection.
    if (backwards) {
      if (loop) {
        if (pos < lsp) {
          if (pingpong) {
            pos = lsp + (lsp - pos);
            backwards = false;
            step = -step;
          } else {
            pos = lel - (lsp - pos);
          }
        }
      } else if (pos < 0) {
        StopVoice(index);
        return total - frames;
      }
    } else {
      if (loop) {
        if (pos > lel) {
          if (pingpong) {
            pos = lel - (pos - lel);
            backwards = true;
            step = -step;
          } else {
            pos = lsp + (pos - lel);
          }
        }
      } else if (pos > end) {
        StopVoice(index);
        return total - frames;
      }
    }

    // A step longer than the loop can leave the position outside after one wrap: fold it back in.
    // Outside a loop such a position has left the sample.
    const int64_t target = backwards ? (loop ? lsp : 0) : (loop ? lel : end);
    const int64_t low = backwards ? target : 0;
    const int64_t high = backwards ? end : target;
    if (pos < low || pos > high) {
      if (!loop) {
        StopVoice(index);
        return total - frames;
      }
      pos = lsp + FloorMod(pos - lsp, loopSpan);
    }

    // Mostly the run lasts the whole chunk: a multiplication tells, without the division.
    const int64_t span = target - pos, reach = int64_t{frames - 1} * step;
    int64_t count = (step > 0 ? span >= reach : span <= reach) ? frames : Quotient(span, step) + 1;
    if (count <= 0) {
      StopVoice(index);
      return total - frames;
    }
    curMulLeft = mulLeft;
    curMulRight = mulRight;
    if (curMulLeft != 0 || curMulRight != 0)
      mix(data, static_cast<uint32_t>(pos), static_cast<int32_t>(step), acc,
          static_cast<uint32_t>(count), curMulLeft, curMulRight);
    pos += step * count;
    voice.position = static_cast<uint32_t>(pos);
    voice.step = static_cast<int32_t>(step);
    voice.flags = backwards ? (voice.flags | VF_BACKWARDS) : (voice.flags & ~VF_BACKWARDS);
    frames -= static_cast<uint32_t>(count);
    acc += static_cast<size_t>(count) * channels;
  }
  return total;
}
