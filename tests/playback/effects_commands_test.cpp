// Effect handlers as numbers: what each command does to volume, pitch and panning tick by tick.
#include <gtest/gtest.h>

#include "playback/oscillator.h"
#include "support/command_harness.h"

namespace {

using Op = RecordingDevice::Op;
using Ticks = std::vector<int>;

// Tests feed rows to a one-channel harness and compare one value per tick, six ticks to a row.
// Channel state and effect memory carry over from row to row, so the order of rows within a test
// matters.
class EffectsTest : public ::testing::Test {
 protected:
  // Song flags go to the harness constructor, so a test that needs a playback rule derives a
  // fixture and passes the flag here.
  explicit EffectsTest(uint32_t songFlags = 0) : h(1, songFlags) {}
  void SetUp() override {
    h.AddSampleInstruments(1);
    h.Start();
  }
  // Note 48 of instrument 0, sounding at period 1712 and volume 64.
  void StartNote() { h.PlayRow({{InstrCmd(0), NoteCmd(48)}}); }
  // This is the channel's stored volume. Tremor and tremolo change only outVolume, so their tests
  // watch that field instead.
  Ticks Volumes(const ChannelCommands& row) {
    return h.Watch({row}, [&] { return int{h.Channel(0).volume}; });
  }
  // This is the period that sounds in the tick, including arpeggio and vibrato. The lasting pitch
  // is in basePeriod.
  Ticks Periods(const ChannelCommands& row) {
    return h.Watch({row}, [&] { return static_cast<int>(h.Channel(0).period); });
  }
  CommandHarness h;
};

// The parameter's digits are semitones above the note, 3 and then 7, and the cycle note, third,
// fifth starts again every three ticks.
TEST_F(EffectsTest, ArpeggioCyclesNoteThirdFifth) {
  EXPECT_EQ(Periods({InstrCmd(0), NoteCmd(48), {CMD_ARPEGGIO, 0x37}}),
            (Ticks{1712, 1440, 1140, 1712, 1440, 1140}));
  // By now logTick has moved past the row, so its first tick lies six back.
  int first = h.logTick - 6;
  // Frequency is 14317456 divided by the period, rounded down: 14317456 / 1712 = 8363, and 1440
  // gives 9942.
  EXPECT_EQ(h.Series(Op::SetFrequency, 0, first, 3),
            (std::vector<int64_t>{8363, 14317456 / 1440, 14317456 / 1140}));
}

TEST_F(EffectsTest, ArpeggioZeroDoesNothing) {
  StartNote();
  EXPECT_EQ(Periods({{CMD_ARPEGGIO, 0}}), (Ticks(6, 1712)));
}

// The parameter counts in steps of 4 period units, so 0x02 moves 8 per tick. The first tick does
// not slide, which leaves five steps or 40 units. The downward slide with parameter 0 reuses the
// value of the upward one and returns to 1712.
TEST_F(EffectsTest, PortamentoSlidesOnLaterTicksWithSharedMemory) {
  EXPECT_EQ(Periods({InstrCmd(0), NoteCmd(48), {CMD_PORTA_UP, 0x02}}),
            (Ticks{1712, 1704, 1696, 1688, 1680, 1672}));
  EXPECT_EQ(Periods({{CMD_PORTA_DOWN, 0}}), (Ticks{1672, 1680, 1688, 1696, 1704, 1712}));
}

TEST_F(EffectsTest, TonePortamentoSnapsToTarget) {
  StartNote();
  // The target is set directly, so no note is needed in the row. Speed 0x10 moves 64 per tick:
  // 1712, 1648, and then 1584 would overshoot, so the period stops at 1600. The second command
  // reuses that speed in the other direction, where 1728 is held at 1700.
  h.Channel(0).targetPeriod = 1600;
  EXPECT_EQ(Periods({{CMD_TONE_PORTA, 0x10}}), (Ticks{1712, 1648, 1600, 1600, 1600, 1600}));
  h.Channel(0).targetPeriod = 1700;
  EXPECT_EQ(Periods({{CMD_TONE_PORTA_CONT, 0}}), (Ticks{1600, 1664, 1700, 1700, 1700, 1700}));
}

TEST_F(EffectsTest, FinePortamentoForms) {
  struct Case {
    Cmd cmd;
    Ticks periods;
  };
  // A high digit F slides once on the first tick in steps of 4, so 0xF2 turns 1712 into 1720; E
  // does the same in steps of 1. Other values slide on the later ticks only. The extra-fine
  // commands use steps of 1, and the extended forms 1y and 2y steps of 4: 0x13 gives 1712 - 12 =
  // 1700.
  const Case cases[] = {
      {{CMD_PORTA_DOWN_FINE, 0xF2}, {1720, 1720, 1720, 1720, 1720, 1720}},
      {{CMD_PORTA_DOWN_FINE, 0xE2}, {1714, 1714, 1714, 1714, 1714, 1714}},
      {{CMD_PORTA_DOWN_FINE, 0x02}, {1712, 1720, 1728, 1736, 1744, 1752}},
      {{CMD_PORTA_UP_FINE, 0xF2}, {1704, 1704, 1704, 1704, 1704, 1704}},
      {{CMD_PORTA_UP_FINE, 0xE3}, {1709, 1709, 1709, 1709, 1709, 1709}},
      {{CMD_PORTA_UP_FINE, 0x01}, {1712, 1708, 1704, 1700, 1696, 1692}},
      {{CMD_XFINE_PORTA_UP, 3}, {1709, 1709, 1709, 1709, 1709, 1709}},
      {{CMD_XFINE_PORTA_DOWN, 5}, {1717, 1717, 1717, 1717, 1717, 1717}},
      {{CMD_EXTENDED, 0x13}, {1700, 1700, 1700, 1700, 1700, 1700}},
      {{CMD_EXTENDED, 0x21}, {1716, 1716, 1716, 1716, 1716, 1716}},
  };
  for (const Case& c : cases) {
    // A new note puts the period back to 1712; without it the slides of the cases would add up.
    StartNote();
    EXPECT_EQ(Periods({c.cmd}), c.periods)
        << "code " << int{c.cmd.code} << " param " << int{c.cmd.param};
  }
}

TEST_F(EffectsTest, FinePortamentoMemory) {
  StartNote();
  Periods({{CMD_PORTA_DOWN_FINE, 0xF2}});
  // Up and down share the fine memory: the stored 0xF2 took the period to 1720, and the same 8
  // units bring it back. The extra-fine slide then repeats its own 4, from 1708 to 1704.
  EXPECT_EQ(Periods({{CMD_PORTA_UP_FINE, 0}}).front(), 1712);
  Periods({{CMD_XFINE_PORTA_UP, 4}});
  EXPECT_EQ(Periods({{CMD_XFINE_PORTA_UP, 0}}).front(), 1704);
}

TEST_F(EffectsTest, PortamentoUpStopsAtPeriodZero) {
  StartNote();
  // 0xFF moves 1020 units per tick, so the period would pass zero on the second slide of the first
  // row. It must stay at 0 and not wrap round.
  for (int i = 0; i < 3; ++i) Periods({{CMD_PORTA_UP, 0xFF}});
  EXPECT_EQ(h.Channel(0).basePeriod, 0u);
  EXPECT_EQ(h.Last(Op::SetFrequency, 0, h.logTick - 1), 14317456 / 5);  // the voice limit
}

TEST_F(EffectsTest, VibratoAddsToThePeriod) {
  StartNote();
  Ticks p = Periods({{CMD_VIBRATO, 0x4F}});  // speed 16, depth 120
  // The first tick has no vibrato and the second reads the sine at phase 0. The next two read 24
  // and 45: 24 x 120 >> 6 = 45 and 45 x 120 >> 6 = 84.
  EXPECT_EQ(Ticks(p.begin(), p.begin() + 4), (Ticks{1712, 1712, 1712 + 45, 1712 + 84}));
  // The swing is added to the sounding period only, so the pitch does not drift.
  EXPECT_EQ(h.Channel(0).basePeriod, 1712u);
  // The fine form advances on the first tick too; depth 6y.
  StartNote();
  h.Channel(0).vibrato.phase = 0;
  p = Periods({{CMD_VIBRATO_FINE, 0x42}});
  EXPECT_EQ(Ticks(p.begin(), p.begin() + 3),
            (Ticks{1712, 1712 + 4, 1712 + 8}));  // 24 x 12 >> 6, 45 x 12 >> 6
}

TEST_F(EffectsTest, VibratoVolumeSlideKeepsStoredVibrato) {
  StartNote();
  Periods({{CMD_VIBRATO, 0x4F}});
  // The parameter belongs to the volume slide here, 2 down on each of five ticks, while speed and
  // depth come from the vibrato before it.
  Ticks p = Periods({{CMD_VIBRATO_VOL, 0x02}});
  EXPECT_NE(p[1], 1712);
  EXPECT_EQ(h.Channel(0).volume, 64 - 10);
}

// The name also becomes part of the test's name, so names must still differ after their
// punctuation is replaced.
struct VolumeCase {
  const char* name;
  Cmd cmd;
  int start;
  Ticks volumes;
};

// In the fine family an F digit with a non-zero partner slides once on the first tick, but 0xF0 is
// a plain slide up by 15. Two non-zero digits without an F do nothing. With 0x88 the limit applies
// in between: 60 + 8 is cut to 64, then 64 - 8 = 56. A retrigger's low digit is the interval and
// its high digit the volume change: two thirds takes 60 to 40 and then, rounded down, to 26.
const VolumeCase kVolumeCases[] = {
    {"slide down to zero", {CMD_VOL_SLIDE, 0x0F}, 10, {10, 0, 0, 0, 0, 0}},
    {"slide up to the limit", {CMD_VOL_SLIDE, 0x20}, 60, {60, 62, 64, 64, 64, 64}},
    {"slide up then down, limited after each", {CMD_VOL_SLIDE, 0x88}, 60, {60, 56, 56, 56, 56, 56}},
    {"fine slide down on tick 0", {CMD_VOL_SLIDE_FINE, 0xF5}, 10, {5, 5, 5, 5, 5, 5}},
    {"fine form 0xF0 slides up", {CMD_VOL_SLIDE_FINE, 0xF0}, 10, {10, 25, 40, 55, 64, 64}},
    {"fine form 0xFF subtracts 15", {CMD_VOL_SLIDE_FINE, 0xFF}, 20, {5, 5, 5, 5, 5, 5}},
    {"fine family plain down", {CMD_VOL_SLIDE_FINE, 0x0F}, 40, {40, 25, 10, 0, 0, 0}},
    {"fine slide up on tick 0", {CMD_VOL_SLIDE_FINE, 0x1F}, 10, {11, 11, 11, 11, 11, 11}},
    {"fine family without a form", {CMD_VOL_SLIDE_FINE, 0x35}, 10, {10, 10, 10, 10, 10, 10}},
    {"memory slide up", {CMD_VOL_SLIDE_MEM, 0x30}, 10, {10, 13, 16, 19, 22, 25}},
    {"memory slide down", {CMD_VOL_SLIDE_MEM, 0x03}, 10, {10, 7, 4, 1, 0, 0}},
    {"memory slide prefers up", {CMD_VOL_SLIDE_MEM, 0x33}, 10, {10, 13, 16, 19, 22, 25}},
    {"column up fine", {CMD_VOL_UP, 0xF3}, 10, {13, 13, 13, 13, 13, 13}},
    {"column up by 16y", {CMD_VOL_UP, 0xE2}, 10, {42, 42, 42, 42, 42, 42}},
    {"column up every tick", {CMD_VOL_UP, 0x05}, 10, {15, 20, 25, 30, 35, 40}},
    {"column down every tick", {CMD_VOL_DOWN, 0x05}, 40, {35, 30, 25, 20, 15, 10}},
    {"column down fine", {CMD_VOL_DOWN, 0xF3}, 10, {7, 7, 7, 7, 7, 7}},
    {"extended fine up", {CMD_EXTENDED, 0xA3}, 63, {64, 64, 64, 64, 64, 64}},
    {"extended fine down", {CMD_EXTENDED, 0xB3}, 1, {0, 0, 0, 0, 0, 0}},
    {"extended note cut at tick 2", {CMD_EXTENDED, 0xC2}, 40, {40, 40, 0, 0, 0, 0}},
    {"extended note cut at tick 0", {CMD_EXTENDED, 0xC0}, 40, {0, 0, 0, 0, 0, 0}},
    {"tone portamento with slide", {CMD_TONE_PORTA_VOL, 0x20}, 10, {10, 12, 14, 16, 18, 20}},
    {"vibrato with slide", {CMD_VIBRATO_VOL, 0x02}, 10, {10, 8, 6, 4, 2, 0}},
    {"set volume is limited", {CMD_SET_VOL, 80}, 10, {64, 64, 64, 64, 64, 64}},
    {"retrigger doubling keeps 64", {CMD_RETRIG, 0xF1}, 64, {64, 64, 64, 64, 64, 64}},
    {"retrigger minus 1 every 2", {CMD_RETRIG, 0x12}, 40, {40, 40, 39, 39, 38, 38}},
    {"retrigger two thirds", {CMD_RETRIG, 0x62}, 60, {60, 60, 40, 40, 26, 26}},
    {"retrigger halves", {CMD_RETRIG, 0x73}, 60, {60, 60, 60, 30, 30, 30}},
    {"retrigger plus 16", {CMD_RETRIG, 0xD1}, 10, {10, 26, 42, 58, 64, 64}},
    {"retrigger three halves", {CMD_RETRIG, 0xE3}, 20, {20, 20, 20, 30, 30, 30}},
    {"retrigger 8 keeps volume", {CMD_RETRIG, 0x81}, 20, {20, 20, 20, 20, 20, 20}},
};

// EffectsTest already derives from the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class VolumeSlideTest : public EffectsTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeSlideTest, VolumePerTick) {
  const VolumeCase& c = GetParam();
  StartNote();
  // The volume is set after the note, because the note starts at 64 and would overwrite it.
  h.Channel(0).volume = static_cast<int8_t>(c.start);
  EXPECT_EQ(Volumes({c.cmd}), c.volumes);
}

