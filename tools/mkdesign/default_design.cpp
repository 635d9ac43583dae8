/*
 * Builds the built-in design in memory: its pictures, the named objects that hold them, and three
 * schemes of buttons. The window backgrounds are painted first, and button frames are then cut
 * from them with the button drawn on top. Buttons refer to objects by name, so the names in the
 * key tables and in the scheme records must agree. The box constants feed the frame cutting, the
 * sample views and the button records alike, while printed captions have positions of their own.
 * The backgrounds must stay unpainted until the last frame is cut, so the sample views draw on
 * copies.
 */
#include "default_design.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "artwork.h"

namespace {

// ---- The full-size window, shared by Classic and its child Ivory ----

constexpr int kFullWidth = 400, kFullHeight = 156;
// The logo is drawn at 20, 9 and its mask runs from 18, 7 to 86, 23, both written out where the
// frames are cut. Moving this box means moving those too.
constexpr Box kLogo{16, 5, 72, 20};
// Fills the title row between the logo, which ends at 88, and the pill with the title keys, which
// starts at 298.
constexpr Box kTitleDrag{90, 0, 206, 30};
constexpr Box kTitlePill{298, 6, 94, 20};
constexpr int kTitleKeyY = 16;
constexpr float kTitleKeyRadius = 7.5f;
constexpr int kVents = 6;
constexpr Box kLcdBox{12, 32, 274, 80};
// Twelve characters of 12 pixels make the width of 144; ShowName relies on that count.
constexpr Box kName{26, 42, 144, 16};
// Field widths are digits times cell width: three small digits are 3 x 9 = 27, two are 18, and two
// large time digits are 2 x 18 = 36.
constexpr Box kActOrder{205, 43, 27, 15}, kMaxOrder{243, 43, 27, 15};
constexpr Box kMinus{25, 73, 12, 5};
constexpr Box kMinutes{40, 62, 36, 28}, kSeconds{84, 62, 36, 28};
constexpr Box kPlayLed{128, 69, 12, 13};
constexpr Box kActChannels{205, 65, 18, 15}, kMaxChannels{234, 65, 18, 15};
constexpr Box kStereo{25, 95, 37, 9}, kInterp{67, 95, 37, 9}, kSurround{109, 95, 25, 9};
constexpr int kKnobX = 342, kKnobY = 68;
// 24 x 1.414 = 33.9, rounded up to whole pixels.
constexpr int kKnobPicture = 34;           // the knob radius times the square root of 2
// The thumb's left edge moves from 298 to 374. With its 12 pixels of width it ends at 386, just
// short of the printed R at 389.
constexpr Box kBalance{298, 110, 76, 14};  // x and w: the thumb's travel; y and h: its rows
constexpr int kThumbWidth = 12;
constexpr Box kTray{12, 126, 360, 24};

// ---- The compact bar ----

constexpr int kMiniWidth = 384, kMiniHeight = 36;
constexpr Box kMiniLcd{32, 3, 206, 30};
constexpr Box kMiniName{42, 10, 144, 16};
constexpr Box kMiniMinutes{192, 10, 18, 15}, kMiniSeconds{215, 10, 18, 15};
constexpr int kMiniKeyY = 18;

constexpr const char* kClick = "UC_LBUTTONCLICK|UC_SAF01SEC|UC_MOUSESENSITIVE|UC_USEMASK";
constexpr const char* kHold =
    "UC_LBUTTON|UC_SAFLONG|UC_TIMERREPEAT|UC_MOUSESENSITIVE|UC_USEMASK|UC_ONLYPLAYING";
constexpr const char* kQuick = "UC_LBUTTONCLICK|UC_SAFNOWAIT|UC_MOUSESENSITIVE|UC_USEMASK";
constexpr const char* kKeyOptions = "OO_YFRAMES|OO_BMP|OO_USEMASK";

// Row and radius are the same for the title keys, so an entry holds just the centre column. The
// centres are 22 apart and RoundBox makes the boxes 20 wide, which leaves a gap of 2 pixels.
struct TitleKey {
  const char* object;
  const char* file;
  int cx;
  Icon icon;
  const char* command;
  bool warn;
};
constexpr TitleKey kTitleKeys[] = {
    {"TitleScheme", "t_scheme.bmp", 312, Icon::kScheme, "PC_SCHEMENEXT", false},
    {"TitleMenu", "t_menu.bmp", 334, Icon::kMenu, "PC_MENU", false},
    {"TitleMin", "t_min.bmp", 356, Icon::kMinimize, "PC_MINIMIZE", false},
    {"TitleClose", "t_close.bmp", 378, Icon::kClose, "PC_EXIT", true},
};

// The flags are a std::string because some keys append to the shared text. The tables are
// therefore filled at program start, and BuildDefaultDesign must not be called from a static
// initialiser in another source file.
struct TrayKey {
  const char* object;
  const char* file;
  Box box;
  Icon icon;
  const char* command;
  std::string flags;
};
const TrayKey kPlayKey{"KeyPlay", "k_play.bmp", {76, 128, 40, 20}, Icon::kPlay, "PC_PLAY", kClick};
// The order matters: the Classic scheme enters the first two before the play key and the rest
// after it, and ShowState::hover is an index into this table.
const TrayKey kTrayKeys[] = {
    {"KeyPrev",
     "k_prev.bmp",
     {16, 128, 28, 20},
     Icon::kPrev,
     "PC_EVERPREV",
     std::string(kClick) + "|UC_ONLYPLAYLIST"},
    {"KeyRewind", "k_rewind.bmp", {46, 128, 28, 20}, Icon::kRewind, "PC_REWIND", kHold},
    {"KeyPause",
     "k_pause.bmp",
     {118, 128, 28, 20},
     Icon::kPause,
     "PC_PAUSE",
     std::string(kClick) + "|UC_ONLYPLAYING"},
    {"KeyStop", "k_stop.bmp", {148, 128, 28, 20}, Icon::kStop, "PC_STOP", kQuick},
    {"KeyForward", "k_forward.bmp", {178, 128, 28, 20}, Icon::kForward, "PC_FORWARD", kHold},
    {"KeyNext",
     "k_next.bmp",
     {208, 128, 28, 20},
     Icon::kNext,
     "PC_EVERNEXT",
     std::string(kClick) + "|UC_ONLYPLAYLIST"},
    {"KeyOpen", "k_open.bmp", {244, 128, 28, 20}, Icon::kEject, "PC_OPEN", kClick},
    {"KeyPlaylist", "k_playlist.bmp", {280, 128, 28, 20}, Icon::kPlaylist, "PC_EPLAYLIST", kClick},
    {"KeySetup", "k_setup.bmp", {310, 128, 28, 20}, Icon::kSetup, "PC_SETUP", kClick},
    {"KeyOnTop", "k_ontop.bmp", {340, 128, 28, 20}, Icon::kOnTop, "PC_ONTOP", kClick},
};

// Unlike the title keys these differ in size, so each entry has its own radius; the row is
// kMiniKeyY for the whole bar.
struct MiniKey {
  const char* object;
  const char* file;
  int cx;
  float radius;
  Icon icon;
  const char* command;
  std::string flags;
  bool warn;
};
const MiniKey kMiniFull{"MiniFull",    "m_full.bmp", 17,     9,
                        Icon::kExpand, "PC_SCHEME1", kClick, false};
const MiniKey kMiniPlay{"MiniPlay", "m_play.bmp", 281, 11, Icon::kPlay, "PC_PLAY", kClick, false};
// The first entry sits left of the play key and is entered before it in the scheme, the others
// after it. Keep new keys in left-to-right order.
const MiniKey kMiniKeys[] = {
    {"MiniPrev", "m_prev.bmp", 256, 9, Icon::kPrev, "PC_EVERPREV",
     std::string(kClick) + "|UC_ONLYPLAYLIST", false},
    {"MiniPause", "m_pause.bmp", 306, 9, Icon::kPause, "PC_PAUSE",
     std::string(kClick) + "|UC_ONLYPLAYING", false},
    {"MiniStop", "m_stop.bmp", 329, 9, Icon::kStop, "PC_STOP", kQuick, false},
    {"MiniNext", "m_next.bmp", 352, 9, Icon::kNext, "PC_EVERNEXT",
     std::string(kClick) + "|UC_ONLYPLAYLIST", false},
    {"MiniClose", "m_close.bmp", 373, 7, Icon::kClose, "PC_EXIT", kClick, true},
};

Box RoundBox(int cx, int cy, float radius) {
  // Two spare pixels around the rounded-up radius leave room for what is drawn just outside the
  // key. A radius of 7.5 gives r = 10 and a 20 x 20 box, a radius of 9 a 22 x 22 box.
  int r = static_cast<int>(std::ceil(radius)) + 2;
  return {cx - r, cy - r, 2 * r, 2 * r};
}

// ---- Backgrounds ----

Sdf FullShape() {
  // Used both to paint the faceplate and to decide which pixels are holes, so picture and window
  // outline cannot drift apart.
  return RoundRect(0, 0, kFullWidth, kFullHeight, 18);
}
Sdf MiniShape() {
  return RoundRect(0, 0, kMiniWidth, kMiniHeight, kMiniHeight / 2.0f);
}
Sdf Vent(int i) {
  // Slots 3 pixels wide at a pitch of 7: the first covers 214 to 217, the sixth 249 to 252.
  // Together they stay inside the clip FullBackground sets while drawing them.
  float x = 214.0f + 7 * i;
  return RoundRect(x, 9, x + 3, 23, 1.5f);
}

// A window picture with the keys of its shape: holes outside, see-through vents.
struct Window {
  Canvas canvas;
  // One entry per canvas pixel, row by row. Drawing on the canvas does not update it.
  std::vector<Key> keys;
};

std::vector<Key> ShapeKeys(int w, int h, const Sdf& shape, const std::vector<Sdf>& vents) {
  std::vector<Key> keys(static_cast<size_t>(w) * h, Key::kSolid);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      // A pixel at least half covered stays solid, so the outline has a hard edge although the
      // painting is anti-aliased.
      if (Coverage(shape, x + 0.5f, y + 0.5f) < 0.5f) keys[i] = Key::kHole;
      // Vents are looked for in the title rows only, which spares the rest of the window six shape
      // tests per pixel. A vent placed at row 30 or below would not be cut.
      if (y < 30)
        for (const Sdf& vent : vents)
          if (Coverage(vent, x + 0.5f, y + 0.5f) >= 0.5f) keys[i] = Key::kSeeThrough;
    }
  return keys;
}

