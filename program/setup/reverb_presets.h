// Named reverb presets and their file, reverbs.dat, in the user's config folder (beside the
// settings store).
//
// The file is text with CR LF line ends: the header "[ZelkoPlayer reverbs]", an empty line, then
// one line per preset: the name and a colon padded with blanks to a common column, the amplify,
// and for each echo in use ",delay,feedback". Numbers are right-aligned ("%3d", "%4d,%3d") and a
// blank in the first place of the amplify or a feedback becomes "+", so that a reader sees the
// sign's place; on reading, every "+" is a blank again:
//
//   [ZelkoPlayer reverbs]
//
//   Hall: +-5, 120,+50, 300,-20
//   X:    +12
//
// A file is accepted when the 8-bit sum of its first 21 bytes is the header's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qx.h"

inline constexpr int kReverbEchoes = 10;
inline constexpr int kAmplifyMin = -36, kAmplifyMax = 12;  // dB
inline constexpr int kDelayMin = 1, kDelayMax = 9999;      // 1/10000 s; 0: no echo
inline constexpr int kFeedbackMin = -64, kFeedbackMax = 64;

inline constexpr size_t kPresetNameBytes = 20;  // with the terminating zero
inline constexpr size_t kPresetNameMax = kPresetNameBytes - 1;

inline constexpr char kReverbsFileName[] = "reverbs.dat";
inline constexpr char kReverbsDamagedSuffix[] = ".damaged";
inline constexpr char kReverbsHeader[] = "[ZelkoPlayer reverbs]";
inline constexpr size_t kReverbsHeaderLength = sizeof(kReverbsHeader) - 1;  // 21

#pragma pack(push, 1)
struct REVERBPRESET {
  char name[kPresetNameBytes];  // NUL-terminated
  REVERBVALUES values;
};
#pragma pack(pop)
static_assert(sizeof(REVERBPRESET) == 62, "REVERBPRESET is a 62-byte record");

// The echoes in use: those before the first zero delay.
int EchoCount(const REVERBVALUES& values);
// Same amplify and the same echoes in use.
bool SameReverb(const REVERBVALUES& a, const REVERBVALUES& b);

REVERBPRESET MakePreset(std::string_view name, const REVERBVALUES& values);
std::string PresetName(const REVERBPRESET& preset);

// The file's text for the user presets (the two built-in ones are never written).
std::string FormatReverbFile(std::span<const REVERBPRESET> presets);
// The user presets of a file's text; nullopt when its header sum is wrong. Values are kept within
// their ranges, and an echo after the first zero delay is dropped.
std::optional<std::vector<REVERBPRESET>> ParseReverbFile(std::string_view text);

// reverbs.dat in the folder of the settings store (ZELKO_CONFIG_DIR, else XDG_CONFIG_HOME/zelko,
// else ~/.config/zelko).
std::string ReverbsFilePath();

struct ReverbFileResult {
  std::vector<REVERBPRESET> presets;  // the user presets; empty when the file was not accepted
  bool damaged = false;               // the file was there but failed its check
};
// Reads the file. A file that is there but fails its check is copied to <path>.damaged first, so
// that the presets it held are not lost when the file is written anew.
ReverbFileResult LoadReverbFile(const std::string& path);
// Writes the file anew; false when it cannot be written (the old file then stays as it was).
bool SaveReverbFile(const std::string& path, std::span<const REVERBPRESET> presets);
