// Sound effects: the wave reader, the library-wide table, and effects started on voices over a
// playing module, logged by the recording device and heard through the real device.
#include "playback/sound_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "playback/voices.h"
#include "support/corpus.h"
#include "support/mod_writer.h"
#include "support/player_harness.h"
#include "support/wave_writer.h"
#include "wavefile/wave_reader.h"

namespace {

using Op = RecordingDevice::Op;

std::vector<int16_t> Ramp(size_t frames) {
  std::vector<int16_t> f(frames);
  // The subtraction wraps in size_t and the cast brings back the negative value: frame 0 is -9000
  // and frame 999 is 27963. Beyond 1129 frames the values would no longer fit in 16 bits.
  for (size_t i = 0; i < frames; ++i) f[i] = static_cast<int16_t>(i * 37 - 9000);
  return f;
}

// A looping note on channel 0, for ever.
ModWriter Music() {
  ModWriter w;
  w.sample(1, ModSampleSpec().Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1)});
  return w;
}

// The effect table is shared by all players, so it is emptied before and after each test; the
// tests rely on the first load returning entry 1.
class SoundEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    player().FXInit();
    // Room for a full table of 255 effects besides the module's own sample, so the table's limit
    // is reached before the device's.
    h.device.maxSamples = 1000;
    ASSERT_EQ(h.Load(Music().bytes()), 0);
    // Drops the upload of the module's sample, so that the LoadSample calls a test counts come
    // from effects.
    h.device.ClearLog();
  }
  void TearDown() override { player().FXInit(); }

  ModPlayer& player() { return h.player(); }
  uint32_t Load(const std::vector<uint8_t>& file) {
    return player().FXLoad(nullptr, file.data(), static_cast<uint32_t>(file.size()));
  }
  // The effect's voice: the one that got volume 255.
  int EffectVoice() const {
    // The first match wins, so a test clears the log before each FXPlay whose voice it asks for;
    // otherwise an earlier effect's voice would be returned.
    for (const auto& c : h.device.Calls(Op::SetVolume))
      if (c.value == 255) return c.voice;
    return -1;
  }

  PlayerHarness h;
};

TEST_F(SoundEffects, SixteenBitMonoLoadsAsFramesWithFlags3) {
  const std::vector<int16_t> frames = Ramp(1000);  // 2000 data bytes
  const uint32_t e = Load(WaveWriter().rate(22050).frames16(frames).bytes());
  ASSERT_EQ(e, 1u);
  const SoundEffect fx = EffectEntry(e);
  EXPECT_EQ(fx.length, 1000u);
  EXPECT_EQ(fx.flags, 3u);
  EXPECT_EQ(fx.rate, 22050u);
  const auto loads = h.device.Calls(Op::LoadSample);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].value, static_cast<uint32_t>(fx.handle));
  EXPECT_EQ(loads[0].length, 1000u);
  EXPECT_EQ(loads[0].loopStart, 0u);
  EXPECT_EQ(loads[0].loopEnd, 0u);
  EXPECT_EQ(loads[0].flags, 3);
  // 16-bit data reaches the device byte for byte, with no conversion.
  const auto& stored = h.device.samples[fx.handle].bytes;
  ASSERT_EQ(stored.size(), 2000u);
  EXPECT_EQ(std::memcmp(stored.data(), frames.data(), 2000), 0);
}

TEST_F(SoundEffects, AcceptedFilesAndWhatTheyLoadAs) {
  // Includes both extremes, 0x00 and 0xFF, so a change of sign on the way to the device would show
  // in the comparison at the end.
  const std::vector<uint8_t> bytes8 = {0x80, 0xFF, 0x00, 0x10, 0x20};
  struct Case {
    const char* name;
    WaveWriter file;
    uint32_t length, flags, rate;
  } cases[] = {
      {"8-bit unsigned", WaveWriter().rate(8000).frames8(bytes8), 5, 0, 8000},
      {"format chunk of 18 bytes", WaveWriter().formatExtra(2).frames16(Ramp(10)), 10, 3, 22050},
      {"data size beyond the file", WaveWriter().frames16(Ramp(10)).dataSizeField(0xFFFFFFF0u), 10,
       3, 22050},
      {"data size beyond a cut file", WaveWriter().frames16(Ramp(10)).truncate(5), 7, 3, 22050},
      {"no data", WaveWriter().frames16({}), 0, 3, 22050},
  };
  // The table is emptied for each case, so every accepted file must come back as entry 1. The cut
  // file has 20 - 5 = 15 data bytes left, which make 7 whole frames; the odd byte is dropped. A
  // file without data still takes an entry and is uploaded with length 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    player().FXInit();
    h.device.ClearLog();
    ASSERT_EQ(Load(c.file.bytes()), 1u);
    const SoundEffect fx = EffectEntry(1);
    EXPECT_EQ(fx.length, c.length);
    EXPECT_EQ(fx.flags, c.flags);
    EXPECT_EQ(fx.rate, c.rate);
    ASSERT_EQ(h.device.Calls(Op::LoadSample).size(), 1u);
  }
  player().FXInit();
  ASSERT_EQ(Load(WaveWriter().frames8(bytes8).bytes()), 1u);
  EXPECT_EQ(h.device.samples[EffectEntry(1).handle].bytes, bytes8);
}

