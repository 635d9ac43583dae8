// Small design files for the tests of the loaded design: pictures given as 5-5-5 pixels, the
// object table and the scheme records, written as a design archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/design_records.h"

// Pixels top-down, 5-5-5 (the key colours kHolePixel and kSeeThroughPixel included).
struct TestPicture {
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;

  TestPicture() = default;
  TestPicture(int w, int h, uint16_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint16_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  uint16_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A 24-bit BMP whose pixels decode to exactly the given 5-5-5 values.
std::vector<uint8_t> BmpOf(const TestPicture& picture);

DESOBJECT TestObject(const std::string& member, int step = 0, int frameWidth = 0,
                     int frameHeight = 0, uint32_t options = 0);
DESBUTTON TestButton(int object, int x, int y, int w, int h, int32_t command, uint32_t flags,
                     uint32_t type);

struct TestScheme {
  std::vector<DESBUTTON> buttons;  // without the zero record and the trailer
  int background = 0;
  uint32_t options = 0;
  int width = 0, height = 0;
};

struct TestDesign {
  std::string comment = "ZelkoPlayer design file\r\nAuthor:Tester\r\nName:Test\r\nSchemes:One\r\n";
  std::vector<DESOBJECT> objects;
  std::vector<std::pair<std::string, TestPicture>> pictures;  // member name, picture
  std::vector<std::pair<std::string, std::vector<uint8_t>>> rawMembers;
  std::vector<TestScheme> schemes;
  bool writeObjects = true, writeButtons = true;

  // The Buttons.dat records: per scheme a zero record, the buttons and the trailer.
  std::vector<DESBUTTON> Records() const;
  bool Write(const std::string& path) const;
};
