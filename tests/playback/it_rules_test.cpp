// Impulse Tracker playback rules on modules made by ItWriter and played by the real player: channel
// panning and surround from the header, the fade after a key-off without a volume envelope, and the
// panning envelope of samples without default panning.
#include <gtest/gtest.h>

#include <vector>

#include "support/it_writer.h"
#include "support/player_harness.h"

namespace {

using Op = RecordingDevice::Op;

ItSampleSpec Tone(size_t frames = 2000) {
  ItSampleSpec s;
  s.data.assign(frames, 20);
  s.flags = 0x01 | 0x10;  // looped, so that only the rules end the note
  s.loopEnd = static_cast<uint32_t>(frames);
  return s;
}

ItCellSpec Note(int note, int instrument) {
  return {.note = note, .instrument = instrument};
}

// The record of pattern channel c.
const CHANREC& Channel(PlayerHarness& h, int c) {
  return h.player().State().records[c];
}

// The last value of one kind sent to the voice channel c plays on.
int64_t LastSent(PlayerHarness& h, Op op, int c) {
  const int voice = Channel(h, c).voice;
  const auto calls = h.device.Calls(op, voice);
  return voice < 0 || calls.empty() ? -1 : calls.back().value;
}

TEST(ItChannelPanning, HeaderPanningAndSurroundStartEveryChannelAndEveryPosition) {
  ItWriter w;
  w.channels(4).channelPan(0, 0).channelPan(1, 32).channelPan(2, 64).channelPan(3, 100);
  w.sample(Tone()).orders({0, 0, 0xFF}).pattern(8);
  for (int c = 0; c < 4; ++c) w.cell(0, c, Note(60, 1));
  w.cell(2, 0, {.command = 'X' - 'A' + 1, .parameter = 0xC0});  // pans channel 0 away
  w.cell(2, 3, {.command = 'X' - 'A' + 1, .parameter = 0x40});  // and channel 3 out of surround
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(4);
  const int expected[] = {0, 128, 255, 128};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(LastSent(h, Op::SetPan, c), expected[c]) << "channel " << c;
    const auto starts = h.device.Calls(Op::StartVoice, Channel(h, c).voice);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ((starts.back().flags & MIX_SURROUND) != 0, c == 3) << "surround of channel " << c;
  }
  h.Ticks(6 * 2);  // row 2: the panning commands
  EXPECT_EQ(Channel(h, 0).pan, 0xC0);
  EXPECT_EQ(Channel(h, 3).mixFlags & MIX_SURROUND, 0);
  // A position change starts the channels from the header's panning again.
  h.player().SetOrder(1);
  EXPECT_EQ(Channel(h, 0).pan, 0);
  EXPECT_EQ(Channel(h, 2).pan, 255);
  EXPECT_EQ(Channel(h, 3).pan, 128);
  EXPECT_EQ(Channel(h, 3).mixFlags & MIX_SURROUND, MIX_SURROUND);
}

TEST(ItChannelPanning, SampleOrInstrumentPanningEndsTheChannelsSurround) {
  ItSampleSpec panned = Tone();
  panned.defaultPan = 0x80 | 16;
  ItWriter w;
  w.channels(2).channelPan(0, 100).channelPan(1, 100).sample(Tone()).sample(panned);
  w.pattern(8).cell(0, 0, Note(60, 1)).cell(0, 1, Note(60, 2));
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(3);
  EXPECT_EQ(Channel(h, 0).mixFlags & MIX_SURROUND, MIX_SURROUND);
  EXPECT_EQ(Channel(h, 1).mixFlags & MIX_SURROUND, 0);
  EXPECT_EQ(LastSent(h, Op::SetPan, 1), 64);
}

// Instrument mode, one instrument playing sample 1.
ItWriter InstrumentSong(const ItInstrumentSpec& instrument, ItSampleSpec sample = Tone()) {
  ItWriter w;
  w.flags(0x0D).channels(1).sample(sample).instrument(instrument);
  return w;
}

