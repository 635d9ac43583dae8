/*
 * Turns 15-bit pictures into RGB files for viewing. WriteZoomed calls a per-pixel function for
 * each output dot, then hands the finished buffer to WritePng; Put555 is that function here and
 * sends the two marker values to a checkerboard. RenderDesign loads each scheme into a fresh
 * window twice, stopped and playing, copies the painted pixels into a Picture and ends at the
 * first load that returns a warning.
 */
#include "render.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "design/design_window.h"
#include "design/still_port.h"
#include "png_file.h"

namespace {

// x and y are picture coordinates before zooming, so a square covers 4 x 4 picture pixels at any
// zoom. At (4, 0) the sum is 1, a dark square: grey 40 for a hole, green 100 otherwise.
void Checker(std::vector<uint8_t>& rgb, size_t at, int x, int y, bool hole) {
  bool dark = ((x / 4) + (y / 4)) & 1;
  uint8_t v = dark ? 40 : 70;
  rgb[at] = hole ? v : 0;
  rgb[at + 1] = hole ? v : static_cast<uint8_t>(v + 60);
  rgb[at + 2] = hole ? v : 0;
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// and 0 stays 0.
uint8_t Widen(int c5) {
  return static_cast<uint8_t>(c5 << 3 | c5 >> 2);
}

bool WriteZoomed(const std::string& path, int w, int h, int zoom,
                 const std::function<void(std::vector<uint8_t>&, size_t, int, int)>& pixel) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * zoom * h * zoom * 3);
  for (int y = 0; y < h * zoom; ++y)
    for (int x = 0; x < w * zoom; ++x)
      pixel(rgb, (static_cast<size_t>(y) * w * zoom + x) * 3, x / zoom, y / zoom);
  return WritePng(path, w * zoom, h * zoom, rgb);
}

// The markers are tested first because they are ordinary 16-bit values that would otherwise be
// drawn as colours.
void Put555(std::vector<uint8_t>& rgb, size_t at, int x, int y, uint16_t p) {
  if (p == kHolePixel || p == kSeeThroughPixel) {
    Checker(rgb, at, x, y, p == kHolePixel);
    return;
  }
  rgb[at] = Widen(p >> 10 & 31);
  rgb[at + 1] = Widen(p >> 5 & 31);
  rgb[at + 2] = Widen(p & 31);
}

// Fixed values, so that the playing pictures don't depend on a real player.
PlayerState PlayingState() {
  PlayerState s;
  s.playerExists = s.playing = true;
  s.fileName = "/music/satell.s3m";
  s.orderCount = 32;
  s.order = 7;
  s.minutes = 2;
  s.seconds = 41;
  s.activeChannels = 11;
  s.maxChannels = 16;
  s.volume = 0xC000;
  return s;
}

}  // namespace

bool WritePicturePng(const std::string& path, const Picture& picture, int zoom) {
  return WriteZoomed(path, picture.width, picture.height, zoom,
                     [&](std::vector<uint8_t>& rgb, size_t at, int x, int y) {
                       Put555(rgb, at, x, y,
                              picture.pixels[static_cast<size_t>(y) * picture.width + x]);
                     });
}

bool WriteLookPng(const std::string& path, const Canvas& window, const std::vector<Key>& keys,
                  int zoom) {
  Picture p = ToPicture(window, &keys);
  return WritePicturePng(path, p, zoom);
}

bool RenderDesign(const std::string& designPath, const std::string& folder) {
  for (int scheme = 0;; ++scheme) {
    for (bool playing : {false, true}) {
      StillPort port(playing ? PlayingState() : PlayerState{});
      DesignWindow window(port);
      DesignResult r = window.LoadDesign(designPath, 0, scheme);
      if (r.fatal()) {
        std::fprintf(stderr, "mkdesign: %s: %s\n", designPath.c_str(), r.message.c_str());
        return false;
      }
      if (r.status == DesignStatus::kWarning) return true;  // past the last scheme
      // Must come before PaintWindow, as the pixels are read straight after it.
      if (playing) window.SetPlayButtonState(1, false);
      window.PaintWindow();
      Picture p{window.Width(), window.Height(), {}};
      // Row by row, the order in which WritePicturePng indexes them (y * width + x).
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          p.pixels.push_back(window.InWindowRegion(x, y) ? window.WindowPixel(x, y) : kHolePixel);
      std::string path = folder + "/render-" + std::to_string(scheme) +
                         (playing ? "-playing" : "-stopped") + ".png";
      if (!WritePicturePng(path, p, 2)) return false;
    }
  }
}