INSTANTIATE_TEST_SUITE_P(Families, VolumeSlideTest, ::testing::ValuesIn(kVolumeCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // Parameterized test names may hold only letters, digits and
                           // underscores. The cast is needed because isalnum is undefined for
                           // negative char values.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(EffectsTest, VolumeSlideMemoryIsSharedAcrossFamilies) {
  StartNote();
  h.Channel(0).volume = 30;
  Volumes({{CMD_VOL_SLIDE_MEM, 0x03}});
  // The first row takes 30 down to 15. With parameter 0 the fine command recalls 0x03 from the
  // other family, which in its own reading is a plain slide starting on the second tick.
  EXPECT_EQ(Volumes({{CMD_VOL_SLIDE_FINE, 0}}), (Ticks{15, 12, 9, 6, 3, 0}));
}

TEST_F(EffectsTest, RetriggerRestartsTheVoiceEveryInterval) {
  h.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_RETRIG, 0x03}}});
  std::vector<int> starts;
  for (const auto& c : h.device.Calls(Op::StartVoice)) starts.push_back(c.tick);
  // The start at tick 0 is the note itself; the retrigger adds the one at tick 3.
  EXPECT_EQ(starts, (std::vector<int>{0, 3}));
  h.device.ClearLog();
  h.PlayRow({{{CMD_EXTENDED, 0x92}}});  // every 2 ticks, counting on from the last row
  starts.clear();
  // Ticks keep counting after the log is cleared, so 6 is taken off to number them from the start
  // of this row.
  for (const auto& c : h.device.Calls(Op::StartVoice)) starts.push_back(c.tick - 6);
  EXPECT_EQ(starts, (std::vector<int>{0, 2, 4}));
}

