// 4-bit ADPCM sample packing in MOD, S3M and XM files: a packed sample uploads the frames its raw
// twin does, and the samples after it are found where the file holds them.
#include "loaders/adpcm.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/adpcm_writer.h"
#include "support/loader_fixture.h"
#include "support/mod_writer.h"
#include "support/s3m_writer.h"
#include "support/xm_writer.h"

namespace {

using Frames = std::vector<int8_t>;

constexpr size_t kFrames = 301;  // odd: the last byte holds one nibble

class AdpcmLoad : public LoaderFixture {
 protected:
  // The uploaded frames of sample s (0-based) as signed values, deltas summed up.
  Frames Uploaded(int s) const {
    const RecordingDevice::Sample& up = device.samples.at(module.samples[s].handle);
    Frames out(up.bytes.begin(), up.bytes.end());
    if (up.flags & SMP_DELTA)
      for (size_t i = 1; i < out.size(); ++i) out[i] = static_cast<int8_t>(out[i] + out[i - 1]);
    if (!(up.flags & SMP_SIGNED))
      for (int8_t& v : out) v = static_cast<int8_t>(v ^ 0x80);
    return out;
  }

  // Samples 0 (raw) and 1 (packed) hold the same frames; sample 2 (raw) follows them.
  void ExpectPackedMatchesRaw(const Frames& wave, const Frames& after) {
    ASSERT_GE(module.numSamples, 3);
    EXPECT_EQ(module.samples[1].flags & SMP_PACKING, SMP_PACKED_ADPCM4);
    EXPECT_FALSE(module.samples[1].flags & SMP_DELTA);
    EXPECT_EQ(module.samples[1].length, wave.size());
    EXPECT_EQ(Uploaded(0), wave);
    EXPECT_EQ(Uploaded(1), wave);
    EXPECT_EQ(Uploaded(2), after);
  }
};

const Frames kWave = AdpcmExactWave(kFrames);
const Frames kAfter = {5, -5, 7, -7, 9, -9};

std::vector<uint8_t> Unsigned(const Frames& f) {
  std::vector<uint8_t> out;
  for (int8_t v : f) out.push_back(static_cast<uint8_t>(v ^ 0x80));
  return out;
}

std::vector<uint8_t> Deltas(const Frames& f) {
  std::vector<uint8_t> out;
  int8_t last = 0;
  for (int8_t v : f) {
    out.push_back(static_cast<uint8_t>(v - last));
    last = v;
  }
  return out;
}

TEST(AdpcmPacker, TheTestWavePacksWithoutLoss) {
  std::vector<uint8_t> packed = PackAdpcm(kWave);
  ASSERT_EQ(packed.size(), AdpcmPackedBytes(kFrames));
  int8_t value = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const int nibble = (i & 1) ? packed[16 + i / 2] >> 4 : packed[16 + i / 2] & 0x0F;
    value = static_cast<int8_t>(value + static_cast<int8_t>(packed[nibble]));
    ASSERT_EQ(value, kWave[i]) << i;
  }
}

TEST_F(AdpcmLoad, ModSamplesBeginningWithADPCM) {
  Frames even(kWave.begin(), kWave.end() - 1);  // MOD lengths are whole words
  ModWriter w;
  w.sample(1, ModSampleSpec().Data(even));
  w.sample(2, ModSampleSpec().Data(even).Adpcm().Loop(100, 50));
  w.sample(3, ModSampleSpec().Data(kAfter));
  ASSERT_EQ(Load(w.bytes()), 0);
  ExpectPackedMatchesRaw(even, kAfter);
  EXPECT_EQ(module.samples[1].loopStart, 100u);
  EXPECT_EQ(module.samples[1].loopEnd, 150u);
}

TEST_F(AdpcmLoad, S3mSamplesWithPackByte4) {
  S3mWriter w;
  w.channels(1).pattern(0);
  w.instrument({.data = Unsigned(kWave)});
  w.instrument({.data = PackAdpcm(kWave), .length = kFrames, .pack = 4});
  w.instrument({.data = Unsigned(kAfter)});
  ASSERT_EQ(Load(w.bytes()), 0);
  ExpectPackedMatchesRaw(kWave, kAfter);
  EXPECT_TRUE(module.samples[1].flags & SMP_SIGNED);  // whatever the header's sample format
}

TEST_F(AdpcmLoad, XmSamplesWithReservedByte0xAD) {
  XmSampleSpec packed{.data = PackAdpcm(kWave), .length = kFrames, .reserved = 0xAD};
  XmWriter w;
  w.pattern(64);
  w.instrument({.samples = {{.data = Deltas(kWave)}, packed}});
  w.instrument({.samples = {{.data = Deltas(kAfter)}}});
  ASSERT_EQ(Load(w.bytes()), 0);  // the second instrument lies behind the packed bytes
  ExpectPackedMatchesRaw(kWave, kAfter);
  EXPECT_EQ(module.instruments[1].noteSample[0], 2);
}

TEST_F(AdpcmLoad, XmInstrumentsFirstWithAPackedSample) {
  XmSampleSpec packed{.data = PackAdpcm(kWave), .length = kFrames, .reserved = 0xAD};
  XmWriter w;
  w.version(0x0102).pattern(64);
  w.instrument({.samples = {{.data = Deltas(kWave)}, packed}});
  w.instrument({.samples = {{.data = Deltas(kAfter)}}});
  ASSERT_EQ(Load(w.bytes()), 0);
  ExpectPackedMatchesRaw(kWave, kAfter);
}

TEST_F(AdpcmLoad, APackedSampleCutByTheFileEndKeepsTheFramesThatAreThere) {
  struct Case {
    size_t cut;       // bytes taken off the file's end
    uint32_t frames;  // what is left of the packed sample
  } cases[] = {{0, kFrames - 1}, {50, kFrames - 1 - 100}, {150 + 16 + 5, 0}};
  Frames even(kWave.begin(), kWave.end() - 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    ModWriter w;
    w.sample(1, ModSampleSpec().Data(even).Adpcm().Loop(200, 90));
    ASSERT_EQ(Load(w.truncate(c.cut).bytes()), 0);
    EXPECT_EQ(module.samples[0].length, c.frames);
    EXPECT_LE(module.samples[0].loopEnd, c.frames);
    if (c.frames == 0) continue;
    EXPECT_EQ(Uploaded(0), Frames(even.begin(), even.begin() + c.frames));
  }
}

}  // namespace
