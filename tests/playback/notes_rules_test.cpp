// Notes and instrument numbers under the tracker rules: what starts, restarts, slides or stays.
#include <gtest/gtest.h>

#include "playback/pitch.h"
#include "playback/voices.h"
#include "support/command_harness.h"

namespace {

using Op = RecordingDevice::Op;

// The derived fixtures pass their rule bits through the constructor and so run the same helpers
// under other rules.
class NoteRulesTest : public ::testing::Test {
 protected:
  explicit NoteRulesTest(uint32_t songFlags = 0) : h(1, songFlags) { h.AddSampleInstruments(2); }
  void PlayNote(uint8_t note, uint8_t instrument = 0) {
    h.PlayRow({{InstrCmd(instrument), NoteCmd(note)}});
  }
  // A note that only sets a slide target leaves this count unchanged, which is how the tests tell
  // a slide from a restart.
  size_t Starts() const { return h.device.Calls(Op::StartVoice).size(); }
  CommandHarness h;
};

TEST_F(NoteRulesTest, NotesThatCannotPlaySilenceTheChannel) {
  struct Case {
    const char* name;
    ChannelCommands row;
    void (*damage)(CommandHarness&);
  };
  // Instrument 0 always plays the first note, so the damage goes to instrument 1 or its sample and
  // shows up only in the second row. A null damage means that the row alone is enough.
  const Case cases[] = {
      {"instrument beyond the module", {InstrCmd(9), NoteCmd(48)}, nullptr},
      {"note mapped to a missing sample",
       {InstrCmd(1), NoteCmd(48)},
       [](CommandHarness& p) { p.instruments[1].noteSample[48] = 0xFF; }},
      {"note mapped to an empty sample",
       {InstrCmd(1), NoteCmd(48)},
       [](CommandHarness& p) { p.samples[1].length = 0; }},
      {"note cut", {{CMD_NOTE_CUT}}, nullptr},
  };
  for (const Case& c : cases) {
    CommandHarness p(1);
    p.AddSampleInstruments(2);
    if (c.damage != nullptr) c.damage(p);
    p.Start();
    p.PlayRow({{InstrCmd(0), NoteCmd(48)}});
    p.PlayRow({c.row});
    EXPECT_EQ(p.Channel(0).voice, -1) << c.name;
    // One start and one clear show that the second row stopped the first note and started nothing
    // in its place.
    EXPECT_EQ(p.device.Calls(Op::StartVoice).size(), 1u) << c.name;
    EXPECT_EQ(p.device.Calls(Op::ClearVoice).size(), 1u) << c.name;
    EXPECT_EQ(p.VoicesOwned(), 0) << c.name;
  }
}

// The channel has not seen an instrument number yet, so there is no sample to play and no voice
// may be claimed.
TEST_F(NoteRulesTest, NoteWithoutAnyInstrumentPlaysNothing) {
  h.Start();
  h.PlayRow({{NoteCmd(48)}});
  EXPECT_EQ(Starts(), 0u);
  EXPECT_EQ(h.VoicesOwned(), 0);
}

TEST_F(NoteRulesTest, InstrumentNumberAloneResetsTheVolumeOfTheSampleInUse) {
  // This differs from sample 0's default of 64, so the volume tells which sample's default was
  // used.
  h.samples[1].defaultVol = 30;
  h.Start();
  PlayNote(48);
  // Moves the volume away from the default, or the reset in the next row could not be seen.
  h.PlayRow({{{CMD_SET_VOL, 20}}});
  h.PlayRow({{InstrCmd(1)}});
  EXPECT_EQ(h.Channel(0).volume, 64);  // sample 0's default, not sample 1's
  EXPECT_EQ(Starts(), 1u);
  PlayNote(48, 1);
  EXPECT_EQ(h.Channel(0).volume, 30);
}

// The key is pressed again and the pitch is that of note 50; only the volume of 20 survives from
// the row before.
TEST_F(NoteRulesTest, NoteWithoutInstrumentNumberRestartsFullyByDefault) {
  h.instruments[0].fadeout = 100;
  h.Start();
  PlayNote(48);
  h.PlayRow({{{CMD_SET_VOL, 20}, {CMD_KEY_OFF}}});
  h.PlayRow({{NoteCmd(50)}});
  EXPECT_EQ(Starts(), 2u);
  EXPECT_EQ(h.Channel(0).keyOn, 1);
  EXPECT_EQ(h.Channel(0).volume, 20);  // no instrument number: no default volume
  EXPECT_EQ(h.Channel(0).period, 1524u);
}

class SampleOnlyRuleTest : public NoteRulesTest {
 protected:
  SampleOnlyRuleTest() : NoteRulesTest(SONG_NOTE_SAMPLE_ONLY) {}
};

TEST_F(SampleOnlyRuleTest, NoteWithoutInstrumentNumberRestartsTheSampleOnly) {
  h.instruments[0].fadeout = 100;
  h.Start();
  PlayNote(48);
  h.PlayRow({{{CMD_KEY_OFF}}});
  // Taken before a row of a single tick, so that exactly one fade step of 100 separates the two
  // values. A full restart would have set the fade back to 32768.
  int32_t fade = h.Channel(0).fade;
  h.PlayRow({{NoteCmd(50)}}, 1);
  EXPECT_EQ(Starts(), 2u);
  EXPECT_EQ(h.Channel(0).keyOn, 0);
  EXPECT_EQ(h.Channel(0).fade, fade - 100);
  EXPECT_EQ(h.Channel(0).period, 1524u);
}

// Sample panning wins over instrument panning, which wins over channel panning. Each source has a
// value of its own, so the result names the source, and the first two also end the channel's
// surround.
TEST(NotePanningTest, SourcesInOrder) {
  struct Case {
    const char* name;
    bool samplePan, instrumentPan, noChannelPan, surround;
    int pan;
    bool surroundOn;
  };
  const Case cases[] = {
      {"sample panning", true, true, false, true, 11, false},
      {"instrument panning", false, true, false, true, 22, false},
      {"channel panning and surround", false, false, false, true, 33, true},
      {"channel panning", false, false, false, false, 33, false},
      {"kept panning", false, false, true, false, 77, false},
      {"kept surround", false, false, true, true, 128, true},
  };
  for (const Case& c : cases) {
    CommandHarness p(1, c.noChannelPan ? uint32_t{SONG_NO_CHANNEL_PAN} : 0u);
    p.AddSampleInstruments(1);
    p.samples[0].defaultPan = 11;
    if (c.samplePan) p.samples[0].flags |= SMP_PAN;
    p.instruments[0].defaultPan = 22;
    p.instruments[0].flags = c.instrumentPan ? INS_PAN : 0;
    p.module.chanPan[0] = 33;
    p.module.chanFlags[0] = c.surround ? 1 : 0;
    p.Start();
    // Without channel panning at notes, the note keeps the record's panning; a surround channel
    // starts centred.
    if (c.noChannelPan && !c.surround) p.Channel(0).pan = 77;
    p.PlayRow({{InstrCmd(0), NoteCmd(48)}}, 1);
    EXPECT_EQ(p.Channel(0).pan, c.pan) << c.name;
    EXPECT_EQ((p.Channel(0).mixFlags & MIX_SURROUND) != 0, c.surroundOn) << c.name;
  }
}

// ProTracker rules.
class ModTonePortaTest : public NoteRulesTest {
 protected:
  // The first rule raises the periods by 8: note 60 is 864 here and 856 in the tests without it.
  ModTonePortaTest() : NoteRulesTest(SONG_PERIOD_PLUS8 | SONG_NOTE_SAMPLE_ONLY) {}
  // Leaves note 48 sounding at volume 20, so each test has a pitch to slide from and can see a
  // volume reset.
  void SetUp() override {
    h.Start();
    PlayNote(48);
    h.PlayRow({{{CMD_SET_VOL, 20}}});
  }
};

TEST_F(ModTonePortaTest, NoteWithInstrumentSetsTheTargetAndTheVolume) {
  std::vector<int> periods = h.Watch({{InstrCmd(0), NoteCmd(60), {CMD_TONE_PORTA, 0x40}}},
                                     [&] { return static_cast<int>(h.Channel(0).period); });
  EXPECT_EQ(Starts(), 1u);
  EXPECT_EQ(h.Channel(0).targetPeriod, 864u);
  // The first tick does not slide. Each later one takes off 0x40 * 4 = 256, from 1720 down to 952;
  // the next step would reach 696, so the period stops at the target, 864.
  EXPECT_EQ(periods, (std::vector<int>{1720, 1464, 1208, 952, 864, 864}));
  EXPECT_EQ(h.Channel(0).volume, 64);
}

TEST(ModTonePortaFormsTest, NoteWithoutInstrumentSlidesWithoutRestart) {
  for (Cmd porta :
       {Cmd{CMD_TONE_PORTA, 0x10}, Cmd{CMD_TONE_PORTA_CONT, 0x10}, Cmd{CMD_TONE_PORTA_VOL, 0x01}}) {
    CommandHarness p(1, SONG_PERIOD_PLUS8 | SONG_NOTE_SAMPLE_ONLY);
    p.AddSampleInstruments(1);
    p.Start();
    p.PlayRow({{InstrCmd(0), NoteCmd(48)}});
    p.Channel(0).portaSpeed = 64;  // code 8 slides at the speed of an earlier portamento
    p.PlayRow({{NoteCmd(50), porta}});
    EXPECT_EQ(p.device.Calls(Op::StartVoice).size(), 1u) << int{porta.code};
    // NotePeriod supplies the target under the same rules, while the next check asks only that the
    // pitch has left note 48's 1720.
    EXPECT_EQ(p.Channel(0).targetPeriod, NotePeriod(p.s, 50, 8363)) << int{porta.code};
    EXPECT_LT(p.Channel(0).period, 1720u) << int{porta.code};
  }
}

// The sounding note keeps instrument 0 and its sample; number 1 is only stored as pending.
TEST_F(ModTonePortaTest, InstrumentNumberWaitsForTheNextNote) {
  h.PlayRow({{InstrCmd(1), NoteCmd(60), {CMD_TONE_PORTA, 0x10}}});
  EXPECT_EQ(h.Channel(0).instrument, 0);
  EXPECT_EQ(h.Channel(0).pendingInstrument, 1);
  EXPECT_EQ(h.Channel(0).smp, &h.samples[0]);
}

TEST_F(ModTonePortaTest, ChannelThatNeverPlayedStartsTheNote) {
  // The fixture's channel has already played a note in SetUp, so a fresh harness is needed. With
  // no earlier pitch to slide from, the portamento row starts the note normally.
  CommandHarness p(1, SONG_PERIOD_PLUS8 | SONG_NOTE_SAMPLE_ONLY);
  p.AddSampleInstruments(1);
  p.Start();
  p.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_TONE_PORTA, 0x10}}});
  EXPECT_EQ(p.device.Calls(Op::StartVoice).size(), 1u);
}