TEST_F(EffectsTest, TremorAlternatesOutputVolume) {
  StartNote();
  h.Channel(0).volume = 40;
  auto out = [&] { return int{h.Channel(0).outVolume}; };
  // Each digit counts one tick more than its value: 0x12 sounds for 2 ticks, is silent for 3 and
  // then starts again.
  EXPECT_EQ(h.Watch({{{CMD_TREMOR, 0x12}}}, out), (Ticks{40, 40, 0, 0, 0, 40}));
  // The counter runs on between rows, so it is cleared to begin the next pattern at its start.
  h.Channel(0).tremorCount = 0;
  EXPECT_EQ(h.Watch({{{CMD_TREMOR_MEM, 0x21}}}, out), (Ticks{40, 40, 40, 0, 40, 40}));
  EXPECT_EQ(h.Channel(0).volume, 40);
  // Counting back from the end of the row, these are its ticks 3 and 4, the silent one and the one
  // after it. The device gets 40 x 2 = 80 when channel and global volume are full.
  EXPECT_EQ(h.Last(Op::SetVolume, 0, h.logTick - 3), 0);
  EXPECT_EQ(h.Last(Op::SetVolume, 0, h.logTick - 2), 80);
}

TEST_F(EffectsTest, TremorMemoryOfNothingIsNoEffect) {
  StartNote();
  auto out = [&] { return int{h.Channel(0).outVolume}; };
  // Nothing has been remembered yet, so the zero parameter finds no pattern and the volume stays
  // at 64.
  EXPECT_EQ(h.Watch({{{CMD_TREMOR_MEM, 0}}}, out), (Ticks(6, 64)));
}

