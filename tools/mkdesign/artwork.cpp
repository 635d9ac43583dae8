/*
 * Paints the parts of a player's window, such as body, keys, LCD glyphs and knob, from shapes
 * given as signed distance functions, negative inside. A typical drawing function limits the
 * canvas to its own area, builds a shape, then lays shadow or glow, outline, fill and bevel over
 * one another. Later layers cover earlier ones, so the order of the calls is part of the picture.
 * Nothing is remembered between calls but the constant colours and the canvas itself. Keys take a
 * frame number that selects their look, and y grows downward throughout.
 */
#include "artwork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "pixel_font.h"

namespace {

constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{1, 1, 1};

// The LCD's colours: a deep teal screen with cyan light.
const Color kLcd = Exact555(Rgb(8, 25, 33));
constexpr Color kLcdLit = Rgb(132, 244, 255);
constexpr Color kLcdGlow = Rgb(40, 176, 214);
// Both unlit colours are mixed from kLcd, which is set at run time; constants of one file are
// initialised from top to bottom, so these must stay below it.
const Color kLcdOff = Mix(kLcd, kLcdLit, 0.085f);     // unlit segments and labels
const Color kLcdDotOff = Mix(kLcd, kLcdLit, 0.045f);  // unlit dots of the text font
const Color kRecess = Exact555(Rgb(20, 22, 26));

constexpr Color kIcon = Rgb(214, 220, 228);
constexpr Color kIconLit = Rgb(128, 242, 255);
constexpr Color kIconWarn = Rgb(255, 118, 104);

// Noise from -0.5 to 0.5 that depends on the coordinates alone, so repainting a pixel gives the
// same grain. The unsigned arithmetic may wrap, which is well defined, and negative coordinates
// work too.
float Hash(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f - 0.5f;
}

// Moving a shape means asking the old one at the point moved back: with dy = 1, the point (5, 10)
// reads the shape at (5, 9), so it appears one pixel lower. The lambda holds its own copy of s.
Sdf Translate(Sdf s, float dx, float dy) {
  return [=](float x, float y) { return s(x - dx, y - dy); };
}

// `half` is half the thickness of the line: with radius 10 and half 1, a point 10 from the centre
// gives -1, one at 11 lies on the edge, and one at 8 gives 1, outside.
Sdf Ring(float cx, float cy, float radius, float half) {
  return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - radius) - half; };
}

Sdf Triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  return Polygon({{x0, y0}, {x1, y1}, {x2, y2}});
}

