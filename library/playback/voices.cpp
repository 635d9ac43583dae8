// Record reset, voice release and the per-tick voice update: envelopes, fade-out, the volume chain
// and panning, sent to the device for every record that owns a voice.
#include "playback/voices.h"

#include <algorithm>
#include <cstdlib>

#include "playback/envelope.h"
#include "playback/oscillator.h"
#include "playback/pitch.h"

namespace {

constexpr uint32_t kMinPeriod = 5;
constexpr uint32_t kMaxPeriod = 5000000;

void StartNote(PlayState& s, CHANREC& r) {
  const MODSAMPLE& smp = *r.smp;
  if (r.trigger & (TRIG_START | TRIG_SAMPLE)) {
    uint32_t start = r.startOffset != -1           ? static_cast<uint32_t>(r.startOffset)
                     : (smp.flags & SMP_LOOPSTART) ? smp.loopStart
                                                   : 0;
    s.device->StartVoice(static_cast<uint8_t>(r.voice), r.handle, start, smp.length, smp.loopStart,
                         smp.loopEnd, static_cast<uint16_t>(smp.flags | r.mixFlags));
    r.silentTicks = 0;
    if (r.trigger & TRIG_START) {
      r.keyOn = 1;
      r.fade = kFullFade;
      r.lastVolume = 0;
    }
  }
  if (r.trigger & TRIG_ENVELOPES) {
    EnvRestart(r.volEnvState, r.ins->volEnv);
    EnvRestart(r.panEnvState, r.ins->panEnv);
    r.filterEnvState = ENVSTATE{};
    if (r.ins->pitchEnv.flags & ENV_FILTER) EnvRestart(r.filterEnvState, r.ins->pitchEnv);
  }
  r.trigger = 0;
}

// The voice's filter for this tick: the channel's cutoff scaled by the filter envelope (0..64,
// full at 64), in 64ths of a cutoff step, and the resonance. A note that starts with cutoff 127
// and resonance 0 plays unfiltered, at no cost, until a command or the envelope closes the
// filter; once it filters it keeps filtering until the next note. Voices that never filter see
// no filter calls at all.
void UpdateFilter(PlayState& s, CHANREC& r, uint8_t voice, bool started) {
  const int envelope = EnvStep(r.filterEnvState, 64, r.keyOn != 0);
  const int cutoff = (r.filterCutoff & kFilterSet) ? (r.filterCutoff & 0x7F) : kFilterOpen;
  const int units = cutoff * std::clamp(envelope, 0, 64);
  const bool closed = units < kFilterOpen * 64 || r.filterResonance != 0;
  const bool on = closed || (r.filterOn && !started);
  if (on || r.filterOn)
    s.device->SetVoiceFilter(voice, static_cast<uint16_t>(on ? units : QX_FILTER_OFF),
                             on ? r.filterResonance : 0);
  r.filterOn = on;
}

// fade x envelope x note volume, then instrument and channel volume, then sample, master and
// global volume: each stage 0..128.
uint8_t FinalVolume(PlayState& s, CHANREC& r, int envVolume) {
  auto stage = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 128)); };
  int mix = stage((int64_t{r.fade} * envVolume * r.outVolume) >> 22);
  mix = stage((int64_t{r.ins->globalVol} * mix * r.chanVolume) >> 13);
  r.mixVolume = static_cast<uint16_t>(mix);
  r.silentTicks = mix == 0 ? r.silentTicks + 1 : 0;
  return static_cast<uint8_t>(
      stage((int64_t{r.smp->globalVol} * mix * s.seq.masterVolume * s.seq.globalVolume) >> 20));
}

// The panning envelope moves the note's panning whether or not the sample set it.
uint8_t Panning(const CHANREC& r, int envPan) {
  int p = r.pan + (envPan - 128) * (128 - std::abs(r.pan - 128)) / 128;
  return static_cast<uint8_t>(std::clamp(p, 0, 255));
}