TEST(ItKeyOff, WithoutVolumeEnvelopeTheNoteFadesOutAndEnds) {
  ItInstrumentSpec ins;
  ins.fadeout = 64;  // 2048 of 32768 per tick: 16 ticks
  ItWriter w = InstrumentSong(ins);
  w.pattern(16).cell(0, 0, Note(60, 1)).cell(2, 0, {.note = 255});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 12);  // start ticks, then two rows with the key held
  EXPECT_EQ(Channel(h, 0).fade, 32768);
  const int64_t held = LastSent(h, Op::SetVolume, 0);
  EXPECT_GT(held, 0);
  h.Ticks(8);
  EXPECT_EQ(Channel(h, 0).fade, 32768 - 8 * 2048);
  EXPECT_LT(LastSent(h, Op::SetVolume, 0), held);
  h.Ticks(10);
  EXPECT_EQ(Channel(h, 0).voice, -1);  // faded out: the voice is free
}

TEST(ItKeyOff, SustainAtTheLastPointFadesAfterTheKeyOff) {
  ItInstrumentSpec ins;
  ins.fadeout = 64;
  ins.volume = {.flags = 0x05, .points = {{64, 0}, {64, 4}}, .sustainBegin = 1, .sustainEnd = 1};
  ItWriter w = InstrumentSong(ins);
  w.pattern(16).cell(0, 0, Note(60, 1)).cell(2, 0, {.note = 255});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 12);
  EXPECT_EQ(Channel(h, 0).fade, 32768);
  h.Ticks(20);
  EXPECT_EQ(Channel(h, 0).voice, -1);
}

TEST(ItPanningEnvelope, MovesTheChannelPanningOfASampleWithoutDefaultPanning) {
  ItInstrumentSpec ins;
  ins.panning = {.flags = 0x01, .points = {{32, 0}}};  // all the way right
  ItSampleSpec s = Tone();
  s.defaultPan = 32;  // bit 7 clear: not used
  ItWriter w = InstrumentSong(ins, s);
  w.channelPan(0, 32).pattern(8).cell(0, 0, Note(60, 1));
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(3);
  EXPECT_EQ(Channel(h, 0).pan, 128);
  EXPECT_EQ(LastSent(h, Op::SetPan, 0), 255);
}

TEST(ItFilter, InstrumentFilterReachesTheVoice) {
  ItInstrumentSpec ins;
  ins.filterCutoff = 0x80 | 96;
  ins.filterResonance = 0x80 | 60;
  ItWriter w = InstrumentSong(ins);
  w.pattern(8).cell(0, 0, Note(60, 1));
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  EXPECT_EQ(h.player().Module().instruments[0].filterCutoff, 0x80 | 96);
  h.Play();
  h.Ticks(3);
  EXPECT_EQ(LastSent(h, Op::SetFilter, 0), 96 * 64);
}

ItCellSpec Macro(int parameter) {
  return {.command = 'Z' - 'A' + 1, .parameter = parameter};
}

TEST(ItFilter, BackgroundVoicesKeepTheirOwnFilter) {
  ItInstrumentSpec ins;
  ins.newNoteAction = 1;  // continue
  ItWriter w = InstrumentSong(ins);
  w.pattern(8).cell(0, 0, {.note = 60, .instrument = 1, .command = 26, .parameter = 0x20});
  w.cell(2, 0, {.note = 64, .instrument = 1, .command = 26, .parameter = 0x60});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 12 + 3);
  const int front = Channel(h, 0).voice;
  ASSERT_GE(front, 0);
  int back = -1;
  for (int i = 0; i < 64; ++i)
    if (h.player().State().records[1 + i].voice >= 0)
      back = h.player().State().records[1 + i].voice;
  ASSERT_GE(back, 0);
  ASSERT_NE(back, front);
  EXPECT_EQ(h.device.Calls(Op::SetFilter, front).back().value, 0x60u * 64);
  EXPECT_EQ(h.device.Calls(Op::SetFilter, back).back().value, 0x20u * 64);
  EXPECT_EQ(h.device.Calls(Op::SetFilter, back).back().tick, h.device.tick - 1);  // still updated
}