TEST_F(SoundEffects, RefusedFilesLeaveTheTableAsItWas) {
  // Overwrites a four-byte chunk id in a copy of the file. In the plain 44-byte header the ids
  // stand at 0 (RIFF), 8 (WAVE), 12 (format) and 36 (data).
  auto patched = [](std::vector<uint8_t> b, size_t at, const char* id) {
    std::memcpy(b.data() + at, id, 4);
    return b;
  };
  const std::vector<uint8_t> good = WaveWriter().frames16(Ramp(100)).bytes();
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"stereo", WaveWriter().channels(2).frames16(Ramp(100)).bytes()},
      {"LIST chunk before the data",
       WaveWriter().chunkBeforeData("LIST", 26).frames16(Ramp(100)).bytes()},
      {"not RIFF", patched(good, 0, "RIFX")},
      {"not WAVE", patched(good, 8, "AVI ")},
      {"no format chunk first", patched(good, 12, "fact")},
      {"no data chunk", patched(good, 36, "date")},
      {"header cut short", WaveWriter().frames16({}).truncate(10).bytes()},
      {"data size cut off", WaveWriter().frames16({}).truncate(2).bytes()},
      {"format size beyond the file",
       [] {
         std::vector<uint8_t> b = WaveWriter().frames16(Ramp(4)).bytes();
         // Makes the format chunk claim 65535 bytes in a file of 52, so a reader that trusted the
         // size would step past the end.
         b[16] = 0xFF;
         b[17] = 0xFF;
         return b;
       }()},
      {"empty", {}},
  };
  // Entry 1 is taken first, so that the last load can prove that the refusals neither used up a
  // number nor disturbed the table.
  ASSERT_EQ(Load(good), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.device.ClearLog();
    EXPECT_EQ(Load(c.file), 0u);
    EXPECT_TRUE(h.device.Calls(Op::LoadSample).empty());
  }
  EXPECT_EQ(player().FXLoad(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(player().FXLoad("/nonexistent/effect.wav", nullptr, 0), 0u);
  EXPECT_EQ(Load(good), 2u);  // no entry was taken by a refusal
}

TEST_F(SoundEffects, LoadsFromAFile) {
  const std::string path = WaveWriter().frames16(Ramp(300)).save(TempPath("effect.wav"));
  // With a path and no memory block, the effect is read from disk.
  ASSERT_EQ(player().FXLoad(path.c_str(), nullptr, 0), 1u);
  EXPECT_EQ(EffectEntry(1).length, 300u);
}

TEST_F(SoundEffects, AFailedUploadTakesNoEntry) {
  h.device.maxSamples = 1;  // the module's sample is the one
  const std::vector<uint8_t> file = WaveWriter().frames16(Ramp(10)).bytes();
  EXPECT_EQ(Load(file), 0u);
  // A handle of 0 marks a free entry: the failed upload must not leave the entry half filled.
  EXPECT_EQ(EffectEntry(1).handle, 0);
  h.device.maxSamples = 2;
  EXPECT_EQ(Load(file), 1u);
}

TEST_F(SoundEffects, TheTableHolds255AndFreeingReopensTheFirstEntry) {
  const std::vector<uint8_t> file = WaveWriter().frames8({1, 2, 3}).bytes();
  // Entries are numbered from 1 to 255, which leaves 0 free to mean failure.
  for (uint32_t i = 1; i <= 255; ++i) ASSERT_EQ(Load(file), i);
  h.device.ClearLog();
  EXPECT_EQ(Load(file), 0u);
  // A full table is noticed before anything is uploaded, so no sample is left on the device
  // without an entry.
  EXPECT_TRUE(h.device.Calls(Op::LoadSample).empty());

  // Read before FXFree, because the freed entry no longer describes the sample.
  const int16_t handle = EffectEntry(7).handle;
  player().FXFree(7);
  player().FXFree(40);
  const auto frees = h.device.Calls(Op::FreeSample);
  ASSERT_EQ(frees.size(), 2u);
  EXPECT_EQ(frees[0].value, static_cast<uint32_t>(handle));
  // The lowest free number is given out first: 7, then 40, and then the table is full again.
  EXPECT_EQ(Load(file), 7u);
  EXPECT_EQ(Load(file), 40u);
  EXPECT_EQ(Load(file), 0u);

  h.device.ClearLog();
  // Numbers outside 1 to 255 are ignored, and FXStop on a loaded effect doesn't free its sample.
  player().FXFree(0);
  player().FXFree(256);
  player().FXFree(0xFFFFFFFFu);
  player().FXStop(7, 0);
  EXPECT_TRUE(h.device.Calls(Op::FreeSample).empty());
  player().FXFree(7);
  player().FXFree(7);  // free already
  EXPECT_EQ(h.device.Calls(Op::FreeSample).size(), 1u);

  player().FXInit();
  EXPECT_EQ(Load(file), 1u);
}

TEST_F(SoundEffects, PlayStartsTheEffectOnAVoiceTheSequencerLeavesAlone) {
  const uint32_t e = Load(WaveWriter().rate(11025).frames16(Ramp(1000)).bytes());
  const int16_t handle = EffectEntry(e).handle;
  h.Play();
  // Gives the music time to start its note, so that the effect has to find a voice beside it.
  h.Ticks(4);
  h.device.ClearLog();
  // FXPlay returns 0 here as well as for entries it refuses, so success has to be read from the
  // device log.
  EXPECT_EQ(player().FXPlay(e, 0), 0u);
  const int v = EffectVoice();
  ASSERT_GE(v, 0);
  const auto starts = h.device.Calls(Op::StartVoice, v);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].sample, handle);
  EXPECT_EQ(starts[0].value, 0u);
  EXPECT_EQ(starts[0].length, 1000u);
  EXPECT_EQ(starts[0].loopStart, 0u);
  EXPECT_EQ(starts[0].loopEnd, 0u);
  EXPECT_EQ(starts[0].flags, 3);
  EXPECT_EQ(h.device.Calls(Op::SetFrequency, v).at(0).value, 11025u);
  EXPECT_EQ(h.device.Calls(Op::SetPan, v).at(0).value, 128u);

  const CHANREC* owner = player().State().voiceOwner[v];
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->state, REC_SOUND_EFFECT);
  EXPECT_EQ(owner->voice, v);
  // The difference of the pointers is the record's index. The first numChannels records belong to
  // the module's channels, so an effect must lie behind them.
  EXPECT_GE(owner - player().State().records, player().State().numChannels);  // a background one

  const int music = player().State().records[0].voice;
  ASSERT_GE(music, 0);
  EXPECT_NE(music, v);
  h.device.ClearLog();
  // Over these ticks the sequencer must leave the effect's voice alone. The volume calls on the
  // music's voice show that the ticks were really processed.
  h.Ticks(12);
  EXPECT_TRUE(h.device.Calls(Op::SetVolume, v).empty());  // played as started
  EXPECT_TRUE(h.device.Calls(Op::ClearVoice, v).empty());
  EXPECT_FALSE(h.device.Calls(Op::SetVolume, music).empty());
}

