// A rendered song in memory: 16-bit frames of two channels (a mono file gives both the same).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Render {
  uint32_t rate = 44100;
  std::vector<int16_t> left, right;
  size_t Frames() const { return left.size(); }
  double Seconds() const { return rate ? static_cast<double>(Frames()) / rate : 0.0; }
};

// Reads a 16-bit PCM RIFF WAVE file of one or two channels.
// Returns false with a reason in `error` for anything else.
bool ReadRender(const std::string& path, Render& render, std::string& error);