TEST_F(EffectsTest, TremoloMovesOutputVolumeOnly) {
  StartNote();
  h.Channel(0).volume = 30;
  auto out = [&] { return int{h.Channel(0).outVolume}; };
  Ticks v = h.Watch({{{CMD_TREMOLO, 0x4F}}}, out);
  // The depth is 15 x 4 = 60, so the sine values 24 and 45 add 22 and 42: 30 becomes 52, and 72 is
  // limited to 64.
  EXPECT_EQ(Ticks(v.begin(), v.begin() + 4), (Ticks{30, 30, 52, 64}));
  EXPECT_EQ(h.Channel(0).volume, 30);
}

TEST_F(EffectsTest, PanningCommands) {
  struct Case {
    Cmd cmd;
    int start;
    Ticks pans;
  };
  // The plain slide raises panning with the high digit, on later ticks. The fine family runs the
  // other way, in steps of 4 and from the first tick on: 0x03 adds 12 per tick and 0x30 takes 12
  // off. An F digit makes it a single step, so 0xF2 adds 8 once, and 0xFF adds 60.
  const Case cases[] = {
      {{CMD_SET_PAN, 0x40}, 128, {64, 64, 64, 64, 64, 64}},
      {{CMD_PAN_SLIDE, 0x20}, 100, {100, 102, 104, 106, 108, 110}},
      {{CMD_PAN_SLIDE, 0x03}, 5, {5, 2, 0, 0, 0, 0}},
      {{CMD_PAN_SLIDE_FINE, 0x03}, 200, {212, 224, 236, 248, 255, 255}},
      {{CMD_PAN_SLIDE_FINE, 0x30}, 100, {88, 76, 64, 52, 40, 28}},
      {{CMD_PAN_SLIDE_FINE, 0xF2}, 100, {108, 108, 108, 108, 108, 108}},
      {{CMD_PAN_SLIDE_FINE, 0x2F}, 100, {92, 92, 92, 92, 92, 92}},
      {{CMD_PAN_SLIDE_FINE, 0xFF}, 100, {160, 160, 160, 160, 160, 160}},
      {{CMD_PAN_SLIDE_FINE, 0x35}, 100, {100, 100, 100, 100, 100, 100}},
      {{CMD_EXTENDED, 0x8F}, 0, {255, 255, 255, 255, 255, 255}},
      {{CMD_EXTENDED, 0x84}, 0, {64, 64, 64, 64, 64, 64}},
      {{CMD_SPECIAL, 0x82}, 0, {32, 32, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) {
    StartNote();
    h.Channel(0).pan = static_cast<uint8_t>(c.start);
    EXPECT_EQ(h.Watch({{c.cmd}}, [&] { return int{h.Channel(0).pan}; }), c.pans)
        << "code " << int{c.cmd.code} << " param " << int{c.cmd.param};
    EXPECT_EQ(h.Last(Op::SetPan, 0, h.logTick - 1), c.pans.back());
  }
  EXPECT_EQ(h.module.chanPan[0], 32);  // 8y also becomes the channel's panning
}

TEST_F(EffectsTest, SurroundOnAndOff) {
  // The surround command stands before the note in the row, so the voice already starts with the
  // flag. Setting a panning position later clears it again.
  h.PlayRow({{{CMD_SURROUND}, InstrCmd(0), NoteCmd(48)}});
  EXPECT_EQ(h.device.Calls(Op::StartVoice).back().flags & MIX_SURROUND, MIX_SURROUND);
  h.PlayRow({{{CMD_SET_PAN, 10}}});
  EXPECT_EQ(h.Channel(0).mixFlags & MIX_SURROUND, 0);
  h.PlayRow({{{CMD_SPECIAL, 0x91}}});
  EXPECT_EQ(h.Channel(0).mixFlags & MIX_SURROUND, MIX_SURROUND);
  h.PlayRow({{{CMD_EXTENDED, 0x80}}});
  EXPECT_EQ(h.Channel(0).mixFlags & MIX_SURROUND, 0);
}

TEST_F(EffectsTest, ChannelVolumeSlideStopsAtZeroAndPersists) {
  StartNote();
  h.module.chanVol[0] = 3;
  auto cv = [&] { return int{h.Channel(0).chanVolume}; };
  // This slide acts on the first tick too, so 3 - 5 is already held at 0 there. The result is also
  // written to the module, and the empty row that follows still finds it.
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0x05}}}, cv), (Ticks(6, 0)));
  EXPECT_EQ(h.module.chanVol[0], 0);
  EXPECT_EQ(h.Watch({{}}, cv), (Ticks(6, 0)));
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0x20}}}, cv), (Ticks{2, 4, 6, 8, 10, 12}));
  // An F digit makes a single step: 0xF2 takes 12 to 10 and 0x3F takes it to 13. 0xF0 is a plain
  // rise of 15 per tick up to 64, and 0xFF a single drop of 15.
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0xF2}}}, cv), (Ticks(6, 10)));
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0x3F}}}, cv), (Ticks(6, 13)));
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0xF0}}}, cv), (Ticks{28, 43, 58, 64, 64, 64}));
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0xFF}}}, cv), (Ticks(6, 49)));
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL_SLIDE, 0x35}}}, cv), (Ticks(6, 49)));  // no form
  EXPECT_EQ(h.Watch({{{CMD_CHAN_VOL, 0x50}}}, cv), (Ticks(6, 64)));
  EXPECT_EQ(h.module.chanVol[0], 64);
  EXPECT_EQ(h.Last(Op::SetVolume, 0, h.logTick - 1), 128);
}

