// Loading a design and scheme into the window: the tables, the pictures the scheme uses, the
// window buffer and what the scheme asks of the window.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "design/bitmap.h"
#include "design/design_window.h"
#include "design/dwt.h"

namespace {

// Reads a member whole. The archive's directory is not checked against the file when it is
// opened: a member that claims more bytes than the whole file holds is not read (nor allocated).
bool ReadMember(DWTLIB* lib, const char* name, std::vector<uint8_t>& bytes) {
  struct stat info {};
  if (fstat(lib->file, &info) != 0) return false;
  uint32_t size = dwtGetSize(lib, name);
  // The size counts only if the lookup reported no error, and it is compared with the file size
  // before dwtReadMember is called.
  if (dwtGetLastError() != DWT_OK || size > static_cast<uint64_t>(info.st_size)) return false;
  return dwtReadMember(lib, name, bytes);
}

// A table member as whole records; false when the member cannot be read.
template <typename Record>
bool ReadRecords(DWTLIB* lib, const char* name, size_t maxRecords, std::vector<Record>& out) {
  std::vector<uint8_t> bytes;
  if (!ReadMember(lib, name, bytes)) return false;
  // The division drops an incomplete record at the end, and records beyond maxRecords are ignored.
  size_t count = std::min(bytes.size() / sizeof(Record), maxRecords);
  out.assign(count, Record{});
  if (count != 0) std::memcpy(out.data(), bytes.data(), count * sizeof(Record));
  return true;
}

// Start of scheme number `scheme` in the Buttons.dat records and the index of its trailer; false
// when the design has no such scheme.
bool FindScheme(const std::vector<DESBUTTON>& records, int scheme, size_t& start, size_t& end) {
  // Each skipped scheme ends one past its trailer. With trailers at indexes 3 and 6, scheme 1
  // gives start 4 and end 6. A scheme without a trailer counts as missing, and start and end are
  // then left as they were.
  size_t at = 0;
  for (int skipped = 0; skipped < scheme; ++skipped) {
    while (at < records.size() && records[at].object != kSchemeEndMarker) ++at;
    if (at == records.size()) return false;
    ++at;
  }
  size_t trailer = at;
  while (trailer < records.size() && records[trailer].object != kSchemeEndMarker) ++trailer;
  if (trailer == records.size()) return false;
  start = at;
  end = trailer;
  return true;
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Closes the archive on every way out of LoadDesign, early failures included. Copying is disabled
// because a copy would close the same handle twice.
class ArchiveCloser {
 public:
  explicit ArchiveCloser(DWTLIB* lib) : lib_(lib) {}
  ~ArchiveCloser() { dwtClose(lib_); }
  ArchiveCloser(const ArchiveCloser&) = delete;
  ArchiveCloser& operator=(const ArchiveCloser&) = delete;

 private:
  DWTLIB* lib_;
};

}  // namespace

DesignWindow::DesignWindow(PlayerPort& port) : port_(port) {}
DesignWindow::~DesignWindow() = default;

// Works in stages that depend on each other: the tables, the scheme's records, its pictures, the
// window buffer, the button sizes, then the first painting. The tables are read only for a new
// design; a change of scheme within a design reuses them. A missing scheme gives a warning that is
// returned after a complete load of scheme 0.
DesignResult DesignWindow::LoadDesign(const std::string& path, int designIndex, int scheme) {
  playButton_ = 0;
  ++generation_;
  DWTLIB* lib = dwtOpen(path.c_str(), 0);
  if (lib == nullptr) return DesignResult::Fatal(kOpenDesignFailed);
  ArchiveCloser closer(lib);

  bool sameDesign = design_ >= 0 && designIndex == design_ && path == path_;
  if (!sameDesign) {
    // Must come before objects_ is cleared, since FreeObjects walks that table to release the
    // pictures.
    FreeObjects();
    objects_.clear();
    buttonsImage_.clear();
    design_ = -1;  // until the tables are read
    if (!ReadRecords(lib, "Buttons.dat", kButtonsImageRecords, buttonsImage_))
      return DesignResult::Fatal(kButtonsFailed);
    if (!ReadRecords(lib, "Objects.dat", kMaxDesignObjects, objects_)) {
      buttonsImage_.clear();
      return DesignResult::Fatal(kObjectsFailed);
    }
    for (DESOBJECT& o : objects_) {
      o.name[sizeof(o.name) - 1] = 0;  // the file's own terminator may be missing
      // The field is meaningful only at run time; a value left in the file would pass for a loaded
      // picture in LoadObjects.
      o.pixels = 0;
    }
    // pictures_ runs parallel to objects_: the same index names an object and its picture.
    pictures_.clear();
    pictures_.resize(objects_.size());
    design_ = designIndex;
    path_ = path;
  }

  DesignResult result;
  table_.clear();
  count_ = 0;
  size_t start = 0, end = 0;
  if (scheme < 0 || !FindScheme(buttonsImage_, scheme, start, end)) {
    result = DesignResult::Warning(kMissingScheme);
    scheme = 0;
    if (!FindScheme(buttonsImage_, 0, start, end)) return Failed(kButtonsFailed);
  }
  // The count takes in the zero record at the start and the trailer at the end.
  if (end - start + 1 > kSchemeRecords) return Failed(kButtonsFailed);
  // A copy, so the sizes and run-time fields set below never reach buttonsImage_, from which later
  // schemes are taken. With start 4 and end 6, table_ holds three records and count_ is 2: index 0
  // is the zero record, 1 the only button and 2 the trailer.
  table_.assign(buttonsImage_.begin() + static_cast<std::ptrdiff_t>(start),
                buttonsImage_.begin() + static_cast<std::ptrdiff_t>(end) + 1);
  count_ = static_cast<int>(end - start);
  SCHEMEEND trailer;
  std::memcpy(&trailer, &table_.back(), sizeof(trailer));
  // Checked before the sizes are stored, because they determine the buffer's allocation and its
  // index arithmetic.
  if (trailer.width < 1 || trailer.width > kMaxWindowSide || trailer.height < 1 ||
      trailer.height > kMaxWindowSide)
    return Failed(kButtonsFailed);
  // A background of -1 becomes 65535, beyond the 256 objects a design can have, so it simply finds
  // no picture.
  background_ = trailer.background & 0xFFFF;
  options_ = trailer.options;
  width_ = trailer.width;
  height_ = trailer.height;

  // Needs table_, count_ and background_ of the new scheme, from which it works out which pictures
  // are used.
  DesignResult objects = LoadObjects(lib, sameDesign);
  if (objects.fatal()) return objects;

  // The top-left corner, or where the last ordinary scheme was.
  left_ = (options_ & SO_GOTOLUCORNER) ? 0 : savedLeft_;
  top_ = (options_ & SO_GOTOLUCORNER) ? 0 : savedTop_;
  buffer_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) BufferPixel(x, y) = BackgroundPixel(x, y);

