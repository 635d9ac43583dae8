// New-note actions, duplicate checks, ghost voices and past-note actions.
#include <gtest/gtest.h>

#include "playback/notes.h"
#include "playback/voices.h"
#include "support/command_harness.h"

namespace {

using Op = RecordingDevice::Op;

// Every test starts with one channel and one instrument whose old notes continue, so a second note
// pushes the first into a background record unless the test changes the action through ins().
class NnaTest : public ::testing::Test {
 protected:
  NnaTest() : h(1) {
    h.AddSampleInstruments(1);
    ins().nna = NNA_CONTINUE;
  }
  MODINSTR& ins() { return h.instruments[0]; }
  void PlayNote(uint8_t note) { h.PlayRow({{InstrCmd(0), NoteCmd(note)}}); }
  // Voice numbers in the order they were started since the log was last cleared. A repeated number
  // means that a later note took over the voice of an earlier one.
  std::vector<int> StartedVoices() const {
    std::vector<int> v;
    for (const auto& c : h.device.Calls(Op::StartVoice)) v.push_back(c.voice);
    return v;
  }
  // Null covers two cases: the voice is free, or its owner is the channel's own record. A non-null
  // result therefore proves that the note has left the channel and still holds its voice.
  CHANREC* BackgroundWithVoice(int voice) {
    CHANREC* r = h.s.voiceOwner[voice];
    return r != nullptr && (r->state & REC_BG_RECORD) ? r : nullptr;
  }
  CommandHarness h;
};

TEST_F(NnaTest, ContinueOccupiesThreeVoices) {
  h.Start();
  PlayNote(48);
  PlayNote(52);
  PlayNote(55);
  EXPECT_EQ(StartedVoices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(h.VoicesOwned(), 3);
  EXPECT_EQ(h.Channel(0).voice, 2);
  for (int v : {0, 1}) {
    CHANREC* b = BackgroundWithVoice(v);
    ASSERT_NE(b, nullptr) << v;
    // Masking both bits checks two things at once: the background bit is set and the channel bit
    // is gone.
    EXPECT_EQ(b->state & (REC_CHANNEL | REC_BACKGROUND), REC_BACKGROUND);
    EXPECT_EQ(b->channel, 0);
    EXPECT_EQ(b->keyOn, 1);
    EXPECT_EQ(h.Last(Op::SetVolume, v, h.logTick - 1), 128);  // still sounding
  }
  EXPECT_EQ(BackgroundWithVoice(0)->playNote, 48);
  EXPECT_EQ(BackgroundWithVoice(1)->playNote, 52);
}

TEST_F(NnaTest, CutReusesTheVoice) {
  ins().nna = NNA_CUT;
  h.Start();
  PlayNote(48);
  PlayNote(52);
  EXPECT_EQ(StartedVoices(), (std::vector<int>{0, 0}));
  EXPECT_EQ(h.VoicesOwned(), 1);
}

// With the option on, a cut note keeps its voice at volume 0 in a background record, so the next
// note has to start on another voice.
TEST_F(NnaTest, GhostVoicesKeepOldNotesSilently) {
  ins().nna = NNA_CUT;
  h.s.options.ghostVoices = true;
  h.Start();
  PlayNote(48);
  PlayNote(52);
  CHANREC* ghost = BackgroundWithVoice(0);
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->state & REC_GHOST);
  EXPECT_EQ(h.Last(Op::SetVolume, 0, h.logTick - 1), 0);
  EXPECT_EQ(h.Last(Op::SetVolume, 1, h.logTick - 1), 128);
  // A silent ghost is the first voice to give up when the next note needs one.
  PlayNote(55);
  // Voice 0 comes back although voice 2 was never used. Note 52 then becomes the ghost on voice 1,
  // which keeps the total at two.
  EXPECT_EQ(StartedVoices(), (std::vector<int>{0, 1, 0}));
  ASSERT_NE(BackgroundWithVoice(1), nullptr);
  EXPECT_TRUE(BackgroundWithVoice(1)->state & REC_GHOST);
  EXPECT_EQ(h.VoicesOwned(), 2);
}

// The old notes would continue, so {0, 1} means that the check found no duplicate and {0, 0} that
// it found one and cut it. Each case needs its own harness to begin with free voices and an empty
// log.
TEST_F(NnaTest, DuplicateCheckCutsTheSameNote) {
  struct Case {
    uint8_t dupCheck;
    uint8_t secondNote;
    int secondInstrument;
    std::vector<int> voices;
  };
  const Case cases[] = {
      {DUP_NOTE, 48, 0, {0, 0}},        // same note: cut
      {DUP_NOTE, 50, 0, {0, 1}},        // other note: continue
      {DUP_SAMPLE, 50, 0, {0, 0}},      // same sample
      {DUP_SAMPLE, 50, 1, {0, 1}},      // other sample
      {DUP_INSTRUMENT, 50, 0, {0, 0}},  // same instrument
      {DUP_INSTRUMENT, 48, 1, {0, 1}},  // other instrument
      {DUP_OFF, 48, 0, {0, 1}},         // no check
  };
  for (const Case& c : cases) {
    CommandHarness p(1);
    p.AddSampleInstruments(2);
    // Both instruments get the same settings, so the outcome does not depend on whether the old or
    // the new note's instrument is asked.
    for (MODINSTR& i : p.instruments) {
      i.nna = NNA_CONTINUE;
      i.dupCheck = c.dupCheck;
      i.dupAction = NNA_CUT;
    }
    p.Start();
    p.PlayRow({{InstrCmd(0), NoteCmd(48)}});
    p.PlayRow({{InstrCmd(static_cast<uint8_t>(c.secondInstrument)), NoteCmd(c.secondNote)}});
    std::vector<int> voices;
    for (const auto& call : p.device.Calls(Op::StartVoice)) voices.push_back(call.voice);
    EXPECT_EQ(voices, c.voices) << "check " << int{c.dupCheck} << " note " << int{c.secondNote};
  }
}

TEST_F(NnaTest, DuplicateActionNoteOff) {
  ins().dupCheck = DUP_NOTE;
  ins().dupAction = NNA_NOTE_OFF;
  // At 4096 per tick the fade goes from 32768 to 0 in 8 steps, soon enough to see the released
  // note free its voice.
  ins().fadeout = 4096;
  h.Start();
  PlayNote(48);
  PlayNote(48);
  CHANREC* old = BackgroundWithVoice(0);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->keyOn, 0);
  EXPECT_LT(old->fade, 32768);
  h.Wait(2);  // 8 ticks of fade-out empty it
  EXPECT_EQ(h.s.voiceOwner[0], nullptr);
  EXPECT_EQ(h.Channel(0).voice, 1);
}

