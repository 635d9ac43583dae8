// Every command with every parameter byte, in several channel states and under several tracker
// rules: nothing divides by zero, indexes out of its tables or leaves its documented range (the
// sanitizer build checks the first two, the invariants below the rest).
#include <gtest/gtest.h>

#include <random>

#include "playback/notes.h"
#include "playback/oscillator.h"
#include "playback/voices.h"
#include "support/command_harness.h"

namespace {

// The rules the loaders set for each tracker's modules.
constexpr uint32_t kProTrackerRules = SONG_PROTRACKER_RULES;
constexpr uint32_t kScreamTrackerRules = SONG_S3M_RULES;
constexpr uint32_t kImpulseRules = SONG_LINEAR_SLIDES | SONG_IT_RULES;
constexpr uint32_t kFastTrackerLinearRules = SONG_LINEAR_SLIDES | SONG_XM_RULES;
// Every rule bit at once, whether any loader sets them together or not.
constexpr uint32_t kEveryRule = 0xFFFF;

struct Variant {
  const char* name;
  uint32_t songFlags;
  int speed;
  bool playing;        // a note sounds before the command's row
  bool withNote;       // the command shares its row with a note
  bool envelopes;      // instruments with envelopes, new-note actions and sample panning
  uint8_t delayCount;  // the row is a pattern-delay repetition
};

const Variant kVariants[] = {
    {"silent channel", 0, 3, false, false, false, 0},
    {"playing note", 0, 3, true, false, false, 0},
    {"ProTracker rules with a note", kProTrackerRules, 3, true, true, false, 0},
    {"Impulse rules with envelopes", kImpulseRules, 3, true, true, true, 0},
    {"FastTracker linear rules", kFastTrackerLinearRules, 3, true, true, true, 0},
    {"finetune table", SONG_PERIOD_TABLES, 3, true, true, false, 0},
    {"one tick per row", SONG_DELAY0_PLAYS, 1, true, true, true, 0},
    {"pattern delay repetition", kProTrackerRules, 3, true, true, false, 1},
};

void AddEnvelopes(CommandHarness& h) {
  for (MODINSTR& ins : h.instruments) {
    ins.volEnv.flags = ENV_ON | ENV_SUSTAIN | ENV_LOOP;
    ins.volEnv.numPoints = 4;
    ins.volEnv.points[0] = {0, 256};
    ins.volEnv.points[1] = {3, 128};
    ins.volEnv.points[2] = {5, 200};
    ins.volEnv.points[3] = {9, 0};
    ins.volEnv.susStart = ins.volEnv.susEnd = 1;
    ins.volEnv.loopStart = 2;
    ins.volEnv.loopEnd = 3;
    ins.panEnv.flags = ENV_ON;
    ins.panEnv.numPoints = 2;
    ins.panEnv.points[0] = {0, 0};
    ins.panEnv.points[1] = {4, 256};
    ins.fadeout = 3000;
    ins.nna = NNA_CONTINUE;
    ins.dupCheck = DUP_NOTE;
    ins.dupAction = NNA_NOTE_FADE;
  }
  for (MODSAMPLE& smp : h.samples) {
    smp.flags |= SMP_PAN;
    smp.autoVib = {40, 30, OSC_SWEEP | OSC_FADE_IN | 3, 0, 0, 20, 0};  // random waveform
  }
}

// Everything a tick may leave behind lies inside its documented range.
void CheckInvariants(const CommandHarness& h, const std::string& where) {
  const PlayState& s = h.s;
  ASSERT_GE(s.seq.globalVolume, 0) << where;
  ASSERT_LE(s.seq.globalVolume, 128) << where;
  for (int i = 0; i < s.NumRecords(); ++i) {
    const CHANREC& r = s.records[i];
    ASSERT_GE(r.volume, 0) << where;
    ASSERT_LE(r.volume, 64) << where;
    ASSERT_GE(r.outVolume, 0) << where;
    ASSERT_LE(r.outVolume, 64) << where;
    ASSERT_LE(r.chanVolume, 64) << where;
    ASSERT_LE(r.mixVolume, 128) << where;
    ASSERT_LE(r.finalVolume, 128) << where;
    ASSERT_GE(r.fade, 0) << where;
    ASSERT_LE(r.fade, 32768) << where;
    for (const ENVSTATE* e : {&r.volEnvState, &r.panEnvState}) {
      ASSERT_LT(e->lastPoint, kMaxEnvPoints) << where;
      ASSERT_LE(e->cur, e->lastPoint) << where;
      ASSERT_LE(e->next, e->lastPoint) << where;
    }
    if (r.voice >= 0) {
      ASSERT_LT(r.voice, kVoices) << where;
      ASSERT_EQ(s.voiceOwner[r.voice], &r) << where << " record " << i;
    }
  }
  for (int v = 0; v < kVoices; ++v) {
    if (s.voiceOwner[v] != nullptr) {
      ASSERT_EQ(s.voiceOwner[v]->voice, v) << where;
    }
  }
  for (const auto& c : h.device.calls) {
    if (c.op == RecordingDevice::Op::SetVolume) {
      ASSERT_LE(c.value, 128u) << where;
    }
  }
}

class SweepTest : public ::testing::TestWithParam<Variant> {};

TEST_P(SweepTest, EveryCommandAndParameter) {
  const Variant& v = GetParam();
  CommandHarness h(1, v.songFlags);
  h.module.initSpeed = static_cast<uint8_t>(v.speed);
  h.AddSampleInstruments(3);
  h.samples[2].length = 300;  // shorter than most offsets
  h.samples[1].c4Speed = 200;
  if (v.envelopes) AddEnvelopes(h);
  h.Start();
  for (uint8_t code = 1; code <= kLastCommand; ++code) {
    for (int param = 0; param < 256; ++param) {
      if (param % 16 == 0) {
        ResetRecords(h.s);
        h.s.seq.globalVolume = 128;
        h.s.seq.delayCount = 0;
      }
      h.device.ClearLog();
      h.s.seq.speed = static_cast<uint16_t>(v.speed);  // speed commands of the last round stay
      if (v.playing) h.PlayRow({{InstrCmd(static_cast<uint8_t>(param % 3)), NoteCmd(48)}});
      ChannelCommands row;
      if (v.withNote)
        row = {InstrCmd(static_cast<uint8_t>(param % 4)),
               NoteCmd(static_cast<uint8_t>(param % 120))};
      row.push_back({code, static_cast<uint8_t>(param)});
      h.s.seq.delayCount = v.delayCount;
      h.PlayRow({row});
      h.s.seq.delayCount = 0;
      h.Wait(1);
      CheckInvariants(h, std::string(v.name) + ": code " + std::to_string(code) + " param " +
                             std::to_string(param));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(States, SweepTest, ::testing::ValuesIn(kVariants), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Random rows on four channels for a while, under each rule set: records, background records and
// the voice table stay consistent however commands meet.
TEST(SweepTest, RandomRowsKeepRecordsConsistent) {
  for (uint32_t flags : {0u, kProTrackerRules, kScreamTrackerRules, kImpulseRules,
                         kFastTrackerLinearRules, kEveryRule}) {
    CommandHarness h(4, flags);
    h.module.initSpeed = 4;
    h.AddSampleInstruments(4);
    AddEnvelopes(h);
    h.instruments[1].nna = NNA_NOTE_OFF;
    h.instruments[2].nna = NNA_CUT;
    h.instruments[3].dupCheck = DUP_SAMPLE;
    h.instruments[3].dupAction = NNA_CUT;
    h.s.options.ghostVoices = flags == kImpulseRules;
    h.Start();
    std::mt19937 rng(flags);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    for (int rowIndex = 0; rowIndex < 400; ++rowIndex) {
      Row row(4);
      for (ChannelCommands& ch : row) {
        if (pick(2) == 0) ch.push_back(InstrCmd(static_cast<uint8_t>(pick(5))));
        if (pick(2) == 0) ch.push_back(NoteCmd(static_cast<uint8_t>(pick(121))));
        for (int k = pick(3); k > 0; --k)
          ch.push_back({static_cast<uint8_t>(3 + pick(43)), static_cast<uint8_t>(pick(256))});
      }
      for (int v = 0; v < kVoices; ++v)
        if (pick(40) == 0) h.device.active[v] = false;  // samples come to their ends
      h.device.ClearLog();
      h.s.seq.speed = 4;
      h.PlayRow(row);
      CheckInvariants(h, "flags " + std::to_string(flags) + " row " + std::to_string(rowIndex));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
