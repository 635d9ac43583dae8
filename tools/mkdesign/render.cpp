#include "render.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "design/bitmap.h"
#include "design/design_records.h"
#include "design/dwt.h"
#include "png_file.h"

namespace {

void Checker(std::vector<uint8_t>& rgb, size_t at, int x, int y, bool hole) {
  bool dark = ((x / 4) + (y / 4)) & 1;
  uint8_t v = dark ? 40 : 70;
  rgb[at] = hole ? v : 0;
  rgb[at + 1] = hole ? v : static_cast<uint8_t>(v + 60);
  rgb[at + 2] = hole ? v : 0;
}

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

void Put555(std::vector<uint8_t>& rgb, size_t at, int x, int y, uint16_t p) {
  if (p == kHolePixel || p == kSeeThroughPixel) {
    Checker(rgb, at, x, y, p == kHolePixel);
    return;
  }
  rgb[at] = Widen(p >> 10 & 31);
  rgb[at + 1] = Widen(p >> 5 & 31);
  rgb[at + 2] = Widen(p & 31);
}

// ---- The player's drawing, as the button code does it ----

struct Object {
  DESOBJECT record;
  bmpInfo16 info{};
  Pixels16 pixels;
  uint16_t At(int x, int yFromTop) const {
    return pixels[static_cast<size_t>(info.height - 1 - yFromTop) * info.width + x];
  }
};

struct Scene {
  std::vector<Object> objects;
  std::vector<DESBUTTON> buttons;  // the scheme: zero record, buttons, trailer
  SCHEMEEND end{};
  int width = 0, height = 0;
  std::vector<uint16_t> window;  // top-down
  bool playing = false;
  int frameOfPlay = 0;
};

uint16_t& WindowPixel(Scene& s, int x, int y) {
  return s.window[static_cast<size_t>(y) * s.width + x];
}

uint16_t BackgroundPixel(const Scene& s, int x, int y) {
  const Object& bg = s.objects[static_cast<size_t>(s.end.background)];
  if (!bg.pixels || x >= static_cast<int>(bg.info.width) || y >= static_cast<int>(bg.info.height))
    return 0;
  return bg.At(x, y);
}

bool IsKey(uint16_t p) {
  return p == kHolePixel || p == kSeeThroughPixel;
}

void DrawObjectFrame(Scene& s, int object, int frame, int x, int y) {
  if (object < 0 || object >= static_cast<int>(s.objects.size())) return;
  const Object& o = s.objects[static_cast<size_t>(object)];
  if (!o.pixels) return;
  const DESOBJECT& r = o.record;
  int left = (r.options & OO_XFRAMES) ? frame * r.step : 0;
  int top = (r.options & OO_XFRAMES) ? 0 : frame * r.step;
  for (int j = 0; j < r.frameHeight; ++j)
    for (int i = 0; i < r.frameWidth; ++i) {
      int px = left + i, py = top + j, wx = x + i, wy = y + j;
      if (px >= static_cast<int>(o.info.width) || py >= static_cast<int>(o.info.height)) continue;
      if (wx < 0 || wy < 0 || wx >= s.width || wy >= s.height) continue;
      uint16_t p = o.At(px, py);
      if ((r.options & OO_USEMASK) && IsKey(p)) p = BackgroundPixel(s, wx, wy);
      WindowPixel(s, wx, wy) = p;
    }
}

void DrawGlyphs(Scene& s, int object, const char* text, int x, int y, int base) {
  for (const char* c = text; *c != 0; ++c) {
    auto ch = static_cast<int8_t>(*c);
    auto glyph = static_cast<uint8_t>(((ch > 96 ? ch - 64 : ch - 32) & 0x3F) - base);
    DrawObjectFrame(s, object, glyph, x, y);
    x += s.objects[static_cast<size_t>(object)].record.step;
  }
}

void DrawKnob(Scene& s, int object, int cx, int cy, unsigned value, int r) {
  const Object& o = s.objects[static_cast<size_t>(object)];
  if (!o.pixels) return;
  double theta = (((value * 270) >> 16) - 90.0) * 3.1415927 / 180;
  double sn = std::sin(225 * 3.1415927 / 180), cs = std::cos(225 * 3.1415927 / 180);
  for (int i = 0; i < o.record.frameHeight; ++i)
    for (int j = 0; j < o.record.frameWidth; ++j) {
      double X = j + r * sn, Y = i + r * cs;
      int x = static_cast<int>(std::cos(theta) * X - std::sin(theta) * Y + cx);
      int y = static_cast<int>(std::sin(theta) * X + std::cos(theta) * Y + cy);
      uint16_t p = o.At(j, i);
      if ((o.record.options & OO_USEMASK) && IsKey(p)) continue;
      if (x >= 0 && y >= 0 && x < s.width && y < s.height) WindowPixel(s, x, y) = p;
    }
}

void RestoreBackground(Scene& s, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (x >= 0 && y >= 0 && x < s.width && y < s.height)
        WindowPixel(s, x, y) = BackgroundPixel(s, x, y);
}

// The 12-character name field of a path, as the name display lays it out.
std::string NameField(const std::string& path) {
  char f[13];
  std::memset(f, ' ', 12);
  f[12] = 0;
  int p = 11;
  int c = static_cast<int>(path.size()) - 1;
  bool exhausted = c < 0 || path[static_cast<size_t>(c)] == '/';
  while (true) {
    if (exhausted) {
      std::memmove(f, f + 1, 8);
      f[7] = ' ';
    } else {
      f[p] = path[static_cast<size_t>(c)];
    }
    if (p == 0) break;
    --p;
    while (!exhausted && path[static_cast<size_t>(c)] == '.' && p > 7) {
      std::memmove(f, f + 1, 11);
      f[11] = ' ';
      --p;
    }
    if (!exhausted) {
      --c;
      if (c < 0 || path[static_cast<size_t>(c)] == '/') exhausted = true;
    }
  }
  return f;
}

void DrawScene(Scene& s) {
  s.window.assign(static_cast<size_t>(s.width) * s.height, 0);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) WindowPixel(s, x, y) = BackgroundPixel(s, x, y);
  auto number = [&](int value, int digits) {
    if (!s.playing) return std::string(static_cast<size_t>(digits), ':');
    char text[8];
    std::snprintf(text, sizeof(text), "%0*d", digits, value);
    return std::string(text);
  };
  for (size_t i = 1; i + 1 < s.buttons.size(); ++i) {
    DESBUTTON b = s.buttons[i];
    if ((b.type & BT_DRAW) == 0) continue;
    const DESOBJECT* o = b.object >= 0 && b.object < static_cast<int>(s.objects.size())
                             ? &s.objects[static_cast<size_t>(b.object)].record
                             : nullptr;
    if (o && b.w == 0) b.w = o->frameWidth;
    if (o && b.h == 0) b.h = o->frameHeight;
    unsigned volume = s.playing ? 0xC000 : 0xFFFF, balance = 0x8000;
    switch (b.type) {
      case BT_PLOTBUTTON:
      case BT_FOCUS:
      case BT_SURROUND:
        DrawObjectFrame(s, b.object, 0, b.x, b.y);
        break;
      case BT_STEREO:
      case BT_INTERPOL:
        DrawObjectFrame(s, b.object, 1, b.x, b.y);
        break;
      case BT_MINUS:
        DrawObjectFrame(s, b.object, 0, b.x, b.y);
        break;
      case BT_FRAMEPLAY:
        DrawObjectFrame(s, b.object, s.playing ? 1 : 0, b.x, b.y);
        break;
      case BT_PLAY3STATE:
        DrawObjectFrame(s, b.object, s.frameOfPlay, b.x, b.y);
        break;
      case BT_NAMEPLACE:
        DrawGlyphs(s, b.object, s.playing ? NameField("/music/satell.s3m").c_str() : "            ",
                   b.x, b.y, 0);
        break;
      case BT_MAXPATPLACE:
        DrawGlyphs(s, b.object, number(32, 3).c_str(), b.x, b.y, 16);
        break;
      case BT_ACTPATPLACE:
        DrawGlyphs(s, b.object, number(8, 3).c_str(), b.x, b.y, 16);
        break;
      case BT_TIMEMIN:
        DrawGlyphs(s, b.object, number(2, 2).c_str(), b.x, b.y, 16);
        break;
      case BT_TIMESEC:
        DrawGlyphs(s, b.object, number(41, 2).c_str(), b.x, b.y, 16);
        break;
      case BT_ACTCHPLACE:
        DrawGlyphs(s, b.object, number(11, 2).c_str(), b.x, b.y, 16);
        break;
      case BT_MAXCHPLACE:
        DrawGlyphs(s, b.object, number(16, 2).c_str(), b.x, b.y, 16);
        break;
      case BT_ROUNDSLIDER: {
        unsigned v = b.command == PC_SETVOL ? volume : b.command == PC_SETBAL ? balance : 0;
        RestoreBackground(s, b.x - b.w, b.y - b.w, b.x + b.w, b.y + b.w);
        DrawKnob(s, b.object, b.x, b.y, v, b.w);
        break;
      }
      case BT_TRACKBAR: {
        unsigned v = b.command == PC_SETVOL ? volume : b.command == PC_SETBAL ? balance : 0;
        int fw = o ? o->frameWidth : 0, fh = o ? o->frameHeight : 0;
        RestoreBackground(s, b.x, b.y, b.x + b.w + fw, b.y + fh);
        DrawObjectFrame(s, b.object, 0,
                        b.x + static_cast<int>(v * static_cast<unsigned>(b.w) / 65535), b.y);
        break;
      }
      default:
        break;
    }
  }
}

