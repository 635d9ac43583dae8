// reverbs.dat: the line format, reading it back, the header check and the copy of a damaged file.
#include "setup/reverb_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../registry/store_folder.h"

namespace {

// Echoes not given stay zero, which ends the list. There must be no more pairs than the echo array
// has room for.
REVERBVALUES Values(int amplify, std::initializer_list<std::pair<int, int>> echoes) {
  REVERBVALUES values{};
  values.amplify = static_cast<int16_t>(amplify);
  int e = 0;
  for (auto [delay, feedback] : echoes)
    values.echo[e++] = {static_cast<int16_t>(delay), static_cast<int16_t>(feedback)};
  return values;
}

// The title line and a blank line: also the whole content of a file without presets.
constexpr char kHeader[] = "[ZelkoPlayer reverbs]\r\n\r\n";

// Read in binary so that \r\n is compared byte for byte on every platform.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ReverbFileFormat, NamesArePaddedToTheLongestAndSignsTakeTheBlank) {
  // Amplify and feedback take three columns, a delay four. A plus fills the first of the three
  // unless the number needs it: 5 gives "+ 5", -5 gives "+-5", and -12 gives "-12". The padding
  // follows the colon, so "X:" gets three blanks to match "Hall:".
  const REVERBPRESET presets[] = {MakePreset("Hall", Values(-5, {{120, 50}, {300, -20}})),
                                  MakePreset("X", Values(5, {})),
                                  MakePreset("Deep", Values(-12, {{9999, -64}, {1, 5}}))};
  EXPECT_EQ(FormatReverbFile(presets), std::string(kHeader) +
                                           "Hall:+-5, 120,+50, 300,-20\r\n"
                                           "X:   + 5\r\n"
                                           "Deep:-12,9999,-64,   1,+ 5\r\n");
}

TEST(ReverbFileFormat, OnlyTheEchoesBeforeTheFirstZeroDelayAreWritten) {
  // The third echo has values but lies behind a zero delay, so it neither counts nor reaches the
  // file.
  REVERBVALUES values = Values(0, {{10, 1}, {0, 0}, {30, 3}});
  EXPECT_EQ(EchoCount(values), 1);
  EXPECT_EQ(FormatReverbFile(std::vector{MakePreset("A", values)}),
            std::string(kHeader) + "A:+ 0,  10,+ 1\r\n");
}

TEST(ReverbFileFormat, WhatIsWrittenReadsBack) {
  // Covers the ends of the ranges: amplify 12 and -36, delays 1 and 9999, feedback -64 and 64, a
  // line with ten echoes and one with none.
  const std::vector<REVERBPRESET> presets = {
      MakePreset("Hall", Values(-5, {{120, 50}, {300, -20}})),
      MakePreset("Ten", Values(12, {{1, -64},
                                    {2, 64},
                                    {3, 0},
                                    {4, 1},
                                    {5, -1},
                                    {6, 2},
                                    {7, 3},
                                    {8, 4},
                                    {9, 5},
                                    {9999, 6}})),
      MakePreset("Dry", Values(-36, {}))};
  std::optional<std::vector<REVERBPRESET>> read = ParseReverbFile(FormatReverbFile(presets));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), presets.size());
  for (size_t i = 0; i < presets.size(); ++i) {
    EXPECT_EQ(PresetName((*read)[i]), PresetName(presets[i]));
    EXPECT_TRUE(SameReverb((*read)[i].values, presets[i].values)) << i;
  }
  // Written as "+-5", so this holds only if the plus is skipped and the minus still counts.
  EXPECT_EQ((*read)[0].values.amplify, -5);
}