TEST_F(SoundEffects, ASoundingEffectKeepsItsVoiceUntilItEnds) {
  const uint32_t e = Load(WaveWriter().frames16(Ramp(100)).bytes());
  h.Play();
  h.Ticks(2);
  h.device.ClearLog();
  player().FXPlay(e, 0);
  const int first = EffectVoice();
  h.device.ClearLog();
  // The log was cleared after the first start, so this finds the voice of the second one.
  player().FXPlay(e, 0);
  const int second = EffectVoice();
  ASSERT_GE(first, 0);
  EXPECT_NE(second, first);  // the first is still sounding

  // The test ends the voice by hand. The owner record still points at it, so the next effect can
  // take it back only because the device reports it as stopped.
  h.device.active[first] = false;  // it reached its last frame
  h.device.ClearLog();
  player().FXPlay(e, 0);
  EXPECT_EQ(EffectVoice(), first);
  EXPECT_EQ(player().State().voiceOwner[first]->state, REC_SOUND_EFFECT);
}

TEST_F(SoundEffects, PlayDoesNothingWithoutAnEffectOrBeforePlayback) {
  const uint32_t e = Load(WaveWriter().frames16(Ramp(100)).bytes());
  h.Play();
  h.device.ClearLog();
  // Entry 0, an empty entry, the first number past the table and the largest value must all return
  // without touching the device.
  for (uint32_t entry : {0u, e + 1, 256u, 0xFFFFFFFFu}) EXPECT_EQ(player().FXPlay(entry, 0), 0u);
  EXPECT_TRUE(h.device.calls.empty());

  // This player shares the effect table with the fixture's player but has its own device, so the
  // entry's sample lives on that device.
  PlayerHarness fresh;  // a device, but no module and no playback state
  const std::vector<uint8_t> file = WaveWriter().frames16(Ramp(100)).bytes();
  const uint32_t f =
      fresh.player().FXLoad(nullptr, file.data(), static_cast<uint32_t>(file.size()));
  ASSERT_NE(f, 0u);
  fresh.device.ClearLog();
  fresh.player().FXPlay(f, 0);
  EXPECT_TRUE(fresh.device.Calls(Op::StartVoice).empty());
  // Freed through the player that uploaded it, while its device still exists; the fixture's
  // TearDown runs after this harness is gone.
  fresh.player().FXFree(f);
}

