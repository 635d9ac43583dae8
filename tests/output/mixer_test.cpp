// The channel mixer: levels, tick periods, loops, voice ends and the voice operations.
#include <gtest/gtest.h>

#include <vector>

#include "mixer_rig.h"
#include "output/mix_routines.h"
#include "output/output_matrix.h"
#include "output_probes.h"
#include "qx.h"

namespace {

// The mixer is examined straight from its constructor, without Init or SetOutput, so these values
// are the state that callers who configure nothing start from. The probe keeps a reference to the
// mixer, not a copy, so it reads the live fields.
TEST(Mixer, ConstructionDefaults) {
  ChannelMixer m;
  const ChannelMixerProbe probe{m};
  EXPECT_EQ(probe.NumVoices(), 64);
  EXPECT_TRUE(m.Output().quality);
  EXPECT_EQ(probe.MasterVolume(), 64);
  EXPECT_EQ(probe.Separation(), 0);
  EXPECT_EQ(probe.Balance(), 0);
  EXPECT_EQ(probe.EchoStage().echoCount, 0u);
  EXPECT_EQ(probe.EchoStage().lineLeft, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(probe.Client(i), nullptr);
}

// One output format and what Prepare has to derive from it. The routine number is a sum: stereo
// adds 1, interpolation 2 and quality 4, so stereo with quality is 5. The sample width does not
// enter the number; it shows in the shift, 12 for 16-bit and 20 for 8-bit output.
struct PrepareCase {
  MixerFormat format;
  int routine;
  const char* name;
  uint8_t shift;
  int32_t ampFactor;
  uint32_t chunkFrames;
};

class Prepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(Prepare, ChoosesRoutineFactorsAndChunk) {
  const PrepareCase& c = GetParam();
  MixerRig rig(c.format);
  rig.mixer.Prepare();
  const ChannelMixerProbe probe{rig.mixer};
  EXPECT_EQ(probe.Routine(), c.routine);
  // Comparing the name as well ties the number to its place in the routine table, so reordering
  // the table fails here even if the number is still computed the same way.
  EXPECT_STREQ(kMixRoutines[probe.Routine()].name, c.name);
  EXPECT_EQ(probe.Shift(), c.shift);
  EXPECT_EQ(probe.AmpFactor(), c.ampFactor);
  EXPECT_EQ(probe.ChunkFrames(), c.chunkFrames);
  // No frames left means that the first Render runs a tick before it mixes anything. The tests
  // below depend on this when they start their voices in tick 0.
  EXPECT_EQ(probe.TickLeft(), 0u);
}

// Without quality the factor is 262144, which is 256 x 1024: it makes up for 8-bit stored frames
// being 256 times smaller than 16-bit ones. A stereo chunk has half the frames of a mono one, 512
// against 1024, so both hold the same number of output samples.
INSTANTIATE_TEST_SUITE_P(
    Table, Prepare,
    ::testing::Values(
        PrepareCase{{44100, false, true, false, false}, 0, "MonoNormal", 12, 262144, 1024},
        PrepareCase{{44100, true, true, false, false}, 1, "StereoNormal", 12, 262144, 512},
        PrepareCase{{44100, false, false, true, false}, 2, "MonoInterpolation", 20, 262144, 1024},
        PrepareCase{{44100, true, true, true, false}, 3, "StereoInterpolation", 12, 262144, 512},
        PrepareCase{{44100, false, true, false, true}, 4, "MonoNormalQuality", 12, 1024, 1024},
        PrepareCase{{44100, true, false, false, true}, 5, "StereoNormalQuality", 20, 1024, 512},
        PrepareCase{
            {44100, false, true, true, true}, 6, "MonoInterpolationQuality", 12, 1024, 1024},
        PrepareCase{
            {44100, true, true, true, true}, 7, "StereoInterpolationQuality", 12, 1024, 512}));

// 3000 frames span several chunks of 512 and several tick periods of 882, so silence must also
// hold across those seams.
TEST(Mixer, SilenceIsZeroIn16BitAnd128In8Bit) {
  MixerRig wide({44100, true, true});
  wide.mixer.Prepare();
  for (int16_t s : wide.Render16(3000)) ASSERT_EQ(s, 0);
  MixerRig narrow({44100, true, false});
  narrow.mixer.Prepare();
  for (uint8_t s : narrow.Render8(3000)) ASSERT_EQ(s, 0x80);
}

// The first output frame expected for a full-scale sample. The right value is compared for stereo
// formats alone; mono rows put 0 there as a filler.
struct LevelCase {
  const char* what;
  MixerFormat format;
  uint8_t pan;
  int left, right;
};

class Levels : public ::testing::TestWithParam<LevelCase> {};

// A full-scale 32767 sample at volume 255 through the default matrix (LL = RR = 32).
TEST_P(Levels, FullScaleFrameThroughTheGains) {
  const LevelCase& c = GetParam();
  MixerRig rig(c.format);
  int16_t s = rig.Load16(std::vector<int16_t>(100, 32767));
  rig.client.onTick = [&](int t) {
    if (t == 0) {
      rig.Play(0, s, 100, c.format.rate);
      // Has to come after Play, which sets the pan to 128 itself. Both calls run inside the tick,
      // so the very first frame already has the case's pan.
      rig.mixer.SetVoicePan(0, c.pan);
    }
  };
  rig.mixer.Prepare();
  if (c.format.sixteenBit) {
    auto out = rig.Render16(10);
    EXPECT_EQ(out[0], c.left) << c.what;
    if (c.format.stereo) {
      EXPECT_EQ(out[1], c.right) << c.what;
    }
  } else {
    auto out = rig.Render8(10);
    EXPECT_EQ(out[0], c.left) << c.what;
    if (c.format.stereo) {
      EXPECT_EQ(out[1], c.right) << c.what;
    }
  }
}

// Worked out: 32767 x 1008 >> 12 is 8063, the 8-bit row is 31 + 128 = 159, and the 8-bit store
// gives 127 x 64 = 8128, a little under 8191 because the low byte is lost.
INSTANTIATE_TEST_SUITE_P(
    Table, Levels,
    ::testing::Values(
        // Gain saturates at 64, multiplier 1024: 32767 x 1024 >> 12.
        LevelCase{"mono 16-bit", {44100, false, true}, 128, 8191, 0},
        // volLeft 126, volRight 127: gains 63 and 64.
        LevelCase{"stereo pan 128", {44100, true, true}, 128, 32767 * 1008 >> 12, 8191},
        LevelCase{"stereo hard left", {44100, true, true}, 0, 8191, 0},
        // 8-bit output: shift 20, then offset by 128.
        LevelCase{"mono 8-bit", {44100, false, false}, 128, (32767 * 1024 >> 20) + 128, 0},
        // 8-bit store: 32767 keeps its high byte 127, multiplier 262144.
        LevelCase{"8-bit store", {44100, false, true, false, false}, 128, 127 * 262144 >> 12, 0}));

// The frames in one tick period. The rows fit rate x 5 / (tempo x 2) rounded down: 44100 x 5 / 250
// is 882, and 22050 x 5 / 510 is 216.2, so 216.
struct TickCase {
  uint32_t rate, tempo, frames;
};

class TickPeriod : public ::testing::TestWithParam<TickCase> {};

// A tick runs when the first frame of its period is asked for, not when the previous period runs
// out. Rendering exactly one period therefore leaves the count at 1 and a single further frame
// makes it 2. The later renders cut a period into 1 and frames - 1, which shows that the remainder
// carries over between calls.
TEST_P(TickPeriod, CallsTheClientOncePerPeriod) {
  const TickCase& c = GetParam();
  MixerRig rig({c.rate, true, true}, c.tempo);
  rig.mixer.Prepare();
  rig.Render16(c.frames);
  EXPECT_EQ(rig.client.ticks.load(), 1);
  rig.Render16(1);
  EXPECT_EQ(rig.client.ticks.load(), 2);
  rig.Render16(c.frames - 1);
  EXPECT_EQ(rig.client.ticks.load(), 2);
  rig.Render16(1);
  EXPECT_EQ(rig.client.ticks.load(), 3);
  EXPECT_EQ(ChannelMixer::TickFrames(c.rate, c.tempo), c.frames);
}

INSTANTIATE_TEST_SUITE_P(Table, TickPeriod,
                         ::testing::Values(TickCase{44100, 125, 882}, TickCase{22050, 125, 441},
                                           TickCase{22050, 255, 216}, TickCase{8000, 32, 625}));

// The rig has already registered its own client, so the three added here fill the table and the
// fifth is refused with 1.
TEST(TickPeriod, OnlyTheFirstClientIsCalledAndTempoIsReadAfterTheTick) {
  MixerRig rig({22050, false, true});
  TickClient second;
  EXPECT_EQ(rig.mixer.AddTickClient(&second), 0);
  TickClient third, fourth, fifth;
  EXPECT_EQ(rig.mixer.AddTickClient(&third), 0);
  EXPECT_EQ(rig.mixer.AddTickClient(&fourth), 0);
  EXPECT_EQ(rig.mixer.AddTickClient(&fifth), 1);  // four entries at most
  // At the initial tempo of 125 the period would be 441 frames. The tick raises it to 255, and the
  // second tick after only 216 frames proves that the new tempo already sets the length of the
  // period just begun.
  rig.client.onTick = [&](int) { rig.client.tempo = 255; };
  rig.mixer.Prepare();
  rig.Render16(216);
  EXPECT_EQ(rig.client.ticks.load(), 1);
  EXPECT_EQ(second.ticks.load(), 0);
  rig.Render16(1);
  EXPECT_EQ(rig.client.ticks.load(), 2);
}

// The countdown runs on with no client to call: a period of 882 frames is begun and one frame is
// used, leaving 881.
TEST(TickPeriod, WithoutAClientTheLastLengthStays) {
  MixerRig rig({44100, false, true});
  rig.mixer.RemoveTickClient(&rig.client);
  rig.mixer.Prepare();
  rig.Render16(1);
  EXPECT_EQ(ChannelMixerProbe{rig.mixer}.TickLeft(), 881u);
}

// Mono output at full gain, frequency = rate: one frame per output frame, so the output spells the
// frame indices the voice read.
class Voices : public ::testing::Test {
 protected:
  // Loads an index ramp, arranges for voice 0 to start in tick 0 and prepares the mixer. Nothing
  // sounds until the test renders. A test that needs another start can replace onTick afterwards,
  // as long as it does so before its first render.
  void StartOnFirstTick(uint32_t length, uint32_t loopStart, uint32_t loopEnd, uint16_t flags,
                        uint32_t hz = 44100) {
    // The sample gets only the loop bits 0x10 and 0x40 of the voice's flags; direction and mute
    // belong to the voice.
    sample = rig.Load16(IndexRamp(length), loopStart, loopEnd, 0x03 | (flags & 0x50));
    // The arguments are captured by value because this function has returned by the time the tick
    // runs. The rig and the sample handle are reached through this.
    rig.client.onTick = [=, this](int t) {
      if (t == 0) rig.Play(0, sample, length, hz, loopStart, loopEnd, flags);
    };
    rig.mixer.Prepare();
  }
  // Fields of the packed record are read with + so that they never bind to references.
  const MIXVOICE& voice() { return ChannelMixerProbe{rig.mixer}.Voice(0); }

  MixerRig rig;
  int16_t sample = 0;
};

// The loop end is exclusive: with a loop of 4 to 8, frame 7 is the last one read before the voice
// returns to 4.
TEST_F(Voices, PlainLoopWrapsToTheLoopStart) {
  StartOnFirstTick(10, 4, 8, 0x10);
  std::vector<int> expect = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7};
  EXPECT_EQ(FrameIndices(rig.Render16(16)), expect);
}

// Flag 0x08 and a negative step go together on the way back. The checks fall between renders, so
// the direction must also survive from one Render call to the next.
TEST_F(Voices, PingPongReversesAtBothEndsAndFlagsTheWayBack) {
  StartOnFirstTick(10, 4, 8, 0x50);
  // The overshoot is reflected, so the turning frames repeat once.
  std::vector<int> expect = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6};
  EXPECT_EQ(FrameIndices(rig.Render16(10)), expect);
  EXPECT_TRUE(voice().flags & 0x08);
  EXPECT_LT(+voice().step, 0);
  expect = {5, 4, 4, 5, 6, 7, 7, 6};
  EXPECT_EQ(FrameIndices(rig.Render16(8)), expect);
  EXPECT_TRUE(voice().flags & 0x08);
  rig.Render16(3);  // 5, 4, then forwards again
  EXPECT_FALSE(voice().flags & 0x08);
  EXPECT_GT(+voice().step, 0);
}