// ScreamTracker rules: a silent channel starts the note under tone portamento (0x80).
class SilentStartTest : public NoteRulesTest {
 protected:
  SilentStartTest() : NoteRulesTest(SONG_PORTA_SILENT_START) {}
};

TEST_F(SilentStartTest, SoundingChannelOnlyGetsTheTarget) {
  h.Start();
  PlayNote(48);
  h.PlayRow({{NoteCmd(60), {CMD_TONE_PORTA, 0x10}}});
  EXPECT_EQ(Starts(), 1u);
  EXPECT_EQ(h.Channel(0).targetPeriod, 856u);
}

// The row under the sounding note leaves instrument 1 behind without using it. Once the channel is
// silent, a note without a number starts with it.
TEST_F(SilentStartTest, SilentChannelStartsWithTheLatestInstrument) {
  h.Start();
  PlayNote(48);
  h.PlayRow({{InstrCmd(1), NoteCmd(50), {CMD_TONE_PORTA, 0x10}}}, 1);  // remembered, not taken
  // The channel still holds its voice, but the device reports the sample as ended, and that makes
  // the channel silent.
  h.device.active[h.Channel(0).voice] = false;
  h.PlayRow({{NoteCmd(52), {CMD_TONE_PORTA, 0x10}}});
  EXPECT_EQ(Starts(), 2u);
  EXPECT_EQ(h.Channel(0).instrument, 1);
  EXPECT_EQ(h.Channel(0).smp, &h.samples[1]);
  // This is the period of note 52; the earlier target, note 50, would give 1524.
  EXPECT_EQ(h.Channel(0).basePeriod, 1356u);
}

