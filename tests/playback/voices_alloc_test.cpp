// Record reset, voice release, background records and the voice-stealing order.
#include <gtest/gtest.h>

#include "playback/voices.h"
#include "support/command_harness.h"

namespace {

using Op = RecordingDevice::Op;

class VoiceAllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.AddSampleInstruments(1);
    h.Start();
  }
  // Every voice owned by a sounding background record.
  void FillVoices() {
    for (int v = 0; v < kVoices; ++v) {
      CHANREC* r = h.s.BackgroundRecord(v);
      r->voice = static_cast<int8_t>(v);
      r->ins = &h.instruments[0];
      r->smp = &h.samples[0];
      r->fade = 32768;
      r->lastVolume = static_cast<uint8_t>(100 - v);
      h.s.voiceOwner[v] = r;
      h.device.active[v] = true;
    }
  }
  CommandHarness h{2};
};

TEST_F(VoiceAllocTest, ResetSilencesEveryVoiceAndEmptiesRecords) {
  // Leaves a channel and a background record holding voices, so that the reset has links to undo.
  h.Channel(1).volume = 33;
  h.Channel(1).voice = 5;
  h.s.voiceOwner[5] = &h.Channel(1);
  h.s.BackgroundRecord(3)->voice = 7;
  h.s.startPan[0] = 40;
  h.s.startPan[1] = 200;
  ResetRecords(h.s);
  // All 64 voices are silenced, including those that no record owned.
  EXPECT_EQ(h.device.Calls(Op::SetVolume).size(), 64u);
  EXPECT_EQ(h.device.Calls(Op::SetFrequency).size(), 64u);
  for (const auto& c : h.device.Calls(Op::SetVolume)) EXPECT_EQ(c.value, 0u);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(h.Channel(c).voice, -1);
    EXPECT_EQ(h.Channel(c).state, REC_CHANNEL);
    EXPECT_EQ(h.Channel(c).pan, c == 0 ? 40 : 200);  // the channel's starting panning
    EXPECT_EQ(h.Channel(c).channel, c);
    EXPECT_EQ(h.Channel(c).volume, 0);
  }
  for (int i = 0; i < kVoices; ++i) {
    EXPECT_EQ(h.s.BackgroundRecord(i)->voice, -1);
    EXPECT_EQ(h.s.BackgroundRecord(i)->state, REC_BG_RECORD);
  }
  EXPECT_EQ(h.VoicesOwned(), 0);
  EXPECT_EQ(h.s.current, nullptr);
}

TEST_F(VoiceAllocTest, ReleaseEmptiesBackgroundRecordsOnly) {
  CHANREC& ch = h.Channel(0);
  ch.voice = 2;
  ch.volume = 40;
  ch.trigger = TRIG_START;
  h.s.voiceOwner[2] = &ch;
  ReleaseVoice(h.s, ch);
  // A channel record loses its voice and its pending trigger but keeps its volume, because the
  // channel goes on playing later notes.
  EXPECT_EQ(ch.voice, -1);
  EXPECT_EQ(ch.trigger, 0);
  EXPECT_EQ(ch.volume, 40);
  EXPECT_EQ(h.s.voiceOwner[2], nullptr);
  CHANREC* bg = AllocBackgroundRecord(h.s);
  *bg = ch;
  // The copy brings along the channel's volume of 40, so the zero expected after the release
  // proves that a background record is emptied completely.
  bg->state = REC_BG_RECORD | REC_BACKGROUND;
  bg->voice = 3;
  h.s.voiceOwner[3] = bg;
  ReleaseVoice(h.s, *bg);
  EXPECT_EQ(bg->volume, 0);
  EXPECT_EQ(bg->state, 0);
  EXPECT_EQ(bg->voice, -1);
  EXPECT_EQ(h.device.Calls(Op::ClearVoice).size(), 2u);
}

TEST_F(VoiceAllocTest, BackgroundRecordsRunOut) {
  for (int i = 0; i < kVoices; ++i) {
    CHANREC* r = AllocBackgroundRecord(h.s);
    ASSERT_EQ(r, h.s.BackgroundRecord(i));
    // Holding a voice is what marks a record as used. Without this line the next call would return
    // the same record again.
    r->voice = static_cast<int8_t>(i);
  }
  EXPECT_EQ(AllocBackgroundRecord(h.s), nullptr);
}

TEST_F(VoiceAllocTest, TakesFreeVoicesFirst) {
  FillVoices();
  // The device still reports voice 40 as playing; having no owner is enough to make it free.
  h.s.voiceOwner[40] = nullptr;
  EXPECT_EQ(AllocVoice(h.s, false), 40);
}

