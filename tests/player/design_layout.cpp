/*
 * Copies a design archive, reads its picture and button tables into memory once, and then answers
 * where the controls of one scheme lie. The constructor loads the pictures first, because buttons
 * without a size take it from their picture's frame. Lookups and press points work on those tables
 * alone, and the pointers the lookups return lead into the button list, so they last as long as
 * the layout. The round slider calculation stands apart and needs just the knob's own record.
 */
#include "design_layout.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "design/dwt.h"
#include "support/corpus.h"

namespace {

bool Member(DWTLIB* lib, const char* name, std::vector<uint8_t>& bytes) {
  return dwtReadMember(lib, name, bytes);
}

}  // namespace

DesignLayout::DesignLayout(const std::string& designFile, int scheme) {
  // The archive opens for one handle at a time: read a copy of our own.
  const std::string copy = TempPath("layout_" + std::to_string(getpid()) + ".des");
  std::error_code ec;
  std::filesystem::copy_file(designFile, copy, std::filesystem::copy_options::overwrite_existing,
                             ec);
  DWTLIB* lib = ec ? nullptr : dwtOpen(copy.c_str(), 0);
  if (lib == nullptr) {
    error_ = designFile + " does not open";
    return;
  }
  std::vector<uint8_t> objects, buttons;
  if (!Member(lib, "Objects.dat", objects) || !Member(lib, "Buttons.dat", buttons)) {
    error_ = "tables missing";
    dwtClose(lib);
    return;
  }
  pictures_.resize(objects.size() / sizeof(DESOBJECT));
  for (size_t i = 0; i < pictures_.size(); ++i) {
    DesignPicture& p = pictures_[i];
    std::memcpy(&p.object, objects.data() + i * sizeof(DESOBJECT), sizeof(DESOBJECT));
    std::vector<uint8_t> bmp;
    // A record without a readable picture keeps its place with empty pixels, since buttons refer
    // to pictures by index.
    if (p.object.name[0] == '\0' || !Member(lib, p.object.name, bmp)) continue;
    bmpInfo16 info{};
    Pixels16 px = bmpDecode16(bmp, info);
    if (!px) continue;
    p.width = info.width;
    p.height = info.height;
    p.pixels.assign(px.get(), px.get() + static_cast<size_t>(info.width) * info.height);
    DESOBJECT& o = p.object;
    if (o.frameWidth == 0) o.frameWidth = static_cast<int32_t>(info.width);
    // A zero frame height comes from step, and a zero step from the whole picture, so a picture
    // with neither is a single frame.
    if (o.frameHeight == 0) {
      if (o.step == 0) o.step = static_cast<int32_t>(info.height);
      o.frameHeight = o.step;
    }
  }
  dwtClose(lib);
  std::filesystem::remove(copy, ec);

  const size_t records = buttons.size() / sizeof(DESBUTTON);
  int current = 0;
  for (size_t i = 0; i < records; ++i) {
    DESBUTTON b;
    std::memcpy(&b, buttons.data() + i * sizeof b, sizeof b);
    // Buttons come before the end marker of their scheme, so those collected for an earlier scheme
    // are dropped at its marker. The wanted scheme's marker is read again as a SCHEMEEND.
    if (b.object == kSchemeEndMarker) {
      if (current == scheme) {
        std::memcpy(&end_, &b, sizeof end_);
        // background() indexes pictures_ with this value directly, so ok_ depends on its being in
        // range.
        ok_ = end_.background >= 0 && static_cast<size_t>(end_.background) < pictures_.size();
        if (!ok_) error_ = "bad background";
        return;
      }
      ++current;
      buttons_.clear();
      continue;
    }
    if (b.type == BT_NULL && b.object == 0 && b.command == 0) continue;  // the zero record
    if (b.object >= 0 && static_cast<size_t>(b.object) < pictures_.size()) {
      const DESOBJECT& o = pictures_[b.object].object;
      if (b.w == 0) b.w = o.frameWidth;
      if (b.h == 0) b.h = o.frameHeight;
    }
    buttons_.push_back(b);
  }
  error_ = "no such scheme";
}

const DESBUTTON* DesignLayout::ByCommand(int32_t command, uint32_t type) const {
  for (const DESBUTTON& b : buttons_)
    if (b.command == command && (type == 0 || b.type == type)) return &b;
  return nullptr;
}

const DESBUTTON* DesignLayout::ByType(uint32_t type) const {
  for (const DESBUTTON& b : buttons_)
    if (b.type == type) return &b;
  return nullptr;
}

DesignLayout::Rect DesignLayout::Bounds(const DESBUTTON& b) const {
  // A round slider's x and y are its centre and w its radius: centre 50, 50 and w 10 give left and
  // top 40 and a size of 21.
  if (b.type == BT_ROUNDSLIDER) return {b.x - b.w, b.y - b.w, 2 * b.w + 1, 2 * b.w + 1};
  return {b.x, b.y, b.w, b.h};
}

WindowPoint DesignLayout::PressPoint(const DESBUTTON& b) const {
  const Rect r = Bounds(b);
  WindowPoint middle{r.x + r.width / 2, r.y + r.height / 2};
  if (!(b.flags & UC_USEMASK) || b.object <= 0) return middle;
  const DesignPicture& p = pictures_[b.object];
  if (p.pixels.empty()) return middle;
  // Frame 0 starts at the picture's top-left either way.
  long best = -1;
  WindowPoint found = middle;
  for (int dy = 0; dy < std::min(r.height, p.object.frameHeight); ++dy)
    for (int dx = 0; dx < std::min(r.width, p.object.frameWidth); ++dx) {
      uint16_t px = p.FromTop(dx, dy);
      if (px == kHolePixel || px == kSeeThroughPixel) continue;
      long d = std::lround(std::pow(r.x + dx - middle.x, 2) + std::pow(r.y + dy - middle.y, 2));
      if (best < 0 || d < best) {
        best = d;
        found = {r.x + dx, r.y + dy};
      }
    }
  return found;
}

std::optional<int> RoundSliderValue(const DESBUTTON& knob, int mx, int my) {
  const double dx = mx - knob.x, dy = my - knob.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  // The press must fall within h of the circle of radius w. Straight above or below the centre dx
  // is 0 and the press is a miss, which also keeps the division below from dividing by zero.
  if (d <= knob.w - knob.h || d >= knob.w + knob.h || dx == 0) return std::nullopt;
  // Degrees run clockwise from the bottom: left is 90, the top is near 180, right is 270.
  double deg = std::atan(dy / dx) * 180.0 / 3.1415927 + (dx < 0 ? 90 : 270);
  int t = static_cast<uint16_t>(static_cast<int>(deg));
  if (t <= 30 || t >= 330) return std::nullopt;
  // The scale covers 45 to 315 degrees, and presses up to 14 degrees outside it snap to the ends.
  // At 90 the value is 45 * 65535 / 270 = 10922.
  if (t < 45) t = 45;
  return t <= 315 ? (t - 45) * 65535 / 270 : 65535;
}