class InstrumentNowTest : public NoteRulesTest {
 protected:
  InstrumentNowTest() : NoteRulesTest(SONG_PORTA_INSTR_NOW) {}
};

// Number 0 matches the sounding instrument, so the note slides. Number 1 differs and restarts at
// once, replacing the old note rather than leaving it on a second voice.
TEST_F(InstrumentNowTest, OtherInstrumentRestartsSameInstrumentSlides) {
  h.Start();
  PlayNote(48);
  h.PlayRow({{InstrCmd(0), NoteCmd(60), {CMD_TONE_PORTA, 0x10}}});
  EXPECT_EQ(Starts(), 1u);
  h.PlayRow({{InstrCmd(1), NoteCmd(60), {CMD_TONE_PORTA, 0x10}}});
  EXPECT_EQ(Starts(), 2u);
  EXPECT_EQ(h.Channel(0).instrument, 1);
  EXPECT_EQ(h.VoicesOwned(), 1);
}

TEST(TonePortaRulesTest, EnvelopeRestartAndKeyOn) {
  CommandHarness p(1, SONG_PORTA_ENV_RESTART | SONG_PORTA_KEY_ON);
  p.AddSampleInstruments(1);
  MODENV& env = p.instruments[0].volEnv;
  env.flags = ENV_ON;
  env.numPoints = 2;
  env.points[0] = {0, 256};
  // The end lies far beyond the ticks played here, so the position keeps counting.
  env.points[1] = {100, 0};
  p.Start();
  p.PlayRow({{InstrCmd(0), NoteCmd(48)}});
  p.PlayRow({{{CMD_KEY_OFF}}});
  // Two rows of 6 ticks: the key-off did not stop the envelope.
  EXPECT_EQ(p.Channel(0).volEnvState.pos, 12);
  EXPECT_EQ(p.Channel(0).keyOn, 0);
  p.PlayRow({{InstrCmd(0), NoteCmd(50), {CMD_TONE_PORTA, 0x10}}}, 1);
  // Back to 0, then moved on by the row's single tick. The voice itself is not started again.
  EXPECT_EQ(p.Channel(0).volEnvState.pos, 1);
  EXPECT_EQ(p.Channel(0).keyOn, 1);
  EXPECT_EQ(p.device.Calls(Op::StartVoice).size(), 1u);
}

