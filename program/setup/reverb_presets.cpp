/*
 * Turns reverb presets into the text of their file and back, and moves that text to and from disk.
 * Loading reads the whole file, checks the header by its byte sum and hands line after line to a
 * parser that clamps the numbers; saving formats the presets and swaps the new file in by a
 * rename. Both directions treat the echoes as a list that ends at the first zero delay, so what
 * lies behind it is neither compared nor written.
 */
#include "setup/reverb_presets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "registry/registry.h"

namespace {

constexpr int kNumbersPerLine = 1 + 2 * kReverbEchoes;  // amplify, then delay and feedback pairs

// The sum wraps at 256: bytes 200 and 100 give 44.
uint8_t ByteSum(std::string_view text) {
  uint8_t sum = 0;
  for (char c : text) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return sum;
}

// "%<width>d" with a "+" where the first character would be a blank.
std::string SignedField(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%*d", width, value);
  // Only the first character changes: 50 in width 3 is " 50" and becomes "+50", -5 becomes "+-5",
  // and -20 fills the field and stays. ParseReverbFile turns the "+" into a blank again.
  if (text[0] == ' ') text[0] = '+';
  return text;
}

int16_t Clamp(long value, int minimum, int maximum) {
  return static_cast<int16_t>(std::clamp<long>(value, minimum, maximum));
}

// Reads a decimal number with an optional sign after leading blanks; false when there is none.
// The value is kept from growing beyond what any field can take.
bool ReadNumber(std::string_view line, size_t& at, long& value) {
  size_t i = at;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return false;
  long number = 0;
  // The cap is applied after each digit, so the product stays near ten million and a long run of
  // digits cannot overflow. The surplus digits are still consumed, which leaves the position
  // behind the whole number.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    number = std::min<long>(number * 10 + (line[i] - '0'), 1000000);
  value = negative ? -number : number;
  at = i;
  return true;
}

std::optional<REVERBPRESET> ParseLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;  // no name: not a preset line
  std::string_view name = line.substr(0, std::min(colon, kPresetNameMax));
  if (name.empty()) return std::nullopt;
  long numbers[kNumbersPerLine] = {};
  size_t at = colon + 1;
  // Each number after the amplify needs a comma directly behind the one before. The first gap ends
  // the loop and the rest stay 0, so a bare "X:" is a preset with amplify 0 and no echoes.
  for (int n = 0; n < kNumbersPerLine; ++n) {
    if (n > 0) {
      if (at >= line.size() || line[at] != ',') break;
      ++at;
    }
    if (!ReadNumber(line, at, numbers[n])) break;
  }
  REVERBVALUES values{};
  values.amplify = Clamp(numbers[0], kAmplifyMin, kAmplifyMax);
  for (int e = 0; e < kReverbEchoes; ++e) {
    const long delay = numbers[1 + 2 * e];
    // A zero or negative delay ends the list instead of being raised to the minimum, while one
    // that is too large, such as 12000, is cut to 9999.
    if (delay <= 0) break;  // the echoes in use end here
    values.echo[e].delay = Clamp(delay, kDelayMin, kDelayMax);
    values.echo[e].feedback = Clamp(numbers[2 + 2 * e], kFeedbackMin, kFeedbackMax);
  }
  return MakePreset(name, values);
}

}  // namespace

int EchoCount(const REVERBVALUES& values) {
  int count = 0;
  while (count < kReverbEchoes && values.echo[count].delay != 0) ++count;
  return count;
}

bool SameReverb(const REVERBVALUES& a, const REVERBVALUES& b) {
  if (a.amplify != b.amplify) return false;
  const int count = EchoCount(a);
  if (EchoCount(b) != count) return false;
  for (int e = 0; e < count; ++e)
    if (a.echo[e].delay != b.echo[e].delay || a.echo[e].feedback != b.echo[e].feedback)
      return false;
  return true;
}

REVERBPRESET MakePreset(std::string_view name, const REVERBVALUES& values) {
  // The record starts zeroed and at most 19 of the 20 name bytes are copied, so the terminating
  // zero is in place.
  REVERBPRESET preset{};
  const size_t length = std::min(name.size(), kPresetNameMax);
  std::memcpy(preset.name, name.data(), length);
  preset.values = values;
  return preset;
}

std::string PresetName(const REVERBPRESET& preset) {
  return std::string(preset.name, strnlen(preset.name, kPresetNameBytes));
}

std::string FormatReverbFile(std::span<const REVERBPRESET> presets) {
  std::string text = std::string(kReverbsHeader) + "\r\n\r\n";
  size_t longest = 0;
  for (const REVERBPRESET& preset : presets) longest = std::max(longest, PresetName(preset).size());
  for (const REVERBPRESET& preset : presets) {
    std::string line = PresetName(preset) + ":";
    // The padding counts the colon: with "Hall" as the longest name the column is 5 wide, and "X:"
    // gets three blanks.
    line.resize(longest + 1, ' ');
    line += SignedField(preset.values.amplify, 3);
    for (int e = 0; e < EchoCount(preset.values); ++e) {
      char delay[16];
      std::snprintf(delay, sizeof delay, ",%4d,", preset.values.echo[e].delay);
      line += delay + SignedField(preset.values.echo[e].feedback, 3);
    }
    text += line + "\r\n";
  }
  return text;
}

std::optional<std::vector<REVERBPRESET>> ParseReverbFile(std::string_view original) {
  std::string text(original);
  // The header holds no "+", so this does not disturb the sum taken next.
  std::replace(text.begin(), text.end(), '+', ' ');
  if (text.size() < kReverbsHeaderLength ||
      ByteSum(std::string_view(text).substr(0, kReverbsHeaderLength)) != ByteSum(kReverbsHeader))
    return std::nullopt;
  std::vector<REVERBPRESET> presets;
  size_t at = kReverbsHeaderLength;
  while (at < text.size()) {
    if (text[at] == '\r' || text[at] == '\n') {
      ++at;
      continue;
    }
    // The line break itself is left for the branch above to skip, so CR LF, a lone LF and empty
    // lines read alike.
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (std::optional<REVERBPRESET> preset = ParseLine(std::string_view(text).substr(at, end - at)))
      presets.push_back(*preset);
    at = end;
  }
  return presets;
}

std::string ReverbsFilePath() {
  return (std::filesystem::path(registry::StorePath()).parent_path() / kReverbsFileName).string();
}

ReverbFileResult LoadReverbFile(const std::string& path) {
  ReverbFileResult result;
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives no presets with damaged still false, which tells it from a
  // rejected one.
  if (!in) return result;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return result;
  if (std::optional<std::vector<REVERBPRESET>> presets = ParseReverbFile(text)) {
    result.presets = std::move(*presets);
    return result;
  }
  result.damaged = true;
  std::error_code error;
  std::filesystem::copy_file(path, path + kReverbsDamagedSuffix,
                             std::filesystem::copy_options::overwrite_existing, error);
  return result;
}

bool SaveReverbFile(const std::string& path, std::span<const REVERBPRESET> presets) {
  // Written beside and renamed over the file, so that a failed write leaves the old one.
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = FormatReverbFile(presets);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the check, because buffered text may only be written at the close and a
    // failure there must still count.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, path, error);
  if (!error) return true;
  std::filesystem::remove(temporary, error);
  return false;
}