// Icon outlines around (cx, cy); s is about the icon's half height.
Sdf IconShape(Icon icon, float cx, float cy, float s) {
  // x is the flat side of the arrow and its tip lies 1.6 h further on; `left` is the mirror image.
  auto right = [&](float x, float h) { return Triangle(x, cy - h, x + 1.6f * h, cy, x, cy + h); };
  auto left = [&](float x, float h) { return Triangle(x, cy - h, x - 1.6f * h, cy, x, cy + h); };
  switch (icon) {
    case Icon::kPlay:
      return Offset(Triangle(cx - 0.6f * s, cy - s, cx + 1.0f * s, cy, cx - 0.6f * s, cy + s),
                    0.3f);
    case Icon::kPause:
      return Union(RoundRect(cx - 0.85f * s, cy - s, cx - 0.25f * s, cy + s, 0.6f),
                   RoundRect(cx + 0.25f * s, cy - s, cx + 0.85f * s, cy + s, 0.6f));
    case Icon::kStop:
      return RoundRect(cx - 0.85f * s, cy - 0.85f * s, cx + 0.85f * s, cy + 0.85f * s, 1.2f);
    case Icon::kPrev:
      return Union(RoundRect(cx - 1.0f * s, cy - 0.85f * s, cx - 0.7f * s, cy + 0.85f * s, 0.4f),
                   Offset(left(cx + 0.9f * s, 0.85f * s), 0.2f));
    case Icon::kNext:
      return Union(RoundRect(cx + 0.7f * s, cy - 0.85f * s, cx + 1.0f * s, cy + 0.85f * s, 0.4f),
                   Offset(right(cx - 0.9f * s, 0.85f * s), 0.2f));
    case Icon::kRewind:
      // The two arrows touch: the second has its flat side at cx + 1.25 s and its tip 1.2 s to the
      // left, at cx + 0.05 s, just where the flat side of the first stands.
      return Union(Offset(left(cx + 0.05f * s, 0.75f * s), 0.2f),
                   Offset(left(cx + 1.25f * s, 0.75f * s), 0.2f));
    case Icon::kForward:
      return Union(Offset(right(cx - 0.05f * s, 0.75f * s), 0.2f),
                   Offset(right(cx - 1.25f * s, 0.75f * s), 0.2f));
    case Icon::kEject:
      return Union(
          Offset(Triangle(cx - s, cy + 0.15f * s, cx, cy - s, cx + s, cy + 0.15f * s), 0.2f),
          RoundRect(cx - s, cy + 0.5f * s, cx + s, cy + 0.85f * s, 0.4f));
    case Icon::kPlaylist: {
      Sdf lines = Capsule(cx - 0.35f * s, cy - 0.7f * s, cx + s, cy - 0.7f * s, 0.5f);
      lines = Union(lines, Capsule(cx - 0.35f * s, cy, cx + s, cy, 0.5f));
      lines = Union(lines, Capsule(cx - 0.35f * s, cy + 0.7f * s, cx + s, cy + 0.7f * s, 0.5f));
      for (int i = -1; i <= 1; ++i)
        lines = Union(lines, Circle(cx - 0.95f * s, cy + i * 0.7f * s, 0.75f));
      return lines;
    }
    case Icon::kSetup: {
      // The teeth are eight strokes from the centre, reaching past the disc from 0.62 s to 0.95 s.
      // The hole has to be cut last, or the strokes would run across it.
      Sdf gear = Circle(cx, cy, 0.62f * s);
      for (int i = 0; i < 8; ++i) {
        float a = i * 3.14159265f / 4;
        gear = Union(gear, Capsule(cx, cy, cx + std::cos(a) * 0.95f * s,
                                   cy + std::sin(a) * 0.95f * s, 0.55f));
      }
      return Subtract(gear, Circle(cx, cy, 0.3f * s));
    }
    case Icon::kOnTop:
      return Union(RoundRect(cx - s, cy - s, cx + s, cy - 0.7f * s, 0.4f),
                   Union(Offset(Triangle(cx - 0.8f * s, cy + 0.05f * s, cx, cy - 0.55f * s,
                                         cx + 0.8f * s, cy + 0.05f * s),
                                0.2f),
                         Capsule(cx, cy, cx, cy + s, 0.55f)));
    case Icon::kMinimize:
      return Capsule(cx - 0.7f * s, cy + 0.45f * s, cx + 0.7f * s, cy + 0.45f * s, 0.75f);
    case Icon::kClose:
      return Union(Capsule(cx - 0.6f * s, cy - 0.6f * s, cx + 0.6f * s, cy + 0.6f * s, 0.7f),
                   Capsule(cx + 0.6f * s, cy - 0.6f * s, cx - 0.6f * s, cy + 0.6f * s, 0.7f));
    case Icon::kMenu:
      return Offset(Triangle(cx - 0.75f * s, cy - 0.35f * s, cx + 0.75f * s, cy - 0.35f * s, cx,
                             cy + 0.5f * s),
                    0.3f);
    case Icon::kScheme:
      // The rectangle takes away the right half of the disc, leaving a filled left half inside a
      // full ring.
      return Union(Ring(cx, cy, 0.7f * s, 0.45f),
                   Subtract(Circle(cx, cy, 0.7f * s), RoundRect(cx, cy - s, cx + s, cy + s, 0)));
    case Icon::kExpand:
      // The frame is 1.3 pixels wide and 2.4 at the top like a title bar, whatever s is. The
      // opening is 1.3 s - 3.7 high, so it closes up when s falls below about 2.85.
      return Subtract(RoundRect(cx - 0.8f * s, cy - 0.65f * s, cx + 0.8f * s, cy + 0.65f * s, 0.8f),
                      RoundRect(cx - 0.8f * s + 1.3f, cy - 0.65f * s + 2.4f, cx + 0.8f * s - 1.3f,
                                cy + 0.65f * s - 1.3f, 0.3f));
  }
  // Reached when the value matches none of the cases, so a shape is returned even then.
  return Circle(cx, cy, s);
}

// The icon with a light glow when lit, or an engraved shadow when not.
void DrawIcon(Canvas& c, const Sdf& shape, Color color, float glow) {
  // Glow and shadow exclude each other. Either goes down before the symbol, whose fill then covers
  // the part beneath it.
  if (glow > 0) {
    c.Glow(shape, kLcdGlow, 3.5f, glow);
  } else {
    c.Fill(Translate(shape, 0, 1), Solid(kBlack), 0.45f);
  }
  c.Fill(shape, Solid(color));
}

struct FaceColors {
  Color top, bottom;
};

