// Detection order between the MTM, 669, STM and ULT loaders and the loaders around them, with
// fixtures and with the corpus (each corpus folder is named after the loader that takes its files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/mtm_writer.h"
#include "support/stm_writer.h"
#include "support/ult_writer.h"
#include "support/unis669_writer.h"

namespace {

void Put(std::vector<uint8_t>& file, size_t at, const char* text) {
  if (file.size() < at + std::strlen(text)) file.resize(at + std::strlen(text), 0);
  std::memcpy(file.data() + at, text, std::strlen(text));
}

class Detection : public LoaderFixture {
 protected:
  // The format of the first loader in table order whose identification takes the loaded bytes
  // ("" for none).
  std::string IdentifiedAs() {
    char name[64] = {};
    for (const auto& slot : table) {
      if (!slot) continue;
      ImageFromMemory(image.data(), static_cast<uint32_t>(image.size()));
      if (slot->Identify() == Identity::kMine) {
        slot->GetFormatName(name);
        break;
      }
    }
    return name;
  }

  // Whether the loader in `slot` would take the loaded bytes on its own.
  bool Accepts(int slot) {
    if (!table[slot]) return false;
    ImageFromMemory(image.data(), static_cast<uint32_t>(image.size()));
    ImageRewind();
    return table[slot]->Identify() == Identity::kMine;
  }
};

TEST_F(Detection, AnMtmFileWithAModTagGoesToTheMtmLoader) {
  std::vector<uint8_t> file =
      MtmWriter().sample({.data = std::vector<uint8_t>(1200, 0x80)}).Bytes();
  Put(file, 1080, "M.K.");  // inside the sample data
  ASSERT_EQ(Load(file), 0);
  EXPECT_EQ(loader, table[kSlotMTM].get());
  EXPECT_EQ(FormatName(), "MultiTracker");
  EXPECT_EQ(module.samples[0].length, 1200u);
  // The MOD loader, later in the table, would take the same file.
  ASSERT_NE(table[kSlotMOD], nullptr);
  EXPECT_TRUE(Accepts(kSlotMOD));
  char modName[64] = {};
  table[kSlotMOD]->GetFormatName(modName);
  EXPECT_STREQ(modName, "Standard module");
}

TEST_F(Detection, TypeTwoAtOffset29GoesToTheStmLoaderUnlessAnEarlierOneTakesIt) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* formatName;
  };
  auto stmWith = [](const char* at20) {
    std::vector<uint8_t> f = StmWriter().trackerText(at20).patterns(1).Bytes();
    Put(f, 44, "SCRM");    // what the S3M loader looks for, in the reserved bytes
    Put(f, 1080, "M.K.");  // and the MOD loader, behind the end of the order list
    return f;
  };
  std::vector<uint8_t> type1 = stmWith("!Scream!");
  type1[29] = 1;
  std::vector<uint8_t> plain(64, 0);
  plain[29] = 2;
  std::vector<uint8_t> u669 = Unis669Writer().Bytes();
  u669[29] = 2;  // inside the message
  std::vector<uint8_t> ult = UltWriter().Bytes();
  ult[29] = 2;  // inside the title
  const Case cases[] = {
      {"!Scream!", stmWith("!Scream!"), "ScreamTracker 1.x/2.x"},
      {"BMOD2STM", stmWith("BMOD2STM"), "ScreamTracker 1.x/2.x"},
      {"type 2 and nothing else", plain, "ScreamTracker 1.x/2.x"},
      {"669", u669, "UNIS 669"},
      {"ULT", ult, "UltraTracker"},
  };
  for (const Case& c : cases) {
    Load(c.file);
    EXPECT_EQ(IdentifiedAs(), c.formatName) << c.what;
  }
  // Whole files load with the loader that took them; one too short for its header fails.
  for (const Case& c : {cases[0], cases[3], cases[4]}) {
    ASSERT_EQ(Load(c.file), 0) << c.what;
    EXPECT_EQ(FormatName(), c.formatName) << c.what;
  }
  EXPECT_EQ(Load(plain), QX_ERR_CORRUPT);
  EXPECT_EQ(loader, nullptr);
}

TEST_F(Detection, TheStmLoaderRefusesScreamInCapitalsAndOtherFileTypes) {
  struct Case {
    const char* at20;
    uint8_t type;
  };
  for (const Case& c : {Case{"!SCREAM!", 2}, Case{"!Scream!", 1}, Case{"!Scream!", 3}}) {
    std::vector<uint8_t> file =
        StmWriter().trackerText(c.at20).fileType(c.type).patterns(1).Bytes();
    Load(file);
    EXPECT_FALSE(Accepts(kSlotSTM)) << c.at20 << " type " << int(c.type);
    EXPECT_NE(loader, table[kSlotSTM].get());
  }
}

struct Folder {
  const char* name;
  const char* formatName;
};
constexpr Folder kFolders[] = {
    {"669", "UNIS 669"},
    {"mtm", "MultiTracker"},
    {"stm", "ScreamTracker 1.x/2.x"},
    {"ult", "UltraTracker"},
};

TEST_F(Detection, CorpusFilesGoToTheLoaderOfTheirFolder) {
  SKIP_WITHOUT_CORPUS();
  for (const char* set : {"good", "bad"}) {
    for (const Folder& f : kFolders) {
      for (const std::string& path : CorpusFiles(set, f.name)) {
        Load(ReadWholeFile(path));
        EXPECT_EQ(IdentifiedAs(), f.formatName) << path;
      }
    }
  }
}

// Damaged files load or fail with a code; whatever loads holds no more sample data than the file.
TEST_F(Detection, DamagedCorpusFilesLoadOrFailWithACode) {
  SKIP_WITHOUT_CORPUS();
  const int codes[] = {QX_OK, QX_ERR_NO_MEMORY, QX_ERR_CORRUPT, QX_ERR_VERSION, QX_ERR_STRUCT};
  for (const Folder& f : kFolders) {
    for (const std::string& path : CorpusFiles("bad", f.name)) {
      const int result = Load(ReadWholeFile(path));
      EXPECT_NE(std::find(std::begin(codes), std::end(codes), result), std::end(codes))
          << path << " gave " << result;
      if (result != 0) continue;
      size_t sampleBytes = 0;
      for (const auto& s : device.samples) sampleBytes += s.bytes.size();
      EXPECT_LE(sampleBytes, image.size()) << path;
      for (uint16_t o = 0; o < module.numOrders; ++o)
        EXPECT_LT(module.orders[o], module.numPatterns) << path << " order " << o;
    }
  }
}

}  // namespace
