// Effects and notes of MOD files played through the player and its sequencer, as the device hears
// them.
#include <gtest/gtest.h>

#include <set>

#include "support/command_harness.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"

namespace {

using Op = RecordingDevice::Op;

// The first tick of row 0 comes after the player's two silent start ticks.
constexpr int kRow0 = 2;

// A looping sample 1 and one row of cells; speed 6.
ModWriter OneRow(const std::vector<ModCell>& cells) {
  ModWriter w;
  w.sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, cells);
  return w;
}

class ModEffectsTest : public ::testing::Test {
 protected:
  void Play(const ModWriter& w, int ticks) {
    ASSERT_EQ(h.Load(w.bytes()), 0);
    h.Play(false);
    h.device.ClearLog();
    h.Ticks(ticks);
  }
  std::vector<int64_t> Frequencies(int voice, int firstTick, int count) {
    std::vector<int64_t> out;
    for (int t = firstTick; t < firstTick + count; ++t) {
      int64_t v = -1;
      for (const auto& c : h.device.calls)
        if (c.op == Op::SetFrequency && c.voice == voice && c.tick == t) v = c.value;
      out.push_back(v);
    }
    return out;
  }
  std::vector<int> StartTicks() {
    std::vector<int> out;
    for (const auto& c : h.device.Calls(Op::StartVoice)) out.push_back(c.tick - kRow0);
    return out;
  }
  PlayerHarness h;
};

// ProTracker periods carry 8 extra units (SONG_PERIOD_PLUS8): note 48 is period 1720.
int64_t Hz(int period) {
  return 14317456 / period;
}

TEST_F(ModEffectsTest, ArpeggioPlaysNoteThirdFifth) {
  Play(OneRow({Note(48, 1) + Fx(0, 0x37)}), kRow0 + 6);
  EXPECT_EQ(Frequencies(0, kRow0, 6),
            (std::vector<int64_t>{Hz(1720), Hz(1448), Hz(1148), Hz(1720), Hz(1448), Hz(1148)}));
}

TEST_F(ModEffectsTest, PortamentoUpLowersThePeriodBy40OverTheRow) {
  Play(OneRow({Note(48, 1) + Fx(1, 0x02)}), kRow0 + 6);
  EXPECT_EQ(Frequencies(0, kRow0 + 5, 1).front(), Hz(1720 - 40));
}

TEST_F(ModEffectsTest, NoteDelay) {
  struct Case {
    uint8_t param;
    std::vector<int> starts;
  };
  // ProTracker rules lack SONG_DELAY0_PLAYS: a delay of 0 suppresses the note.
  const Case cases[] = {{0xD3, {3}}, {0xD0, {}}, {0xD7, {}}};
  for (const Case& c : cases) {
    PlayerHarness fresh;
    ASSERT_EQ(fresh.Load(OneRow({Note(48, 1) + Fx(0xE, c.param)}).bytes()), 0);
    fresh.Play(false);
    fresh.device.ClearLog();
    fresh.Ticks(kRow0 + 12);
    std::vector<int> starts;
    for (const auto& call : fresh.device.Calls(Op::StartVoice)) starts.push_back(call.tick - kRow0);
    EXPECT_EQ(starts, c.starts) << std::hex << int{c.param};
    EXPECT_EQ(fresh.player().GetActiveVoices(), c.starts.empty() ? 0 : 1);
  }
}

TEST_F(ModEffectsTest, PatternDelayPlaysTheNoteOnce) {
  ModWriter w = OneRow({Note(48, 1) + Fx(0xE, 0xE2), Fx(0xA, 0x01)});
  w.cell(0, 1, Note(50, 1) + Fx(0xA, 0x01));
  w.cell(1, 0, Note(52, 1));
  Play(w, kRow0 + 19);
  EXPECT_EQ(StartTicks(), (std::vector<int>{0, 0, 18}));
  // The volume slide runs in all three passes: 15 later ticks of -1.
  EXPECT_EQ(h.player().State().records[1].volume, 64 - 15);
}

TEST_F(ModEffectsTest, VolumeSlidesReachTheDevice) {
  ModWriter w = OneRow({Note(48, 1) + Fx(0xC, 10)});
  w.cell(1, 0, Fx(0xA, 0x0F));
  w.cell(2, 0, Fx(0xC, 20));
  w.cell(3, 0, Fx(0xE, 0xA5));
  Play(w, kRow0 + 24);
  auto last = [&](int tick) {
    int64_t v = -1;
    for (const auto& c : h.device.calls)
      if (c.op == Op::SetVolume && c.voice == 0 && c.tick == tick) v = c.value;
    return v;
  };
  EXPECT_EQ(last(kRow0 + 5), 20);   // volume 10
  EXPECT_EQ(last(kRow0 + 6), 20);   // row 1, tick 0: the slide waits
  EXPECT_EQ(last(kRow0 + 7), 0);    // 10 - 15, limited
  EXPECT_EQ(last(kRow0 + 18), 50);  // 20 + 5 on tick 0
}

TEST_F(ModEffectsTest, RandomVibratoRepeatsInEveryRender) {
  ModWriter w = OneRow({Note(48, 1) + Fx(0xE, 0x43)});
  for (int r = 1; r < 16; ++r) w.cell(r, 0, Fx(4, 0x8F));
  auto render = [&] {
    PlayerHarness p;
    EXPECT_EQ(p.Load(w.bytes()), 0);
    p.Play(false);
    p.Ticks(kRow0 + 96);
    std::vector<uint32_t> hz;
    for (const auto& c : p.device.Calls(Op::SetFrequency, 0)) hz.push_back(c.value);
    return hz;
  };
  std::vector<uint32_t> first = render();
  EXPECT_EQ(render(), first);
  std::set<uint32_t> distinct(first.begin(), first.end());
  EXPECT_GT(distinct.size(), 20u);
}

// Pattern loop reached through the special command keeps its parameter: 0 repeats 0xB2. The
// harness plays the rows; the sequencer's loop state shows where the next row would go.
TEST(SpecialLoopTest, ZeroRepeatsTheLoopCommand) {
  CommandHarness h(1);
  h.AddSampleInstruments(1);
  h.Start();
  h.s.seq.row = 4;
  h.PlayRow({{{CMD_SPECIAL, 0xB0}}});
  EXPECT_EQ(h.s.seq.loopStartRow[0], 4);
  h.s.seq.row = 7;
  h.PlayRow({{{CMD_SPECIAL, 0xB2}}});
  EXPECT_EQ(h.s.seq.loopCount[0], 2);
  EXPECT_EQ(h.s.seq.pendingRow, 4);
  h.s.seq.pendingRow = kNoPendingRow;
  h.PlayRow({{{CMD_SPECIAL, 0}}});
  EXPECT_EQ(h.s.seq.loopCount[0], 1);
  EXPECT_EQ(h.s.seq.pendingRow, 4);
  h.s.seq.pendingRow = kNoPendingRow;
  h.PlayRow({{{CMD_SPECIAL, 0}}});
  EXPECT_EQ(h.s.seq.loopCount[0], 0);
  EXPECT_EQ(h.s.seq.pendingRow, kNoPendingRow);
}

}  // namespace
