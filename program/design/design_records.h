// The records of a design file's tables and the symbolic values written in design sources.
//
// Objects.dat is an array of DESOBJECT; Buttons.dat is a sequence of schemes, each one zero record,
// its DESBUTTON records and a SCHEMEEND. All records are 64 bytes, little-endian, and are read and
// written as they lie in memory. The PC_ numbers are the player's commands, which buttons issue.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "design records are stored as in memory");

// One picture of a design, cut into equally spaced frames (button states, glyphs, knob faces).
struct DESOBJECT {
  char name[21];       // archive member with the picture, NUL-terminated; empty for none
  uint8_t unused1[3];  // zero
  int32_t step;  // pixels between frames (horizontal with OO_XFRAMES); glyph advance of a font
  int32_t frameWidth;   // 0: the picture width
  int32_t frameHeight;  // 0: step, or the picture height when step is 0 too
  // Run time: handle of the converted picture in the loader's picture store (0 for none). A pointer
  // does not fit the 32-bit field of the file record.
  uint32_t pixels;
  int32_t width;       // run time: picture width
  int32_t height;      // run time: picture height
  int32_t stride;      // run time: row length in pixels
  uint32_t options;    // OO_ flags
  uint8_t unused2[8];  // zero
};

// One button of a scheme: an object placed on the window that reacts to the mouse.
struct DESBUTTON {
  int32_t object;   // object drawn for the button (0 with no picture)
  int32_t x;        // left edge; centre for BT_ROUNDSLIDER
  int32_t y;        // top edge; centre for BT_ROUNDSLIDER
  int32_t w;        // width; radius (BT_ROUNDSLIDER); travel (BT_TRACKBAR); 0: frameWidth
  int32_t h;        // height; ring half-width; vertical tolerance; 0: frameHeight
  int32_t command;  // PC_ command; also the key by which a child scheme replaces a parent button
  uint32_t flags;   // UC_ flags
  uint32_t type;    // BT_ type
  int32_t redraw;   // run time: 1 when the button must be drawn again
  int32_t frame;    // run time: frame shown now
  int32_t state;    // run time: bit 0 on/pressed, bit 1 hit by the current event, bit 2 mouse over
  int32_t drawnState;  // run time: state when the frame was last chosen
  int32_t value;       // run time: slider position 0 to 65535
  uint8_t unused[12];  // zero
};

// The trailer that closes a scheme in Buttons.dat.
struct SCHEMEEND {
  int32_t marker;      // kSchemeEndMarker
  int32_t background;  // background object
  uint32_t options;    // SO_ flags
  int32_t width;       // window width
  int32_t height;      // window height
  int32_t preview;     // preview object, -1 for none
  uint8_t unused[40];  // zero
};

static_assert(sizeof(DESOBJECT) == 64 && offsetof(DESOBJECT, step) == 24 &&
              offsetof(DESOBJECT, pixels) == 36 && offsetof(DESOBJECT, options) == 52);
static_assert(sizeof(DESBUTTON) == 64 && offsetof(DESBUTTON, type) == 28 &&
              offsetof(DESBUTTON, value) == 48);
static_assert(sizeof(SCHEMEEND) == 64 && offsetof(SCHEMEEND, preview) == 20);

inline constexpr int32_t kSchemeEndMarker = -1;
inline constexpr size_t kDesignRecordSize = 64;
inline constexpr size_t kMaxDesignObjects = 256;
inline constexpr size_t kMaxButtonRecords = 256;  // records of Buttons.dat, all schemes together
inline constexpr size_t kMaxDesignSchemes = 16;

