// The parts the default design is drawn from: faceplates, recesses, keys and their icons, the LCD
// with its fonts and indicators, the volume knob and the balance slider. Every part draws itself
// into a canvas in window coordinates, so pictures of button states are cut from the same window
// picture the background comes from.
#pragma once

#include "canvas.h"

struct Box {
  int x, y, w, h;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
};

// The colours of a faceplate; the dark recesses, keys and the LCD are the same in every theme.
struct Theme {
  Color bodyTop, bodyBottom;  // faceplate gradient
  Color outline;              // the window's outer edge
  float bevelLight, bevelShade;
  float brush;                // strength of the brushed-metal grain
  Color label;                // printed labels
  Color logoTop, logoBottom;  // logo while the window is in front
  Color logoDim;              // logo while another window is in front
  Color accent;               // logo accent and slider thumb
  Color accentDark;
};

const Theme& GraphiteTheme();
const Theme& IvoryTheme();

enum class Icon {
  kPrev,
  kRewind,
  kPlay,
  kPause,
  kStop,
  kForward,
  kNext,
  kEject,
  kPlaylist,
  kSetup,
  kOnTop,
  kMinimize,
  kClose,
  kMenu,
  kScheme,
  kExpand,
};

// Key frames, as the button code picks them: 0 up, 1 mouse over, 2 pressed under the mouse,
// 3 pressed. The play key shows play (2 and 3 alternate) in the pressed frames.
inline constexpr int kKeyFrames = 4;

// Faceplate with brushed grain, its bevel and a dark outer edge.
void DrawBody(Canvas& c, const Theme& theme, const Sdf& shape);
// A dark recess (trays, LCD bezel, knob well) whose inside is one flat colour.
void DrawRecess(Canvas& c, const Sdf& shape, float depth);
Color RecessColor();
// Printed text in the 5 x 7 font with one pixel per dot.
void DrawLabel(Canvas& c, const char* text, int x, int y, Color color);
void DrawLogo(Canvas& c, const Theme& theme, int x, int y, bool lit);

Sdf KeyShape(Box box);
void DrawKey(Canvas& c, Box box, Icon icon, int frame);
void DrawPlayKey(Canvas& c, Box box, int frame);
Sdf RoundKeyShape(float cx, float cy, float radius);
void DrawRoundKey(Canvas& c, float cx, float cy, float radius, Icon icon, int frame, bool warn);
// The play key of a small round set: frames as DrawPlayKey.
void DrawRoundPlayKey(Canvas& c, float cx, float cy, float radius, int frame);

// The LCD: bezel and a flat screen, on which the fonts' opaque cells sit.
void DrawLcd(Canvas& c, Box outer);
Color LcdColor();
inline constexpr int kTextCellWidth = 12, kTextCellHeight = 16;
inline constexpr int kTimeCellWidth = 18, kTimeCellHeight = 28;
inline constexpr int kSmallCellWidth = 9, kSmallCellHeight = 15;
// One glyph of the dot-matrix text font (characters from the blank to '_').
void DrawTextGlyph(Canvas& c, char ch, int x, int y);
// One glyph of a seven-segment font: 0 to 9, and 10 a dash (shown for ':').
void DrawTimeGlyph(Canvas& c, int glyph, int x, int y);
void DrawSmallGlyph(Canvas& c, int glyph, int x, int y);
void DrawLcdText(Canvas& c, const char* text, int x, int y, bool lit);  // 1-pixel dots
void DrawLcdCaption(Canvas& c, const char* text, int x, int y);         // printed on the glass
void DrawLcdColon(Canvas& c, float x, float top, float bottom);
void DrawLcdMinus(Canvas& c, Box box, bool lit);
void DrawLcdPlay(Canvas& c, Box box, bool lit);

// The knob's body and scale (fixed, in the background) and its pointer (the turning picture).
void DrawKnobWell(Canvas& c, const Theme& theme, float cx, float cy);
// Pointer direction in window coordinates (a unit vector from the centre).
void DrawKnobPointer(Canvas& c, float cx, float cy, float dx, float dy);
inline constexpr float kKnobRadius = 24;  // the slider's radius: the pointer picture is r x sqrt 2

void DrawBalanceTrack(Canvas& c, const Theme& theme, Box travel);
void DrawThumb(Canvas& c, const Theme& theme, Box thumb);