  for (int i = 1; i < count_; ++i) {
    DESBUTTON& b = table_[static_cast<size_t>(i)];
    if (b.type & BT_DRAW) {
      // The whole type is compared, not one bit. If several buttons have this type, the last one
      // is remembered.
      if (b.type == BT_PLAY3STATE) playButton_ = i;
      b.redraw = 1;
      b.frame = 0;
    }
    if (const DESOBJECT* o = Object(b.object)) {
      // Relies on LoadObjects having filled in the frame sizes: a width of 0 on an object with no
      // frameWidth and a picture 40 pixels wide becomes 40. Buttons that are not drawn get a size
      // too.
      if (b.w == 0) b.w = o->frameWidth;
      if (b.h == 0) b.h = o->frameHeight;
    }
  }
  BuildWindowRegion();
  upBar_ = height_ - 2;
  mouse_ = MouseEvents{};
  scheme_ = scheme;
  switching_ = false;

  // Compose the whole window now; the shell shows it once it has shaped the window.
  quiet_ = true;
  UpdateButtons(false, BT_DRAWMASK);
  PaintWindow();
  // The corners are inclusive, hence the -1: a window of 300 x 100 gives 0, 0, 299, 99.
  painted_.assign(1, ButtonBox{0, 0, width_ - 1, height_ - 1});
  quiet_ = false;
  return result;
}