// Frames 2 and 3 are the pressed look: the gradient turns round, dark above and lighter below, so
// the face seems hollow. Frame 1 is a brighter version of the raised face.
FaceColors KeyFace(int frame) {
  switch (frame) {
    case 1:
      return {Rgb(104, 112, 124), Rgb(60, 65, 73)};
    case 2:
    case 3:
      return {Rgb(38, 41, 47), Rgb(64, 69, 77)};
    default:
      return {Rgb(90, 97, 108), Rgb(50, 54, 61)};
  }
}

// Works from the outside in: the dark glow spreads furthest, the outline is one pixel larger than
// the face, and the face covers the middle of both. Callers whose frames 2 and 3 do not mean
// pressed must pass 0 or 1 instead.
void DrawFace(Canvas& c, const Sdf& face, float top, float bottom, int frame) {
  FaceColors colors = KeyFace(frame);
  bool pressed = frame >= 2;
  c.Glow(face, kBlack, 2.5f, 0.55f);                // seated in the recess
  c.Fill(Offset(face, 1.0f), Solid(Rgb(6, 7, 9)));  // outline
  c.Fill(face, VerticalGradient(top, bottom, colors.top, colors.bottom));
  c.Bevel(face, 1.6f, pressed ? 0.10f : 0.30f, pressed ? 0.30f : 0.45f, pressed);
}

// Seven segments a to g of each glyph; glyph 10 is the dash.
constexpr std::array<uint8_t, 11> kSegments = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D,
                                               0x7D, 0x07, 0x7F, 0x6F, 0x40};

// The box gives the centre lines of the outer segments, so the ink reaches t / 2 beyond it. `gap`
// shortens each segment at both ends to keep neighbours apart at the corners.
void DrawSegments(Canvas& c, int glyph, float x0, float y0, float x1, float y1, float t, float gap,
                  float slant) {
  float ym = (y0 + y1) / 2;
  // Leans the digit about its middle: points above ym move right and those below move left. A
  // height of 21 with slant 0.07 shifts the top and bottom by 0.735 pixels each.
  auto skew = [&](float x, float y) { return std::pair<float, float>{x + (ym - y) * slant, y}; };
  auto horizontal = [&](float y) {
    // The ends are points on the centre line and the full thickness is reached h further in, so
    // segments meet at a corner with slanted edges instead of overlapping.
    float a = x0 + gap, b = x1 - gap, h = t / 2;
    return Polygon({skew(a, y), skew(a + h, y - h), skew(b - h, y - h), skew(b, y),
                    skew(b - h, y + h), skew(a + h, y + h)});
  };
  auto vertical = [&](float x, float ya, float yb) {
    float a = ya + gap, b = yb - gap, h = t / 2;
    return Polygon({skew(x, a), skew(x + h, a + h), skew(x + h, b - h), skew(x, b),
                    skew(x - h, b - h), skew(x - h, a + h)});
  };
  // The order must match the bits of kSegments: bit s lights segments[s], from bit 0 for the top
  // through the right side, bottom and left side to bit 6 for the middle.
  const Sdf segments[7] = {
      horizontal(y0),       vertical(x1, y0, ym), vertical(x1, ym, y1), horizontal(y1),
      vertical(x0, ym, y1), vertical(x0, y0, ym), horizontal(ym),
  };
  // A glyph outside 0 to 10 lights nothing and draws a blank digit with its unlit segments still
  // visible.
  uint8_t on = glyph >= 0 && glyph < 11 ? kSegments[glyph] : 0;
  // Separate passes, so that a glow can spill over unlit neighbours without being painted out, and
  // the lit segments end up above every glow.
  for (int s = 0; s < 7; ++s)
    if (!(on >> s & 1)) c.Fill(segments[s], Solid(kLcdOff));
  for (int s = 0; s < 7; ++s)
    if (on >> s & 1) c.Glow(segments[s], kLcdGlow, 3.0f, 0.30f);
  for (int s = 0; s < 7; ++s)
    if (on >> s & 1) c.Fill(segments[s], Solid(kLcdLit));
}

// Draws inside a cell of the LCD only: the cell is opaque and tiles with its neighbours.
class CellClip {
 public:
  // The clip is set in the initialiser list, before the body paints the background that wipes out
  // whatever the cell held. ClipTo takes the far corner, hence x + w and y + h.
  CellClip(Canvas& c, int x, int y, int w, int h) : clip_(c, x, y, x + w, y + h) {
    c.Fill(RoundRect(x, y, x + w, y + h, 0), Solid(kLcd));
  }

