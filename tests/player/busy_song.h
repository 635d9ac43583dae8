// A song that keeps all 64 voices sounding: 64 channels, each holding a looped note, for the
// given number of orders of one 64-row pattern (7.68 s each at speed 6, 125 BPM).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> BusySong(int orders);
// Writes it to path; false when it cannot be written.
bool SaveBusySong(const std::string& path, int orders);