TEST_F(SoundEffects, APositionChangeSilencesRunningEffects) {
  const uint32_t e = Load(WaveWriter().frames16(Ramp(100)).bytes());
  h.Play();
  h.Ticks(2);
  h.device.ClearLog();
  player().FXPlay(e, 0);
  const int v = EffectVoice();
  ASSERT_GE(v, 0);
  h.device.ClearLog();
  // Even a change to order 0, where the song already is, resets the voices and takes the effect
  // with them.
  player().SetOrder(0);
  EXPECT_EQ(player().State().voiceOwner[v], nullptr);
  const auto silenced = h.device.Calls(Op::SetFrequency, v);
  // Several calls may have set the frequency; the last one decides, and 0 is what silences the
  // voice.
  ASSERT_FALSE(silenced.empty());
  EXPECT_EQ(silenced.back().value, 0u);
}

// --- Through the real device into a WAV file ---

struct Pcm {
  std::vector<int16_t> samples;  // interleaved left, right
  size_t Frames() const { return samples.size() / 2; }
};

Pcm ReadStereo16(const std::string& path) {
  wavefile::WaveInfo info;
  Pcm pcm;
  // An unreadable or non-stereo file gives an empty result, which the caller's check on the
  // minimum length turns into a failure.
  if (!wavefile::ReadWaveSamples16(path, info, pcm.samples) || info.format.channels != 2) return {};
  return pcm;
}

// 44100 Hz, stereo, 16-bit, interpolation, callback, 16-bit store; 50 ms x 4 buffers.
constexpr uint64_t kOptions = 44100 | QX_OPT_STEREO | QX_OPT_16BIT | QX_OPT_INTERPOLATION |
                              QX_OPT_CALLBACK | QX_OPT_QUALITY | QxOptionBuffers(50, 4);
// About 68 ms at 44100 Hz, more than three ticks of 882 frames, so the effect is also checked
// across tick boundaries.
constexpr uint32_t kEffectFrames = 3000;

std::vector<int16_t> EffectFrames() {
  std::vector<int16_t> f(kEffectFrames);
  // The values run from 4000 to 8410 and are never near zero, so the first frame of the effect
  // already changes the mix and its start can be found by comparing two renders.
  for (uint32_t i = 0; i < kEffectFrames; ++i) f[i] = static_cast<int16_t>(4000 + (i % 50) * 90);
  return f;
}