// Voice 9 is altered in one way per case, and an unforced request must either take it or return
// -1. A pending start outweighs a finished fade, a ghost must also have a last volume of 0, and a
// sound effect is judged by whether the device still plays it, not by its fade.
TEST_F(VoiceAllocTest, TakesInaudibleVoicesBeforeRefusing) {
  struct Case {
    const char* name;
    void (*make)(CHANREC&, RecordingDevice&, int voice);
    bool taken;
  };
  const Case cases[] = {
      {"ended", [](CHANREC&, RecordingDevice& d, int v) { d.active[v] = false; }, true},
      {"faded", [](CHANREC& r, RecordingDevice&, int) { r.fade = 0; }, true},
      {"silent ghost",
       [](CHANREC& r, RecordingDevice&, int) {
         r.state |= REC_GHOST;
         r.lastVolume = 0;
       },
       true},
      {"ghost still sounding", [](CHANREC& r, RecordingDevice&, int) { r.state |= REC_GHOST; },
       false},
      {"envelope ended at zero",
       [](CHANREC& r, RecordingDevice&, int) {
         r.volEnvState.flags = ENV_ON | ENV_ENDED | ENV_ENDED_ZERO;
       },
       true},
      {"no sample", [](CHANREC& r, RecordingDevice&, int) { r.smp = nullptr; }, true},
      {"no instrument", [](CHANREC& r, RecordingDevice&, int) { r.ins = nullptr; }, true},
      {"faded but starting",
       [](CHANREC& r, RecordingDevice&, int) {
         r.fade = 0;
         r.trigger = TRIG_START;
       },
       false},
      {"sounding sound effect",
       [](CHANREC& r, RecordingDevice&, int) {
         r.state = REC_SOUND_EFFECT;
         r.fade = 0;
       },
       false},
      {"ended sound effect",
       [](CHANREC& r, RecordingDevice& d, int v) {
         r.state = REC_SOUND_EFFECT;
         d.active[v] = false;
       },
       true},
  };
  for (const Case& c : cases) {
    // Clears the flags and triggers of the previous case, which FillVoices alone would leave in
    // the records.
    ResetRecords(h.s);
    FillVoices();
    c.make(*h.s.voiceOwner[9], h.device, 9);
    EXPECT_EQ(AllocVoice(h.s, false), c.taken ? 9 : -1) << c.name;
    if (c.taken) {
      // A taken voice comes back already detached from its old owner, ready for a new one.
      EXPECT_EQ(h.s.voiceOwner[9], nullptr) << c.name;
    }
  }
}

TEST_F(VoiceAllocTest, ForceStealsTheQuietestBackgroundNote) {
  FillVoices();
  // Channel notes are kept while background notes remain.
  for (int v = 60; v < 64; ++v) {
    CHANREC& ch = *h.s.BackgroundRecord(v);
    ch.state = REC_CHANNEL;
    // Quieter than any background note, so choosing by volume alone would pick one of these. The
    // unforced call still refuses them, since a last volume of 0 without the ghost flag doesn't
    // count as inaudible.
    ch.lastVolume = 0;
  }
  EXPECT_EQ(AllocVoice(h.s, false), -1);
  EXPECT_EQ(AllocVoice(h.s, true), 59);  // lastVolume 100 - 59, the lowest background one
  EXPECT_EQ(h.s.voiceOwner[59], nullptr);
}

}  // namespace

namespace {

// Fixes the order among the remaining kinds: a sounding channel note goes first, then a starting
// one, then sound effects by volume. Kind comes before volume: voice 10, at 90, is taken while
// much quieter effects sound.
TEST_F(VoiceAllocTest, ForceKeepsStartingNotesAndSoundEffectsForLast) {
  FillVoices();
  for (int v = 0; v < kVoices; ++v) h.s.voiceOwner[v]->state = REC_SOUND_EFFECT;
  CHANREC* starting = h.s.voiceOwner[10];
  starting->state = REC_CHANNEL;
  starting->trigger = TRIG_START;
  CHANREC* sounding = h.s.voiceOwner[20];
  sounding->state = REC_CHANNEL;
  EXPECT_EQ(AllocVoice(h.s, true), 20);
  // The voice was detached when it was taken. Without an owner it would count as free and be
  // returned again by the next call.
  h.s.voiceOwner[20] = sounding;  // back as a sounding sound effect
  h.device.active[20] = true;
  sounding->voice = 20;
  sounding->state = REC_SOUND_EFFECT;
  EXPECT_EQ(AllocVoice(h.s, true), 10);
  // Voice 10 is put back in the same way, with its trigger cleared, so that just sounding effects
  // remain and volume decides: voice 63 is the quietest at 37.
  h.s.voiceOwner[10] = starting;
  h.device.active[10] = true;
  starting->voice = 10;
  starting->state = REC_SOUND_EFFECT;
  starting->trigger = 0;
  EXPECT_EQ(AllocVoice(h.s, true), 63);  // the quietest sound effect
}

}  // namespace