// Silence decodes to -1, since 0 / 16 - 1 is -1, and so cannot be confused with frame 0, whose
// output is 16. The voice ends in the middle of a render and the rest of the buffer stays silent.
TEST_F(Voices, NonLoopedVoiceEndsExactlyAtItsLastFrame) {
  StartOnFirstTick(10, 0, 0, 0);
  std::vector<int> expect = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1};
  EXPECT_EQ(FrameIndices(rig.Render16(12)), expect);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
  EXPECT_EQ(+voice().position, 0u);
}

TEST_F(Voices, BackwardsVoicePlaysDownToFrameZero) {
  StartOnFirstTick(10, 0, 0, 0x08);
  // Replaces the start that StartOnFirstTick arranged, which would begin at position 0. That call
  // is still needed for loading the sample and for Prepare.
  rig.client.onTick = [&](int t) {
    if (t == 0) rig.Play(0, sample, 10, 44100, 0, 0, 0x08, 5);
  };
  std::vector<int> expect = {5, 4, 3, 2, 1, 0, -1, -1};
  EXPECT_EQ(FrameIndices(rig.Render16(8)), expect);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
}

// 88200 Hz at an output rate of 44100 is a step of two frames. After frame 8 the position is 10,
// the length, so the voice ends.
TEST_F(Voices, DoubleSpeedReadsEveryOtherFrame) {
  StartOnFirstTick(10, 0, 0, 0, 88200);
  std::vector<int> expect = {0, 2, 4, 6, 8, -1};
  EXPECT_EQ(FrameIndices(rig.Render16(6)), expect);
}