Window FullBackground(const Theme& theme) {
  // Starting from the outline colour means that what the body leaves uncovered at the round
  // corners shows that colour instead of black.
  Canvas c(kFullWidth, kFullHeight, theme.outline);
  DrawBody(c, theme, FullShape());
  std::vector<Sdf> vents;
  for (int i = 0; i < kVents; ++i) {
    // The clip lasts for one pass of the loop and is restored at its end, so it does not limit the
    // label and recesses drawn afterwards.
    ClipTo clip(c, 205, 0, 265, 30);
    vents.push_back(Vent(i));
    // The recess is one pixel larger than the slot all round, which leaves a dark rim next to the
    // see-through pixels.
    DrawRecess(c, Offset(Vent(i), 1.0f), 1);
  }
  DrawLabel(c, "MODULE PLAYER", 96, 12, theme.label);
  DrawRecess(c, RoundRect(kTitlePill.x, kTitlePill.y, kTitlePill.right(), kTitlePill.bottom(), 10),
             1);
  DrawLcd(c, kLcdBox);
  DrawLcdCaption(c, "ORD", 184, 47);
  DrawLcdCaption(c, "/", 235, 47);
  DrawLcdCaption(c, "CH", 184, 69);
  DrawLcdCaption(c, "/", 226, 69);
  // The colon stands in the gap between the minutes, which end at 76, and the seconds, which start
  // at 84.
  DrawLcdColon(c, 80.5f, 71.0f, 81.0f);
  // Adding 0.5 puts the centre in the middle of a pixel. ShowKnob uses the same offset, so the
  // pointer turns about the centre of the well.
  DrawKnobWell(c, theme, kKnobX + 0.5f, kKnobY + 0.5f);
  DrawLabel(c, "VOL", 334, 99, theme.label);
  // Shifted by half a thumb, the track covers the positions of the thumb's centre, 304 to 380,
  // rather than those of its left edge.
  DrawBalanceTrack(c, theme, {kBalance.x + kThumbWidth / 2, kBalance.y, kBalance.w, kBalance.h});
  DrawLabel(c, "L", 289, 114, theme.label);
  DrawLabel(c, "R", 389, 114, theme.label);
  DrawRecess(c, RoundRect(kTray.x, kTray.y, kTray.right(), kTray.bottom(), 5), 2);
  return {c, ShapeKeys(kFullWidth, kFullHeight, FullShape(), vents)};
}