bool Fading(const PlayState& s, const CHANREC& r) {
  if (!(s.module->songFlags & SONG_FADE_RULES)) return !r.keyOn;
  if (r.state & REC_BACKGROUND) return true;
  const ENVSTATE& env = r.volEnvState;
  // Without a volume envelope the key-off starts the fade.
  if (!(env.flags & ENV_ON)) return !r.keyOn;
  if (env.flags & ENV_LOOP) return !r.keyOn;
  // A held sustain loop keeps the note even when it ends the envelope; the key-off lets it fade.
  if ((env.flags & ENV_SUSTAIN) && r.keyOn) return false;
  return env.cur == env.lastPoint;
}

}  // namespace

void KeepStartPanning(PlayState& s) {
  if (s.module == nullptr) return;
  std::copy(std::begin(s.module->chanPan), std::end(s.module->chanPan), s.startPan.begin());
  std::copy(std::begin(s.module->chanFlags), std::end(s.module->chanFlags), s.startFlags.begin());
}

void ResetRecords(PlayState& s) {
  s.voiceOwner.fill(nullptr);
  s.current = nullptr;
  s.seq.loopStartRow = 0;
  s.seq.loopCount = 0;
  s.randomState = kRandomSeed;
  if (s.records == nullptr) return;
  for (int c = 0; c < s.numChannels; ++c) {
    CHANREC& r = *s.ChannelRecord(c);
    r = CHANREC{};
    r.voice = -1;
    r.state = REC_CHANNEL;
    // A surround channel plays centred (its stored panning is the surround mark).
    const bool surround = c < kMaxChannels && (s.startFlags[c] & 1);
    r.pan = c >= kMaxChannels ? 128 : surround ? 128 : s.startPan[c];
    if (surround) r.mixFlags |= MIX_SURROUND;
    r.channel = static_cast<uint8_t>(c);
  }
  for (int i = 0; i < kVoices; ++i) {
    CHANREC& r = *s.BackgroundRecord(i);
    r = CHANREC{};
    r.voice = -1;
    r.state = REC_BG_RECORD;
    r.pan = 128;
  }
  if (s.device == nullptr) return;
  for (int v = 0; v < kVoices; ++v) {
    s.device->SetVoiceVolume(static_cast<uint8_t>(v), 0);
    s.device->SetVoiceFrequency(static_cast<uint8_t>(v), 0);
  }
}

void ReleaseVoice(PlayState& s, CHANREC& r) {
  if (r.voice >= 0) {
    s.device->ClearVoice(static_cast<uint8_t>(r.voice));
    if (s.voiceOwner[r.voice] == &r) s.voiceOwner[r.voice] = nullptr;
  }
  if (r.state & REC_BG_RECORD) r = CHANREC{};
  r.voice = -1;
  r.trigger = 0;
}

void UpdateVoice(PlayState& s, CHANREC& r) {
  if (r.state & REC_SOUND_EFFECT) return;
  r.resetVolume = 0;
  if (r.voice < 0) return;
  auto voice = static_cast<uint8_t>(r.voice);
  if (r.trigger == 0 && (!s.device->IsVoiceActive(voice) || r.fade == 0)) {
    ReleaseVoice(s, r);
    return;
  }
  if (r.ins == nullptr || r.smp == nullptr) {
    ReleaseVoice(s, r);
    return;
  }
  if (r.trigger & TRIG_HOLD) return;
  r.period = std::clamp(r.period, kMinPeriod, kMaxPeriod);
  const bool started = r.trigger & (TRIG_START | TRIG_SAMPLE);
  if (r.trigger != 0) StartNote(s, r);

  int envVolume = EnvStep(r.volEnvState, 256, r.keyOn != 0);
  int envPan = EnvStep(r.panEnvState, 128, r.keyOn != 0);
  r.finalVolume = (r.state & REC_GHOST) ? 0 : FinalVolume(s, r, envVolume);
  r.lastVolume = r.finalVolume;
  s.device->SetVoiceVolume(voice, r.finalVolume);
  s.device->SetVoicePan(voice, Panning(r, envPan));
  s.device->SetVoiceFrequency(voice, PeriodToFreq(s, r.period));
  UpdateFilter(s, r, voice, started);

  if (Fading(s, r)) r.fade = std::max<int32_t>(r.fade - r.ins->fadeout, 0);
}
