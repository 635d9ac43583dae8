// qxplay's helpers: JSON strings, trimming rendered WAVE files, and the message table.
#include <gtest/gtest.h>

#include <fstream>

#include "error_messages.h"
#include "json.h"
#include "support/corpus.h"
#include "support/wave_writer.h"
#include "wav_file.h"
#include "wavefile/wave_reader.h"

namespace {

TEST(Json, StringsAreEscapedAndAlwaysValid) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"two\nlines\r\t", "\"two\\nlines\\r\\t\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 passes through
      {"\xe9t\xe9", "\"\\u00e9t\\u00e9\""},                          // Latin-1 bytes are escaped
      {"\xc3", "\"\\u00c3\""},                                       // a cut sequence
      {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                 // no surrogates
      {std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
  // A null pointer gives the bare JSON word, not a quoted string.
  EXPECT_EQ(JsonText(nullptr), "null");
  EXPECT_EQ(JsonText("x"), "\"x\"");
}

TEST(ErrorMessages, ThePlayersTextForEveryCode) {
  // Codes 0 to 16 index the table. The texts are compared exactly, spelling and newlines included;
  // 17 and -1 probe just outside either end.
  EXPECT_EQ(errorMessages.size(), 17u);
  EXPECT_EQ(ErrorMessage(0), "All right");
  EXPECT_EQ(ErrorMessage(1), "Error while allocating memory pages.\n");
  EXPECT_EQ(ErrorMessage(2), "Module not found.\nTry to find it on the disc.");
  EXPECT_EQ(ErrorMessage(4), "Unknown module format.");
  EXPECT_EQ(ErrorMessage(8), "Module corupted. Can't play them.");
  EXPECT_EQ(ErrorMessage(11), "Error while initializin channel mixer.");
  EXPECT_EQ(ErrorMessage(16), "Error while loading sample.");
  EXPECT_EQ(ErrorMessage(17), ErrorMessage(5));
  EXPECT_EQ(ErrorMessage(-1), "Unknows system error.\nPlease report to us.\n");
}

// A PCM file whose frames count up, so that a trim shows which frames it kept; a LIST chunk before
// the data must be stepped over.
std::string WriteCountingWav(const std::string& name, uint16_t channels, uint16_t bits,
                             uint32_t frames) {
  // Every byte of a frame holds the frame's index, so stereo 16-bit frame 10 is four bytes of 10.
  // The index wraps at 256, so longer files would repeat values.
  const uint32_t align = channels * bits / 8;
  std::vector<uint8_t> data(frames * align);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / align);
  return WaveWriter()
      .channels(channels)
      .rate(22050)
      .pcm(bits, data)
      .chunkBeforeData("LIST", 2)
      .save(TempPath(name));
}

TEST(WavTrim, KeepsTheRequestedFramesAndFixesTheHeader) {
  struct Case {
    uint16_t channels, bits;
    uint32_t frames, first, count;
    uint32_t keptFirst, keptCount;
  } cases[] = {
      {2, 16, 100, 10, 50, 10, 50},
      {2, 16, 100, 10, 500, 10, 90},  // fewer frames than asked for
      {1, 8, 100, 3, 9, 3, 9},        // odd data: padded to an even chunk
      {1, 8, 10, 20, 5, 10, 0},
  };
  // TrimWav works in place, so each case writes a fresh file first and reads the result back from
  // the same path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames * 1000 + c.first);
    const std::string path = WriteCountingWav("trim.wav", c.channels, c.bits, c.frames);
    std::string error;
    ASSERT_TRUE(TrimWav(path, c.first, c.count, error)) << error;
    wavefile::WaveInfo info;
    ASSERT_TRUE(wavefile::ReadWaveInfo(path, info));
    EXPECT_EQ(info.format.channels, c.channels);
    EXPECT_EQ(info.format.bitsPerSample, c.bits);
    EXPECT_EQ(info.format.rate, 22050u);
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data header: the LIST chunk does not
    // survive the trim.
    EXPECT_EQ(info.dataOffset, 44u);
    EXPECT_EQ(info.Frames(), c.keptCount);
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    const uint32_t align = c.channels * c.bits / 8;
    // The last term is the pad byte: 9 mono 8-bit frames give 44 + 9 + 1 = 54 bytes, while
    // Frames() still reports 9.
    EXPECT_EQ(bytes.size(), 44u + c.keptCount * align + ((c.keptCount * align) & 1));
    // With nothing kept there is no byte 44 to read, and keptCount - 1 would wrap around.
    if (c.keptCount > 0) {
      EXPECT_EQ(bytes[44], c.keptFirst);
      EXPECT_EQ(bytes[44 + (c.keptCount - 1) * align], c.keptFirst + c.keptCount - 1);
    }
    // The RIFF size leaves out its own 8-byte chunk header but includes the pad byte: 46 for the
    // 54-byte file.
    EXPECT_EQ(info.riffSize, bytes.size() - 8);
  }
}

TEST(WavTrim, RefusesWhatIsNotAWaveFile) {
  const std::string path = TempPath("not.wav");
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // TrimWav opens the file.
  std::ofstream(path) << "hello, this is text";
  std::string error;
  EXPECT_FALSE(TrimWav(path, 0, 10, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
