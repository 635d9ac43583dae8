// mkdesign: draws the pictures of Zelko's default design and writes its design source.
//
//   mkdesign FOLDER                 the BMP pictures and zelko.qxd, ready for qxdc
//   mkdesign --looks FOLDER         also PNG pictures of every object and of each scheme's window
//   mkdesign --render FILE.des DIR  draws each scheme of a compiled design as the player would
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "default_design.h"
#include "render.h"

namespace {

constexpr const char* kUsage =
    "Usage: mkdesign [--looks] FOLDER\n"
    "       mkdesign --render FILE.des FOLDER\n";

int Generate(const std::string& folder, bool looks) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::vector<WindowLook> windows;
  DesignSource design = BuildDefaultDesign(looks ? &windows : nullptr);
  if (!design.Write(folder, design.filename + ".qxd")) return 1;
  if (looks) {
    std::string dir = folder + "/looks";
    std::filesystem::create_directories(dir, ec);
    for (const SourceObject& o : design.objects)
      if (!WritePicturePng(dir + "/" + o.file + ".png", o.picture, 3)) return 1;
    for (const WindowLook& w : windows)
      if (!WriteLookPng(dir + "/" + w.name + ".png", w.window, w.keys, 2)) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] != "--help" && args[0][0] != '-') return Generate(args[0], false);
  if (args.size() == 2 && args[0] == "--looks") return Generate(args[1], true);
  if (args.size() == 3 && args[0] == "--render") return RenderDesign(args[1], args[2]) ? 0 : 1;
  std::fputs(kUsage, args.size() == 1 && args[0] == "--help" ? stdout : stderr);
  return args.size() == 1 && args[0] == "--help" ? 0 : 2;
}