 private:
  ClipTo clip_;
};

// The result must be kept in a named variable for the length of the drawing; an unnamed one would
// be destroyed at the end of its statement.
ClipTo Around(Canvas& c, Box b, float margin) {
  return ClipTo(c, b.x - margin, b.y - margin, b.right() + margin, b.bottom() + margin);
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid. The
// values are matched to the members of Theme by position, and reordering those members means
// reordering both themes.
const Theme& GraphiteTheme() {
  static const Theme theme{
      Rgb(82, 88, 98),
      Rgb(38, 41, 47),
      Rgb(10, 11, 13),
      0.24f,
      0.40f,
      0.020f,
      Rgb(150, 158, 170),
      Rgb(240, 244, 248),
      Rgb(150, 158, 168),
      Rgb(92, 98, 106),
      Rgb(110, 230, 255),
      Rgb(40, 150, 190),
  };
  return theme;
}

const Theme& IvoryTheme() {
  static const Theme theme{
      Rgb(244, 239, 228),
      Rgb(208, 199, 182),
      Rgb(96, 88, 76),
      0.55f,
      0.22f,
      0.016f,
      Rgb(104, 94, 80),
      Rgb(70, 62, 52),
      Rgb(104, 94, 80),
      Rgb(178, 170, 156),
      Rgb(214, 120, 50),
      Rgb(150, 74, 24),
  };
  return theme;
}

Color RecessColor() {
  return kRecess;
}
Color LcdColor() {
  return kLcd;
}

// The outline grows by 0.5 and the plate shrinks by 1, which leaves a rim of about 1.5 pixels in
// the outline colour. The gradient runs over the height of the canvas, not of the shape.
void DrawBody(Canvas& c, const Theme& theme, const Sdf& shape) {
  c.Fill(Offset(shape, 0.5f), Solid(theme.outline));
  Sdf plate = Offset(shape, -1.0f);
  float h = static_cast<float>(c.height());
  c.Fill(plate, [&](float x, float y) {
    Color base = Mix(theme.bodyTop, theme.bodyBottom, y / h);
    // Brushed grain: long horizontal streaks and a little fine noise.
    float streak = Hash(static_cast<int>(x) / 37, static_cast<int>(y)) * 0.6f +
                   Hash(static_cast<int>(x) / 11, static_cast<int>(y) + 7919) * 0.4f;
    // The streaks above come from integer division, which keeps the noise constant over runs of 37
    // and 11 pixels in a row; this term changes from pixel to pixel.
    float fine = Hash(static_cast<int>(x), static_cast<int>(y) * 3 + 1) * 0.35f;
    // The noise sum lies within 0.675 either way, so a brush of 0.02 keeps the brightness factor
    // between 0.973 and 1.027.
    float k = 1.0f + theme.brush * (streak + fine) * 2;
    return Scale(base, k);
  });
  c.Bevel(plate, 2.5f, theme.bevelLight, theme.bevelShade);
}

// The rim shade is built from strips: taking away the shape moved down by i leaves its top i
// pixels. At depth 2 the first row is darkened twice, to about 67%, and the second once, to 82%. A
// depth below 1 gives no shade.
void DrawRecess(Canvas& c, const Sdf& shape, float depth) {
  c.Fill(Offset(shape, 1.0f), Solid(kBlack), 0.25f);  // soft lip
  c.Fill(shape, Solid(kRecess));
  c.Bevel(Offset(shape, 1.0f), 1.5f, 0.20f, 0.60f, true);
  // Shade falling in from the upper rim.
  for (int i = 1; i <= static_cast<int>(depth); ++i)
    c.Fill(Subtract(shape, Translate(shape, 0, static_cast<float>(i))), Solid(kBlack), 0.18f);
}

// Characters are 5 pixels wide and 6 apart, leaving one blank column: at x = 10 the first covers
// 10 to 14 and the second starts at 16. Only set dots are painted, so the background must be
// ready; an empty text draws nothing.
void DrawLabel(Canvas& c, const char* text, int x, int y, Color color) {
  for (int i = 0; text[i] != 0; ++i)
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (FontDot(text[i], col, row)) c.Blend(x + i * 6 + col, y + row, color, 1.0f);
}

void DrawLogo(Canvas& c, const Theme& theme, int x, int y, bool lit) {
  ClipTo clip(c, x - 4, y - 4, x + 72, y + 22);
  const float w = 8, h = 12, gap = 3.5f, r = 1.25f;
  // The strokes have radius r, so moving the origin in by r makes the ink start at x and y rather
  // than before them.
  float fx = x + r, fy = y + r;
  // Turns a position inside a letter, 0 to 1 each way, into pixels; letters are 11.5 apart. Index
  // 5, one past the last letter, places the accent dot.
  auto at = [&](int letter, float u, float v) {
    return std::pair<float, float>{fx + letter * (w + gap) + u * w, fy + v * h};
  };
  auto stroke = [&](int letter, float u0, float v0, float u1, float v1) {
    auto [ax, ay] = at(letter, u0, v0);
    auto [bx, by] = at(letter, u1, v1);
    return Capsule(ax, ay, bx, by, r);
  };
  Sdf logo = stroke(0, 0, 0, 1, 0);  // Z
  logo = Union(logo, stroke(0, 1, 0, 0, 1));
  logo = Union(logo, stroke(0, 0, 1, 1, 1));
  logo = Union(logo, stroke(1, 0, 0, 0, 1));  // E
  logo = Union(logo, stroke(1, 0, 0, 1, 0));
  logo = Union(logo, stroke(1, 0, 0.5f, 0.8f, 0.5f));
  logo = Union(logo, stroke(1, 0, 1, 1, 1));
  logo = Union(logo, stroke(2, 0, 0, 0, 1));  // L
  logo = Union(logo, stroke(2, 0, 1, 1, 1));
  logo = Union(logo, stroke(3, 0, 0, 0, 1));  // K
  logo = Union(logo, stroke(3, 1, 0, 0.1f, 0.58f));
  logo = Union(logo, stroke(3, 0.38f, 0.4f, 1, 1));
  auto [ox, oy] = at(4, 0.5f, 0.5f);  // O
  // The outer and inner outlines lie r either side of the centre line, which gives this letter the
  // same 2.5 pixel weight as the strokes.
  logo = Union(
      logo,
      Subtract(
          RoundRect(ox - w / 2 - r, oy - h / 2 - r, ox + w / 2 + r, oy + h / 2 + r, w / 2 + r),
          RoundRect(ox - w / 2 + r, oy - h / 2 + r, ox + w / 2 - r, oy + h / 2 - r, w / 2 - r)));
  c.Fill(Translate(logo, 0, 1), Solid(kBlack), lit ? 0.35f : 0.15f);
  if (lit)
    c.Fill(logo, VerticalGradient(static_cast<float>(y), static_cast<float>(y) + h + 2 * r,
                                  theme.logoTop, theme.logoBottom));
  else
    c.Fill(logo, Solid(theme.logoDim));
  // The accent dot after the logo glows while the window is in front.
  auto [dx, dy] = at(5, -0.05f, 1);
  if (lit) c.Glow(Circle(dx, dy, 1.6f), theme.accent, 3.0f, 0.5f);
  c.Fill(Circle(dx, dy, 1.6f), Solid(lit ? theme.accent : theme.logoDim));
}

// The inset of 1 leaves room for the outline that DrawFace adds, which then ends exactly at the
// edge of the box.
Sdf KeyShape(Box b) {
  return RoundRect(b.x + 1.0f, b.y + 1.0f, b.right() - 1.0f, b.bottom() - 1.0f, 4.0f);
}

// The symbol is lit in every frame but 0, and in frames 2 and 3 it moves down a pixel with the
// pressed face.
void DrawKey(Canvas& c, Box b, Icon icon, int frame) {
  ClipTo clip = Around(c, b, 3);
  Sdf face = KeyShape(b);
  DrawFace(c, face, b.y + 1.0f, b.bottom() - 1.0f, frame);
  bool lit = frame != 0;
  float shift = frame >= 2 ? 1.0f : 0.0f;
  float cx = b.x + b.w / 2.0f, cy = b.y + b.h / 2.0f + shift;
  DrawIcon(c, IconShape(icon, cx, cy, 4.6f), lit ? kIconLit : kIcon, lit ? 0.35f : 0.0f);
}

// Here frames 2 and 3 mean playing, brighter and dimmer, not pressed. The face is therefore drawn
// with 0 or 1 and the symbol never moves down.
void DrawPlayKey(Canvas& c, Box b, int frame) {
  ClipTo clip = Around(c, b, 3);
  Sdf face = KeyShape(b);
  DrawFace(c, face, b.y + 1.0f, b.bottom() - 1.0f, frame == 1 ? 1 : 0);
  bool playing = frame >= 2;
  // The symbol sits 4 pixels left of the middle to make room for the lamp.
  float cx = b.x + b.w / 2.0f - 4, cy = b.y + b.h / 2.0f;
  Sdf icon = IconShape(Icon::kPlay, cx, cy, 5.2f);
  float glow = frame == 2 ? 0.75f : frame == 3 ? 0.45f : frame == 1 ? 0.35f : 0.0f;
  DrawIcon(c, icon, frame == 0 ? kIcon : frame == 3 ? Mix(kIconLit, kIcon, 0.25f) : kIconLit, glow);
  // A lamp beside the symbol: lit while playing.
  float lx = b.right() - 9.0f;
  Sdf lamp = Circle(lx, cy, 2.2f);
  c.Fill(Offset(lamp, 1.0f), Solid(Rgb(8, 9, 11)));
  if (playing) c.Glow(lamp, Rgb(70, 255, 150), 4.0f, frame == 2 ? 0.7f : 0.4f);
  c.Fill(lamp, RadialGradient(lx - 0.6f, cy - 0.6f, 2.6f,
                              playing ? (frame == 2 ? Rgb(200, 255, 220) : Rgb(120, 230, 160))
                                      : Rgb(52, 70, 60),
                              playing ? Rgb(40, 200, 110) : Rgb(24, 36, 30)));
}

Sdf RoundKeyShape(float cx, float cy, float radius) {
  return Circle(cx, cy, radius);
}

void DrawRoundKey(Canvas& c, float cx, float cy, float radius, Icon icon, int frame, bool warn) {
  ClipTo clip(c, cx - radius - 4, cy - radius - 4, cx + radius + 4, cy + radius + 4);
  Sdf face = RoundKeyShape(cx, cy, radius);
  DrawFace(c, face, cy - radius, cy + radius, frame);
  bool lit = frame != 0;
  float shift = frame >= 2 ? 0.7f : 0.0f;
  Color color = lit ? (warn ? kIconWarn : kIconLit) : kIcon;
  Sdf shape = IconShape(icon, cx, cy + shift, radius * 0.5f);
  // The warning glow is laid here because DrawIcon knows only the cyan one. DrawIcon then gets a
  // glow of 0, so it adds its dark shadow before the symbol.
  if (lit && warn) c.Glow(shape, Rgb(200, 60, 50), 3.0f, 0.35f);
  DrawIcon(c, shape, color, lit && !warn ? 0.3f : 0.0f);
}

// Frames mean the same as in DrawPlayKey, but a green ring just inside the rim takes the place of
// the lamp.
void DrawRoundPlayKey(Canvas& c, float cx, float cy, float radius, int frame) {
  ClipTo clip(c, cx - radius - 4, cy - radius - 4, cx + radius + 4, cy + radius + 4);
  Sdf face = RoundKeyShape(cx, cy, radius);
  DrawFace(c, face, cy - radius, cy + radius, frame == 1 ? 1 : 0);
  if (frame >= 2)
    c.Fill(Ring(cx, cy, radius - 1.6f, 0.8f), Solid(Rgb(70, 230, 140)), frame == 2 ? 0.9f : 0.5f);
  float glow = frame == 2 ? 0.75f : frame == 3 ? 0.45f : frame == 1 ? 0.3f : 0.0f;
  // The play triangle reaches 0.6 s to the left and 1.0 s to the right; the shift of 0.8 evens
  // that out for a radius of about 8.
  DrawIcon(c, IconShape(Icon::kPlay, cx - 0.8f, cy, radius * 0.48f),
           frame == 0   ? kIcon
           : frame == 3 ? Mix(kIconLit, kIcon, 0.25f)
                        : kIconLit,
           glow);
}

void DrawLcd(Canvas& c, Box o) {
  Sdf bezel = RoundRect(o.x, o.y, o.right(), o.bottom(), 6);
  DrawRecess(c, bezel, 2);
  Sdf screen = RoundRect(o.x + 4.0f, o.y + 4.0f, o.right() - 4.0f, o.bottom() - 4.0f, 3);
  c.Fill(Offset(screen, 1.0f), Solid(Rgb(2, 4, 5)));
  c.Fill(screen, Solid(kLcd));
}

// Dots are 2 pixels apart, with centres from x + 2 to x + 10 and y + 2 to y + 14. The passes go
// unlit dots, glow, lit dots; finishing each dot in turn would let later glows tint dots already
// drawn.
void DrawTextGlyph(Canvas& c, char ch, int x, int y) {
  CellClip clip(c, x, y, kTextCellWidth, kTextCellHeight);
  for (int pass = 0; pass < 3; ++pass)
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        bool on = FontDot(ch, col, row);
        float cx = x + 2.0f + 2 * col, cy = y + 2.0f + 2 * row;
        Sdf dot = RoundRect(cx - 0.9f, cy - 0.9f, cx + 0.9f, cy + 0.9f, 0.35f);
        if (pass == 0 && !on) c.Fill(Circle(cx, cy, 0.6f), Solid(kLcdDotOff));
        if (pass == 1 && on) c.Glow(dot, kLcdGlow, 2.4f, 0.28f);
        if (pass == 2 && on) c.Fill(dot, Solid(kLcdLit));
      }
}

