// Runs track commands on hand-made channel records, tick by tick, without a player or tracks: each
// channel's commands of a row are given as a list, played through the sequencer's channel tick, and
// a RecordingDevice logs what reaches the voices. (PlayerHarness drives a whole ModPlayer loaded
// from a module file instead.)
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "model/commands.h"
#include "model/moddata.h"
#include "playback/play_state.h"
#include "support/recording_device.h"

struct Cmd {
  uint8_t code;
  uint8_t param = 0;
};
using ChannelCommands = std::vector<Cmd>;  // one channel's commands of a row, in order
using Row = std::vector<ChannelCommands>;  // one command list per channel

// Shorthands for the commands tests write most.
inline Cmd NoteCmd(uint8_t note) {
  return {CMD_NOTE, note};
}
inline Cmd InstrCmd(uint8_t instrument) {
  return {CMD_INSTR, instrument};
}

class CommandHarness {
 public:
  explicit CommandHarness(int channels = 1, uint32_t songFlags = 0);

  // Module parts; add them before Start(). Sample i gets mixer handle i + 1.
  MODSAMPLE& AddSample(uint32_t length = 10000, uint16_t flags = SMP_LOOP);
  // An instrument playing `sample` for every note, unchanged.
  MODINSTR& AddInstrument(int sample);
  // Instrument i plays sample i, one pair per call.
  void AddSampleInstruments(int count);

  // Records as the playback initialisation leaves them; speed 6, global volume 128.
  void Start();

  // One row: `ticks` ticks (the speed when 0), tick 0 first; afterTick runs after each tick.
  void PlayRow(const Row& row, int ticks = 0, const std::function<void()>& afterTick = {});
  // One row; a value taken from the records after each tick.
  std::vector<int> Watch(const Row& row, const std::function<int()>& value);
  // The same commands row after row.
  void PlayRows(const Row& row, int rows);
  // Empty rows.
  void Wait(int rows);
  // One tick of the current row number s.seq.tick; the caller sets the tick.
  void PlayTick(const Row& row);

  CHANREC& Channel(int c) { return *s.ChannelRecord(c); }
  // The value of the last call of one kind for a voice on a logged tick, or -1.
  int64_t Last(RecordingDevice::Op op, int voice, int tick) const;
  // Values of one kind for a voice, one per logged tick from `firstTick` on (-1 where none).
  std::vector<int64_t> Series(RecordingDevice::Op op, int voice, int firstTick, int count) const;
  int VoicesOwned() const;

  MODDATA module{};
  RecordingDevice device;
  PlayState s;
  std::vector<MODSAMPLE> samples;
  std::vector<MODINSTR> instruments;
  std::vector<CHANREC> records;
  int logTick = 0;  // stamps the device log: one per PlayTick
};