// UC_ flags: the mouse events a button takes and how it shows being pressed.
inline constexpr uint32_t UC_NULL = 0x0;
inline constexpr uint32_t UC_LBUTTON = 0x1;
inline constexpr uint32_t UC_RBUTTON = 0x2;
inline constexpr uint32_t UC_DLBUTTON = 0x4;
inline constexpr uint32_t UC_DRBUTTON = 0x8;
inline constexpr uint32_t UC_LBUTTONCLICK = 0x10;
inline constexpr uint32_t UC_RBUTTONCLICK = 0x20;
inline constexpr uint32_t UC_ALLEVENTS = 0x3F;
inline constexpr uint32_t UC_ALLCLICKS = 0x3C;
inline constexpr uint32_t UC_USEMASK = 0x40;
inline constexpr uint32_t UC_SAF01SEC = 0x80;
inline constexpr uint32_t UC_SAFNOWAIT = 0x100;
inline constexpr uint32_t UC_NORESET = 0x200;
inline constexpr uint32_t UC_ONLYPLAYING = 0x400;
inline constexpr uint32_t UC_NOPLAYING = 0x800;
inline constexpr uint32_t UC_ONLYPLAYLIST = 0x1000;
inline constexpr uint32_t UC_MOUSESENSITIVE = 0x2000;
inline constexpr uint32_t UC_CONTINUESEARCH = 0x4000;
inline constexpr uint32_t UC_SAFLONG = 0x8000;
inline constexpr uint32_t UC_TIMERREPEAT = 0x10000;
inline constexpr uint32_t UC_SAFXOR = 0x20000;

// BT_ types: bit 31 drawn, bits 16 to 30 redraw classes, bits 24 and 25 source-only markers.
inline constexpr uint32_t BT_DRAWMASK = 0x7FFF0000;
inline constexpr uint32_t BT_DRAW = 0x80000000;
inline constexpr uint32_t BT_REDRAW = 0xC0000000;
inline constexpr uint32_t BT_REDRAWMODES = 0xA0000000;
inline constexpr uint32_t BT_REDRAWIFPLAY = 0x90000000;
inline constexpr uint32_t BT_REDRAWIFTIME = 0x88000000;
inline constexpr uint32_t BT_REDRAWFOCUS = 0x80800000;
inline constexpr uint32_t BT_VIRTUAL = 0x1000000;
inline constexpr uint32_t BT_KEEPPARENT = 0x2000000;
inline constexpr uint32_t BT_VIRTUALMASK = 0xFCFFFFFF;
inline constexpr uint32_t BT_NULL = 0x0;
inline constexpr uint32_t BT_PLOTBUTTON = 0xC0000001;
inline constexpr uint32_t BT_ONLYPLACE = 0x2;
inline constexpr uint32_t BT_NAMEPLACE = 0xC0000003;
inline constexpr uint32_t BT_ACTPATPLACE = 0x90000005;
inline constexpr uint32_t BT_MAXPATPLACE = 0xC0000007;
inline constexpr uint32_t BT_TIMEMIN = 0x88000009;
inline constexpr uint32_t BT_TIMESEC = 0x8800000A;
inline constexpr uint32_t BT_STEREO = 0xA000000B;
inline constexpr uint32_t BT_INTERPOL = 0xA000000C;
inline constexpr uint32_t BT_SURROUND = 0xA000000D;
inline constexpr uint32_t BT_MINUS = 0xA000000E;
inline constexpr uint32_t BT_FRAMEPLAY = 0xC000000F;
inline constexpr uint32_t BT_PLAY3STATE = 0x90000010;
inline constexpr uint32_t BT_ROUNDSLIDER = 0xC0000011;
inline constexpr uint32_t BT_TRACKBAR = 0xC0000012;
inline constexpr uint32_t BT_ACTCHPLACE = 0x84000013;
inline constexpr uint32_t BT_MAXCHPLACE = 0x84000014;
inline constexpr uint32_t BT_FOCUS = 0x80800015;

