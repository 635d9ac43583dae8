// Zelko's default design: three schemes ("Classic", its child "Ivory", and "Mini") whose pictures
// are drawn here, and the design source that names them.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"
#include "design_source.h"

struct WindowLook {
  std::string name;  // e.g. "classic-playing"
  Canvas window;
  std::vector<Key> keys;  // the window's shape
};

// The design, and when looks is given, each scheme's window as it appears stopped and playing.
DesignSource BuildDefaultDesign(std::vector<WindowLook>* looks = nullptr);
