// Writes pictures as BMP files in the smallest form the design decoder reads: 4 or 8 bits with a
// palette (run-length compressed when that is smaller) when the picture has few colours, else 24
// bits. Every file is decoded again and compared before it is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

std::vector<uint8_t> EncodeBmp(const Picture& picture);
// False (with a message on standard error) when the file cannot be written or does not decode
// back into the picture.
bool WriteBmp(const std::string& path, const Picture& picture);
