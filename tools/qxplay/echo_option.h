// qxplay's --echo AMP,D1,F1,D2,F2,...: the echo record's values as the user writes them.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct EchoOption {
  static constexpr int kMaxTaps = 10;
  int amplify = 0;  // dB, -36..12 (kept in the record; the mixer ignores it)
  std::vector<std::pair<int, int>>
      taps;  // delay in 1/10000 s (1..9999), feedback in 64ths (-64..64)
};

// Parses the option's text. On failure returns false with the message for the user in error.
bool ParseEchoOption(const std::string& text, EchoOption& echo, std::string& error);