Window MiniBackground() {
  const Theme& theme = GraphiteTheme();
  Canvas c(kMiniWidth, kMiniHeight, theme.outline);
  DrawBody(c, theme, MiniShape());
  DrawLcd(c, kMiniLcd);
  // Centred between the minutes, which end at 210, and the seconds, which start at 215.
  DrawLcdColon(c, 212.5f, 14.5f, 20.5f);
  return {c, ShapeKeys(kMiniWidth, kMiniHeight, MiniShape(), {})};
}

// ---- Cutting frames from the window ----

using DrawFrame = std::function<void(Canvas&, int frame)>;

// Each frame is the window's background under the button with the button drawn in that state.
// Pixels outside the button's shape that the button leaves as they were become holes, so that
// the real background shows there and the mouse does not count them as the button.
Picture CutFrames(const Canvas& background, Box box, int frames, bool across, const Sdf& shape,
                  const DrawFrame& draw) {
  Picture out;
  // Frames lie side by side when across is set, otherwise they are stacked. This must agree with
  // the OO_XFRAMES or OO_YFRAMES option and the step given to the object.
  out.width = across ? box.w * frames : box.w;
  out.height = across ? box.h : box.h * frames;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int f = 0; f < frames; ++f) {
    // A fresh crop per frame keeps one state from showing through in the next. It retains its
    // window position, so draw uses window coordinates and the dither pattern continues that of
    // the background.
    Canvas crop = background.Crop(box.x, box.y, box.w, box.h);
    // Comparing quantised pictures, not float colours, finds the pixels whose stored value really
    // changed.
    Picture before = ToPicture(crop);
    draw(crop, f);
    Picture after = ToPicture(crop);
    std::vector<Key> keys(after.pixels.size(), Key::kSolid);
    // Without a shape every pixel stays solid, as the LCD lamps need.
    if (shape)
      for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
          size_t i = static_cast<size_t>(y) * box.w + x;
          // Both tests are needed. A pixel inside the shape that happens to equal the background
          // must still count as button, and a changed pixel outside it, such as a soft edge, must
          // still be shown.
          if (after.pixels[i] == before.pixels[i] && shape(box.x + x + 0.5f, box.y + y + 0.5f) > 0)
            keys[i] = Key::kHole;
        }
    // The keys are known only after the comparison, hence a further conversion of the same crop.
    Picture frame = ToPicture(crop, &keys);
    for (int y = 0; y < box.h; ++y)
      for (int x = 0; x < box.w; ++x) {
        // For stacked 28 x 20 keys frame 1 starts at row 20; for 12-pixel lamps placed across it
        // starts at column 12.
        int ox = across ? f * box.w + x : x, oy = across ? y : f * box.h + y;
        out.pixels[static_cast<size_t>(oy) * out.width + ox] =
            frame.pixels[static_cast<size_t>(y) * box.w + x];
      }
  }
  return out;
}

Picture WholePicture(const Window& w) {
  return ToPicture(w.canvas, &w.keys);
}

// The pointer of the knob at its lowest value (pointing to the picture's top left); DrawKnob
// turns it. Only the pointer is solid: the cap below it is part of the background.
Picture KnobPointer() {
  // The dark fill is what the pointer's soft edges blend with, since the picture does not contain
  // the cap itself.
  Canvas c(kKnobPicture, kKnobPicture, Rgb(16, 20, 24));
  // 17.5, the middle of pixel 17.
  float centre = kKnobPicture / 2.0f + 0.5f;
  const float d = -std::sqrt(0.5f);
  DrawKnobPointer(c, centre, centre, d, d);
  // Decides which pixels travel with the pointer: a strip from 8.5 to 15.5 pixels from the centre,
  // 2.2 to either side and rounded at the ends. Whatever DrawKnobPointer paints beyond it becomes
  // a hole, so a change to the pointer's size needs a change here.
  Sdf groove =
      Capsule(centre + d * 8.5f, centre + d * 8.5f, centre + d * 15.5f, centre + d * 15.5f, 2.2f);
  std::vector<Key> keys(static_cast<size_t>(kKnobPicture) * kKnobPicture, Key::kSolid);
  for (int y = 0; y < kKnobPicture; ++y)
    for (int x = 0; x < kKnobPicture; ++x)
      if (Coverage(groove, x + 0.5f, y + 0.5f) < 0.5f)
        keys[static_cast<size_t>(y) * kKnobPicture + x] = Key::kHole;
  return ToPicture(c, &keys);
}