TEST_F(EffectsTest, GlobalVolumeCommands) {
  struct Case {
    Cmd cmd;
    int start;
    Ticks volumes;
  };
  // Global volume runs to 128. The plain slide doubles its digit and waits for the second tick, so
  // 0x21 adds 4 per tick, with the high digit taking precedence. The fine family does not double
  // and also acts on the first tick. The memory case repeats the 0x03 of the case before it, so
  // the two must stay in this order.
  const Case cases[] = {
      {{CMD_GVOL_SLIDE, 0x21}, 100, {100, 104, 108, 112, 116, 120}},
      {{CMD_GVOL_SLIDE, 0x03}, 20, {20, 14, 8, 2, 0, 0}},
      {{CMD_GVOL_SLIDE, 0}, 20, {20, 14, 8, 2, 0, 0}},  // memory
      {{CMD_SET_GVOL, 0xC8}, 20, {128, 128, 128, 128, 128, 128}},
      {{CMD_SET_GVOL, 0x40}, 20, {64, 64, 64, 64, 64, 64}},
      {{CMD_GVOL_SLIDE_FINE, 0x20}, 100, {102, 104, 106, 108, 110, 112}},
      {{CMD_GVOL_SLIDE_FINE, 0x02}, 100, {98, 96, 94, 92, 90, 88}},
      {{CMD_GVOL_SLIDE_FINE, 0x2F}, 100, {102, 102, 102, 102, 102, 102}},
      {{CMD_GVOL_SLIDE_FINE, 0xF2}, 100, {98, 98, 98, 98, 98, 98}},
      {{CMD_GVOL_SLIDE_FINE, 0xF0}, 120, {128, 128, 128, 128, 128, 128}},
      {{CMD_GVOL_SLIDE_FINE, 0x0F}, 100, {85, 70, 55, 40, 25, 10}},
      {{CMD_GVOL_SLIDE_FINE, 0xFF}, 100, {115, 115, 115, 115, 115, 115}},  // up, unlike the others
      {{CMD_GVOL_SLIDE_FINE, 0x35}, 100, {100, 100, 100, 100, 100, 100}},  // no form
  };
  for (const Case& c : cases) {
    h.s.seq.globalVolume = static_cast<int16_t>(c.start);
    EXPECT_EQ(h.Watch({{c.cmd}}, [&] { return int{h.s.seq.globalVolume}; }), c.volumes)
        << "code " << int{c.cmd.code} << " param " << int{c.cmd.param};
  }
  StartNote();
  // Half of 128 halves the full device volume of 128, and an empty row is enough to bring the
  // change to a sounding voice.
  h.s.seq.globalVolume = 64;
  h.PlayRow({{}});
  EXPECT_EQ(h.Last(Op::SetVolume, 0, h.logTick - 1), 64);
}