TEST(ReverbFileReading, LinesAsUsersMayHaveEditedThem) {
  struct Case {
    const char* line;
    const char* name;  // nullptr: the line gives no preset
    REVERBVALUES values;
  };
  // In "Odd" the blanks after 100 end the reading, so the 9 is not taken as its feedback. In
  // "Loud" each number is brought to its nearest limit: 99 to 12, 20000 to 9999 and -300 to -64.
  const Case cases[] = {
      {"C+D:  3", "C D", Values(3, {})},                          // the plus sign reads as a blank
      {"Odd:4,  100  ,9", "Odd", Values(4, {{100, 0}})},          // stops at text that is no number
      {"Half:-3,200", "Half", Values(-3, {{200, 0}})},            // a value not given stays 0
      {"Loud:99,20000,-300", "Loud", Values(12, {{9999, -64}})},  // kept within the ranges
      {"Gap:1,0,5,40,6", "Gap", Values(1, {})},  // the echoes end at the first zero delay
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ:2", "ABCDEFGHIJKLMNOPQRS", Values(2, {})},  // 19 characters
      {":5,10,10", nullptr, {}},  // an empty name skips the line
      {"no colon 5,6", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::optional<std::vector<REVERBPRESET>> read =
        ParseReverbFile(std::string(kHeader) + c.line + "\r\n");
    ASSERT_TRUE(read);
    // An unusable line is skipped without failing the file: the result has a value, but its list
    // is empty.
    if (c.name == nullptr) {
      EXPECT_TRUE(read->empty());
      continue;
    }
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ(PresetName((*read)[0]), c.name);
    EXPECT_TRUE(SameReverb((*read)[0].values, c.values));
  }
}

TEST(ReverbFileReading, LineEndsOfAnyKindAndAMissingLastOne) {
  // The run of \n\n\r yields empty lines, which add no preset, and the last line counts although
  // nothing ends it.
  std::optional<std::vector<REVERBPRESET>> read =
      ParseReverbFile("[ZelkoPlayer reverbs]\nA:1\n\n\rB:2,50,+7");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(PresetName((*read)[1]), "B");
  EXPECT_TRUE(SameReverb((*read)[1].values, Values(2, {{50, 7}})));
}

TEST(ReverbFileReading, TheHeaderIsCheckedByItsByteSum) {
  // "[ZelkoPlayer reverbs]" with two letters exchanged by +1 and -1: the same sum.
  EXPECT_TRUE(ParseReverbFile("[ZelkoPlayer reverbs]\r\n"));
  // Here r became s (+1) and e became d (-1), so the sum is unchanged and the header passes.
  EXPECT_TRUE(ParseReverbFile("[ZelkoPlayer sdverbs]\r\nA:1"));
  EXPECT_TRUE(ParseReverbFile("[YflkoPlayer reverbs]"));
  // The s became z, which raises the sum by 7 with nothing to balance it.
  EXPECT_FALSE(ParseReverbFile("[ZelkoPlayer reverbz]\r\nA:1"));
  EXPECT_FALSE(ParseReverbFile("[ZelkoPlayer"));
  EXPECT_FALSE(ParseReverbFile(""));
}

class ReverbFileTest : public StoreFolderTest {
 protected:
  std::string Path() const { return folder_ + "/" + kReverbsFileName; }
};

TEST_F(ReverbFileTest, LivesBesideTheSettingsStore) {
  EXPECT_EQ(ReverbsFilePath(), Path());
}

TEST_F(ReverbFileTest, SavedAndLoaded) {
  const std::vector<REVERBPRESET> presets = {MakePreset("Room", Values(-2, {{40, 30}}))};
  ASSERT_TRUE(SaveReverbFile(Path(), presets));
  ReverbFileResult loaded = LoadReverbFile(Path());
  EXPECT_FALSE(loaded.damaged);
  ASSERT_EQ(loaded.presets.size(), 1u);
  EXPECT_TRUE(SameReverb(loaded.presets[0].values, presets[0].values));
  // Saving an empty list replaces the earlier content: no line of "Room" may remain after the
  // header.
  ASSERT_TRUE(SaveReverbFile(Path(), {}));
  EXPECT_EQ(ReadAll(Path()), kHeader);
}

// No file is the normal state before the first save, so it gives an empty list and leaves no copy
// behind.
TEST_F(ReverbFileTest, AMissingFileIsNoDamage) {
  ReverbFileResult loaded = LoadReverbFile(Path());
  EXPECT_TRUE(loaded.presets.empty());
  EXPECT_FALSE(loaded.damaged);
  EXPECT_FALSE(std::filesystem::exists(Path() + kReverbsDamagedSuffix));
}

TEST_F(ReverbFileTest, ADamagedFileLeavesItsCopyBesideTheNewOne) {
  // The preset line is well formed and just the header is wrong, which shows that the header alone
  // decides, and that the user's lines survive in the copy.
  const std::string damaged = "[ZelkoPlayer reverbz]\r\n\r\nMine:+ 3, 100,+20\r\n";
  WriteAll(Path(), damaged);
  ReverbFileResult loaded = LoadReverbFile(Path());
  EXPECT_TRUE(loaded.damaged);
  EXPECT_TRUE(loaded.presets.empty());
  // The copy exists as soon as loading returns, before a save can overwrite the original.
  EXPECT_EQ(ReadAll(Path() + kReverbsDamagedSuffix), damaged);
  ASSERT_TRUE(SaveReverbFile(Path(), {}));
  EXPECT_EQ(ReadAll(Path()), kHeader);
  // A later save must leave the copy as it was, since by then it is the last place holding the
  // user's presets.
  EXPECT_EQ(ReadAll(Path() + kReverbsDamagedSuffix), damaged);
}

TEST_F(ReverbFileTest, AFileThatCannotBeWrittenLeavesTheOldOne) {
  WriteAll(Path(), kHeader);
  std::filesystem::create_directory(Path() + ".new");  // nothing can be written in its place
  // The failure must be returned to the caller, and the existing file must not have been emptied
  // or partly written by then.
  EXPECT_FALSE(SaveReverbFile(Path(), std::vector{MakePreset("A", Values(1, {}))}));
  EXPECT_EQ(ReadAll(Path()), kHeader);
}

}  // namespace