// A font strip: glyph g at column g x cell width.
Picture FontStrip(int glyphs, int cellWidth, int cellHeight,
                  const std::function<void(Canvas&, int glyph, int x)>& draw) {
  // The canvas starts in the LCD's own colour and gets no keys, so a glyph cell is opaque and
  // covers the character shown before it.
  Canvas c(glyphs * cellWidth, cellHeight, LcdColor());
  for (int g = 0; g < glyphs; ++g) draw(c, g, g * cellWidth);
  return ToPicture(c);
}

// Scaled down to at most 160 x 96 for the design selector, transparent outside the window.
Picture PreviewOf(const Window& look) {
  int w = look.canvas.width(), h = look.canvas.height();
  // The tighter of the two limits wins: for 400 x 156 the ratios are 2.5 and 1.625, so the scale
  // is 2.5 and the picture 160 x 62.
  float scale = std::max(w / 160.0f, h / 96.0f);
  int pw = static_cast<int>(std::floor(w / scale)), ph = static_cast<int>(std::floor(h / scale));
  Canvas out(pw, ph);
  std::vector<Key> keys(static_cast<size_t>(pw) * ph, Key::kSolid);
  constexpr int kSamples = 5;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      Color sum;
      int inside = 0;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i) {
          // Spreads 5 x 5 sample points evenly over the source area of one preview pixel; the
          // minimum guards the last row and column against rounding.
          int sx = std::min(w - 1, static_cast<int>((x + (i + 0.5f) / kSamples) * scale));
          int sy = std::min(h - 1, static_cast<int>((y + (j + 0.5f) / kSamples) * scale));
          // Holes and vents add no colour, so whatever the canvas holds there does not tint the
          // edge of the preview.
          if (look.keys[static_cast<size_t>(sy) * w + sx] != Key::kSolid) continue;
          sum = Add(sum, look.canvas.at(sx, sy));
          ++inside;
        }
      // Of 25 samples 12 make a hole and 13 a solid pixel. The division below is therefore never
      // by zero.
      if (inside * 2 <= kSamples * kSamples) {
        keys[static_cast<size_t>(y) * pw + x] = Key::kHole;
      } else {
        out.at(x, y) = Scale(sum, 1.0f / inside);
      }
    }
  return ToPicture(out, &keys);
}

// ---- What the windows show, for the looks and previews ----

struct ShowState {
  bool playing;
  const char* name;  // the 12-character name field
  // The order counts from 0 and is shown plus one.
  int minutes, seconds, order, orders, channels, maxChannels;
  unsigned volume, balance;
  int hover;  // index of the tray key under the mouse, -1 for none
};

// While stopped the numbers are not printed, as Number returns placeholders, so the zeros have no
// effect on the picture.
constexpr ShowState kStopped{false, "            ", 0, 0, 0, 0, 0, 0, 0xFFFF, 0x8000, -1};
// Hover 6 is KeyOpen in kTrayKeys, drawn in its mouse-over frame. Update it when the table
// changes.
constexpr ShowState kPlaying{true, "SATELL  .S3M", 2, 41, 7, 32, 11, 16, 0xC000, 0x8000, 6};

int DigitGlyph(char c) {
  // Whatever is not a digit maps to the dash, among it the ':' that Number returns for a field
  // without a value.
  return c >= '0' && c <= '9' ? c - '0' : 10;
}

void ShowDigits(Canvas& c, const char* text, int x, int y, bool big) {
  for (int i = 0; text[i] != 0; ++i) {
    if (big)
      DrawTimeGlyph(c, DigitGlyph(text[i]), x + i * kTimeCellWidth, y);
    else
      DrawSmallGlyph(c, DigitGlyph(text[i]), x + i * kSmallCellWidth, y);
  }
}

std::string Number(int value, int digits, bool shown) {
  if (!shown) return std::string(static_cast<size_t>(digits), ':');
  // The width pads but does not cut: 8 with three digits gives "008", while 100 with two digits
  // would give three characters and overrun its field.
  char text[8];
  std::snprintf(text, sizeof(text), "%0*d", digits, value);
  return text;
}

void ShowName(Canvas& c, const char* name, Box box) {
  // Reads exactly 12 characters, so a shorter name must be padded with blanks as in the two states
  // above.
  for (int i = 0; i < 12; ++i) DrawTextGlyph(c, name[i], box.x + i * kTextCellWidth, box.y);
}

// The pointer at a volume, turned as the player's knob drawing turns the picture.
void ShowKnob(Canvas& c, unsigned value) {
  // The scale spans 270 degrees, with fractions dropped: 0 gives -90, 0xC000 gives 202 - 90 = 112
  // and 0xFFFF gives 269 - 90 = 179.
  float theta = static_cast<float>(((value * 270) >> 16)) - 90;
  float t = theta * 3.14159265f / 180, d = -std::sqrt(0.5f);
  // Rotates the top-left rest direction by theta. As y points down, positive angles turn
  // clockwise: volume 0 points to the bottom left, and the highest volume almost to the bottom
  // right.
  float dx = std::cos(t) * d - std::sin(t) * d, dy = std::sin(t) * d + std::cos(t) * d;
  DrawKnobPointer(c, kKnobX + 0.5f, kKnobY + 0.5f, dx, dy);
}

}  // namespace