// The box is inset because half the stroke and the slant reach beyond it: the lower left segment
// comes to about 2 pixels from the cell's edge.
void DrawTimeGlyph(Canvas& c, int glyph, int x, int y) {
  CellClip clip(c, x, y, kTimeCellWidth, kTimeCellHeight);
  DrawSegments(c, glyph, x + 4.0f, y + 3.5f, x + 14.0f, y + 24.5f, 2.9f, 0.45f, 0.07f);
}

void DrawSmallGlyph(Canvas& c, int glyph, int x, int y) {
  CellClip clip(c, x, y, kSmallCellWidth, kSmallCellHeight);
  DrawSegments(c, glyph, x + 2.2f, y + 2.2f, x + 7.0f, y + 12.6f, 1.7f, 0.35f, 0.07f);
}

void DrawLcdText(Canvas& c, const char* text, int x, int y, bool lit) {
  ClipTo clip(c, x - 3, y - 3, x + 6.0f * std::strlen(text) + 3, y + 10);
  // The glow of the whole text goes down before DrawLabel paints the letters, so no letter is
  // tinted by its neighbour's glow. The added 0.5 centres each glow on its pixel.
  if (lit) {
    for (int i = 0; text[i] != 0; ++i)
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (FontDot(text[i], col, row)) {
            float cx = x + i * 6 + col + 0.5f, cy = y + row + 0.5f;
            c.Glow(RoundRect(cx - 0.5f, cy - 0.5f, cx + 0.5f, cy + 0.5f, 0), kLcdGlow, 1.8f, 0.22f);
          }
  }
  DrawLabel(c, text, x, y, lit ? kLcdLit : kLcdOff);
}

