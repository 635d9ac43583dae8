// qxplay's helpers: JSON strings, trimming rendered WAVE files, and the message table.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "error_messages.h"
#include "json.h"
#include "support/corpus.h"
#include "wav_file.h"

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
  EXPECT_EQ(JsonText(nullptr), "null");
  EXPECT_EQ(JsonText("x"), "\"x\"");
}

TEST(ErrorMessages, ThePlayersTextForEveryCode) {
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

// A 44-byte-header PCM file whose frames count up, so that a trim shows which frames it kept.
std::string WriteCountingWav(const std::string& name, uint16_t channels, uint16_t bits,
                             uint32_t frames, const std::string& extraChunk = "") {
  const uint32_t align = channels * bits / 8;
  std::vector<uint8_t> data(frames * align);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / align);
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v);
    s += static_cast<char>(v >> 8);
  };
  std::string body = "WAVEfmt ";
  u32(body, 16);
  u16(body, 1);
  u16(body, channels);
  u32(body, 22050);
  u32(body, 22050 * align);
  u16(body, static_cast<uint16_t>(align));
  u16(body, bits);
  body += extraChunk;
  body += "data";
  u32(body, static_cast<uint32_t>(data.size()));
  body.append(data.begin(), data.end());
  std::string file = "RIFF";
  u32(file, static_cast<uint32_t>(body.size()));
  file += body;
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(file.data(), static_cast<std::streamsize>(file.size()));
  return path;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames * 1000 + c.first);
    // A chunk before the data must be stepped over.
    const std::string list("LIST\x02\x00\x00\x00xy", 10);
    const std::string path = WriteCountingWav("trim.wav", c.channels, c.bits, c.frames, list);
    std::string error;
    ASSERT_TRUE(TrimWav(path, c.first, c.count, error)) << error;
    WavInfo info;
    ASSERT_TRUE(ReadWavInfo(path, info));
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.bitsPerSample, c.bits);
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.dataOffset, 44u);
    EXPECT_EQ(info.Frames(), c.keptCount);
    std::vector<unsigned char> bytes = ReadWholeFile(path);
    const uint32_t align = c.channels * c.bits / 8;
    EXPECT_EQ(bytes.size(), 44u + c.keptCount * align + ((c.keptCount * align) & 1));
    if (c.keptCount > 0) {
      EXPECT_EQ(bytes[44], c.keptFirst);
      EXPECT_EQ(bytes[44 + (c.keptCount - 1) * align], c.keptFirst + c.keptCount - 1);
    }
    uint32_t riff = 0;
    std::memcpy(&riff, bytes.data() + 4, 4);
    EXPECT_EQ(riff, bytes.size() - 8);
  }
}

TEST(WavTrim, RefusesWhatIsNotAWaveFile) {
  const std::string path = TempPath("not.wav");
  std::ofstream(path) << "hello, this is text";
  std::string error;
  EXPECT_FALSE(TrimWav(path, 0, 10, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
