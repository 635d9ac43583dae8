// zelko-design-render: a scheme of the default design as a PNG with the window's shape as its
// transparency, the same pixels the window code composes, and its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "design/design_window.h"
#include "recording_port.h"
#include "support/corpus.h"

namespace {

// Starts with a size of 0 and a colour type of -1, so a file that is missing or has no IHDR fails
// the tests' first checks instead of passing with leftovers.
struct Png {
  uint32_t width = 0, height = 0;
  int colourType = -1;
  std::vector<uint8_t> rows;  // filter byte + pixels per row, as stored
};

// PNG numbers are big-endian. Each byte passes through uint8_t first, because a signed char of
// 0x80 or more would otherwise spread its sign over the higher bytes.
uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
         uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]);
}

// Reads the PNGs the tools write: one IDAT of stored (uncompressed) deflate blocks.
Png ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), {});
  Png png;
  // The first 8 bytes are the PNG signature. A chunk is a 4-byte length, a 4-byte type, the data
  // and a 4-byte CRC, so it takes 12 bytes more than its data; the CRC is not checked.
  for (size_t at = 8; at + 12 <= s.size();) {
    uint32_t n = Be32(s, at);
    std::string type = s.substr(at + 4, 4);
    if (type == "IHDR") {
      png.width = Be32(s, at + 8);
      png.height = Be32(s, at + 12);
      png.colourType = uint8_t(s[at + 17]);
    } else if (type == "IDAT") {
      // The data starts at at + 8 with two zlib header bytes, so the first block is at at + 10. A
      // stored block has a 5-byte head: flags, length and the length's complement.
      for (size_t b = at + 10; b + 5 <= at + 8 + n;) {
        // Little-endian, unlike the chunk fields. A block holds at most 65535 bytes, so the 249756
        // bytes of a 400 x 156 picture need at least four blocks.
        size_t len = uint8_t(s[b + 1]) | size_t(uint8_t(s[b + 2])) << 8;
        png.rows.insert(png.rows.end(), s.begin() + long(b + 5), s.begin() + long(b + 5 + len));
        // Bit 0 marks the last block; stopping here keeps the checksum behind it from being read
        // as another block.
        if (s[b] & 1) break;
        b += 5 + len;
      }
    }
    at += 12 + n;
  }
  return png;
}

// The process id keeps test processes that run at the same time apart. Within one process each
// RenderTool call overwrites the file, so it holds the messages of the latest run.
std::string ErrorPath() {
  return TempPath("render_stderr_" + std::to_string(getpid()) + ".txt");
}

// Gives the tool's exit code, or -1 when the command did not exit normally. The arguments go
// through the shell, so callers quote their paths.
int RenderTool(const std::string& args) {
  std::string command = std::string("'") + ZELKO_DESIGN_RENDER_PATH + "' " + args +
                        " >/dev/null 2>'" + ErrorPath() + "'";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DesignRender, SchemeAsTheWindowShowsIt) {
  std::string out = TempPath("render_classic_" + std::to_string(getpid()) + ".png");
  std::string design = TempPath("render_" + std::to_string(getpid()) + ".des");
  std::filesystem::copy_file(ZELKO_DEFAULT_DESIGN, design,
                             std::filesystem::copy_options::overwrite_existing);
  // 161000 ms is 2 minutes 41 seconds, the time set in the port's state below.
  ASSERT_EQ(RenderTool("'" + design + "' Ivory '" + out + "' --state playing --time 161000"), 0);
  Png png = ReadPng(out);
  ASSERT_EQ(png.width, 400u);
  ASSERT_EQ(png.height, 156u);
  ASSERT_EQ(png.colourType, 6) << "RGBA";
  ASSERT_EQ(png.rows.size(), size_t(png.height) * (png.width * 4 + 1));

  // The same scheme and state composed here.
  RecordingPort port;
  DesignWindow window(port);
  // These values have to be the ones the tool shows for a playing state; another name, time or
  // count would change the drawn fields and so the pixels compared.
  port.state.playerExists = port.state.playing = true;
  port.state.fileName = "demo.mod";
  port.state.minutes = 2;
  port.state.seconds = 41;
  port.state.orderCount = 16;
  port.state.activeChannels = port.state.maxChannels = 4;
  ASSERT_TRUE(window.LoadDesign(design, 0, 1).ok());
  window.SetPlayButtonState(1, false);
  window.PaintWindow();
  int wrong = 0, transparent = 0;
  for (int y = 0; y < 156; ++y)
    for (int x = 0; x < 400; ++x) {
      // The + 1 after the row offset steps over that row's filter byte.
      const uint8_t* p = &png.rows[size_t(y) * (400 * 4 + 1) + 1 + size_t(x) * 4];
      bool inside = window.InWindowRegion(x, y);
      transparent += p[3] == 0;
      uint16_t v = window.WindowPixel(x, y);
      // A window pixel has five bits per channel with red on top. The PNG's bytes are cut to their
      // upper five bits, so 248 and 255 both match a channel of 31.
      bool same = inside ? p[3] == 255 && p[0] >> 3 == (v >> 10 & 31) &&
                               p[1] >> 3 == (v >> 5 & 31) && p[2] >> 3 == (v & 31)
                         : p[3] == 0;
      wrong += !same;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(transparent, 0) << "the rounded corners";
  std::filesystem::remove(out);
  std::filesystem::remove(design);
}

TEST(DesignRender, Failures) {
  std::string out = TempPath("render_fail_" + std::to_string(getpid()) + ".png");
  // Exit code 2 stands for a command line that is not understood, 1 for a design or scheme that
  // cannot be used.
  EXPECT_EQ(RenderTool(""), 2);
  EXPECT_EQ(
      RenderTool(std::string("'") + ZELKO_DEFAULT_DESIGN + "' 0 '" + out + "' --state dancing"), 2);
  EXPECT_EQ(RenderTool(std::string("'") + ZELKO_DEFAULT_DESIGN + "' 0 '" + out + "' --time soon"),
            2);
  EXPECT_EQ(RenderTool("/nonexistent.des 0 '" + out + "'"), 1);
  // Has to be read before the next RenderTool call, which overwrites it.
  std::ifstream err(ErrorPath());
  std::string message((std::istreambuf_iterator<char>(err)), {});
  EXPECT_NE(message.find(kOpenDesignFailed), std::string::npos) << message;
  std::string copy = TempPath("render_fail_" + std::to_string(getpid()) + ".des");
  std::filesystem::copy_file(ZELKO_DEFAULT_DESIGN, copy,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(RenderTool("'" + copy + "' Nonesuch '" + out + "'"), 1);
  // An unknown scheme name is an error, but a number out of range only warns and still writes the
  // picture.
  EXPECT_EQ(RenderTool("'" + copy + "' 9 '" + out + "'"), 0) << "scheme 0 after the warning";
  std::filesystem::remove(copy);
}

}  // namespace