// The mix of 0.42 lies between the unlit 0.085 and the fully lit colour, so captions stay readable
// without looking switched on.
void DrawLcdCaption(Canvas& c, const char* text, int x, int y) {
  DrawLabel(c, text, x, y, Mix(kLcd, kLcdLit, 0.42f));
}

void DrawLcdColon(Canvas& c, float x, float top, float bottom) {
  ClipTo clip(c, x - 5, top - 5, x + 5, bottom + 5);
  for (float y : {top, bottom}) {
    Sdf dot = Circle(x, y, 1.5f);
    c.Glow(dot, kLcdGlow, 2.5f, 0.3f);
    c.Fill(dot, Solid(kLcdLit));
  }
}

// With a margin of 0 the glow is cut at the box, so repainting this sign leaves its neighbours
// untouched.
void DrawLcdMinus(Canvas& c, Box b, bool lit) {
  ClipTo clip = Around(c, b, 0);
  Sdf bar = RoundRect(b.x + 1.0f, b.y + 1.0f, b.right() - 1.0f, b.bottom() - 1.0f, 0.8f);
  if (lit) c.Glow(bar, kLcdGlow, 2.0f, 0.3f);
  c.Fill(bar, Solid(lit ? kLcdLit : kLcdOff));
}

void DrawLcdPlay(Canvas& c, Box b, bool lit) {
  ClipTo clip = Around(c, b, 0);
  float cy = b.y + b.h / 2.0f;
  Sdf tri = Triangle(b.x + 2.0f, b.y + 1.5f, b.right() - 1.5f, cy, b.x + 2.0f, b.bottom() - 1.5f);
  if (lit) c.Glow(tri, kLcdGlow, 2.5f, 0.35f);
  c.Fill(tri, Solid(lit ? kLcdLit : kLcdOff));
}

