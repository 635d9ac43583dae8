// The preview picture of a design's scheme, as the Designs page shows it: read from the design
// file, kept only when it is small enough, its key colours made see-through or black, centred in
// the page's preview box and painted in runs that leave the see-through pixels alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMaxPreviewWidth = 160;
inline constexpr int kMaxPreviewHeight = 96;
inline constexpr uint16_t kPreviewSeeThrough = 0x0020;  // kSeeThroughPixel: not painted

struct DesignPreview {
  int width = 0;  // 0: no preview
  int height = 0;
  std::vector<uint16_t> pixels;  // 16-bit 5-5-5, rows bottom-up, width pixels a row
  bool shown() const { return width > 0 && height > 0; }
};

// The preview of scheme `scheme` of the design file at path. None when the file cannot be read,
// the scheme has no preview object (or no such scheme exists), the picture cannot be converted or
// is larger than 160 x 96 pixels.
DesignPreview LoadDesignPreview(const std::string& path, int scheme);

struct PreviewRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where the picture's top-left corner goes: centred in the preview box, never left of or above it,
// then moved down by baseUnitY x 25 / 80 to clear the box's caption.
void PlacePreview(const PreviewRect& box, int width, int height, int baseUnitY, int& x, int& y);

// A stretch of one row of pixels that are drawn (not see-through); row counts from the top.
struct PreviewRun {
  int row = 0;
  int column = 0;
  int length = 0;
  const uint16_t* pixels = nullptr;  // length pixels
};
std::vector<PreviewRun> PreviewRuns(const DesignPreview& preview);