TEST_F(NnaTest, NoteFadeFadesUnderTheFadeRule) {
  h.module.songFlags = SONG_FADE_RULES;
  ins().nna = NNA_NOTE_FADE;
  ins().fadeout = 1000;
  h.Start();
  PlayNote(48);
  PlayNote(52);
  CHANREC* old = BackgroundWithVoice(0);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->keyOn, 1);
  // The key stays down, yet the fade has run for the 6 ticks of the second note's row at 1000
  // each. The new note keeps a full fade of its own.
  EXPECT_EQ(old->fade, 32768 - 6000);
  EXPECT_EQ(h.Channel(0).fade, 32768);
}

// Note 50 obeys the override and reuses voice 0; note 52 finds it used up and continues on voice
// 1.
TEST_F(NnaTest, OverrideAppliesToTheNextNoteOnly) {
  h.Start();
  PlayNote(48);
  h.PlayRow({{{CMD_SPECIAL, 0x73}}});
  PlayNote(50);  // cut
  PlayNote(52);  // the instrument's continue again
  EXPECT_EQ(StartedVoices(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(h.Channel(0).nnaOverride, 0);
  // The instrument now cuts, so only the override can explain a start on voice 2 while notes 50
  // and 52 keep voices 0 and 1.
  ins().nna = NNA_CUT;
  h.PlayRow({{{CMD_SPECIAL, 0x74}}});  // continue once
  PlayNote(53);
  EXPECT_EQ(StartedVoices().back(), 2);
}

TEST_F(NnaTest, PastNoteActions) {
  // A slow fade: 32768 / 512 is 64 ticks, so the released note still owns voice 0 when the last
  // command cuts it.
  ins().fadeout = 512;
  h.Start();
  PlayNote(48);
  PlayNote(52);
  CHANREC* old = BackgroundWithVoice(0);
  ASSERT_NE(old, nullptr);
  h.PlayRow({{{CMD_SPECIAL, 0x71}}});
  EXPECT_EQ(old->keyOn, 0);
  EXPECT_EQ(h.Channel(0).keyOn, 1);
  // The bit is cleared by hand because the old note already carries it; otherwise the check after
  // 0x72 would pass even if the command did nothing.
  old->state &= static_cast<uint16_t>(~REC_BACKGROUND);
  h.PlayRow({{{CMD_SPECIAL, 0x72}}});
  EXPECT_TRUE(old->state & REC_BACKGROUND);
  h.device.ClearLog();
  h.PlayRow({{{CMD_SPECIAL, 0x70}}});
  ASSERT_EQ(h.device.Calls(Op::ClearVoice).size(), 1u);
  EXPECT_EQ(h.device.Calls(Op::ClearVoice)[0].voice, 0);
  EXPECT_EQ(h.s.voiceOwner[0], nullptr);
  EXPECT_EQ(h.Channel(0).voice, 1);
}

TEST_F(NnaTest, PastNoteActionsLeaveOtherChannelsAlone) {
  CommandHarness p(2);
  p.AddSampleInstruments(1);
  p.instruments[0].nna = NNA_CONTINUE;
  p.Start();
  p.PlayRow({{InstrCmd(0), NoteCmd(48)}, {InstrCmd(0), NoteCmd(48)}});
  p.PlayRow({{InstrCmd(0), NoteCmd(50)}, {InstrCmd(0), NoteCmd(50)}});
  EXPECT_EQ(p.VoicesOwned(), 4);
  // The command stands on channel 1 only, so one of the two background notes goes and channel 0's
  // first note stays on voice 0.
  p.PlayRow({{}, {{CMD_SPECIAL, 0x70}}});
  EXPECT_EQ(p.VoicesOwned(), 3);
  EXPECT_EQ(p.s.voiceOwner[0]->channel, 0);
}

TEST_F(NnaTest, OutOfVoicesCutsTheOldNote) {
  h.Start();
  PlayNote(48);
  for (int v = 1; v < kVoices; ++v) {  // every other voice plays a sound effect
    // The record and the voice table must point at each other, and the device must report the
    // voice as active, for it to count as taken.
    CHANREC* fx = AllocBackgroundRecord(h.s);
    fx->state = REC_SOUND_EFFECT;
    fx->voice = static_cast<int8_t>(v);
    h.s.voiceOwner[v] = fx;
    h.device.active[v] = true;
  }
  PlayNote(52);
  EXPECT_TRUE(h.s.outOfVoicesReported);
  // With no voice left the continue action cannot be kept: the new note takes the channel's own
  // voice and leaves the sound effects alone.
  EXPECT_EQ(h.Channel(0).voice, 0);
  EXPECT_EQ(StartedVoices(), (std::vector<int>{0, 0}));
}

}  // namespace
