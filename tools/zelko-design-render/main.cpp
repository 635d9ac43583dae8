// zelko-design-render: draws one scheme of a design file the way the player's window shows it,
// through the player's own design code, into a PNG whose transparent pixels are those outside the
// window's shape.
//
//   zelko-design-render DESIGN.des SCHEME OUT.png [--state playing|paused|stopped] [--time MS]
//                       [--file NAME]
//
// SCHEME is the scheme's number (from 0) or its name. Playing and paused show a module named NAME
// (default "demo.mod") at MS milliseconds (default 0).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "design/design_list.h"
#include "design/design_window.h"
#include "design/still_port.h"
#include "png_file.h"

namespace {

constexpr const char* kUsage =
    "Usage: zelko-design-render DESIGN.des SCHEME OUT.png [--state playing|paused|stopped]\n"
    "                           [--time MS] [--file NAME]\n"
    "Draws a scheme (its number from 0, or its name) of a design as the player shows it.\n";

// Scales 5 bits to 8 by repeating the top three bits in the low ones, so both ends of the range
// are reached: 0 gives 0, 16 gives 132 and 31 gives 255. A plain shift would stop at 248.
uint8_t Widen(int c5) {
  return static_cast<uint8_t>(c5 << 3 | c5 >> 2);
}

bool ParseNumber(const std::string& text, long& value) {
  // strtol would leave `end` on the terminator of an empty string and yield 0, so empty text has
  // to be refused first.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  // The number must run to the end of the text: "12x" stops at 'x' and fails. `value` has been
  // overwritten even when the result is false.
  return *end == 0 && value >= 0;
}

// The scheme's number from its number or its name in the design's header.
int SchemeNumber(const std::string& design, const std::string& scheme) {
  long number = 0;
  // A number wins over a name, so a scheme whose name is all digits can be reached only by its
  // index. The cap keeps the cast within int; whether the scheme exists is not checked here.
  if (ParseNumber(scheme, number)) return number > 1000 ? 1000 : static_cast<int>(number);
  std::ifstream in(design, std::ios::binary);
  std::vector<char> header(kDesignHeaderBytes);
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  DESIGNENTRY entry;
  // Passes on only the bytes actually read, since the file may be shorter than the buffer or may
  // not have opened at all.
  ParseDesignHeader(header.data(), static_cast<size_t>(in.gcount()), entry);
  // The comparison is exact, including case, and the first of several equal names is taken.
  for (size_t i = 0; i < entry.schemeNames.size(); ++i)
    if (entry.schemeNames[i] == scheme) return static_cast<int>(i);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string state = "stopped", file = "demo.mod";
  long timeMs = 0;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option that comes last without its value fails this test, drops to the '-' branch below
    // and ends in the usage text.
    bool hasValue = i + 1 < args.size();
    if (a == "--state" && hasValue) {
      state = args[++i];
    } else if (a == "--time" && hasValue) {
      if (!ParseNumber(args[++i], timeMs)) {
        std::fprintf(stderr, "zelko-design-render: --time takes milliseconds, not '%s'\n",
                     args[i].c_str());
        return 2;
      }
    } else if (a == "--file" && hasValue) {
      file = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 3 || (state != "playing" && state != "paused" && state != "stopped")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string &design = positional[0], &out = positional[2];
  int scheme = SchemeNumber(design, positional[1]);
  if (scheme < 0) {
    std::fprintf(stderr, "zelko-design-render: %s has no scheme named '%s'\n", design.c_str(),
                 positional[1].c_str());
    return 1;
  }

  PlayerState s;
  // When stopped, `s` keeps its defaults, so --time and --file have no effect on the picture.
  if (state != "stopped") {
    s.playerExists = s.playing = true;
    s.paused = state == "paused";
    s.fileName = file;
    // Minutes wrap at 100: 6005000 ms is 100 minutes and 5 seconds, and gives minutes 0, seconds
    // 5.
    s.minutes = static_cast<int>(timeMs / 60000 % 100);
    s.seconds = static_cast<int>(timeMs / 1000 % 60);
    // The module is never opened, so the order and channel figures are fixed.
    s.orderCount = 16;
    s.order = 0;
    s.activeChannels = s.maxChannels = 4;
  }
  StillPort port(s);
  DesignWindow window(port);
  DesignResult r = window.LoadDesign(design, 0, scheme);
  if (r.fatal()) {
    std::fprintf(stderr, "zelko-design-render: %s: %s\n", design.c_str(), r.message.c_str());
    return 1;
  }
  // A warning does not stop the run: the picture is still written and the exit status can still be
  // 0.
  if (r.status == DesignStatus::kWarning)
    std::fprintf(stderr, "zelko-design-render: %s (scheme %d): %s Drawing scheme 0.\n",
                 design.c_str(), scheme, r.message.c_str());
  // Covers paused as well, since `playing` is set in both states. It comes before the painting so
  // that the picture can show it.
  if (s.playing) window.SetPlayButtonState(1, false);
  window.PaintWindow();

  int w = window.Width(), h = window.Height();
  // Widening to size_t before multiplying keeps the product out of int arithmetic.
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t p = window.WindowPixel(x, y);
      // Rows follow one another at four bytes a pixel: with w = 100, the pixel at x = 3, y = 2
      // starts at byte 812.
      uint8_t* px = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      bool shown = window.InWindowRegion(x, y);
      // `p` holds five bits per channel, red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4,
      // so 0x7C00 becomes 255, 0, 0. Pixels outside the region get zero colour as well as zero
      // alpha.
      px[0] = shown ? Widen(p >> 10 & 31) : 0;
      px[1] = shown ? Widen(p >> 5 & 31) : 0;
      px[2] = shown ? Widen(p & 31) : 0;
      px[3] = shown ? 255 : 0;
    }
  if (!WritePngRgba(out, w, h, rgba)) {
    std::fprintf(stderr, "zelko-design-render: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
