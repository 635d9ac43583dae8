// The per-tick voice update: voice start, the volume chain, panning, frequency, fade-out and
// release.
#include <gtest/gtest.h>

#include "playback/voices.h"
#include "support/command_harness.h"

namespace {

using Op = RecordingDevice::Op;

// A single point holds its value from the first tick on. In a volume envelope 256 is full scale,
// so 128 turns a volume of 128 into 64.
MODENV OnePoint(uint16_t value) {
  MODENV env{};
  env.flags = ENV_ON;
  env.numPoints = 1;
  env.points[0] = {0, value};
  return env;
}

class VoiceUpdateTest : public ::testing::Test {
 protected:
  explicit VoiceUpdateTest(uint32_t songFlags = 0) : h(1, songFlags) {}
  void SetUp() override { h.AddSampleInstruments(1); }
  // Plays a full row of six ticks; tests that look at the first tick call PlayRow with a count of
  // 1 instead.
  void StartNote() { h.PlayRow({{InstrCmd(0), NoteCmd(48)}}); }
  // logTick is the number of the next tick, so the last finished one is logTick - 1.
  int64_t LastVolume() const { return h.Last(Op::SetVolume, 0, h.logTick - 1); }
  CommandHarness h;
};

TEST_F(VoiceUpdateTest, NoteStartSendsStartVolumePanAndFrequency) {
  h.samples[0].loopStart = 100;
  h.samples[0].loopEnd = 900;
  h.samples[0].length = 1000;
  h.samples[0].flags = SMP_LOOP | SMP_SIGNED | SMP_LOOPSTART;
  h.Start();
  h.PlayRow({{InstrCmd(0), NoteCmd(48)}}, 1);
  auto starts = h.device.Calls(Op::StartVoice);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].voice, 0);
  EXPECT_EQ(starts[0].sample, 1);
  EXPECT_EQ(starts[0].value, 100u);  // SMP_LOOPSTART: from the loop start
  EXPECT_EQ(starts[0].length, 1000u);
  EXPECT_EQ(starts[0].loopStart, 100u);
  EXPECT_EQ(starts[0].loopEnd, 900u);
  EXPECT_EQ(starts[0].flags, SMP_LOOP | SMP_SIGNED | SMP_LOOPSTART);
  EXPECT_EQ(h.Last(Op::SetVolume, 0, 0), 128);
  EXPECT_EQ(h.Last(Op::SetPan, 0, 0), 0);  // channel 0's preset panning
  EXPECT_EQ(h.Last(Op::SetFrequency, 0, 0), 8363);
  EXPECT_EQ(h.Channel(0).keyOn, 1);
  EXPECT_EQ(h.Channel(0).fade, 32768);
}

TEST_F(VoiceUpdateTest, VolumeChain) {
  struct Case {
    int volume, chanVol, insGlobal, smpGlobal, globalVolume;
    int64_t expected;
  };
  // Each factor counts as a share of its full value, and the shares multiply onto 128. The last
  // case has five factors of three quarters: 128 * 0.75^5 is 30.4, sent as 30.
  const Case cases[] = {
      {64, 64, 128, 64, 128, 128}, {32, 64, 128, 64, 128, 64}, {64, 32, 128, 64, 128, 64},
      {64, 64, 64, 64, 128, 64},   {64, 64, 128, 32, 128, 64}, {64, 64, 128, 64, 64, 64},
      {1, 64, 128, 64, 128, 2},    {64, 1, 1, 1, 1, 0},        {0, 64, 128, 64, 128, 0},
      {48, 48, 96, 48, 96, 30},
  };
  h.Start();
  for (const Case& c : cases) {
    h.instruments[0].globalVol = static_cast<uint8_t>(c.insGlobal);
    h.samples[0].globalVol = static_cast<uint8_t>(c.smpGlobal);
    h.module.chanVol[0] = static_cast<uint8_t>(c.chanVol);
    h.s.seq.globalVolume = static_cast<int16_t>(c.globalVolume);
    // The volume gets a row of its own after the note, so that LastVolume reads a tick on which
    // the case's values are in force.
    StartNote();
    h.PlayRow({{{CMD_SET_VOL, static_cast<uint8_t>(c.volume)}}});
    EXPECT_EQ(LastVolume(), c.expected) << c.volume << " " << c.chanVol << " " << c.insGlobal << " "
                                        << c.smpGlobal << " " << c.globalVolume;
  }
}