TEST(KeyOffRuleTest, SilencesAtOnceWithoutVolumeEnvelope) {
  for (bool envelope : {false, true}) {
    CommandHarness p(1, SONG_KEYOFF_SILENCES);
    p.AddSampleInstruments(1);
    if (envelope) {
      p.instruments[0].volEnv.flags = ENV_ON;
      // A single point at 256 holds full volume, so the mere presence of an envelope makes the
      // difference between the two passes.
      p.instruments[0].volEnv.numPoints = 1;
      p.instruments[0].volEnv.points[0] = {0, 256};
    }
    p.Start();
    p.PlayRow({{InstrCmd(0), NoteCmd(48)}});
    p.PlayRow({{{CMD_KEY_OFF}}}, 1);
    EXPECT_EQ(p.Channel(0).keyOn, 0);
    EXPECT_EQ(p.Channel(0).volume, envelope ? 64 : 0) << envelope;
    EXPECT_EQ(p.Last(Op::SetVolume, 0, p.logTick - 1), envelope ? 128 : 0) << envelope;
  }
}

TEST(InstrumentRestartRuleTest, RestartsEndedNotesAndRefreshesFade) {
  CommandHarness p(1, SONG_INSTR_RESTARTS);
  p.AddSampleInstruments(1);
  MODENV& env = p.instruments[0].volEnv;
  env.flags = ENV_ON;
  env.numPoints = 2;
  env.points[0] = {0, 256};
  // The envelope reaches 0 on tick 2, well within the first row, and so the note counts as ended.
  env.points[1] = {2, 0};
  p.instruments[0].fadeout = 1000;
  p.Start();
  p.PlayRow({{InstrCmd(0), NoteCmd(48)}});
  ASSERT_TRUE(p.Channel(0).volEnvState.flags & ENV_ENDED_ZERO);
  // The number alone starts the ended note again, without a note in the row.
  p.PlayRow({{InstrCmd(0)}});
  EXPECT_EQ(p.device.Calls(Op::StartVoice).size(), 2u);
  p.PlayRow({{{CMD_KEY_OFF}}});
  EXPECT_LT(p.Channel(0).fade, 32768);
  p.PlayRow({{InstrCmd(0)}}, 1);
  EXPECT_EQ(p.Channel(0).fade, 32768 - 1000);  // full again, then this tick's fade-out
  // After the key-off the number only makes the fade full; it starts no third voice.
  EXPECT_EQ(p.device.Calls(Op::StartVoice).size(), 2u);
}