void DrawKnobWell(Canvas& c, const Theme& theme, float cx, float cy) {
  ClipTo clip(c, cx - 40, cy - 40, cx + 40, cy + 40);
  // Scale: eleven marks from the lowest value (down left) over the top to the highest (down right).
  for (int i = 0; i <= 10; ++i) {
    // Angles run clockwise from straight down: i = 0 is 45 degrees, giving (-0.71, 0.71), down
    // left; i = 5 is 180, straight up; i = 10 is 315, down right.
    float t = (45.0f + 27.0f * i) * 3.14159265f / 180;
    float dx = -std::sin(t), dy = std::cos(t);
    float r0 = 31.0f, r1 = (i % 5 == 0) ? 35.5f : 34.0f;
    c.Fill(
        Capsule(cx + dx * r0, cy + dy * r0, cx + dx * r1, cy + dy * r1, i % 5 == 0 ? 0.8f : 0.6f),
        Solid(theme.label));
  }
  DrawRecess(c, Circle(cx, cy, 28.5f), 2);
  Sdf body = Circle(cx, cy, 25);
  c.Glow(Translate(body, 0, 2), kBlack, 5, 0.6f);
  c.Fill(Offset(body, 0.8f), Solid(Rgb(10, 11, 13)));
  c.Fill(body, VerticalGradient(cy - 25, cy + 25, Rgb(178, 184, 192), Rgb(58, 62, 70)));
  c.Bevel(body, 2.0f, 0.45f, 0.35f);
  // The cap, lit from the top left with turned rings.
  Sdf cap = Circle(cx, cy, 19.5f);
  c.Fill(Offset(cap, 0.8f), Solid(kBlack), 0.35f);
  c.Fill(cap, [=](float x, float y) {
    float d = std::hypot(x - cx, y - cy);
    // Brightness falls along the direction (0.6, 0.8), which has length 1: it is 1 at the upper
    // left rim, 0.5 in the centre and 0 at the lower right. The clamp covers points sampled just
    // outside the cap.
    float light = 0.5f - 0.5f * ((x - cx) * 0.6f + (y - cy) * 0.8f) / 19.5f;
    Color base = Mix(Rgb(70, 75, 84), Rgb(150, 157, 167), std::clamp(light, 0.0f, 1.0f));
    // Both terms depend on the distance alone, so they form circles: waves about 2.6 pixels apart,
    // with finer irregular bands on top.
    float ring = 0.035f * std::sin(d * 2.4f) + 0.02f * Hash(static_cast<int>(d * 3), 17);
    return Scale(base, 1.0f + ring);
  });
  c.Bevel(cap, 1.2f, 0.15f, 0.30f, true);
}