// 22050 Hz moves half a frame per output frame, and full gain divides by 4. Position 2.5 is still
// inside the sample and blends 8192 with a zero guard frame: 4096 / 4 is 1024. At position 3 the
// voice has ended.
TEST(Interpolation, BlendsNeighbours) {
  MixerRig interp({44100, false, true, true, true});
  int16_t s = interp.Load16({0, 4096, 8192});
  interp.client.onTick = [&](int t) {
    if (t == 0) interp.Play(0, s, 3, 22050);
  };
  interp.mixer.Prepare();
  // Half a frame per output frame: 0, halfway, 4096, halfway, 8192, then halfway to the guard.
  std::vector<int16_t> expect = {0, 512, 1024, 1536, 2048, 1024, 0};
  EXPECT_EQ(interp.Render16(7), expect);
}

// The voice loops and is only a few frames in, so it cannot have ended by itself; the silence
// comes from the frequency call.
TEST_F(Voices, FrequencyZeroSilencesAtOnceAndForgetsTheSample) {
  StartOnFirstTick(200, 0, 200, 0x10);
  rig.Render16(5);
  ASSERT_EQ(rig.mixer.IsVoiceActive(0), 1);
  rig.mixer.SetVoiceFrequency(0, 0);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
  EXPECT_EQ(+voice().sample, 0);
  for (int16_t s : rig.Render16(5)) EXPECT_EQ(s, 0);  // within the same tick period
}

