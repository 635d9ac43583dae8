// Writes RGB and RGBA pictures as PNG files (uncompressed deflate blocks), to look at what was
// drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: width x height x 3 bytes, rows top-down.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
// rgba: width x height x 4 bytes (alpha last, 0 transparent), rows top-down.
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
