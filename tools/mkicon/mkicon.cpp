// mkicon: draws Zelko's application icon, a rounded tile in the default design's colours with a
// round play button, as DIR/NxN/apps/zelko.png for each size given.
//
//   mkicon DIR SIZE...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"
#include "png_file.h"

namespace {

uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The drawing is laid out on a 256-unit square and scaled to the size.
bool DrawIcon(int size, const std::string& path) {
  const float k = size / 256.0f;
  Canvas c(size, size);
  const Sdf tile = RoundRect(12 * k, 12 * k, 244 * k, 244 * k, 48 * k);
  c.Fill(tile, VerticalGradient(12 * k, 244 * k, Rgb(70, 86, 150), Rgb(24, 28, 58)));
  c.Bevel(tile, 6 * k, 0.35f, 0.45f);
  // Level bars behind the button, as the design's channel display.
  const int heights[] = {60, 110, 84, 140, 96, 70};
  for (int i = 0; i < 6; ++i) {
    const float x = (44 + i * 30) * k;
    c.Fill(RoundRect(x, (212 - heights[i]) * k, x + 18 * k, 212 * k, 4 * k),
           VerticalGradient(72 * k, 212 * k, Rgb(255, 190, 90), Rgb(200, 90, 40)), 0.55f);
  }
  const Sdf knob = Circle(128 * k, 124 * k, 70 * k);
  c.Glow(knob, Rgb(0, 0, 0), 14 * k, 0.5f);
  c.Fill(knob, RadialGradient(108 * k, 100 * k, 90 * k, Rgb(236, 240, 250), Rgb(150, 160, 190)));
  c.Bevel(knob, 5 * k, 0.6f, 0.4f);
  const Sdf play = Polygon({{108 * k, 88 * k}, {108 * k, 160 * k}, {168 * k, 124 * k}});
  c.Fill(play, VerticalGradient(88 * k, 160 * k, Rgb(60, 76, 140), Rgb(30, 36, 80)));

  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Color p = c.at(x, y);
      uint8_t* out = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      out[0] = Byte(p.r);
      out[1] = Byte(p.g);
      out[2] = Byte(p.b);
      out[3] = Byte(Coverage(tile, x + 0.5f, y + 0.5f));
    }
  return WritePngRgba(path, size, size, rgba);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("Usage: mkicon DIR SIZE...\n", stderr);
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "mkicon: %s: not a size from 16 to 1024\n", argv[i]);
      return 2;
    }
    const std::string dir = std::string(argv[1]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!DrawIcon(size, dir + "/zelko.png")) {
      std::fprintf(stderr, "mkicon: cannot write %s/zelko.png\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