// Clearing does not wait for a tick, unlike the volume changes tested further down.
TEST_F(Voices, ClearVoiceActsAtOnce) {
  StartOnFirstTick(200, 0, 200, 0x10);
  rig.Render16(5);
  rig.mixer.ClearVoice(0);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
  for (int16_t s : rig.Render16(5)) EXPECT_EQ(s, 0);
}

// A start position equal to the length is already outside the sample, and the call is dropped
// without leaving a pending restart. No tick runs in this test, so the second start is seen while
// still pending. Voice 64 is one past the last and reads as inactive.
TEST_F(Voices, StartBeyondTheSampleChangesNothing) {
  sample = rig.Load16(IndexRamp(10));
  rig.mixer.StartVoice(0, sample, 10, 10, 0, 0, 0);
  EXPECT_EQ(+voice().restart, 0);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
  rig.mixer.StartVoice(0, sample, 2, 10, 4, 50, 0x10);
  EXPECT_EQ(+voice().loopEnd, 10u);          // a loop end past the length loops at the length
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 1);  // pending start counts as active
  EXPECT_EQ(rig.mixer.IsVoiceActive(64), 0);
}

// Frame 0 and the next 880 make 881 frames, so the single frame after them is the last of the
// 882-frame period and still has the old level: 4096 / 4 is 1024.
TEST_F(Voices, StartsAndChangesTakeEffectAtTheTickBoundary) {
  sample = rig.Load16(std::vector<int16_t>(5000, 4096), 0, 5000, 0x13);
  rig.client.onTick = [&](int t) {
    if (t == 0) rig.Play(0, sample, 5000, 44100, 0, 5000, 0x10);
  };
  rig.mixer.Prepare();
  EXPECT_EQ(rig.Render16(1)[0], 1024);
  rig.mixer.SetMasterVolume(32);
  rig.mixer.SetVoiceVolume(0, 0);
  EXPECT_EQ(rig.Render16(880).back(), 1024);  // the rest of the first period is unchanged
  EXPECT_EQ(rig.Render16(1)[0], 1024);
  EXPECT_EQ(rig.Render16(1)[0], 0);  // frame 882: the next tick
}