TEST_F(EffectsTest, SampleOffsetWithMemoryAndHighPart) {
  // The parameter counts in blocks of 256 frames, so 0x10 starts at 0x1000, and a later 0 repeats
  // it.
  h.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_OFFSET, 0x10}}});
  EXPECT_EQ(h.device.Calls(Op::StartVoice).back().value, 0x1000u);
  h.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_OFFSET, 0}}});
  EXPECT_EQ(h.device.Calls(Op::StartVoice).back().value, 0x1000u);
  // The sample has to be longer than the offset below: 2 x 0x10000 from the special command plus
  // 0x01 x 0x100 gives 0x20100.
  h.samples[0].length = 0x30000;
  h.PlayRow({{{CMD_SPECIAL, 0xA2}, InstrCmd(0), NoteCmd(48), {CMD_OFFSET, 0x01}}});
  EXPECT_EQ(h.device.Calls(Op::StartVoice).back().value, 0x20100u);
  // Remembered offsets apply only when the offset command is present; a plain note starts at frame
  // 0.
  h.PlayRow({{InstrCmd(0), NoteCmd(48)}});
  EXPECT_EQ(h.device.Calls(Op::StartVoice).back().value, 0u);
}

class OffsetRuleTest : public EffectsTest {
 protected:
  OffsetRuleTest() : EffectsTest(SONG_OFFSET_STOPS) {}
};

