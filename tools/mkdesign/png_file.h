// Writes RGB pictures as PNG files (uncompressed deflate blocks), to look at what was drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: width x height x 3 bytes, rows top-down.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
