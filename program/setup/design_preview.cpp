/*
 * Loads the small picture that represents one scheme of a design archive, centres it in a box and
 * splits it into runs of visible pixels. A trailer record in Buttons.dat gives an index into
 * Objects.dat, and that object's name is the archive member holding the picture. If a step fails,
 * LoadDesignPreview returns the preview as it was constructed.
 */
#include "setup/design_preview.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "design/bitmap.h"
#include "design/design_records.h"
#include "design/dwt.h"

namespace {

// Owns the library handle for the length of a load; copying is barred so that it is closed once.
class Archive {
 public:
  explicit Archive(const std::string& path) : lib_(dwtOpen(path.c_str(), 0)) {
    std::error_code ec;
    fileSize_ = std::filesystem::file_size(path, ec);
    // With a size of 0, Read refuses every member that is not empty.
    if (ec) fileSize_ = 0;
  }
  ~Archive() { dwtClose(lib_); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // A member whole; a member that claims more bytes than the file holds is not read.
  bool Read(const char* name, std::vector<uint8_t>& bytes) {
    if (lib_ == nullptr) return false;
    uint32_t size = dwtGetSize(lib_, name);
    if (dwtGetLastError() != DWT_OK || size > fileSize_) return false;
    return dwtReadMember(lib_, name, bytes);
  }

 private:
  DWTLIB* lib_;
  uintmax_t fileSize_ = 0;
};

template <typename Record>
std::vector<Record> Records(const std::vector<uint8_t>& bytes, size_t maxRecords) {
  // The division drops an incomplete record at the end: 10 bytes of 4-byte records would give two.
  std::vector<Record> records(std::min(bytes.size() / sizeof(Record), maxRecords));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Record));
  return records;
}

// The preview object of scheme `scheme`: its trailer is the one after `scheme` others among the
// first records. -1 when there is none.
int PreviewObject(const std::vector<SCHEMEEND>& records, int scheme) {
  int trailers = 0;
  for (const SCHEMEEND& record : records) {
    if (record.marker != kSchemeEndMarker) continue;
    // For scheme 1 the first trailer compares 0 and is passed over, the second compares 1 and is
    // taken.
    if (trailers++ == scheme) return record.preview;
  }
  return -1;
}

}  // namespace

DesignPreview LoadDesignPreview(const std::string& path, int scheme) {
  DesignPreview preview;
  if (scheme < 0) return preview;
  Archive archive(path);
  std::vector<uint8_t> objectBytes, buttonBytes;
  if (!archive.Read("Objects.dat", objectBytes) || !archive.Read("Buttons.dat", buttonBytes))
    return preview;
  std::vector<DESOBJECT> objects = Records<DESOBJECT>(objectBytes, kMaxDesignObjects);
  int index = PreviewObject(Records<SCHEMEEND>(buttonBytes, kMaxButtonRecords), scheme);
  // The index comes from the file, so it is checked before it is used.
  if (index < 0 || index >= static_cast<int>(objects.size())) return preview;
  const DESOBJECT& object = objects[index];
  // A name that fills its whole field has no NUL, so the length is bounded by the field.
  std::string member(object.name, strnlen(object.name, sizeof object.name));
  std::vector<uint8_t> picture;
  if (member.empty() || !archive.Read(member.c_str(), picture)) return preview;
  bmpInfo16 info{};
  Pixels16 pixels = bmpDecode16(picture, info);
  if (!pixels || info.width < 1 || info.width > kMaxPreviewWidth || info.height < 1 ||
      info.height > kMaxPreviewHeight)
    return preview;
  preview.width = static_cast<int>(info.width);
  preview.height = static_cast<int>(info.height);
  preview.pixels.assign(pixels.get(), pixels.get() + preview.width * preview.height);
  // Both key colours become see-through with OO_USEMASK and 0 without it, so PreviewRuns has one
  // value to test.
  const uint16_t key = (object.options & OO_USEMASK) != 0 ? kPreviewSeeThrough : 0;
  for (uint16_t& pixel : preview.pixels)
    if (pixel == kHolePixel || pixel == kPreviewSeeThrough) pixel = key;
  return preview;
}

void PlacePreview(const PreviewRect& box, int width, int height, int baseUnitY, int& x, int& y) {
  x = box.x + std::max(0, (box.width - width) / 2);
  // A picture taller than the box starts at its top edge, before the shift. Multiplying first
  // matters: a baseUnitY of 16 gives 400 / 80 = 5, while 25 / 80 alone would be 0.
  y = box.y + std::max(0, (box.height - height) / 2) + baseUnitY * 25 / 80;
}

std::vector<PreviewRun> PreviewRuns(const DesignPreview& preview) {
  std::vector<PreviewRun> runs;
  if (!preview.shown()) return runs;
  for (int row = 0; row < preview.height; ++row) {
    const uint16_t* line =
        preview.pixels.data() + static_cast<size_t>(preview.height - 1 - row) * preview.width;
    for (int column = 0; column < preview.width;) {
      if (line[column] == kPreviewSeeThrough) {
        ++column;
        continue;
      }
      int end = column;
      while (end < preview.width && line[end] != kPreviewSeeThrough) ++end;
      // The run gets a pointer into preview.pixels, so the preview must outlive the runs and keep
      // its pixels unchanged.
      runs.push_back({row, column, end - column, line + column});
      column = end;
    }
  }
  return runs;
}
