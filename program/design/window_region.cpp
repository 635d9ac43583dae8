// The window's shape: the background picture's pixels that are not key colours.
#include "design/design_window.h"

namespace {

bool IsKeyColour(uint16_t p) {
  return p == kHolePixel || p == kSeeThroughPixel;
}

}  // namespace

void DesignWindow::BuildWindowRegion() {
  region_.clear();
  const DESOBJECT* bg = Object(background_);
  if (bg == nullptr || (bg->options & OO_USEMASK) == 0 || !HasPicture(background_)) {
    region_.push_back({0, 0, width_, height_});
    return;
  }
  // One rectangle per run of window pixels in a row; a run the row above has as well (same left
  // and width) grows that rectangle instead, so plain areas take one rectangle.
  std::vector<size_t> above;  // rectangles ending on the row above, by left edge
  for (int y = 0; y < height_; ++y) {
    std::vector<size_t> row;
    size_t scan = 0;
    for (int x = 0; x < width_;) {
      if (IsKeyColour(BackgroundPixel(x, y))) {
        ++x;
        continue;
      }
      int left = x;
      while (x < width_ && !IsKeyColour(BackgroundPixel(x, y))) ++x;
      int width = x - left;
      while (scan < above.size() && region_[above[scan]].left < left) ++scan;
      if (scan < above.size() && region_[above[scan]].left == left &&
          region_[above[scan]].width == width) {
        ++region_[above[scan]].height;
        row.push_back(above[scan]);
      } else {
        region_.push_back({left, y, width, 1});
        row.push_back(region_.size() - 1);
      }
    }
    above = std::move(row);
  }
}

bool DesignWindow::InWindowRegion(int x, int y) const {
  if (!Loaded() || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  const DESOBJECT* bg = Object(background_);
  if (bg == nullptr || (bg->options & OO_USEMASK) == 0 || !HasPicture(background_)) return true;
  return !IsKeyColour(BackgroundPixel(x, y));
}