// Empties the window's state but keeps objects_ and pictures_, so a later load of the same design
// can still reuse them.
DesignResult DesignWindow::Failed(const char* message) {
  table_.clear();
  count_ = 0;
  buffer_.clear();
  region_.clear();
  return DesignResult::Fatal(message);
}

// Marks the objects named by the buttons and the background, then goes through all objects once.
// Pictures already held are kept if used and released if not; used ones that are not held are read
// from the archive.
DesignResult DesignWindow::LoadObjects(DWTLIB* archive, bool sameDesign) {
  std::vector<bool> used(objects_.size(), false);
  for (int i = 1; i < count_; ++i) {
    int32_t object = table_[static_cast<size_t>(i)].object;
    // Object numbers come from the file, so those outside the table are passed over instead of
    // being used as an index.
    if (object >= 0 && static_cast<size_t>(object) < used.size())
      used[static_cast<size_t>(object)] = true;
  }
  if (static_cast<size_t>(background_) < used.size()) used[static_cast<size_t>(background_)] = true;

  for (size_t i = 0; i < objects_.size(); ++i) {
    DESOBJECT& o = objects_[i];
    Picture& picture = pictures_[i];
    if (sameDesign && o.pixels != 0) {
      if (!used[i]) {
        // The size must be taken off the total before the picture is reset, as the reset loses its
        // dimensions.
        pixelsHeld_ -= uint64_t(picture.width) * uint64_t(picture.height);
        picture = Picture{};
        o.pixels = 0;
      }
      continue;
    }
    if (o.name[0] == 0 || !used[i]) continue;
    // A used picture with no bytes stops the load, unlike one that is read but cannot be
    // converted, which only leaves the object without a picture.
    if (dwtGetSize(archive, o.name) == 0) return Failed(kObjectSizeFailed);
    std::vector<uint8_t> bytes;
    if (!ReadMember(archive, o.name, bytes)) return Failed(kObjectReadFailed);
    // A design holds no more pixels than kMaxDesignPixels, whatever its headers claim.
    uint64_t claimed = bytes.size() >= 26 ? uint64_t(GetU32(&bytes[18])) * GetU32(&bytes[22]) : 0;
    // Both factors are 32-bit, so the 64-bit product cannot wrap. Subtracting the pixels held from
    // the limit avoids a sum that could overflow.
    if (claimed > kMaxDesignPixels - pixelsHeld_) return Failed(kObjectReadFailed);
    bmpInfo16 info{};
    Pixels16 pixels = bmpDecode16(bytes, info);
    if (!pixels) continue;  // a picture that cannot be converted is none
    picture.width = static_cast<int>(info.width);
    picture.height = static_cast<int>(info.height);
    picture.pixels = std::move(pixels);
    pixelsHeld_ += uint64_t(info.width) * info.height;
    // One more than the index, so that object 0 also has a nonzero handle.
    o.pixels = static_cast<uint32_t>(i + 1);
    if (o.frameWidth == 0) o.frameWidth = picture.width;
    // For a picture 120 pixels high, a step of 30 gives frames 30 high. With a step of 0 both
    // become 120, a single frame.
    if (o.frameHeight == 0) {
      if (o.step == 0) o.step = picture.height;
      o.frameHeight = o.step;
    }
    o.width = picture.width;
    o.height = picture.height;
    o.stride = picture.width;
    ++picturesLoaded_;
  }
  return {};
}

void DesignWindow::FreeObjects() {
  pixelsHeld_ = 0;
  for (size_t i = 0; i < objects_.size(); ++i) {
    objects_[i].pixels = 0;
    if (i < pictures_.size()) pictures_[i] = Picture{};
  }
}