bool LoadObjects(DWTLIB* lib, std::vector<Object>& objects) {
  std::vector<uint8_t> table;
  if (!dwtReadMember(lib, "Objects.dat", table)) return false;
  objects.resize(table.size() / sizeof(DESOBJECT));
  for (size_t i = 0; i < objects.size(); ++i) {
    Object& o = objects[i];
    std::memcpy(&o.record, table.data() + i * sizeof(DESOBJECT), sizeof(DESOBJECT));
    std::vector<uint8_t> bmp;
    if (o.record.name[0] == 0 || !dwtReadMember(lib, o.record.name, bmp)) continue;
    o.pixels = bmpDecode16(bmp, o.info);
    DESOBJECT& r = o.record;
    if (r.frameWidth == 0) r.frameWidth = static_cast<int32_t>(o.info.width);
    if (r.frameHeight == 0) {
      if (r.step == 0) r.step = static_cast<int32_t>(o.info.height);
      r.frameHeight = r.step;
    }
  }
  return true;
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
  DWTLIB* lib = dwtOpen(designPath.c_str(), 0);
  if (lib == nullptr) {
    std::fprintf(stderr, "mkdesign: %s: %s\n", designPath.c_str(),
                 dwtErrorMessage(dwtGetLastError()));
    return false;
  }
  std::vector<Object> objects;
  std::vector<uint8_t> table;
  bool ok = LoadObjects(lib, objects) && dwtReadMember(lib, "Buttons.dat", table);
  dwtClose(lib);
  if (!ok) {
    std::fprintf(stderr, "mkdesign: %s: tables missing\n", designPath.c_str());
    return false;
  }
  std::vector<DESBUTTON> records(table.size() / sizeof(DESBUTTON));
  std::memcpy(records.data(), table.data(), records.size() * sizeof(DESBUTTON));

  size_t start = 0;
  for (int scheme = 0; start < records.size(); ++scheme) {
    size_t end = start;
    while (end < records.size() && records[end].object != kSchemeEndMarker) ++end;
    if (end == records.size()) break;
    for (int state = 0; state < 2; ++state) {
      Scene s;
      s.objects.resize(objects.size());
      for (size_t i = 0; i < objects.size(); ++i) {
        s.objects[i].record = objects[i].record;
        s.objects[i].info = objects[i].info;
        if (objects[i].pixels) {
          size_t n = size_t{objects[i].info.width} * objects[i].info.height;
          s.objects[i].pixels.reset(new uint16_t[n]);
          std::memcpy(s.objects[i].pixels.get(), objects[i].pixels.get(), n * 2);
        }
      }
      s.buttons.assign(records.begin() + static_cast<long>(start),
                       records.begin() + static_cast<long>(end) + 1);
      std::memcpy(&s.end, &records[end], sizeof(SCHEMEEND));
      s.width = s.end.width;
      s.height = s.end.height;
      s.playing = state == 1;
      s.frameOfPlay = s.playing ? 2 : 0;
      DrawScene(s);
      Picture p{s.width, s.height, {}};
      p.pixels = s.window;
      std::string path = folder + "/render-" + std::to_string(scheme) +
                         (s.playing ? "-playing" : "-stopped") + ".png";
      if (!WritePicturePng(path, p, 2)) return false;
    }
    start = end + 1;
  }
  return true;
}