// SO_ options of a scheme.
inline constexpr uint32_t SO_NORMALRECT = 0x0;
inline constexpr uint32_t SO_UPBAR = 0x1;
inline constexpr uint32_t SO_GOTOLUCORNER = 0x2;
inline constexpr uint32_t SO_NOMINIMIZE = 0x4;
inline constexpr uint32_t SO_NOMOVE = 0x8;
inline constexpr uint32_t SO_GOONTOP = 0x10;
inline constexpr uint32_t SO_NOTOPMOST = 0x40;
inline constexpr uint32_t SO_NOTASKBAR = 0x80;
inline constexpr uint32_t SO_NOSYSTEMTRAY = 0x100;

// OO_ options of an object.
inline constexpr uint32_t OO_YFRAMES = 0x1;
inline constexpr uint32_t OO_XFRAMES = 0x2;
inline constexpr uint32_t OO_BMP = 0x4;
inline constexpr uint32_t OO_USEMASK = 0x8;

// Key colours of the 16-bit pictures.
inline constexpr uint16_t kHolePixel = 0x0400;        // outside the window or button
inline constexpr uint16_t kSeeThroughPixel = 0x0020;  // transparent, but part of the button

// PC_ commands of the player (values 26 and 62 have no name; 71 opens the devices setup).
enum : int32_t {
  PC_NULL = 0,
  PC_PLAY = 1,
  PC_PAUSE = 2,
  PC_STOP = 3,
  PC_EXIT = 4,
  PC_ABOUT = 5,
  PC_MINIMIZE = 6,
  PC_REWIND = 7,
  PC_FORWARD = 8,
  PC_NEXT = 9,
  PC_PREV = 10,
  PC_EVERNEXT = 11,
  PC_EVERPREV = 12,
  PC_OPEN = 13,
  PC_INFO = 14,
  PC_SETUP = 15,
  PC_SETVOL = 16,
  PC_SETBAL = 17,
  PC_SETBALmin = 18,
  PC_SETBALmid = 19,
  PC_SETBALmax = 20,
  PC_SETVOLmin = 21,
  PC_SETVOLmid = 22,
  PC_SETVOLmax = 23,
  PC_MENU = 24,
  PC_ONTOP = 25,
  PC_RESTORE = 27,
  PC_EPLAYLIST = 28,
  PC_REPEAT = 29,
  PC_SHUFFLE = 30,
  PC_SAVEAS = 31,
  PC_DISPTIMEE = 32,
  PC_DISPTIMER = 33,
  PC_RELOAD = 34,
  PC_OPENPL = 35,
  PC_REPEATM = 36,
  PC_REPEATP = 37,
  PC_MOVING = 38,
  PC_SCHEME1 = 39,
  PC_SCHEME2 = 40,
  PC_SCHEME3 = 41,
  PC_SCHEME4 = 42,
  PC_SCHEME5 = 43,
  PC_SCHEME6 = 44,
  PC_SCHEME7 = 45,
  PC_SCHEME8 = 46,
  PC_SCHEME9 = 47,
  PC_SCHEME10 = 48,
  PC_SCHEME11 = 49,
  PC_SCHEME12 = 50,
  PC_SCHEME13 = 51,
  PC_SCHEME14 = 52,
  PC_SCHEME15 = 53,
  PC_SCHEME16 = 54,
  PC_SCHEMENEXT = 55,
  PC_SCHEMEPREV = 56,
  PC_REPEATMON = 57,
  PC_REPEATMOFF = 58,
  PC_REPEATPON = 59,
  PC_REPEATPOFF = 60,
  PC_ZEROMAXCH = 61,
  PC_SHUFFLEON = 63,
  PC_SHUFFLEOFF = 64,
  PC_ONTOPON = 65,
  PC_ONTOPOFF = 66,
  PC_VOLUP = 67,
  PC_VOLDOWN = 68,
  PC_BALLEFT = 69,
  PC_BALRIGHT = 70,
};
inline constexpr int32_t kDevicesSetupCommand = 71;  // no symbol; designs write the number
inline constexpr int32_t kLastCommand = 71;          // higher commands do nothing
