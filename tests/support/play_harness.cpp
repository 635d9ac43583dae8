/*
 * Runs effect commands on channel records built by hand, without a song file or sequencer. Samples
 * and instruments are added first, Start links them into the player state, and PlayRow then
 * repeats PlayTick for each tick of a row. A tick runs the command handlers channel by channel,
 * then updates the voices, whose device calls end up in a log. Last and Series read that log back
 * by tick number.
 */
#include "support/play_harness.h"

#include "playback/effects.h"
#include "playback/voices.h"

PlayHarness::PlayHarness(int channels, uint32_t songFlags) {
  ModulePresets(module);
  module.numChannels = static_cast<uint8_t>(channels);
  module.songFlags = songFlags;
  module.initSpeed = 6;
  module.initTempo = 125;
  // AddSample and AddInstrument return references into these vectors; the reserved room keeps them
  // valid for up to 256 entries each.
  samples.reserve(256);
  instruments.reserve(256);
}

MODSAMPLE& PlayHarness::AddSample(uint32_t length, uint16_t flags) {
  MODSAMPLE smp{};
  smp.c4Speed = 8363;
  smp.globalVol = 64;
  smp.defaultVol = 64;
  smp.defaultPan = 128;
  smp.length = length;
  smp.loopStart = 0;
  smp.loopEnd = (flags & SMP_LOOP) ? length : 0;
  smp.flags = flags;
  // Handles count from 1, one above the sample's index.
  smp.handle = static_cast<int16_t>(samples.size() + 1);
  samples.push_back(smp);
  return samples.back();
}

// Maps every note to the one sample, given by its 0-based index, and to itself, so notes play
// untransposed.
MODINSTR& PlayHarness::AddInstrument(int sample) {
  MODINSTR ins{};
  for (int n = 0; n < kNotes; ++n) {
    ins.noteSample[n] = static_cast<uint8_t>(sample);
    ins.noteMap[n] = static_cast<uint8_t>(n);
  }
  ins.globalVol = 128;
  instruments.push_back(ins);
  return instruments.back();
}

void PlayHarness::AddSampleInstruments(int count) {
  for (int i = 0; i < count; ++i) {
    AddSample();
    AddInstrument(static_cast<int>(samples.size()) - 1);
  }
}

void PlayHarness::Start() {
  // Pointers and counts are taken here, so samples and instruments must be added before Start.
  module.samples = samples.data();
  module.numSamples = static_cast<uint16_t>(samples.size());
  module.instruments = instruments.data();
  module.numInstruments = static_cast<uint16_t>(instruments.size());
  s.module = &module;
  s.device = &device;
  s.numChannels = module.numChannels;
  // One record per channel, followed by kVoices further ones. Assigning anew also wipes whatever
  // an earlier run left.
  records.assign(static_cast<size_t>(s.numChannels + kVoices), CHANREC{});
  s.records = records.data();
  s.seq.speed = module.initSpeed;
  s.seq.tempo = module.initTempo;
  s.seq.globalVolume = 128;
  s.seq.masterVolume = 128;
  s.seq.pendingRow = -1;
  KeepStartPanning(s);
  ResetRecords(s);
  // Last, so that device calls made during setup don't show up in the log.
  device.ClearLog();
}

void PlayHarness::PlayTick(const Row& row) {
  for (int c = 0; c < s.numChannels; ++c) {
    CHANREC& r = *s.ChannelRecord(c);
    const ChannelRow* cmds = c < static_cast<int>(row.size()) ? &row[c] : nullptr;
    s.current = &r;
    // A copy of the record as it was before this tick changes it.
    s.scratch = r;
    // Flagged before any handler runs, so a command placed ahead of the tone portamento in the
    // same row sees it too. The flag is dropped again at the end of the channel's turn.
    if (s.seq.tick == 0 && s.seq.delayCount == 0 && r.ins != nullptr && cmds != nullptr) {
      for (const Cmd& cmd : *cmds)
        if (CommandIsTonePorta(cmd.code)) r.state |= REC_TONE_PORTA;
    }
    // These two flags tell whether something in this tick has set the period or volume itself; if
    // not, the defaults below apply.
    r.periodSet = 0;
    r.volumeSet = 0;
    r.autoVibrato.value = 0;
    r.vibrato.value = 0;
    r.chanVolume = module.chanVol[c];
    OscStep(s, r, r.autoVibrato);
    if (cmds != nullptr)
      for (const Cmd& cmd : *cmds)
        if (cmd.code <= kLastCommand && commandHandlers[cmd.code] != nullptr)
          commandHandlers[cmd.code](s, cmd.param);
    // The sum is signed because vibrato can be negative: base 1000, auto vibrato 5 and vibrato -20
    // give 985.
    if (!r.periodSet)
      r.period =
          static_cast<uint32_t>(int64_t{r.basePeriod} + r.autoVibrato.value + r.vibrato.value);
    if (!r.volumeSet) r.outVolume = r.volume;
    r.state &= static_cast<uint16_t>(~REC_TONE_PORTA);
  }
  // Runs after all channels are done, and covers the records beyond the channels as well.
  for (int i = 0; i < s.NumRecords(); ++i) UpdateVoice(s, s.records[i]);
  // Moved on after the voice updates, so device calls made between two ticks count towards the
  // later one. An afterTick callback therefore finds the tick just played at logTick - 1.
  ++logTick;
  device.tick = logTick;
}

void PlayHarness::PlayRow(const Row& row, int ticks, const std::function<void()>& afterTick) {
  // Read once, so a speed change within the row only affects the length of the next one.
  int n = ticks > 0 ? ticks : s.seq.speed;
  // A note delay that outlasted the previous row gives up its voice.
  for (int i = 0; i < s.NumRecords(); ++i) {
    CHANREC& r = s.records[i];
    if (r.voice >= 0 && (r.trigger & TRIG_HOLD)) ReleaseVoice(s, r);
  }
  for (int t = 0; t < n; ++t) {
    s.seq.tick = static_cast<uint16_t>(t);
    PlayTick(row);
    if (afterTick) afterTick();
  }
}

// Samples value after each tick of one row: at speed 6 it returns six numbers.
std::vector<int> PlayHarness::Watch(const Row& row, const std::function<int()>& value) {
  std::vector<int> out;
  PlayRow(row, 0, [&] { out.push_back(value()); });
  return out;
}

void PlayHarness::PlayRows(const Row& row, int rows) {
  for (int i = 0; i < rows; ++i) PlayRow(row);
}

void PlayHarness::Wait(int rows) {
  PlayRows(Row{}, rows);
}

int64_t PlayHarness::Last(RecordingDevice::Op op, int voice, int tick) const {
  int64_t v = -1;
  // Runs through the whole log without stopping, so the latest matching call of the tick wins; -1
  // means there was none.
  for (const auto& c : device.calls)
    if (c.op == op && c.voice == voice && c.tick == tick) v = c.value;
  return v;
}

std::vector<int64_t> PlayHarness::Series(RecordingDevice::Op op, int voice, int firstTick,
                                         int count) const {
  std::vector<int64_t> out;
  // Ticks without such a call stay in the result as -1, so the index always equals tick -
  // firstTick.
  for (int t = firstTick; t < firstTick + count; ++t) out.push_back(Last(op, voice, t));
  return out;
}

int PlayHarness::VoicesOwned() const {
  int n = 0;
  for (const CHANREC* r : s.voiceOwner) n += r != nullptr ? 1 : 0;
  return n;
}