// fade falls from 32768 by 1024 a tick, which takes 4 off the volume of 128. The volume is sent
// before the fade drops, so the key-off tick still sends 128, and the 32nd tick sends 4 with fade
// already at 0. The voice is given up one tick later.
TEST_F(VoiceUpdateTest, FadeOut1024ReachesZeroIn32TicksThenReleases) {
  h.instruments[0].fadeout = 1024;
  h.Start();
  StartNote();
  int keyOffTick = h.logTick;
  h.PlayRow({{{CMD_KEY_OFF}}}, 1);
  std::vector<int64_t> expected;
  for (int t = 0; t < 32; ++t) expected.push_back(128 - 4 * t);
  h.PlayRow({{}}, 31);
  EXPECT_EQ(h.Series(Op::SetVolume, 0, keyOffTick, 32), expected);
  EXPECT_EQ(h.Channel(0).fade, 0);
  EXPECT_TRUE(h.device.Calls(Op::ClearVoice).empty());
  h.PlayRow({{}}, 1);
  EXPECT_EQ(h.device.Calls(Op::ClearVoice).size(), 1u);
  EXPECT_EQ(h.Channel(0).voice, -1);
  EXPECT_EQ(h.VoicesOwned(), 0);
}

TEST_F(VoiceUpdateTest, NoFadeWhileTheKeyIsHeld) {
  h.instruments[0].fadeout = 1024;
  h.Start();
  StartNote();
  h.Wait(3);
  EXPECT_EQ(h.Channel(0).fade, 32768);
  EXPECT_EQ(LastVolume(), 128);
}

// 128 is the envelope's middle and leaves the pan alone. The swing is the distance to the nearer
// side: pan 200 with envelope 0 gives 200 - 56 = 144, and pan 64 with 256 gives 64 + 64 = 128. Pan
// 128 with 256 would reach 256 and is capped at 255.
TEST_F(VoiceUpdateTest, PanningEnvelopeScalesTowardTheNearerSide) {
  struct Case {
    int pan;
    uint16_t envelope;
    bool samplePan;
    int64_t expected;
  };
  const Case cases[] = {
      {128, 256, true, 255}, {128, 0, true, 0},     {64, 256, true, 128},
      {200, 0, true, 144},   {128, 128, true, 128}, {128, 256, false, 255},
  };
  for (const Case& c : cases) {
    CommandHarness p(1);
    p.AddSampleInstruments(1);
    // Both the sample and the channel get the case's pan, and SMP_PAN is what differs, so the
    // result must be the same from either source.
    p.samples[0].flags = SMP_LOOP | (c.samplePan ? SMP_PAN : 0);
    p.samples[0].defaultPan = static_cast<uint8_t>(c.pan);
    p.module.chanPan[0] = static_cast<uint8_t>(c.pan);
    p.instruments[0].panEnv = OnePoint(c.envelope);
    p.Start();
    p.PlayRow({{InstrCmd(0), NoteCmd(48)}}, 1);
    EXPECT_EQ(p.Last(Op::SetPan, 0, 0), c.expected) << c.pan << " " << c.envelope;
  }
}

TEST_F(VoiceUpdateTest, VolumeEnvelopeScalesVolume) {
  h.instruments[0].volEnv = OnePoint(128);
  h.Start();
  StartNote();
  EXPECT_EQ(LastVolume(), 64);
}

TEST_F(VoiceUpdateTest, InactiveVoiceIsReleased) {
  h.Start();
  StartNote();
  h.device.active[0] = false;  // the sample has played to its end
  h.PlayRow({{}}, 1);
  EXPECT_EQ(h.Channel(0).voice, -1);
  EXPECT_EQ(h.device.Calls(Op::ClearVoice).size(), 1u);
}