TEST_F(Voices, MutedVoiceIsSilentButMoves) {
  StartOnFirstTick(100, 0, 0, VF_MUTED);
  for (int16_t s : rig.Render16(20)) EXPECT_EQ(s, 0);
  // Positions carry 11 fraction bits, so twenty frames at the sample's own rate come to 20 x 2048.
  EXPECT_EQ(voice().position >> 11, 20u);
}

// Freeing does not require the voices to be stopped first: a voice whose sample has gone falls
// silent and becomes inactive when it is next mixed.
TEST_F(Voices, VoiceOnAFreedSampleStopsSilently) {
  StartOnFirstTick(100, 0, 100, 0x10);
  rig.Render16(10);
  rig.mixer.FreeSample(sample);
  for (int16_t s : rig.Render16(10)) EXPECT_EQ(s, 0);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
}

// Handles run from 1 to 127, which leaves 0 free to mean no sample. With the table full, freeing
// 40 makes that the one free entry, and the next load must return it.
TEST(Samples, TheHundredTwentyEighthLoadIsRefusedWithError14) {
  ChannelMixer m;
  m.Init();
  std::vector<int8_t> data(8 + 64, 1);
  for (int i = 1; i <= 127; ++i) ASSERT_EQ(m.LoadSample(data.data(), 8, 0, 0, 0x02), i);
  EXPECT_EQ(m.LoadSample(data.data(), 8, 0, 0, 0x02), -1);
  EXPECT_EQ(GetMyLastError(), QX_ERR_TOO_MANY_SAMPLES);
  m.FreeSample(40);
  EXPECT_EQ(m.GetSampleData(40), nullptr);
  EXPECT_EQ(m.LoadSample(data.data(), 8, 0, 0, 0x02), 40);
  EXPECT_NE(m.GetSampleData(40), nullptr);
  EXPECT_EQ(m.GetSampleData(0), nullptr);
  EXPECT_EQ(m.GetSampleData(128), nullptr);
}

// The first load works before any Init. Init then drops the sample, so a handle obtained earlier
// is no longer valid and its number is given out again.
TEST(Samples, InitEmptiesTheTable) {
  ChannelMixer m;
  std::vector<int8_t> data(8 + 64, 1);
  ASSERT_EQ(m.LoadSample(data.data(), 8, 0, 0, 0x02), 1);
  m.Init();
  EXPECT_EQ(m.GetSampleData(1), nullptr);
  EXPECT_EQ(m.LoadSample(data.data(), 8, 0, 0, 0x02), 1);
}

// Prepare has to follow the second SetOutput so that the 16-bit routine is chosen. That routine
// would take 200 bytes from a store of 100 one-byte frames, so the voice must be stopped instead
// of mixed.
TEST(Samples, ASampleOfTheOtherStoreWidthIsNotMixed) {
  MixerRig rig({44100, false, true, false, /*quality=*/false});
  int16_t s = rig.Load16(std::vector<int16_t>(100, 32767));  // stored as 8-bit frames
  rig.mixer.SetOutput(44100, false, true, false, true);      // then 16-bit routines
  rig.client.onTick = [&](int t) {
    if (t == 0) rig.Play(0, s, 100, 44100);
  };
  rig.mixer.Prepare();
  for (int16_t v : rig.Render16(50)) EXPECT_EQ(v, 0);
  EXPECT_EQ(rig.mixer.IsVoiceActive(0), 0);
}