TEST_F(OffsetRuleTest, OffsetBeyondTheSampleStopsTheNote) {
  // The offset 0x1000 is 4096 frames, well past these 1000. With the rule set no voice is started
  // and the channel is left with none.
  h.samples[0].length = 1000;
  h.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_OFFSET, 0x10}}});
  EXPECT_TRUE(h.device.Calls(Op::StartVoice).empty());
  EXPECT_EQ(h.Channel(0).voice, -1);
}

// Without the song flag the offset is handed on unchanged, neither limited nor dropped.
TEST_F(EffectsTest, OffsetBeyondTheSampleReachesTheMixerWithoutTheRule) {
  h.samples[0].length = 1000;
  h.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_OFFSET, 0x10}}});
  EXPECT_EQ(h.device.Calls(Op::StartVoice).back().value, 0x1000u);
}

TEST_F(EffectsTest, WaveformSelection) {
  // In the extended form, digit 6 is waveform 2 plus 4, the bit that keeps the phase over a new
  // note. Both commands of the row take effect, one per oscillator.
  h.PlayRow({{{CMD_EXTENDED, 0x46}, {CMD_EXTENDED, 0x71}}});
  EXPECT_EQ(h.Channel(0).vibrato.oscFlags, 2 | OSC_KEEP_PHASE);
  EXPECT_EQ(h.Channel(0).tremolo.oscFlags, 1);
  h.PlayRow({{{CMD_SPECIAL, 0x33}, {CMD_SPECIAL, 0x42}}});
  EXPECT_EQ(h.Channel(0).vibrato.oscFlags, 3);
  EXPECT_EQ(h.Channel(0).tremolo.oscFlags, 2);
  // Kept phase survives a new note; the default one restarts.
  h.PlayRow({{{CMD_EXTENDED, 0x44}}});
  h.Channel(0).vibrato.phase = 50;
  h.Channel(0).tremolo.phase = 60;
  StartNote();
  EXPECT_EQ(h.Channel(0).vibrato.phase, 50);
  EXPECT_EQ(h.Channel(0).tremolo.phase, 0);
}

