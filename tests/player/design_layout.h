// Where the controls of a compiled design lie, read from the design file itself, so that tests
// press them by their coordinates as a person would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/bitmap.h"
#include "design/design_records.h"

struct DesignPicture {
  DESOBJECT object{};  // frame sizes with the loader's defaults filled in
  uint32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;  // bottom-up rows
  uint16_t FromTop(int x, int y) const {
    return pixels[static_cast<size_t>(height - 1 - y) * width + static_cast<size_t>(x)];
  }
};

struct WindowPoint {
  int x = 0, y = 0;
};

class DesignLayout {
 public:
  // Scheme number scheme of the design file; check ok() before use.
  DesignLayout(const std::string& designFile, int scheme);
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  const SCHEMEEND& end() const { return end_; }
  const std::vector<DESBUTTON>& buttons() const { return buttons_; }
  const DesignPicture& background() const { return pictures_[end_.background]; }
  // The first button issuing command (with type, when given); null when there is none.
  const DESBUTTON* ByCommand(int32_t command, uint32_t type = 0) const;
  const DESBUTTON* ByType(uint32_t type) const;
  // A point that hits the button: inside its rectangle, on a solid pixel of its frame 0 when it
  // tests its mask, as near its middle as there is one.
  WindowPoint PressPoint(const DESBUTTON& button) const;
  // The button's rectangle in window coordinates (left, top, width, height).
  struct Rect {
    int x, y, width, height;
  };
  Rect Bounds(const DESBUTTON& button) const;

 private:
  bool ok_ = false;
  std::string error_;
  std::vector<DesignPicture> pictures_;
  std::vector<DESBUTTON> buttons_;
  SCHEMEEND end_{};
};

// The slider value the design code gives a round slider pressed at (mx, my); nullopt for a miss.
std::optional<int> RoundSliderValue(const DESBUTTON& knob, int mx, int my);
