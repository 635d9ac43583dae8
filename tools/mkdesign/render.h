// Pictures to look at: a design's pictures as PNG files, and each scheme of a compiled design
// drawn by the player window's own design code.
#pragma once

#include <string>

#include "canvas.h"

// Holes show as a dark checkerboard, see-through pixels as a green one.
bool WritePicturePng(const std::string& path, const Picture& picture, int zoom = 1);
bool WriteLookPng(const std::string& path, const Canvas& window, const std::vector<Key>& keys,
                  int zoom = 1);

// Draws every scheme of the design file, stopped and playing, into folder as PNG files.
bool RenderDesign(const std::string& designPath, const std::string& folder);