// Returns the complete design. looks may be null; otherwise six full-size windows, each of the
// three stopped and playing, are appended to it with their keys. Pictures and views are made
// before the schemes, which need nothing but the names and boxes.
DesignSource BuildDefaultDesign(std::vector<WindowLook>* looks) {
  DesignSource d;
  d.name = "Zelko";
  d.author = "The Zelko team";
  d.filename = "zelko";

  const Theme& graphite = GraphiteTheme();
  const Theme& ivory = IvoryTheme();
  // Painted once and then only read: the frames below are compared with these pixels, so anything
  // drawn on them would end up in the button pictures.
  Window classicBack = FullBackground(graphite);
  Window ivoryBack = FullBackground(ivory);
  Window miniBack = MiniBackground();
  const Canvas& shared = classicBack.canvas;  // keys, LCD and knob look the same in both themes

  // step is the distance from one frame to the next: the cell width for frames side by side, the
  // box height for stacked ones, and 0 for a single picture.
  auto object = [&](std::string name, std::string file, int step, int fw, int fh,
                    std::string options, Picture picture) {
    d.objects.push_back(
        {std::move(name), std::move(file), step, fw, fh, std::move(options), std::move(picture)});
  };

  object("BgClassic", "bg_classic.bmp", 0, 0, 0, "OO_BMP|OO_USEMASK", WholePicture(classicBack));
  object("BgIvory", "bg_ivory.bmp", 0, 0, 0, "OO_BMP|OO_USEMASK", WholePicture(ivoryBack));
  object("BgMini", "bg_mini.bmp", 0, 0, 0, "OO_BMP|OO_USEMASK", WholePicture(miniBack));

  // 64 glyphs from the blank, code 32, to '_', code 95, so a character's column is its code minus
  // 32.
  object("FontText", "font_text.bmp", kTextCellWidth, kTextCellWidth, kTextCellHeight,
         "OO_XFRAMES|OO_BMP",
         FontStrip(64, kTextCellWidth, kTextCellHeight, [](Canvas& c, int g, int x) {
           DrawTextGlyph(c, static_cast<char>(32 + g), x, 0);
         }));
  // Ten digits and the dash at index 10, the same order DigitGlyph produces.
  object("FontTime", "font_time.bmp", kTimeCellWidth, kTimeCellWidth, kTimeCellHeight,
         "OO_XFRAMES|OO_BMP",
         FontStrip(11, kTimeCellWidth, kTimeCellHeight,
                   [](Canvas& c, int g, int x) { DrawTimeGlyph(c, g, x, 0); }));
  object("FontSmall", "font_small.bmp", kSmallCellWidth, kSmallCellWidth, kSmallCellHeight,
         "OO_XFRAMES|OO_BMP",
         FontStrip(11, kSmallCellWidth, kSmallCellHeight,
                   [](Canvas& c, int g, int x) { DrawSmallGlyph(c, g, x, 0); }));

  for (const TitleKey& k : kTitleKeys) {
    // The scheme computes its button position with the same call, which keeps the cut-out exactly
    // over the background it came from.
    Box box = RoundBox(k.cx, kTitleKeyY, kTitleKeyRadius);
    object(k.object, k.file, box.h, 0, 0, kKeyOptions,
           CutFrames(shared, box, kKeyFrames, false,
                     RoundKeyShape(k.cx + 0.5f, kTitleKeyY + 0.5f, kTitleKeyRadius),
                     [&](Canvas& c, int f) {
                       DrawRoundKey(c, k.cx + 0.5f, kTitleKeyY + 0.5f, kTitleKeyRadius, k.icon, f,
                                    k.warn);
                     }));
  }
  object(kPlayKey.object, kPlayKey.file, kPlayKey.box.h, kPlayKey.box.w, kPlayKey.box.h,
         kKeyOptions,
         CutFrames(shared, kPlayKey.box, kKeyFrames, false, KeyShape(kPlayKey.box),
                   [&](Canvas& c, int f) { DrawPlayKey(c, kPlayKey.box, f); }));
  for (const TrayKey& k : kTrayKeys)
    object(k.object, k.file, k.box.h, 0, 0, kKeyOptions,
           CutFrames(shared, k.box, kKeyFrames, false, KeyShape(k.box),
                     [&](Canvas& c, int f) { DrawKey(c, k.box, k.icon, f); }));

  // The logo stands on the faceplate, whose colours differ by theme, so each theme needs a cut
  // from its own background. Frame 0 is the lit logo, the reverse of the lamps, where frame 1 is
  // lit.
  object("LogoClassic", "logo_classic.bmp", kLogo.w, kLogo.w, kLogo.h, "OO_XFRAMES|OO_USEMASK",
         CutFrames(classicBack.canvas, kLogo, 2, true, RoundRect(18, 7, 86, 23, 3),
                   [&](Canvas& c, int f) { DrawLogo(c, graphite, 20, 9, f == 0); }));
  object("LogoIvory", "logo_ivory.bmp", kLogo.w, kLogo.w, kLogo.h, "OO_XFRAMES|OO_USEMASK",
         CutFrames(ivoryBack.canvas, kLogo, 2, true, RoundRect(18, 7, 86, 23, 3),
                   [&](Canvas& c, int f) { DrawLogo(c, ivory, 20, 9, f == 0); }));

  auto led = [&](const char* name, const char* file, Box box, const DrawFrame& draw) {
    // The lamps get no shape and so no holes: each frame is opaque and replaces the other one
    // completely.
    object(name, file, box.w, box.w, box.h, "OO_XFRAMES",
           CutFrames(shared, box, 2, true, nullptr, draw));
  };
  led("LedStereo", "led_stereo.bmp", kStereo,
      [](Canvas& c, int f) { DrawLcdText(c, "STEREO", kStereo.x + 1, kStereo.y + 1, f == 1); });
  led("LedInterp", "led_interp.bmp", kInterp,
      [](Canvas& c, int f) { DrawLcdText(c, "INTERP", kInterp.x + 1, kInterp.y + 1, f == 1); });
  led("LedSurround", "led_surround.bmp", kSurround,
      [](Canvas& c, int f) { DrawLcdText(c, "SURR", kSurround.x + 1, kSurround.y + 1, f == 1); });
  led("LedMinus", "led_minus.bmp", kMinus,
      [](Canvas& c, int f) { DrawLcdMinus(c, kMinus, f == 1); });
  led("LedPlay", "led_play.bmp", kPlayLed,
      [](Canvas& c, int f) { DrawLcdPlay(c, kPlayLed, f == 1); });

  object("KnobPointer", "knob_pointer.bmp", 0, 0, 0, "OO_BMP|OO_USEMASK", KnobPointer());

  auto thumb = [&](const Window& back, const Theme& theme) {
    // One picture serves the whole travel. Background that stays in it, for example under the soft
    // edges, comes from this spot 8 pixels along the track.
    Box box{kBalance.x + 8, kBalance.y, kThumbWidth, kBalance.h};
    return CutFrames(
        back.canvas, box, 1, false,
        RoundRect(box.x + 1.0f, box.y + 0.5f, box.right() - 1.0f, box.bottom() - 0.5f, 2.5f),
        [&](Canvas& c, int) { DrawThumb(c, theme, box); });
  };
  object("ThumbClassic", "thumb_classic.bmp", 0, 0, 0, "OO_BMP|OO_USEMASK",
         thumb(classicBack, graphite));
  object("ThumbIvory", "thumb_ivory.bmp", 0, 0, 0, "OO_BMP|OO_USEMASK", thumb(ivoryBack, ivory));

  auto miniKey = [&](const MiniKey& k, bool play) {
    // As with the title keys, the scheme repeats this call to place the button, so both must use
    // the same centre and radius.
    Box box = RoundBox(k.cx, kMiniKeyY, k.radius);
    object(k.object, k.file, box.h, 0, 0, kKeyOptions,
           CutFrames(miniBack.canvas, box, kKeyFrames, false,
                     RoundKeyShape(k.cx + 0.5f, kMiniKeyY + 0.5f, k.radius), [&](Canvas& c, int f) {
                       if (play)
                         DrawRoundPlayKey(c, k.cx + 0.5f, kMiniKeyY + 0.5f, k.radius, f);
                       else
                         DrawRoundKey(c, k.cx + 0.5f, kMiniKeyY + 0.5f, k.radius, k.icon, f,
                                      k.warn);
                     }));
  };
  miniKey(kMiniFull, false);
  miniKey(kMiniPlay, true);
  for (const MiniKey& k : kMiniKeys) miniKey(k, false);

  // ---- How each window looks stopped and playing (the previews, and pictures to check) ----
  auto showFull = [&](const Window& back, const Theme& theme, const ShowState& s) {
    // Works on a copy, so the background can be used again for the other state.
    Window w = back;
    Canvas& c = w.canvas;
    for (const TitleKey& k : kTitleKeys)
      DrawRoundKey(c, k.cx + 0.5f, kTitleKeyY + 0.5f, kTitleKeyRadius, k.icon, 0, k.warn);
    DrawLogo(c, theme, 20, 9, true);
    ShowName(c, s.name, kName);
    // An order of 7 appears as 008, because the stored value counts from 0; the number of orders
    // needs no such step.
    ShowDigits(c, Number(s.order + 1, 3, s.playing).c_str(), kActOrder.x, kActOrder.y, false);
    ShowDigits(c, Number(s.orders, 3, s.playing).c_str(), kMaxOrder.x, kMaxOrder.y, false);
    ShowDigits(c, Number(s.minutes, 2, s.playing).c_str(), kMinutes.x, kMinutes.y, true);
    ShowDigits(c, Number(s.seconds, 2, s.playing).c_str(), kSeconds.x, kSeconds.y, true);
    ShowDigits(c, Number(s.channels, 2, s.playing).c_str(), kActChannels.x, kActChannels.y, false);
    ShowDigits(c, Number(s.maxChannels, 2, s.playing).c_str(), kMaxChannels.x, kMaxChannels.y,
               false);
    DrawLcdMinus(c, kMinus, false);
    DrawLcdPlay(c, kPlayLed, s.playing);
    DrawLcdText(c, "STEREO", kStereo.x + 1, kStereo.y + 1, true);
    DrawLcdText(c, "INTERP", kInterp.x + 1, kInterp.y + 1, true);
    DrawLcdText(c, "SURR", kSurround.x + 1, kSurround.y + 1, false);
    ShowKnob(c, s.volume);
    // Scales 0..65535 to the travel of 76 pixels: 0x8000 gives 38, the middle, and 65535 gives 76,
    // the right end.
    DrawThumb(c, theme,
              {kBalance.x + static_cast<int>(s.balance * kBalance.w / 65535), kBalance.y,
               kThumbWidth, kBalance.h});
    DrawPlayKey(c, kPlayKey.box, s.playing ? 2 : 0);
    // The index is compared as a signed int so that a hover of -1 matches no key.
    for (size_t i = 0; i < std::size(kTrayKeys); ++i)
      DrawKey(c, kTrayKeys[i].box, kTrayKeys[i].icon, static_cast<int>(i) == s.hover ? 1 : 0);
    return w;
  };
  auto showMini = [&](const ShowState& s) {
    Window w = miniBack;
    Canvas& c = w.canvas;
    DrawRoundKey(c, kMiniFull.cx + 0.5f, kMiniKeyY + 0.5f, kMiniFull.radius, kMiniFull.icon, 0,
                 false);
    DrawRoundPlayKey(c, kMiniPlay.cx + 0.5f, kMiniKeyY + 0.5f, kMiniPlay.radius, s.playing ? 2 : 0);
    for (const MiniKey& k : kMiniKeys)
      DrawRoundKey(c, k.cx + 0.5f, kMiniKeyY + 0.5f, k.radius, k.icon, 0, k.warn);
    ShowName(c, s.name, kMiniName);
    ShowDigits(c, Number(s.minutes, 2, s.playing).c_str(), kMiniMinutes.x, kMiniMinutes.y, false);
    ShowDigits(c, Number(s.seconds, 2, s.playing).c_str(), kMiniSeconds.x, kMiniSeconds.y, false);
    return w;
  };
  Window classicPlaying = showFull(classicBack, graphite, kPlaying);
  Window ivoryPlaying = showFull(ivoryBack, ivory, kPlaying);
  Window miniPlaying = showMini(kPlaying);
  // The previews show the playing state. They are made from the full-size views, which are still
  // needed below when the caller asked for looks.
  object("PvClassic", "pv_classic.bmp", 0, 0, 0, "OO_USEMASK", PreviewOf(classicPlaying));
  object("PvIvory", "pv_ivory.bmp", 0, 0, 0, "OO_USEMASK", PreviewOf(ivoryPlaying));
  object("PvMini", "pv_mini.bmp", 0, 0, 0, "OO_USEMASK", PreviewOf(miniPlaying));
  if (looks) {
    // Takes the window by value: temporaries are moved through, while the playing views are
    // copied.
    auto keep = [&](const char* name, Window w) {
      looks->push_back({name, std::move(w.canvas), std::move(w.keys)});
    };
    keep("classic-stopped", showFull(classicBack, graphite, kStopped));
    keep("classic-playing", classicPlaying);
    keep("ivory-stopped", showFull(ivoryBack, ivory, kStopped));
    keep("ivory-playing", ivoryPlaying);
    keep("mini-stopped", showMini(kStopped));
    keep("mini-playing", miniPlaying);
  }

  // ---- The schemes ----
  auto key = [](const char* object, Box b, const char* command, std::string flags,
                const char* type) {
    // A key gives just its corner and leaves width and height 0, where place and display pass the
    // size of their box.
    return SourceButton{object, b.x, b.y, 0, 0, command, std::move(flags), type};
  };
  auto place = [](Box b, const char* command, const char* flags,
                  const char* type = "BT_ONLYPLACE") {
    // The object name "NULL" stands for no picture: the record describes an area and its command.
    return SourceButton{"NULL", b.x, b.y, b.w, b.h, command, flags, type};
  };
  auto display = [](const char* object, Box b, const char* command, const char* flags,
                    const char* type) {
    return SourceButton{object, b.x, b.y, b.w, b.h, command, flags, type};
  };

  SourceScheme classic;
  classic.name = "Classic";
  classic.preview = "PvClassic";
  classic.background = "BgClassic";
  classic.options = "SO_NORMALRECT";
  classic.width = kFullWidth;
  classic.height = kFullHeight;
  auto& b = classic.buttons;
  for (const TitleKey& k : kTitleKeys)
    b.push_back(key(k.object, RoundBox(k.cx, kTitleKeyY, kTitleKeyRadius), k.command, kClick,
                    "BT_PLOTBUTTON"));
  // BT_VIRTUAL marks the entries whose command Ivory has entries for as well: the logo, this title
  // drag area and the balance thumb. Keep both lists in step when changing one of them.
  b.push_back(key("LogoClassic", kLogo, "PC_ABOUT", "UC_LBUTTONCLICK", "BT_FOCUS|BT_VIRTUAL"));
  b.push_back(place(kTitleDrag, "PC_MOVING", "UC_LBUTTON", "BT_ONLYPLACE|BT_VIRTUAL"));
  b.push_back(display("FontText", kName, "PC_OPEN", "UC_DLBUTTON", "BT_NAMEPLACE"));
  b.push_back(display("FontSmall", kActOrder, "PC_NULL", "UC_NULL", "BT_ACTPATPLACE"));
  b.push_back(display("FontSmall", kMaxOrder, "PC_NULL", "UC_NULL", "BT_MAXPATPLACE"));
  b.push_back(display("LedMinus", kMinus, "PC_NULL", "UC_NULL", "BT_MINUS"));
  b.push_back(display("FontTime", kMinutes, "PC_DISPTIMER", "UC_LBUTTONCLICK", "BT_TIMEMIN"));
  b.push_back(display("FontTime", kSeconds, "PC_DISPTIMER", "UC_LBUTTONCLICK", "BT_TIMESEC"));
  // One area from 24 to 122 covers the minus sign and both time fields. It answers the right
  // button, while the fields themselves take the left one.
  b.push_back(place({24, 60, 98, 30}, "PC_DISPTIMEE", "UC_RBUTTONCLICK"));
  b.push_back(display("LedPlay", kPlayLed, "PC_NULL", "UC_NULL", "BT_FRAMEPLAY"));
  b.push_back(
      display("FontSmall", kActChannels, "PC_ZEROMAXCH", "UC_LBUTTONCLICK", "BT_ACTCHPLACE"));
  b.push_back(
      display("FontSmall", kMaxChannels, "PC_ZEROMAXCH", "UC_LBUTTONCLICK", "BT_MAXCHPLACE"));
  b.push_back(display("LedStereo", kStereo, "71", "UC_LBUTTONCLICK", "BT_STEREO"));
  b.push_back(display("LedInterp", kInterp, "71", "UC_LBUTTONCLICK", "BT_INTERPOL"));
  b.push_back(display("LedSurround", kSurround, "PC_NULL", "UC_NULL", "BT_SURROUND"));
  // For this slider the first two numbers are the centre and the third is the radius, not a corner
  // and a width.
  b.push_back({"KnobPointer", kKnobX, kKnobY, static_cast<int>(kKnobRadius), 14, "PC_SETVOL",
               "UC_LBUTTON|UC_NORESET", "BT_ROUNDSLIDER"});
  // Travel plus one thumb width, 298 to 386, so the area includes the thumb at both ends.
  b.push_back(place({kBalance.x, kBalance.y, kBalance.w + kThumbWidth, kBalance.h}, "PC_SETBALmid",
                    "UC_DLBUTTON"));
  // The third number is the travel of the thumb's left edge, so it leaves out the thumb's own
  // width.
  b.push_back({"ThumbClassic", kBalance.x, kBalance.y, kBalance.w, 8, "PC_SETBAL",
               "UC_LBUTTON|UC_NORESET", "BT_TRACKBAR|BT_VIRTUAL"});
  // Entering two tray keys, then play, then the rest keeps the list in left-to-right order: 16,
  // 46, 76, 118.
  b.push_back(key(kTrayKeys[0].object, kTrayKeys[0].box, kTrayKeys[0].command, kTrayKeys[0].flags,
                  "BT_PLOTBUTTON"));
  b.push_back(key(kTrayKeys[1].object, kTrayKeys[1].box, kTrayKeys[1].command, kTrayKeys[1].flags,
                  "BT_PLOTBUTTON"));
  b.push_back(
      key(kPlayKey.object, kPlayKey.box, kPlayKey.command, kPlayKey.flags, "BT_PLAY3STATE"));
  for (size_t i = 2; i < std::size(kTrayKeys); ++i) {
    const TrayKey& k = kTrayKeys[i];
    b.push_back(key(k.object, k.box, k.command, k.flags, "BT_PLOTBUTTON"));
    // The open key gets a second record over the same box, because its right click has a command
    // of its own.
    if (k.icon == Icon::kEject)
      b.push_back(place(k.box, "PC_OPENPL", "UC_RBUTTONCLICK"));  // right click: a playlist
  }
  // Overlaps the smaller right-click areas for the time and the open key, and is entered after
  // them, as in the Mini scheme.
  b.push_back(place({0, 0, kFullWidth, kFullHeight}, "PC_MENU", "UC_RBUTTONCLICK"));

  // Ivory: Classic's buttons in a light faceplate; the logo and the balance thumb are drawn
  // on the plate, so they are replaced; two more drag areas come beside Classic's.
  SourceScheme ivoryScheme;
  ivoryScheme.name = "Ivory";
  ivoryScheme.parent = "Classic";
  ivoryScheme.preview = "PvIvory";
  ivoryScheme.background = "BgIvory";
  ivoryScheme.width = kFullWidth;
  ivoryScheme.height = kFullHeight;
  // The two extra strips use free faceplate: the bottom 6 rows start at 150, where the tray ends,
  // and the left one is 12 wide, up to the LCD, from row 30 to the top of the tray at 126.
  ivoryScheme.buttons = {
      key("LogoIvory", kLogo, "PC_ABOUT", "UC_LBUTTONCLICK", "BT_FOCUS"),
      {"ThumbIvory", kBalance.x, kBalance.y, kBalance.w, 8, "PC_SETBAL", "UC_LBUTTON|UC_NORESET",
       "BT_TRACKBAR"},
      place({0, kFullHeight - 6, kFullWidth, 6}, "PC_MOVING", "UC_LBUTTON",
            "BT_ONLYPLACE|BT_KEEPPARENT"),
      place({0, 30, 12, 96}, "PC_MOVING", "UC_LBUTTON", "BT_ONLYPLACE|BT_KEEPPARENT"),
  };

  // Names no parent, so its list has to contain each button the bar needs.
  SourceScheme mini;
  mini.name = "Mini";
  mini.preview = "PvMini";
  mini.background = "BgMini";
  mini.width = kMiniWidth;
  mini.height = kMiniHeight;
  auto& m = mini.buttons;
  m.push_back(key(kMiniFull.object, RoundBox(kMiniFull.cx, kMiniKeyY, kMiniFull.radius),
                  kMiniFull.command, kMiniFull.flags, "BT_PLOTBUTTON"));
  m.push_back(display("FontText", kMiniName, "PC_OPEN", "UC_DLBUTTON", "BT_NAMEPLACE"));
  m.push_back(display("FontSmall", kMiniMinutes, "PC_DISPTIMER", "UC_LBUTTONCLICK", "BT_TIMEMIN"));
  m.push_back(display("FontSmall", kMiniSeconds, "PC_DISPTIMER", "UC_LBUTTONCLICK", "BT_TIMESEC"));
  // 41 pixels reach from the minutes at 192 to the end of the seconds at 215 + 18 = 233, with the
  // colon in between.
  m.push_back(place({kMiniMinutes.x, kMiniMinutes.y, 41, 15}, "PC_DISPTIMEE", "UC_RBUTTONCLICK"));
  m.push_back(key(kMiniKeys[0].object, RoundBox(kMiniKeys[0].cx, kMiniKeyY, kMiniKeys[0].radius),
                  kMiniKeys[0].command, kMiniKeys[0].flags, "BT_PLOTBUTTON"));
  m.push_back(key(kMiniPlay.object, RoundBox(kMiniPlay.cx, kMiniKeyY, kMiniPlay.radius),
                  kMiniPlay.command, kMiniPlay.flags, "BT_PLAY3STATE"));
  for (size_t i = 1; i < std::size(kMiniKeys); ++i)
    m.push_back(key(kMiniKeys[i].object, RoundBox(kMiniKeys[i].cx, kMiniKeyY, kMiniKeys[i].radius),
                    kMiniKeys[i].command, kMiniKeys[i].flags, "BT_PLOTBUTTON"));
  // The whole LCD serves as the handle for moving the bar. It overlaps the name and time fields,
  // which are entered before it.
  m.push_back(place(kMiniLcd, "PC_MOVING", "UC_LBUTTON"));
  m.push_back({"NULL", 0, 0, 1, 1, "PC_NULL", "UC_NULL", "BT_NULL"});  // a record that does nothing
  m.push_back(place({0, 0, kMiniWidth, kMiniHeight}, "PC_MENU", "UC_RBUTTONCLICK"));

  // The schemes are copied here, so a button added through b or m after this line would be lost.
  // Classic comes ahead of Ivory, which names it as its parent.
  d.schemes = {classic, ivoryScheme, mini};
  return d;
}