TEST_F(VoiceUpdateTest, PeriodIsLimitedBeforeTheFrequency) {
  h.Start();
  StartNote();
  // Set by hand, the base period goes below the lower limit of 5 and then above the upper limit of
  // 5000000. The frequency is worked out from the limited period: 14317456 / 5 is 2863491 in whole
  // numbers.
  h.Channel(0).basePeriod = 2;
  h.PlayRow({{}}, 1);
  EXPECT_EQ(h.Channel(0).period, 5u);
  EXPECT_EQ(h.Last(Op::SetFrequency, 0, h.logTick - 1), 14317456 / 5);
  h.Channel(0).basePeriod = 9000000;
  h.PlayRow({{}}, 1);
  EXPECT_EQ(h.Channel(0).period, 5000000u);
}

TEST_F(VoiceUpdateTest, GhostVoiceSendsSilence) {
  h.Start();
  StartNote();
  h.Channel(0).state |= REC_GHOST;
  h.PlayRow({{}}, 1);
  EXPECT_EQ(LastVolume(), 0);
  EXPECT_EQ(h.Channel(0).lastVolume, 0);
}

TEST_F(VoiceUpdateTest, SoundEffectVoicesAreLeftAlone) {
  h.Start();
  CHANREC* fx = AllocBackgroundRecord(h.s);
  ASSERT_NE(fx, nullptr);
  fx->state = REC_SOUND_EFFECT;
  fx->voice = static_cast<int8_t>(AllocVoice(h.s, true));
  // The record and the voice table must point at each other, and the device must report the voice
  // as active, or the effect would count as ended.
  h.s.voiceOwner[fx->voice] = fx;
  h.device.active[fx->voice] = true;
  h.Wait(2);
  EXPECT_TRUE(h.device.calls.empty());
  // A sounding sound effect keeps its voice against new notes; once it has ended it is taken back.
  StartNote();
  // The effect holds voice 0, so the note gets the next one.
  EXPECT_EQ(h.Channel(0).voice, 1);
  h.device.active[0] = false;
  // Taking voice 0 back also clears the old owner's link to it.
  EXPECT_EQ(AllocVoice(h.s, false), 0);
  EXPECT_EQ(fx->voice, -1);
}

class FadeRulesTest : public VoiceUpdateTest {
 protected:
  FadeRulesTest() : VoiceUpdateTest(SONG_FADE_RULES) {}
};

TEST_F(FadeRulesTest, LoopingEnvelopeFadesOnlyAfterKeyOff) {
  MODENV env{};
  env.flags = ENV_ON | ENV_LOOP;
  env.numPoints = 2;
  env.points[0] = {0, 256};
  env.points[1] = {4, 256};
  env.loopStart = 0;
  env.loopEnd = 1;
  h.instruments[0].volEnv = env;
  h.instruments[0].fadeout = 2048;
  h.Start();
  StartNote();
  h.Wait(2);
  EXPECT_EQ(h.Channel(0).fade, 32768);
  // Two ticks at 2048 each leave 28672.
  h.PlayRow({{{CMD_KEY_OFF}}}, 2);
  EXPECT_EQ(h.Channel(0).fade, 32768 - 2 * 2048);
}

// With the song flag set, reaching the last point starts the fade without a key off. The first row
// covers envelope ticks 0 to 2; the next three ticks stand at the last point and each take 1000,
// which leaves 29768.
TEST_F(FadeRulesTest, EnvelopeAtItsLastPointFadesWithKeyHeld) {
  MODENV env{};
  env.flags = ENV_ON;
  env.numPoints = 2;
  env.points[0] = {0, 256};
  env.points[1] = {3, 256};
  h.instruments[0].volEnv = env;
  h.instruments[0].fadeout = 1000;
  h.Start();
  h.PlayRow({{InstrCmd(0), NoteCmd(48)}}, 3);
  EXPECT_EQ(h.Channel(0).fade, 32768);  // the fourth tick reaches the last point
  h.PlayRow({{}}, 3);
  EXPECT_EQ(h.Channel(0).fade, 32768 - 3000);
}

TEST_F(FadeRulesTest, KeyOffWithoutEnvelopeFades) {
  h.instruments[0].fadeout = 1000;
  h.Start();
  StartNote();
  EXPECT_EQ(h.Channel(0).fade, 32768);  // the key held: no fade
  h.PlayRow({{{CMD_KEY_OFF}}});
  EXPECT_EQ(h.Channel(0).fade, 32768 - 6 * 1000);
}

}  // namespace
