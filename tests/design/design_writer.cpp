/*
 * Turns in-memory test designs into archive files. Pictures become BMP bytes, schemes are
 * flattened into one run of equally sized records, and both go in through the dwt calls as named
 * members. The comment is set before any member is added, because a header with members behind it
 * can no longer grow.
 */
#include "design_writer.h"

#include <cstring>
#include <filesystem>

#include "design/dwt.h"

std::vector<uint8_t> BmpOf(const TestPicture& picture) {
  // BMP rows are padded to a multiple of four bytes: width 3 needs 9 bytes and takes 12.
  uint32_t row = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
  uint32_t size = 54 + row * static_cast<uint32_t>(picture.height);
  std::vector<uint8_t> f(size, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(picture.width));
  put32(22, static_cast<uint32_t>(picture.height));
  f[26] = 1;
  f[28] = 24;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      uint16_t p = picture.at(x, picture.height - 1 - y);  // bottom row first
      size_t at = 54 + size_t(y) * row + size_t(x) * 3;
      // Blue comes first. Each 5-bit value moves to the top of its byte, so 31 becomes 248 and a
      // shift right by 3 gives it back exactly.
      f[at] = static_cast<uint8_t>((p & 31) << 3);
      f[at + 1] = static_cast<uint8_t>((p >> 5 & 31) << 3);
      f[at + 2] = static_cast<uint8_t>((p >> 10 & 31) << 3);
    }
  return f;
}

DESOBJECT TestObject(const std::string& member, int step, int frameWidth, int frameHeight,
                     uint32_t options) {
  DESOBJECT o{};
  // One byte stays unwritten, and the zeroed record makes it the terminator even when a long name
  // is cut.
  std::strncpy(o.name, member.c_str(), sizeof(o.name) - 1);
  o.step = step;
  o.frameWidth = frameWidth;
  o.frameHeight = frameHeight;
  o.options = options;
  return o;
}

DESBUTTON TestButton(int object, int x, int y, int w, int h, int32_t command, uint32_t flags,
                     uint32_t type) {
  DESBUTTON b{};
  b.object = object;
  b.x = x;
  b.y = y;
  b.w = w;
  b.h = h;
  b.command = command;
  b.flags = flags;
  b.type = type;
  return b;
}

std::vector<DESBUTTON> TestDesign::Records() const {
  std::vector<DESBUTTON> records;
  for (const TestScheme& s : schemes) {
    records.push_back(DESBUTTON{});
    records.insert(records.end(), s.buttons.begin(), s.buttons.end());
    SCHEMEEND end{};
    end.marker = kSchemeEndMarker;
    end.background = s.background;
    end.options = s.options;
    end.width = s.width;
    end.height = s.height;
    end.preview = -1;
    DESBUTTON record;
    // The trailer travels in a button's slot, so SCHEMEEND must be at least as large as DESBUTTON.
    std::memcpy(&record, &end, sizeof(record));
    records.push_back(record);
  }
  return records;
}

bool TestDesign::Write(const std::string& path) const {
  // dwtCreate refuses a path that exists already.
  std::filesystem::remove(path);
  if (!dwtCreate(path.c_str())) return false;
  DWTLIB* lib = dwtOpen(path.c_str(), kDwtModeWrite);
  if (lib == nullptr || !dwtSetComment(lib, comment.c_str())) return false;
  bool ok = true;
  if (writeButtons) {
    std::vector<DESBUTTON> records = Records();
    // After one failed add, the && skips the later ones.
    ok = ok && dwtAddData(lib, "Buttons.dat", records.data(),
                          static_cast<uint32_t>(records.size() * sizeof(DESBUTTON)));
  }
  if (writeObjects)
    ok = ok && dwtAddData(lib, "Objects.dat", objects.data(),
                          static_cast<uint32_t>(objects.size() * sizeof(DESOBJECT)));
  for (const auto& [name, picture] : pictures) {
    std::vector<uint8_t> bmp = BmpOf(picture);
    ok = ok && dwtAddData(lib, name.c_str(), bmp.data(), static_cast<uint32_t>(bmp.size()));
  }
  for (const auto& [name, bytes] : rawMembers)
    ok = ok && dwtAddData(lib, name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
  // dwtClose stands first so that it runs even when an add has failed.
  return dwtClose(lib) && ok;
}