void DesignWindow::UnloadDesign() {
  // A scheme fixed to the corner does not overwrite the saved position, so the next ordinary
  // scheme returns to where the last one stood.
  if (Loaded() && !(options_ & SO_GOTOLUCORNER)) {
    savedLeft_ = left_;
    savedTop_ = top_;
  }
  // LoadDesign clears this only near its end, so it stays set if that load fails.
  switching_ = true;
  ++generation_;
  port_.CaptureMouse(false);
  buffer_.clear();
  // clear() alone would keep the memory allocated.
  buffer_.shrink_to_fit();
  region_.clear();
  table_.clear();
  count_ = 0;
  playButton_ = 0;
  mouse_ = MouseEvents{};
}

DesignResult DesignWindow::SwitchDesign(const DesignList& list, int design, int scheme) {
  if (Loaded() && design == design_ && scheme == scheme_) return {};
  // Checked before unloading, so a bad index leaves the current design in place.
  if (design < 0 || static_cast<size_t>(design) >= list.designs.size())
    return DesignResult::Fatal(kOpenDesignFailed);
  if (Loaded()) UnloadDesign();
  return LoadDesign(list.designs[static_cast<size_t>(design)].fileName, design, scheme);
}

std::vector<ForcedSetting> DesignWindow::ForcedSettings() const {
  std::vector<ForcedSetting> forced;
  // options_ keeps the old scheme's flags after UnloadDesign, so they count only while a design is
  // loaded.
  if (!Loaded()) return forced;
  if (options_ & SO_GOTOLUCORNER) forced.push_back({ForcedSettingId::kWindowPosition, 0});
  if (options_ & SO_GOONTOP) forced.push_back({ForcedSettingId::kAlwaysOnTop, 1});
  if (options_ & SO_NOTASKBAR) forced.push_back({ForcedSettingId::kTaskbarItem, 0});
  if (options_ & SO_NOSYSTEMTRAY) forced.push_back({ForcedSettingId::kTrayIcon, 0});
  return forced;
}

void DesignWindow::SetWindowPosition(int left, int top) {
  // With nothing loaded the position goes where LoadDesign will look for it. While a corner scheme
  // is loaded, the call changes nothing.
  if (!Loaded()) {
    savedLeft_ = left;
    savedTop_ = top;
  }
  if (Loaded() && (options_ & SO_GOTOLUCORNER)) return;
  left_ = left;
  top_ = top;
}

const DESBUTTON* DesignWindow::Button(int i) const {
  // Index 0 is the zero record and index count_ the trailer; neither is a button, so both give
  // null.
  if (i < 1 || i >= count_) return nullptr;
  return &table_[static_cast<size_t>(i)];
}

const DESOBJECT* DesignWindow::Object(int object) const {
  if (object < 0 || static_cast<size_t>(object) >= objects_.size()) return nullptr;
  return &objects_[static_cast<size_t>(object)];
}

const DesignWindow::Picture* DesignWindow::PictureOf(int object) const {
  if (object < 0 || static_cast<size_t>(object) >= pictures_.size()) return nullptr;
  const Picture& p = pictures_[static_cast<size_t>(object)];
  return p.pixels ? &p : nullptr;
}

bool DesignWindow::HasPicture(int object) const {
  return PictureOf(object) != nullptr;
}

uint16_t DesignWindow::BackgroundPixel(int x, int y) const {
  const Picture* bg = PictureOf(background_);
  // The background may be smaller than the window; pixels beyond it are 0.
  if (bg == nullptr || x < 0 || y < 0 || x >= bg->width || y >= bg->height) return 0;
  return bg->At(x, y);
}

uint16_t& DesignWindow::BufferPixel(int x, int y) {
  // Rows are stored bottom-up: in a window 100 high, y 0 is row 99. There is no range check here,
  // so x and y must lie inside the window.
  return buffer_[static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) +
                 static_cast<size_t>(x)];
}

uint16_t DesignWindow::WindowPixel(int x, int y) const {
  // Unlike BufferPixel, this accepts any position and gives 0 outside the window or with nothing
  // loaded.
  if (!Loaded() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return buffer_[static_cast<size_t>(height_ - 1 - y) * static_cast<size_t>(width_) +
                 static_cast<size_t>(x)];
}
