/*
 * Builds a PlayState by hand and feeds it commands, so a test can look at records and device calls
 * after any tick. Parts are added first, then Start() links the vectors into the module and the
 * play state, and the PlayRow family runs on top of PlayTick. PlayTick encodes every channel's
 * list as a row record, plays it, then updates all records. The tick stamp it puts on the device
 * log is what Last() and Series() search by.
 */
#include "support/command_harness.h"

#include <gtest/gtest.h>

#include "playback/sequencer.h"
#include "playback/voices.h"

CommandHarness::CommandHarness(int channels, uint32_t songFlags) {
  ModulePresets(module);
  module.numChannels = static_cast<uint8_t>(channels);
  module.songFlags = songFlags;
  module.initSpeed = 6;
  module.initTempo = 125;
  // AddSample and AddInstrument return references into these vectors; the reserve keeps them valid
  // until the 257th element would force a move.
  samples.reserve(256);
  instruments.reserve(256);
}

MODSAMPLE& CommandHarness::AddSample(uint32_t length, uint16_t flags) {
  MODSAMPLE smp{};
  smp.c4Speed = 8363;
  smp.globalVol = 64;
  smp.defaultVol = 64;
  smp.defaultPan = 128;
  smp.length = length;
  smp.loopStart = 0;
  smp.loopEnd = (flags & SMP_LOOP) ? length : 0;
  smp.flags = flags;
  // The handle is taken before the push, so the first sample gets 1.
  smp.handle = static_cast<int16_t>(samples.size() + 1);
  samples.push_back(smp);
  return samples.back();
}

MODINSTR& CommandHarness::AddInstrument(int sample) {
  MODINSTR ins{};
  for (int n = 0; n < kNotes; ++n) {
    ins.noteSample[n] = static_cast<uint8_t>(sample);
    ins.noteMap[n] = static_cast<uint8_t>(n);
  }
  ins.globalVol = 128;
  instruments.push_back(ins);
  return instruments.back();
}

void CommandHarness::AddSampleInstruments(int count) {
  for (int i = 0; i < count; ++i) {
    AddSample();
    AddInstrument(static_cast<int>(samples.size()) - 1);
  }
}

void CommandHarness::Start() {
  // The module keeps raw pointers and counts taken here, so a part added later is not counted and
  // may move the array.
  module.samples = samples.data();
  module.numSamples = static_cast<uint16_t>(samples.size());
  module.instruments = instruments.data();
  module.numInstruments = static_cast<uint16_t>(instruments.size());
  s.module = &module;
  s.device = &device;
  s.numChannels = module.numChannels;
  // The channels' own records come first, then one for each of the kVoices voices.
  records.assign(static_cast<size_t>(s.numChannels + kVoices), CHANREC{});
  s.records = records.data();
  s.seq.speed = module.initSpeed;
  s.seq.tempo = module.initTempo;
  s.seq.globalVolume = 128;
  s.seq.masterVolume = 128;
  s.seq.pendingRow = kNoPendingRow;
  KeepStartPanning(s);
  ResetRecords(s);
  // Drops the calls made during setup, so the log starts with the first tick played.
  device.ClearLog();
}

void CommandHarness::PlayTick(const Row& row) {
  for (int c = 0; c < s.numChannels; ++c) {
    // The commands as a track's row record: header byte (the record's length), then code and
    // parameter bytes.
    std::vector<uint8_t> record{0};
    // A row may list fewer channels than the module has; the others get a record of length 1, the
    // header alone.
    if (c < static_cast<int>(row.size())) {
      for (const Cmd& cmd : row[c]) {
        record.push_back(cmd.code);
        if (CommandParams(cmd.code) > 0) record.push_back(cmd.param);
      }
    }
    if (record.size() > 31) {
      ADD_FAILURE() << "channel " << c << ": more commands than a row record holds";
      record.resize(31);
    }
    record[0] = static_cast<uint8_t>(record.size());
    PlayChannelRecord(s, c, record.data());
  }
  // Voices are updated only after every channel has run its commands, so an update sees the whole
  // tick's changes.
  for (int i = 0; i < s.NumRecords(); ++i) UpdateVoice(s, s.records[i]);
  ++logTick;
  // The stamp moves on after the tick's calls, so device calls made between two ticks count toward
  // the later one.
  device.tick = logTick;
}

void CommandHarness::PlayRow(const Row& row, int ticks, const std::function<void()>& afterTick) {
  // The speed is read once, so a speed command inside the row changes the length of the next row,
  // not of this one.
  int n = ticks > 0 ? ticks : s.seq.speed;
  ReleaseDelayedNotes(s);  // a note delay that outlasted the previous row gives up its voice
  for (int t = 0; t < n; ++t) {
    s.seq.tick = static_cast<uint16_t>(t);
    PlayTick(row);
    if (afterTick) afterTick();
  }
}

std::vector<int> CommandHarness::Watch(const Row& row, const std::function<int()>& value) {
  std::vector<int> out;
  PlayRow(row, 0, [&] { out.push_back(value()); });
  return out;
}

void CommandHarness::PlayRows(const Row& row, int rows) {
  for (int i = 0; i < rows; ++i) PlayRow(row);
}

void CommandHarness::Wait(int rows) {
  PlayRows(Row{}, rows);
}

int64_t CommandHarness::Last(RecordingDevice::Op op, int voice, int tick) const {
  int64_t v = -1;
  for (const auto& c : device.calls)
    if (c.op == op && c.voice == voice && c.tick == tick) v = c.value;
  return v;
}

std::vector<int64_t> CommandHarness::Series(RecordingDevice::Op op, int voice, int firstTick,
                                            int count) const {
  std::vector<int64_t> out;
  for (int t = firstTick; t < firstTick + count; ++t) out.push_back(Last(op, voice, t));
  return out;
}

int CommandHarness::VoicesOwned() const {
  int n = 0;
  for (const CHANREC* r : s.voiceOwner) n += r != nullptr ? 1 : 0;
  return n;
}
