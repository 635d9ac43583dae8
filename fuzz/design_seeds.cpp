// Writes small design files as seeds for the design fuzz target: qx_fuzz_design_seeds DIR
// Between them they hold every button type, frames across and down, masked pictures, a
// see-through background and two schemes.
#include <cstdio>
#include <filesystem>
#include <string>

#include "design_writer.h"

namespace {

// Builds one design in two variants: shaped adds a masked background with holes and different
// window options, plain leaves the background a full rectangle.
TestDesign Seed(bool shaped) {
  TestDesign d;
  // The scheme names stand in the order the schemes are stored in below: Big is 0, Small is 1.
  d.comment = "ZelkoPlayer design file\r\nAuthor:Seed\r\nName:Seed\r\nSchemes:Big,Small\r\n";
  TestPicture back(48, 24, 0x1234);
  if (shaped) {
    // Clears the rightmost column of the 48-pixel background, so the shape differs from its
    // bounding box.
    for (int y = 0; y < 24; ++y) back.at(47, y) = kHolePixel;
    back.at(3, 3) = kSeeThroughPixel;
  }
  // The picture sizes must fit the frame sizes given to the objects: 6x16 holds four 6x4 frames
  // stacked down, the 33x5 font eleven 3x5 frames across, and the 128x3 text sixty-four 2x3
  // frames.
  TestPicture key(6, 16, 0x7C00);
  key.at(0, 0) = kHolePixel;
  key.at(1, 1) = kSeeThroughPixel;
  TestPicture font(33, 5, 0x0300);
  TestPicture text(128, 3, 0x0100);
  // Filled with holes except for the diagonal, so the mask leaves six pixels visible.
  TestPicture knob(6, 6, kHolePixel);
  for (int i = 0; i < 6; ++i) knob.at(i, i) = 0x3333;
  // The buttons refer to objects by position, counted from 0: 1 is the key, 2 the font, 3 the
  // text, 4 the knob and 5 the thumb. Reordering this list changes what they draw.
  d.objects = {TestObject("back.bmp", 0, 0, 0, shaped ? OO_USEMASK : 0),
               TestObject("key.bmp", 4, 6, 4, OO_YFRAMES | OO_USEMASK),
               TestObject("font.bmp", 3, 3, 5, OO_XFRAMES),
               TestObject("text.bmp", 2, 2, 3, OO_XFRAMES),
               TestObject("knob.bmp", 0, 0, 0, OO_USEMASK),
               TestObject("thumb.bmp")};
  d.pictures = {{"back.bmp", back}, {"key.bmp", key},   {"font.bmp", font},
                {"text.bmp", text}, {"knob.bmp", knob}, {"thumb.bmp", TestPicture(4, 3, 0x2222)}};
  const uint32_t click = UC_LBUTTONCLICK | UC_MOUSESENSITIVE | UC_USEMASK;
  // Places follow from the frame widths: keys 6 wide start 7 apart, a 6-wide number holds two
  // digits of the 3-wide font and a 9-wide one three. The two places without a picture come last
  // and overlap the rest; the very last covers the whole 48x24 background.
  TestScheme big{
      {TestButton(1, 1, 1, 0, 0, PC_PLAY, click | UC_SAF01SEC, BT_PLAY3STATE),
       TestButton(1, 8, 1, 0, 0, PC_STOP, click | UC_SAFNOWAIT, BT_PLOTBUTTON),
       TestButton(1, 15, 1, 0, 0, PC_REPEATM, click | UC_SAFXOR, BT_PLOTBUTTON),
       TestButton(1, 22, 1, 0, 0, PC_FORWARD,
                  UC_LBUTTON | UC_SAFLONG | UC_TIMERREPEAT | UC_ONLYPLAYING, BT_PLOTBUTTON),
       TestButton(2, 1, 7, 6, 5, PC_DISPTIMER, UC_LBUTTONCLICK, BT_TIMEMIN),
       TestButton(2, 8, 7, 6, 5, PC_DISPTIMER, UC_LBUTTONCLICK, BT_TIMESEC),
       TestButton(2, 15, 7, 9, 5, 0, 0, BT_ACTPATPLACE),
       TestButton(2, 25, 7, 9, 5, 0, 0, BT_MAXPATPLACE),
       TestButton(2, 35, 7, 6, 5, PC_ZEROMAXCH, UC_LBUTTONCLICK, BT_ACTCHPLACE),
       TestButton(2, 41, 7, 6, 5, 0, 0, BT_MAXCHPLACE),
       TestButton(3, 1, 13, 24, 3, PC_OPEN, UC_DLBUTTON, BT_NAMEPLACE),
       TestButton(1, 26, 13, 0, 0, 0, 0, BT_STEREO),
       TestButton(1, 33, 13, 0, 0, 0, 0, BT_INTERPOL),
       TestButton(1, 40, 13, 0, 0, 0, 0, BT_SURROUND),
       TestButton(1, 40, 18, 0, 0, 0, 0, BT_MINUS),
       TestButton(1, 33, 18, 0, 0, 0, 0, BT_FRAMEPLAY),
       TestButton(1, 26, 18, 0, 0, PC_ABOUT, UC_LBUTTONCLICK, BT_FOCUS),
       TestButton(4, 8, 19, 4, 2, PC_SETVOL, UC_LBUTTON | UC_NORESET, BT_ROUNDSLIDER),
       TestButton(5, 14, 19, 10, 2, PC_SETBAL, UC_LBUTTON | UC_NORESET, BT_TRACKBAR),
       TestButton(0, 0, 0, 48, 6, PC_MOVING, UC_LBUTTON | UC_CONTINUESEARCH, BT_ONLYPLACE),
       TestButton(0, 0, 0, 48, 24, PC_SCHEMENEXT, UC_RBUTTONCLICK, BT_ONLYPLACE)},
      0,
      shaped ? SO_UPBAR | SO_GOONTOP : 0,
      48,
      24};
  // Its first button leads back to scheme 0, while a right click in the big scheme asks for the
  // next one, so switching is reachable in both directions.
  TestScheme small{{TestButton(1, 1, 1, 0, 0, PC_SCHEME1, click, BT_PLOTBUTTON),
                    TestButton(3, 8, 1, 24, 3, 0, 0, BT_NAMEPLACE)},
                   0,
                   SO_GOTOLUCORNER | SO_NOTASKBAR | SO_NOSYSTEMTRAY,
                   48,
                   24};
  d.schemes = {big, small};
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  std::string dir = argv[1];
  // The second file is not tried once the first fails. The exit code is 1 for a failed write and 2
  // for a wrong call.
  if (!Seed(true).Write(dir + "/shaped.des") || !Seed(false).Write(dir + "/plain.des")) {
    std::fprintf(stderr, "cannot write the design seeds in %s\n", argv[1]);
    return 1;
  }
  return 0;
}