// At master volume 64 the separation sets each side's own gain to (64 + separation) / 2, and the
// master volume scales the result: 32 x 32 / 64 is 16. Balance moves gain across instead of
// discarding it: at 32, half of one side's 32 goes to the other, giving 16 and 16.
struct MatrixCase {
  int32_t separation, balance, masterVolume;
  OutputMatrix expect;
};

class Matrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(Matrix, FromSeparationBalanceAndMasterVolume) {
  const MatrixCase& c = GetParam();
  EXPECT_EQ(ComputeMatrix(c.separation, c.balance, c.masterVolume), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Matrix,
    ::testing::Values(MatrixCase{0, 0, 64, {32, 0, 0, 32}}, MatrixCase{64, 0, 64, {64, 0, 0, 64}},
                      MatrixCase{-64, 0, 64, {0, 0, 0, 0}}, MatrixCase{0, 32, 64, {16, 0, 16, 32}},
                      MatrixCase{0, 64, 64, {0, 0, 32, 32}}, MatrixCase{0, -64, 64, {32, 32, 0, 0}},
                      MatrixCase{0, -16, 64, {32, 8, 0, 24}}, MatrixCase{0, 0, 32, {16, 0, 0, 16}},
                      MatrixCase{0, 0, 0, {0, 0, 0, 0}}));

struct GainCase {
  const char* what;
  uint8_t volume, pan;
  uint16_t flags;
  bool stereo;
  OutputMatrix matrix;
  // Three stages in order: the volume split by pan, that split taken through the matrix and
  // limited to 64, and the multiplier for the mixing routine. At centre, 255 x 127 >> 8 is 126 and
  // 255 x 128 >> 8 is 127; halved by the matrix and rounded they give 63 and 64.
  int32_t volLeft, volRight, gainLeft, gainRight, mulLeft, mulRight;
};

class Gains : public ::testing::TestWithParam<GainCase> {};

// With a factor of 1024 the multiplier is 16 times the gain, so 63 becomes 1008. Surround ignores
// the pan and makes the right gain the negated left one, -63 and not -64, so the two cancel
// exactly. Muting zeroes the multipliers alone and leaves the gains as they were.
TEST_P(Gains, PanLawThroughTheMatrix) {
  const GainCase& c = GetParam();
  MIXVOICE v{};
  v.volume = c.volume;
  v.pan = c.pan;
  v.flags = c.flags;
  ComputeVoiceGains(v, c.matrix, c.stereo, 1024);
  EXPECT_EQ(+v.volLeft, c.volLeft) << c.what;
  EXPECT_EQ(+v.volRight, c.volRight) << c.what;
  EXPECT_EQ(+v.gainLeft, c.gainLeft) << c.what;
  EXPECT_EQ(+v.gainRight, c.gainRight) << c.what;
  EXPECT_EQ(+v.mulLeft, c.mulLeft) << c.what;
  EXPECT_EQ(+v.mulRight, c.mulRight) << c.what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, Gains,
    ::testing::Values(
        GainCase{"centre",           255, 128, 0, true,  {32, 0, 0, 32}, 126, 127, 63, 64, 1008, 1024},
        GainCase{"mono ignores pan", 255, 0,   0, false, {32, 0, 0, 32}, 255, 255, 64, 64, 1024, 1024},
        GainCase{"quiet",            64,  128, 0, true,  {32, 0, 0, 32}, 31,  32,  16, 16, 256,  256},
        GainCase{"surround inverts right", 255, 128, VF_SURROUND, true, {32, 0, 0, 32},
                 126, 127, 63, -63, 1008, -1008},
        GainCase{"surround plays centred", 255, 0,   VF_SURROUND, true, {32, 0, 0, 32},
                 126, 127, 63, -63, 1008, -1008},
        GainCase{"muted",            255, 128, VF_MUTED, true, {32, 0, 0, 32}, 126, 127, 63, 64, 0, 0},
        GainCase{"rounding",         3,   255, 0, true,  {32, 0, 0, 32}, 0,   2,   0,  1,  0,    16}));
// clang-format on

}  // namespace