TEST(NoteDelayTest, HoldsTheNoteUntilItsTick) {
  struct Case {
    uint8_t code, param;
    uint32_t songFlags;
    // Ticks count from 0 and the row has 6, so a delay of 9 never comes due. A delay of 0 drops
    // the note unless the rule bit lets it play at once.
    int startTick;  // -1: never within the row
  };
  const Case cases[] = {
      {CMD_EXTENDED, 0xD3, 0, 3},
      {CMD_EXTENDED, 0xD0, 0, -1},
      {CMD_EXTENDED, 0xD0, SONG_DELAY0_PLAYS, 0},
      {CMD_EXTENDED, 0xD9, 0, -1},
      {CMD_SPECIAL, 0xD2, 0, 2},
  };
  for (const Case& c : cases) {
    CommandHarness p(1, c.songFlags);
    p.AddSampleInstruments(1);
    p.Start();
    p.PlayRow({{InstrCmd(0), NoteCmd(48), {c.code, c.param}}});
    auto starts = p.device.Calls(Op::StartVoice);
    if (c.startTick < 0) {
      EXPECT_TRUE(starts.empty()) << std::hex << int{c.param};
      // A voice that waits for its delayed note must not be touched, not even by a volume call.
      EXPECT_TRUE(p.device.Calls(Op::SetVolume).empty());
      p.Wait(1);  // the delay outlasted the row: the voice is given up
      EXPECT_EQ(p.Channel(0).voice, -1);
      EXPECT_TRUE(p.device.Calls(Op::StartVoice).empty());
    } else {
      ASSERT_EQ(starts.size(), 1u) << std::hex << int{c.param};
      EXPECT_EQ(starts[0].tick, c.startTick) << std::hex << int{c.param};
    }
  }
}

TEST_F(NoteRulesTest, PatternDelayRepetitionsPlayNoNotes) {
  h.Start();
  PlayNote(48);
  // Set after the first note, so that only the second row counts as a repetition.
  h.s.seq.delayCount = 1;
  h.PlayRow({{InstrCmd(1), NoteCmd(50), {CMD_OFFSET, 0x20}}});
  EXPECT_EQ(Starts(), 1u);
  EXPECT_EQ(h.Channel(0).instrument, 0);
  // Still -1: the offset command, too, was skipped and left nothing for a later note.
  EXPECT_EQ(h.Channel(0).startOffset, -1);
}

}  // namespace

namespace {

TEST(KeyOffTest, NoteAndKeyOffInOneRowReleaseTheNewNote) {
  CommandHarness p(1);
  p.AddSampleInstruments(1);
  p.instruments[0].fadeout = 1000;
  p.Start();
  p.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_KEY_OFF}}}, 1);
  EXPECT_EQ(p.Channel(0).keyOn, 1);  // the voice start pressed it
  p.PlayRow({{InstrCmd(0), NoteCmd(48), {CMD_KEY_OFF}}}, 3);
  EXPECT_EQ(p.Channel(0).keyOn, 0);
  // The release takes hold after the start tick, so ticks 1 and 2 of the three fade by 1000 each.
  EXPECT_EQ(p.Channel(0).fade, 32768 - 2000);
}

}  // namespace