TEST_F(EffectsTest, SpecialZeroRepeatsTheLastSpecial) {
  StartNote();
  h.Channel(0).volume = 40;
  EXPECT_EQ(Volumes({{CMD_SPECIAL, 0xC2}}), (Ticks{40, 40, 0, 0, 0, 0}));
  // The first cut left the volume at 0, so it is raised again to make the repeated cut visible.
  h.Channel(0).volume = 40;
  EXPECT_EQ(Volumes({{CMD_SPECIAL, 0}}), (Ticks{40, 40, 0, 0, 0, 0}));
  EXPECT_EQ(h.Channel(0).specialMem, 0xC2);
}

TEST_F(EffectsTest, UnsupportedAndEmptySubCommandsChangeNothing) {
  StartNote();
  // This has to be a copy: the record changes as rows play, and a reference would compare it with
  // itself.
  CHANREC before = h.Channel(0);
  for (uint8_t p : {0x00, 0x3F, 0x5F, 0xF1}) h.PlayRow({{{CMD_EXTENDED, p}}});
  for (uint8_t p : {0x1F, 0x2F, 0x5F, 0x7F, 0x92, 0xF3}) h.PlayRow({{{CMD_SPECIAL, p}}});
  h.PlayRow({{{CMD_SAMPLE_RETRIG}}});
  const CHANREC& after = h.Channel(0);
  EXPECT_EQ(after.volume, before.volume);
  EXPECT_EQ(after.period, before.period);
  EXPECT_EQ(after.pan, before.pan);
  EXPECT_EQ(after.vibrato.oscFlags, before.vibrato.oscFlags);
  // The single start is the one from StartNote, so none of the rows restarted the voice.
  EXPECT_EQ(h.device.Calls(Op::StartVoice).size(), 1u);
}

}  // namespace