TEST(ItFilter, AFilteringNoteKeepsItsFilterOpenedAndTheNextNoteDropsIt) {
  ItWriter w;
  w.channels(1).sample(Tone()).pattern(16);
  w.cell(0, 0, {.note = 60, .instrument = 1, .command = 26, .parameter = 0x40});
  w.cell(2, 0, Macro(0x7F));  // open, but the note filters on at cutoff 127
  w.cell(4, 0, Note(60, 1));  // a new note with cutoff 127, resonance 0: no filter
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 6 * 2 + 1);
  EXPECT_EQ(LastSent(h, Op::SetFilter, 0), 127 * 64);
  h.Ticks(6 * 2);
  EXPECT_EQ(LastSent(h, Op::SetFilter, 0), QX_FILTER_OFF);
  const size_t calls = h.device.Calls(Op::SetFilter).size();
  h.Ticks(6);
  EXPECT_EQ(h.device.Calls(Op::SetFilter).size(), calls);  // an unfiltered voice: no calls
}

TEST(ItFilter, SongsWithoutFiltersMakeNoFilterCalls) {
  ItWriter w;
  w.channels(2).sample(Tone()).pattern(16).cell(0, 0, Note(60, 1)).cell(4, 1, Note(48, 1));
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(60);
  EXPECT_TRUE(h.device.Calls(Op::SetFilter).empty());
}

TEST(ItFilter, SelectedMacroAndFixedMacrosOfTheFile) {
  ItWriter w;
  w.channels(1).sample(Tone()).macro(1, "F0F001z").macro(0x90, "F0F00010").pattern(16);
  w.cell(0, 0, {.note = 60, .instrument = 1, .command = 'S' - 'A' + 1, .parameter = 0xF1});
  w.cell(1, 0, Macro(0x50));  // SF1: resonance 0x50
  w.cell(2, 0, Macro(0x90));  // fixed macro: cutoff 0x10
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 6 + 1);
  EXPECT_EQ(Channel(h, 0).filterResonance, 0x50);
  EXPECT_EQ(h.device.Calls(Op::SetFilter).back().flags, 0x50);
  h.Ticks(6);
  EXPECT_EQ(LastSent(h, Op::SetFilter, 0), 0x10 * 64);
}

TEST(ItFilter, TheFilterEnvelopeScalesTheCutoffPerTickAndS7BS7CTurnItOffAndOn) {
  ItInstrumentSpec ins;
  ins.filterCutoff = 0x80 | 100;
  ins.pitch = {.flags = 0x81, .points = {{32, 0}, {-32, 32}}};  // full to 0 over 32 ticks
  ItWriter w = InstrumentSong(ins);
  w.pattern(16).cell(0, 0, Note(60, 1));
  w.cell(2, 0, {.command = 'S' - 'A' + 1, .parameter = 0x7B});
  w.cell(3, 0, {.command = 'S' - 'A' + 1, .parameter = 0x7C});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2);
  std::vector<int64_t> cutoffs;
  for (int t = 0; t < 18; ++t) {
    h.Tick();
    cutoffs.push_back(LastSent(h, Op::SetFilter, 0));
  }
  EXPECT_EQ(cutoffs[0], 100 * 64);  // the envelope's first point: full
  for (int t = 1; t < 12; ++t) EXPECT_EQ(cutoffs[t], 100 * (64 - 2 * t)) << t;  // 2 per tick
  for (int t = 12; t < 18; ++t) EXPECT_EQ(cutoffs[t], 100 * 64) << t;           // S7B: envelope off
  h.Tick();
  EXPECT_EQ(LastSent(h, Op::SetFilter, 0), 100 * (64 - 2 * 12));  // S7C: on where it was
}

}  // namespace
