// The wave-file helpers every writer and reader of ours shares: the 44-byte PCM header and the file
// reader of the tools and tests.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/corpus.h"
#include "support/wave_writer.h"
#include "wavefile/wave_header.h"
#include "wavefile/wave_reader.h"

namespace {

// The last argument counts a byte that follows the data, as RIFF pads an odd chunk to an even
// length. It enters the outer size, 36 + 1001 + 1 = 1038 or 0x040E, but not the data size, which
// stays 1001 or 0x03E9.
TEST(WaveHeader, LaysOutTheFormatAndBothSizes) {
  const wavefile::PcmHeaderBytes h = wavefile::PcmHeader({2, 44100, 16}, 1001, 1);
  const std::vector<uint8_t> expected = {
      'R',  'I',  'F', 'F', 0x0E, 0x04, 0,   0,    // 36 + 1001 + 1 bytes follow
      'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',  //
      16,   0,    0,   0,   1,    0,    2,   0,    // format chunk of 16, PCM, two channels
      0x44, 0xAC, 0,   0,   0x10, 0xB1, 2,   0,    // 44100 Hz, 176400 bytes a second
      4,    0,    16,  0,   'd',  'a',  't', 'a',  // four bytes a frame, 16 bits
      0xE9, 0x03, 0,   0};                         // 1001 data bytes
  EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

// Plain data starts at 12 + 24 + 8 = 44. Two extra format bytes move it to 46, and a 6-byte chunk
// with its 8-byte header moves it to 58. In the last two cases the header claims more than the
// file holds, and the reader must report the bytes really there: 4 of 1000, and 3 of 4.
TEST(WaveReader, ReadsWhatTheWritersWriteAndStepsOverOtherChunks) {
  struct Case {
    const char* name;
    WaveWriter writer;
    uint16_t channels, bits;
    uint64_t dataOffset, dataBytes;
  } cases[] = {
      {"plain", WaveWriter().channels(2).rate(8000).frames16({1, 2, 3, 4}), 2, 16, 44, 8},
      {"8-bit", WaveWriter().frames8({1, 2, 3}), 1, 8, 44, 3},
      {"longer format chunk", WaveWriter().formatExtra(2).frames16({7}), 1, 16, 46, 2},
      {"chunk before the data", WaveWriter().chunkBeforeData("LIST", 6).frames16({7}), 1, 16, 58,
       2},
      {"data size past the end", WaveWriter().frames16({7, 8}).dataSizeField(1000), 1, 16, 44, 4},
      {"cut short", WaveWriter().frames16({7, 8}).truncate(1), 1, 16, 44, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.writer.save(TempPath("reader.wav"));
    wavefile::WaveInfo info;
    std::vector<uint8_t> data;
    ASSERT_TRUE(wavefile::ReadWaveData(path, info, data));
    EXPECT_EQ(info.format.channels, c.channels);
    EXPECT_EQ(info.format.bitsPerSample, c.bits);
    EXPECT_EQ(info.dataOffset, c.dataOffset);
    EXPECT_EQ(info.dataBytes, c.dataBytes);
    EXPECT_EQ(data.size(), c.dataBytes);
  }
}

TEST(WaveReader, SamplesOfASixteenBitFile) {
  // The values include both 16-bit limits and a negative number, so a wrong byte order or a lost
  // sign shows up. Four samples in two channels make two frames.
  const std::string path =
      WaveWriter().channels(2).frames16({-2, 300, 32767, -32768}).save(TempPath("samples.wav"));
  wavefile::WaveInfo info;
  std::vector<int16_t> samples;
  ASSERT_TRUE(wavefile::ReadWaveSamples16(path, info, samples));
  EXPECT_EQ(samples, (std::vector<int16_t>{-2, 300, 32767, -32768}));
  EXPECT_EQ(info.Frames(), 2u);
  // The RIFF size leaves out its own field and the four-letter tag before it, 8 bytes in all.
  EXPECT_EQ(info.riffSize, ReadWholeFile(path).size() - 8);
  const std::string eight = WaveWriter().frames8({1, 2}).save(TempPath("samples8.wav"));
  // Eight-bit data is refused, not widened to 16 bits.
  EXPECT_FALSE(wavefile::ReadWaveSamples16(eight, info, samples));
}

TEST(WaveReader, RefusesWhatIsNotAPcmWaveFile) {
  std::vector<uint8_t> floatFormat = WaveWriter().frames16({1, 2}).bytes();
  // The format tag follows the 12-byte RIFF header and the 8-byte header of the format chunk,
  // hence byte 20.
  floatFormat[20] = 3;  // IEEE float
  std::vector<uint8_t> notRiff = WaveWriter().frames16({1, 2}).bytes();
  notRiff[3] = 'X';
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"float samples", floatFormat},
      {"RIFX", notRiff},
      {"no data chunk", WaveWriter().frames16({}).truncate(8).bytes()},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("refused.wav");
    // The temporary stream closes the file at the end of the statement, before ReadWaveInfo opens
    // it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()),
               static_cast<std::streamsize>(c.bytes.size()));
    wavefile::WaveInfo info;
    EXPECT_FALSE(wavefile::ReadWaveInfo(path, info));
  }
  wavefile::WaveInfo info;
  EXPECT_FALSE(wavefile::ReadWaveInfo(TempPath("no-such.wav"), info));
}

}  // namespace
