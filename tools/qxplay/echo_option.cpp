/*
 * Turns the text of --echo into an EchoOption in three stages: split at the commas into numbers,
 * check how many there are, then check each against its range. A failure at any stage sets the
 * message and returns false.
 */
#include "echo_option.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {

constexpr char kForm[] =
    "--echo needs AMP,DELAY,FEEDBACK[,DELAY,FEEDBACK...]: whole numbers separated by commas";

// Both bounds are inclusive; what and unit only word the message.
struct Range {
  const char* what;
  int low, high;
  const char* unit;
};
constexpr Range kAmplify{"amplification", -36, 12, " dB"};
constexpr Range kDelay{"delay", 1, 9999, " (1/10000 s)"};
constexpr Range kFeedback{"feedback", -64, 64, ""};

// Checks every character itself, because strtol alone would accept leading blanks and trailing
// text. "+5" passes, "-" and "5x" don't.
bool ParseInt(const std::string& text, long& value) {
  if (text.empty() || text.size() > 12) return false;
  size_t digits = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (digits == text.size()) return false;
  for (size_t i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  errno = 0;
  value = std::strtol(text.c_str(), nullptr, 10);
  return errno == 0;
}

// tap numbers the message from 1; 0 leaves the number out, as for the amplification.
bool InRange(long value, const Range& r, int tap, std::string& error) {
  if (value >= r.low && value <= r.high) return true;
  std::ostringstream text;
  text << "--echo " << r.what;
  if (tap > 0) text << ' ' << tap;
  text << " must be from " << r.low << " to " << r.high << r.unit << ", not " << value;
  error = text.str();
  return false;
}

}  // namespace

bool ParseEchoOption(const std::string& text, EchoOption& echo, std::string& error) {
  std::vector<long> values;
  for (size_t from = 0;;) {
    // At the last number comma is npos, and substr then takes the rest of the text. "1,,2" yields
    // an empty piece, which ParseInt refuses.
    const size_t comma = text.find(',', from);
    long v = 0;
    if (!ParseInt(text.substr(from, comma - from), v)) {
      error = kForm;
      return false;
    }
    values.push_back(v);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  // One amplification plus whole pairs is always an odd count: "-6,500,32" gives 3.
  if (values.size() < 3 || values.size() % 2 == 0) {
    error = kForm;
    return false;
  }
  if (values.size() > 1 + 2 * EchoOption::kMaxTaps) {
    error = "--echo takes at most 10 DELAY,FEEDBACK pairs";
    return false;
  }
  // Filled apart, so that echo stays untouched when a later value fails.
  EchoOption parsed;
  if (!InRange(values[0], kAmplify, 0, error)) return false;
  parsed.amplify = static_cast<int>(values[0]);
  for (size_t i = 1; i < values.size(); i += 2) {
    // Index 1 is tap 1, index 3 is tap 2.
    const int tap = static_cast<int>(i / 2 + 1);
    if (!InRange(values[i], kDelay, tap, error) || !InRange(values[i + 1], kFeedback, tap, error))
      return false;
    parsed.taps.emplace_back(static_cast<int>(values[i]), static_cast<int>(values[i + 1]));
  }
  echo = parsed;
  return true;
}