// Plays the looping music through the engine's wave device into a WAV file, with the effect
// started right after Play when withEffect is set. The device renders as fast as it can, so on a
// busy machine it may be seconds into the song before the effect is started: the render stops at
// least a second of output after that, and never before minMs.
Pcm Render(const std::string& name, bool withEffect, uint64_t minMs) {
  const std::string path = TempPath(name);
  // Set before the engine is created, and put back to the null device at the end so that later
  // tests don't write into this file.
  setenv("QX_AUDIO", ("wav:" + path).c_str(), 1);
  cQXEngine* engine = qxCreateEngine();
  cBasePlayer* player = engine->CreatePlayer(0, 1, static_cast<int64_t>(kOptions), nullptr);
  auto* mod = static_cast<cPlrMod*>(player);
  const std::vector<uint8_t> music = Music().bytes();
  const std::vector<uint8_t> effect = WaveWriter().rate(44100).frames16(EffectFrames()).bytes();
  uint32_t entry = 0;
  if (player->Load(nullptr, music.data(), static_cast<uint32_t>(music.size())) == 0) {
    MODINFO info{};
    mod->GetInfo(&info);
    mod->FXInit();
    // The effect is loaded in the dry render too, so the two renders differ only in the FXPlay
    // call and in how long they run.
    entry = mod->FXLoad(nullptr, effect.data(), static_cast<uint32_t>(effect.size()));
    player->SetOptions(3, 0x80000000u);  // repeat: the music never ends
    player->Play();
    cBasePCMDev* device = engine->devices[1];
    uint64_t endMs = minMs;
    if (withEffect) {
      mod->FXPlay(entry, 0);
      // The position is read after the effect was started, so at least a second of output follows
      // it even if the device had already run far ahead.
      endMs = std::max(endMs, device->GetPosition() + 1000);
    }
    // A limit in real time: if the device stalls, the render ends and the length checks fail
    // instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device->GetPosition() < endMs && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The effect has to be freed while the engine and its device still exist, since the table
    // outlives them both.
    mod->FXFree(entry);
    player->Stop();
    player->Unload();
  }
  player->Delete();
  engine->Destroy();
  setenv("QX_AUDIO", "null", 1);
  EXPECT_NE(entry, 0u);
  // The file is read after the engine is destroyed, when nothing writes to it any more.
  return ReadStereo16(path);
}

TEST(SoundEffectRender, AnEffectOverTheMusicIsHeardFromATickBoundaryToItsLastFrame) {
  // The wet render comes first because its length depends on how late the effect started; the dry
  // one is then asked for at least the same time.
  const Pcm wet = Render("music_effect.wav", true, 2000);
  const Pcm dry = Render("music.wav", false, wet.Frames() * 1000 / 44100);
  // The ring's last buffers in a file may hold later audio than a longer render has there (they are
  // written while the output stops), so only what comes before them is compared.
  constexpr size_t kRingFrames = 4 * 2205;
  // Also keeps the unsigned subtraction below from wrapping.
  ASSERT_GT(std::min(dry.Frames(), wet.Frames()), 44100 + kRingFrames);
  const size_t frames = std::min(dry.Frames(), wet.Frames()) - kRingFrames;
  size_t start = 0;
  // Finds the first frame where either channel differs. If the renders are equal throughout, start
  // ends up at frames and the next check fails.
  while (start < frames && wet.samples[2 * start] == dry.samples[2 * start] &&
         wet.samples[2 * start + 1] == dry.samples[2 * start + 1])
    ++start;
  ASSERT_LT(start + kEffectFrames, frames) << "the effect was not heard";
  // At 125 BPM a tick is 20 ms, which is 882 frames at 44100 Hz.
  EXPECT_EQ(start % 882, 0u) << "a voice starts at a tick boundary";
  EXPECT_GT(start, 0u);
  // Volume 255 in the middle gives gains 63 and 64 of 64: multipliers 1008 and 1024, shift 12.
  const std::vector<int16_t> fx = EffectFrames();
  // Subtracting the dry render leaves the effect alone. For a frame of 4000 that is 4000 * 1008 >>
  // 12 = 984 on the left and 1000 on the right. One more is allowed because both renders are
  // rounded down: the music's fraction and the effect's fraction can add up to a whole step.
  for (uint32_t k = 0; k < kEffectFrames; ++k) {
    const size_t at = start + k;
    const int left = wet.samples[2 * at] - dry.samples[2 * at];
    const int right = wet.samples[2 * at + 1] - dry.samples[2 * at + 1];
    const int expectLeft = fx[k] * 1008 >> 12, expectRight = fx[k] * 1024 >> 12;
    ASSERT_TRUE(left == expectLeft || left == expectLeft + 1) << "frame " << k << ": " << left;
    ASSERT_TRUE(right == expectRight || right == expectRight + 1) << "frame " << k << ": " << right;
  }
  // After its last frame the effect must leave nothing behind, and the music must be exactly where
  // it would have been without it.
  for (size_t at = start + kEffectFrames; at < frames; ++at) {
    ASSERT_EQ(wet.samples[2 * at], dry.samples[2 * at]) << "frame " << at - start;
    ASSERT_EQ(wet.samples[2 * at + 1], dry.samples[2 * at + 1]) << "frame " << at - start;
  }
}

}  // namespace