void DrawKnobPointer(Canvas& c, float cx, float cy, float dx, float dy) {
  ClipTo clip(c, cx - 20, cy - 20, cx + 20, cy + 20);
  Sdf groove = Capsule(cx + dx * 8.5f, cy + dy * 8.5f, cx + dx * 15.5f, cy + dy * 15.5f, 2.2f);
  Sdf light = Capsule(cx + dx * 9.0f, cy + dy * 9.0f, cx + dx * 15.0f, cy + dy * 15.0f, 1.3f);
  c.Fill(groove, Solid(Rgb(16, 20, 24)));
  c.Fill(light, Solid(kLcdLit));
}

// The centre marks reach 8.6 pixels from the middle line and the clip allows 4 beyond the box, so
// `travel` must be at least about 9.2 high to show them whole.
void DrawBalanceTrack(Canvas& c, const Theme& theme, Box travel) {
  ClipTo clip = Around(c, travel, 4);
  float y = travel.y + travel.h / 2.0f;
  DrawRecess(c, Capsule(travel.x, y, travel.right(), y, 2.5f), 1);
  float mid = travel.x + travel.w / 2.0f;
  c.Fill(Capsule(mid, y - 8, mid, y - 5.5f, 0.6f), Solid(theme.label));
  c.Fill(Capsule(mid, y + 5.5f, mid, y + 8, 0.6f), Solid(theme.label));
}

// The shadow is the face's glow moved down by one pixel, and it goes first so that the outline and
// face hide its middle.
void DrawThumb(Canvas& c, const Theme& theme, Box t) {
  ClipTo clip = Around(c, t, 3);
  Sdf face = RoundRect(t.x + 1.0f, t.y + 0.5f, t.right() - 1.0f, t.bottom() - 0.5f, 2.5f);
  c.Glow(Translate(face, 0, 1), kBlack, 2.5f, 0.5f);
  c.Fill(Offset(face, 0.8f), Solid(Rgb(10, 10, 12)));
  c.Fill(face,
         VerticalGradient(t.y, t.bottom(), Mix(theme.accent, kWhite, 0.35f), theme.accentDark));
  c.Bevel(face, 1.4f, 0.45f, 0.35f);
  float cx = t.x + t.w / 2.0f;
  c.Fill(Capsule(cx, t.y + 3.5f, cx, t.bottom() - 3.5f, 0.7f), Solid(kBlack), 0.5f);
}
